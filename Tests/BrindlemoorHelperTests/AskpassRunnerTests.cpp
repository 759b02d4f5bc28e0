/*
 * Drives the askpass runner in ssh and git mode and checks its outcome, an exit status with
 * optional output, together with the dialogs it opened. Prompts reach the runner through the
 * fixture or directly, and scripted presenters take the place of a person. A presenter without a
 * script marks a case where no dialog may appear, since an unexpected one is cancelled and
 * recorded. The calls of one test share the keyring, the recent-answers file and a fixed start
 * time, so their order matters. The last test exercises the recent-answers file on its own.
 */
#include "AskpassRunner.h"
#include "ScriptedAskpassPresenter.h"

#include "FakeExecutable.h"
#include "TemporaryDirectory.h"

#include "Credentials/GitCredentialAccount.h"
#include "Credentials/ServiceAccountsPersistence.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// The runner on the real keyring, with a recent-answers file and a host of its own per test.
class AskpassRunnerTest : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT has ended the test early, so secrets put in the keyring
    // through save() do not outlive their test.
    void TearDown() override
    {
        for (const QString &account : saved)
            store.remove(account);
    }

    // Runs the helper once, as if secondsLater seconds had passed since the start of the test. The
    // keyring and the recent-answers file are shared by the calls of one test, so an earlier call
    // can change what a later one does.
    AskpassOutcome ask(AskpassMode mode, const QString &prompt, ScriptedAskpassPresenter &presenter,
                       std::optional<QString> expectedHost = std::nullopt, int secondsLater = 0)
    {
        AskpassInputs inputs;
        // Splitting at spaces hands the prompt over as several arguments, so the expectations also
        // rely on the runner putting the words together again. An empty prompt must skip this,
        // because splitting it would give one empty argument instead of none.
        if (!prompt.isEmpty())
            inputs.arguments = prompt.split(u' ');
        inputs.expectedHost = std::move(expectedHost);
        // A fixed home lets a test expect a key path below it to be shown shortened with a tilde,
        // whoever runs the tests.
        inputs.homeDirectory = QStringLiteral("/home/tester");
        inputs.recentAnswersFile = recentFile;
        inputs.now = start.addSecs(secondsLater);
        inputs.sshAskpassPrompt = sshAskpassPrompt;
        return AskpassRunner::run(mode, inputs, presenter, store);
    }
    // Saves a secret and notes its account for TearDown. An account that the runner overwrites
    // later keeps its name, so the one note is enough.
    void save(const QString &account, const QString &value)
    {
        store.save(value, account);
        saved.append(account);
    }

    // Eight hexadecimal digits of a random UUID and a reserved ending, as in 1b9d6bcd.example.
    // Tests build their accounts and key paths from it, which keeps entries left by another run
    // from matching.
    const QString host = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + QStringLiteral(".example");
    const TemporaryDirectory folder{QStringLiteral("askpass")};
    // Must stay declared after folder, because members are initialised in the order of their
    // declaration and this one needs the folder's path.
    const QString recentFile = folder.filePath(RecentAutomaticAnswers::fileName);
    // Taken once per test, so the seconds passed to ask() are exact distances and do not depend on
    // how fast the test runs.
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // Unset unless a test sets it; from then on it applies to each later ask() of that test.
    std::optional<QString> sshAskpassPrompt;
    KeychainGitCredentialStore store;
    QStringList saved;
};

// What the presenter showed, for failure messages.
std::string shownText(const ScriptedAskpassPresenter &presenter)
{
    std::string text;
    for (const QJsonObject &shown : presenter.shown())
        text += QJsonDocument(shown).toJson(QJsonDocument::Compact).toStdString() + "\n";
    return text;
}

// Gives an empty string for a missing key too, so a test that a key is absent has to use
// contains() instead.
QString field(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

TEST_F(AskpassRunnerTest, GenericQuestionsAndConfirmations)
{
    // Without any prompt text the runner still asks, with a general wording and hidden input.
    ScriptedAskpassPresenter blank({QStringLiteral("value:x")});
    EXPECT_EQ(ask(AskpassMode::git, QString(), blank), (AskpassOutcome{0, QStringLiteral("x")}));
    ASSERT_EQ(blank.shown().size(), 1);
    EXPECT_EQ(field(blank.shown()[0], "title"), "Brindlemoor \u2014 Git Authentication");
    EXPECT_EQ(field(blank.shown()[0], "message"), "Enter Git credential or passphrase:");
    EXPECT_TRUE(blank.shown()[0].value("secure").toBool());

    ScriptedAskpassPresenter remote({QStringLiteral("cancel")});
    // Cancelling gives status 1 and no output at all, which differs from status 0 with an empty
    // answer.
    EXPECT_EQ(ask(AskpassMode::ssh, QStringLiteral("(jo@box) Verification code:"), remote),
        (AskpassOutcome{1, std::nullopt}));
    EXPECT_EQ(field(remote.shown()[0], "title"), "Brindlemoor \u2014 Remote SSH Server Prompt");
    EXPECT_TRUE(field(remote.shown()[0], "notice").startsWith("The remote SSH server sent this interactive prompt."));

    sshAskpassPrompt = QStringLiteral("confirm");
    ScriptedAskpassPresenter allow({QStringLiteral("allow")});
    // A confirmation is answered by the exit status alone: 0 allows, 1 denies, and nothing is
    // output in either case.
    EXPECT_EQ(ask(AskpassMode::ssh, QStringLiteral("Allow use of key?"), allow), (AskpassOutcome{0, std::nullopt}));
    ScriptedAskpassPresenter deny({QStringLiteral("deny")});
    EXPECT_EQ(ask(AskpassMode::ssh, QStringLiteral("Allow use of key?"), deny), (AskpassOutcome{1, std::nullopt}));
    // git mode never reads the confirmation variable.
    ScriptedAskpassPresenter gitMode({QStringLiteral("value:typed")});
    EXPECT_EQ(ask(AskpassMode::git, QStringLiteral("Allow use of key?"), gitMode),
        (AskpassOutcome{0, QStringLiteral("typed")}));
    // The variable is still set to confirm here, so the dialog kind shows that git mode treats the
    // same text as a request for a value.
    EXPECT_EQ(field(gitMode.shown()[0], "dialog"), "value");
}

TEST_F(AskpassRunnerTest, HostKeysAreTrustedOnlyOnRequestAndNeverInGitMode)
{
    const QString question = QStringLiteral(
        "The authenticity of host 'github.com (140.82.121.4)' can't be established.\n"
        "ED25519 key fingerprint is SHA256:0000000000000000000000000000000000000000000.\n"
        "Are you sure you want to continue connecting (yes/no/[fingerprint])?");
    ScriptedAskpassPresenter trust({QStringLiteral("trust")});
    AskpassInputs inputs;
    // The question is passed as one argument with its line breaks intact, which is why this test
    // fills the inputs itself instead of calling ask().
    inputs.arguments = {question};
    EXPECT_EQ(AskpassRunner::run(AskpassMode::ssh, inputs, trust, store), (AskpassOutcome{0, QStringLiteral("yes")}));
    ASSERT_EQ(trust.shown().size(), 1);
    EXPECT_EQ(field(trust.shown()[0], "title"), "Trust the SSH host \u201Cgithub.com\u201D?");
    EXPECT_TRUE(trust.shown()[0].value("critical").toBool());
    EXPECT_TRUE(field(trust.shown()[0], "message").contains("(140.82.121.4). Make sure"));
    EXPECT_TRUE(field(trust.shown()[0], "message")
                    .contains("\u26A0\uFE0E This fingerprint does NOT match any host key GitHub publishes."));

    ScriptedAskpassPresenter cancel({QStringLiteral("distrust")});
    // Declining still ends with status 0, because the answer to this question is the word on the
    // output. Status 1 is left for prompts that get no answer.
    EXPECT_EQ(AskpassRunner::run(AskpassMode::ssh, inputs, cancel, store), (AskpassOutcome{0, QStringLiteral("no")}));
    ScriptedAskpassPresenter none;
    EXPECT_EQ(AskpassRunner::run(AskpassMode::git, inputs, none, store), (AskpassOutcome{1, std::nullopt}));
    // A cancelled dialog could give the same outcome as a refusal, so the empty record is what
    // proves that nothing was asked.
    EXPECT_TRUE(none.shown().isEmpty());

    // The wording is checked directly on a filled-in prompt, without the runner or a presenter. A
    // port that is set appears in the title even when it is 22, while the question above names no
    // port and gets the bare host name.
    SSHHostKeyPrompt listed;
    listed.host = QStringLiteral("github.com");
    listed.port = 22;
    listed.fingerprint = QStringLiteral("SHA256:+DiY3wvvV6TuJJhbpZisF/zLDA0zPMSvHdkr4UvCOqU");
    const HostKeyDialogText text = hostKeyDialogText(listed);
    EXPECT_FALSE(text.critical);
    EXPECT_EQ(text.title, "Trust the SSH host \u201Cgithub.com:22\u201D?");
    EXPECT_TRUE(text.body.endsWith("\n\n\u2713 This fingerprint matches GitHub\u2019s published host key."));
    // With no host at all the title falls back to a general phrase.
    EXPECT_EQ(hostKeyDialogText(SSHHostKeyPrompt{}).title, "Trust the SSH host \u201Cthis server\u201D?");
}

TEST_F(AskpassRunnerTest, SavedPassphraseIsNotRepeatedWithinAMinute)
{
    const QString keyPath = QStringLiteral("/home/tester/.ssh/") + host;
    const QString question = QStringLiteral("Enter passphrase for key '") + keyPath + QStringLiteral("': ");
    save(GitCredentialAccount::sshKey(keyPath), QStringLiteral("open sesame"));

    // No answers are scripted: the saved passphrase has to come from the keyring without a dialog.
    // This call is also the one that notes the automatic answer at second 0.
    ScriptedAskpassPresenter first;
    EXPECT_EQ(ask(AskpassMode::ssh, question, first), (AskpassOutcome{0, QStringLiteral("open sesame")}));
    EXPECT_TRUE(first.shown().isEmpty());

    ScriptedAskpassPresenter retry({QStringLiteral("save:new phrase")});
    // At second 30 the note is still fresh. Being asked again so soon suggests that the saved
    // passphrase was rejected, so the runner opens a dialog rather than repeat it, and the save
    // box replaces the stored value.
    EXPECT_EQ(
        ask(AskpassMode::ssh, question, retry, std::nullopt, 30), (AskpassOutcome{0, QStringLiteral("new phrase")}));
    ASSERT_EQ(retry.shown().size(), 1);
    EXPECT_EQ(field(retry.shown()[0], "title"), "Unlock SSH Key");
    EXPECT_EQ(field(retry.shown()[0], "message"), "Enter the passphrase for ~/.ssh/" + host + ".");
    EXPECT_EQ(field(retry.shown()[0], "notice"),
              "The saved credential was just used and may have been rejected. Enter it again to replace it.");
    EXPECT_EQ(field(retry.shown()[0], "saveOption"), "Replace the passphrase saved in the keyring");
    EXPECT_EQ(store.secret(GitCredentialAccount::sshKey(keyPath)), QStringLiteral("new phrase"));

    // A minute after the automatic answer, it is given again.
    ScriptedAskpassPresenter later;
    // The minute counts from the automatic answer at second 0, not from the typed one at second
    // 30. Had the typed answer been noted as well, only 31 seconds would have passed and the
    // runner would ask again.
    EXPECT_EQ(
        ask(AskpassMode::ssh, question, later, std::nullopt, 61), (AskpassOutcome{0, QStringLiteral("new phrase")}));
    EXPECT_TRUE(later.shown().isEmpty());

    // The file holds keys only, and only the owner may read it.
    QFile recent(recentFile);
    ASSERT_TRUE(recent.open(QIODevice::ReadOnly));
    const QByteArray content = recent.readAll();
    // The entry names the account by kind and path, which is enough to recognise a repeat without
    // storing either passphrase.
    EXPECT_TRUE(content.contains("ssh-key|"));
    EXPECT_FALSE(content.contains("sesame"));
    EXPECT_FALSE(content.contains("new phrase"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(recentFile).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Without a place to note its automatic answers the helper could send a rejected secret again at
// every retry of git, so it asks instead.
TEST_F(AskpassRunnerTest, WithoutItsMemoryTheHelperAsksRatherThanAnswering)
{
    const QString keyPath = QStringLiteral("/home/tester/.ssh/") + host;
    const QString question = QStringLiteral("Enter passphrase for key '") + keyPath + QStringLiteral("': ");
    // A matching secret is in the keyring, so the dialogs below can only be due to the unusable
    // memory, not to a missing passphrase.
    save(GitCredentialAccount::sshKey(keyPath), QStringLiteral("open sesame"));

    // The runtime folder holds a file where the helper's private folder would be.
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    // This call makes the runtime folder first and then a plain file in it, which blocks a folder
    // of the same name.
    writeFakeExecutable(runtime, QStringLiteral("brindlemoor"), "", false);
    const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Asked separately because qgetenv returns an empty array both for an unset variable and for
    // an empty one, and the two must be restored differently.
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // The variable is changed just around this call, which derives the file's path from it, and is
    // put back at once so that later tests find the environment as it was.
    AskpassInputs unusableFolder = AskpassInputs::fromProcess(question.split(u' '));
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    // An empty path is how the inputs say that there is nowhere to note answers.
    EXPECT_TRUE(unusableFolder.recentAnswersFile.isEmpty());

    AskpassInputs unwritableFile = unusableFolder;
    // The second case has a path, but it lies in a folder that this test does not create. The
    // failure thus shows up when the file is written, not when the inputs are built.
    unwritableFile.recentAnswersFile = folder.filePath(QStringLiteral("missing/") + RecentAutomaticAnswers::fileName);

    for (const auto &[name, inputs] : {std::pair{"no private folder", unusableFolder},
                                       std::pair{"a file that cannot be written", unwritableFile}}) {
        SCOPED_TRACE(name);
        // Every retry is asked, never answered.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A new presenter for each attempt keeps the count of dialogs at one per run.
            ScriptedAskpassPresenter presenter({QStringLiteral("value:typed")});
            EXPECT_EQ(AskpassRunner::run(AskpassMode::ssh, inputs, presenter, store),
                      (AskpassOutcome{0, QStringLiteral("typed")}));
            ASSERT_EQ(presenter.shown().size(), 1);
            EXPECT_EQ(field(presenter.shown()[0], "title"), "Unlock SSH Key");
            EXPECT_EQ(field(presenter.shown()[0], "notice"),
                      "The saved credential is not sent automatically: the private folder that keeps a rejected "
                      "credential from being sent again and again could not be made.");
        }
    }
}

TEST_F(AskpassRunnerTest, UserNamesPasswordsAndTheirTransport)
{
    // Saved in reverse order on purpose: the suggestions below must come out as ada, bob. Two
    // accounts for one host also leave the choice to the user.
    save(GitCredentialAccount::https(host, QStringLiteral("bob")), QStringLiteral("b"));
    save(GitCredentialAccount::https(host, QStringLiteral("ada")), QStringLiteral("a"));

    ScriptedAskpassPresenter choose({QStringLiteral("value:ada")});
    EXPECT_EQ(ask(AskpassMode::git, "Username for 'https://" + host + "': ", choose),
        (AskpassOutcome{0, QStringLiteral("ada")}));
    ASSERT_EQ(choose.shown().size(), 1);
    EXPECT_EQ(field(choose.shown()[0], "title"), "Sign in to " + host);
    EXPECT_EQ(choose.shown()[0].value("suggestions").toArray(), (QJsonArray{"ada", "bob"}));
    // A user name is typed in the clear, unlike the secrets asked for elsewhere.
    EXPECT_FALSE(choose.shown()[0].value("secure").toBool());

    ScriptedAskpassPresenter automatic;
    // With the user name in the URL exactly one saved account fits, so its password is given
    // without a dialog.
    EXPECT_EQ(ask(AskpassMode::git, "Password for 'https://ada@" + host + "': ", automatic),
        (AskpassOutcome{0, QStringLiteral("a")}));
    EXPECT_TRUE(automatic.shown().isEmpty());

    // Plain http off this machine: warned, never answered automatically, nothing offered for saving.
    save(GitCredentialAccount::https(host, QStringLiteral("eve")), QStringLiteral("e"));
    // The script ticks the save box although none is offered. The scripted presenter then reports
    // the box as unticked, and the password already saved for eve has to stay as it was.
    ScriptedAskpassPresenter plain({QStringLiteral("save:typed")});
    EXPECT_EQ(ask(AskpassMode::git, "Password for 'http://eve@" + host + "': ", plain),
        (AskpassOutcome{0, QStringLiteral("typed")}));
    ASSERT_EQ(plain.shown().size(), 1);
    EXPECT_TRUE(
        field(plain.shown()[0], "notice").startsWith("Warning: http://eve@" + host + " uses unencrypted http://."));
    EXPECT_FALSE(plain.shown()[0].contains("saveOption"));
    EXPECT_EQ(store.secret(GitCredentialAccount::https(host, QStringLiteral("eve"))), QStringLiteral("e"));

    // Another expected host: asked, with the save box for a key not yet saved.
    ScriptedAskpassPresenter expected({QStringLiteral("save:")});
    EXPECT_EQ(
        ask(AskpassMode::git, "Password for 'https://kim@" + host + "': ", expected, QStringLiteral("other.example")),
        (AskpassOutcome{0, QString()}));
    EXPECT_EQ(field(expected.shown()[0], "message"),
        "Enter the password or personal access token for kim at https://kim@" + host + ".");
    EXPECT_EQ(field(expected.shown()[0], "saveOption"), "Save in the keyring");
    // An empty answer is printed but never saved.
    EXPECT_EQ(store.secret(GitCredentialAccount::https(host, QStringLiteral("kim"))), std::nullopt);

    ScriptedAskpassPresenter cancelled({QStringLiteral("cancel")});
    EXPECT_EQ(ask(AskpassMode::git, "Password for 'https://kim@" + host + "': ", cancelled),
        (AskpassOutcome{1, std::nullopt}));

    // A URL with a line break is refused without asking.
    ScriptedAskpassPresenter none;
    // The break sits inside the quoted URL, where it could make one prompt look like two.
    EXPECT_EQ(ask(AskpassMode::git, "Password for 'https://" + host + "\nPassword for https://x': ", none),
              (AskpassOutcome{1, std::nullopt}));
    EXPECT_TRUE(none.shown().isEmpty());
}

TEST_F(AskpassRunnerTest, HostingTokensOfServiceAccountsAnswerGitOverHttps)
{
    // The account's address ends in a slash and git's prompts have none, so the match has to hold
    // across that difference.
    const ServiceAccount account = ServiceAccount::make(QUuid::createUuid(), ServiceProviderKind::giteaServer,
        QStringLiteral("https://") + host + u'/', QStringLiteral("tea-user"), QString(), QString(),
        CloneProtocolPreference::https, QDateTime::currentDateTimeUtc());
    ServiceAccountsPersistence().save({account});
    // The token is stored under the account's own key, apart from the credentials that the other
    // tests save by host and user.
    KeychainHelper::saveToken(QStringLiteral("account-token"), account.keychainKey());

    ScriptedAskpassPresenter user;
    // One matching account leaves nothing to choose, so the user name comes without a dialog. If
    // one appears after all, its text is added to the failure message.
    EXPECT_EQ(ask(AskpassMode::git, "Username for 'https://" + host + "': ", user),
        (AskpassOutcome{0, QStringLiteral("tea-user")}))
        << shownText(user);
    ScriptedAskpassPresenter password;
    EXPECT_EQ(ask(AskpassMode::git, "Password for 'https://tea-user@" + host + "': ", password),
              (AskpassOutcome{0, QStringLiteral("account-token")}));
    // ssh mode never offers hosting tokens.
    EXPECT_TRUE(AskpassRunner::hubCredentials(
        AskpassPromptParser::parse("Password for 'https://" + host + "': ", AskpassMode::git), AskpassMode::ssh)
                    .isEmpty());
    // Neither the token nor the account list is noted in the fixture, so TearDown would leave
    // them; the test overwrites both with empty values itself.
    KeychainHelper::saveToken(QString(), account.keychainKey());
    ServiceAccountsPersistence().save({});
}

TEST(RecentAutomaticAnswersTest, NeverWritesThroughASymbolicLink)
{
    const TemporaryDirectory folder;
    const QString target = folder.filePath(QStringLiteral("victim"));
    QFile victim(target);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep me");
    victim.close();
    const QString path = folder.filePath(RecentAutomaticAnswers::fileName);
    // The link takes the place of the recent-answers file before the class first touches that
    // path.
    ASSERT_TRUE(QFile::link(target, path));

    const RecentAutomaticAnswers recent(path);
    EXPECT_TRUE(recent.read().empty());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    recent.record(QStringLiteral("ssh-key|/k"), now);
    // Recording replaces the link with a regular file of its own, so the content the link pointed
    // to stays unchanged.
    EXPECT_EQ(readWholeFile(target), "keep me");
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    // The limit is exclusive: 59 seconds after the answer it still counts as recent, at 60 it no
    // longer does.
    EXPECT_TRUE(recent.wasJustAnswered(QStringLiteral("ssh-key|/k"), now.addSecs(59)));
    EXPECT_FALSE(recent.wasJustAnswered(QStringLiteral("ssh-key|/k"), now.addSecs(60)));

    // Damaged content reads as empty; expired entries go at the next record.
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{not json");
    damaged.close();
    EXPECT_TRUE(recent.read().empty());
    // The given time is both the entry's stamp and the moment from which age is judged. This entry
    // is kept when recorded, but is 120 seconds old at the next call and is dropped there.
    recent.record(QStringLiteral("old"), now.addSecs(-120));
    recent.record(QStringLiteral("new"), now);
    const auto entries = recent.read();
    // One entry also shows that the earlier ssh-key note is gone: it was lost with the damaged
    // content and is not recovered.
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.contains(QStringLiteral("new")));
}

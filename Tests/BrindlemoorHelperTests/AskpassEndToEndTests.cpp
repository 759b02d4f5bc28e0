// git and ssh starting the credential helper for real: git over HTTP with basic authentication on
// loopback, answered from the keyring, and git over ssh against a loopback sshd, with the host-key
// question and a passphrase-protected key. The dialogs are answered from a script file.

#include "FakeExecutable.h"
#include "GitHttpBackendServer.h"
#include "LoopbackSshd.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestRepository.h"

#include "Credentials/GitCredentialAccount.h"
#include "Credentials/KeychainHelper.h"
#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Process/ProcessRun.h"
#include "Process/Subprocess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// A runner whose helpers are the scripted ones, and the files they read and write.
class ScriptedHelpers {
public:
    ScriptedHelpers()
        : runner(std::make_shared<GitTranscriptStore>(50),
                 GitRunnerConfiguration{std::nullopt, QStringLiteral(BRINDLEMOOR_SCRIPTED_ASKPASS),
                                        QStringLiteral(BRINDLEMOOR_SCRIPTED_SSH_ASKPASS), std::nullopt})
    {
    }

    // Replaces the answers of an earlier call, one answer to a line. It returns void because
    // ASSERT_TRUE can only be used in a function without a result; a failure leaves this function,
    // not the calling test.
    void script(const QStringList &answers) const
    {
        QFile file(scriptPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(answers.join(u'\n').toUtf8());
    }
    // The dialogs shown since the last call.
    QList<QJsonObject> takeShown() const
    {
        QList<QJsonObject> shown;
        // The log holds one JSON object per line. Splitting after a final newline yields an empty
        // last piece, which is skipped so that it does not count as a dialog.
        for (const QByteArray &line : readWholeFile(logPath).split('\n')) {
            if (!line.isEmpty())
                shown.append(QJsonDocument::fromJson(line).object());
        }
        // Removing the log is what limits the next call to dialogs shown after this one.
        QFile::remove(logPath);
        return shown;
    }
    // The extra environment is taken by value, so adding the two test variables leaves the
    // caller's map unchanged. A failing git is returned as an exit code, which lets tests expect a
    // refusal.
    GitCommandResult git(const QStringList &arguments, const QString &directory, GitEnvironment extra = {}) const
    {
        extra[QStringLiteral("BRINDLEMOOR_TEST_ASKPASS_SCRIPT")] = scriptPath;
        extra[QStringLiteral("BRINDLEMOOR_TEST_ASKPASS_LOG")] = logPath;
        return runner.run(arguments, directory,
            GitRunOptions::write().allowingFailure().withTimeout(GitTimeout::seconds(120)).withEnvironment(extra));
    }

    // Members are initialised in the order they are declared, so the folder must stand before the
    // two paths built from it. It is also destroyed after the runner.
    const TemporaryDirectory folder{QStringLiteral("helpers")};
    const QString scriptPath = folder.filePath(QStringLiteral("answers.txt"));
    const QString logPath = folder.filePath(QStringLiteral("shown.jsonl"));
    GitRunner runner;
};

QString titleOf(const QJsonObject &shown)
{
    return shown.value(QStringLiteral("title")).toString();
}

// Runs an askpass helper directly, as git would, with the prompt as its one argument.
ProcessRunOutcome askHelper(const QString &executable, const QString &prompt, const QString &folder,
                            const GitEnvironment &environment)
{
    ProcessLaunchSpec spec;
    spec.executable = executable;
    spec.arguments = {prompt};
    spec.workingDirectory = folder;
    // Nothing is added to the caller's variables here, so callers start from the current process
    // environment and change only what their test is about.
    spec.environment = encodeEnvironment(environment);
    ProcessRunOptions options;
    options.timeoutSeconds = 60;
    return runProcess(spec, options);
}

} // namespace

TEST(AskpassEndToEndTest, GitOverHttpIsAnsweredFromTheKeyringAndAsksAgainAfterARejection)
{
    TestRepository source = TestRepository::init();
    source.commitFile(QStringLiteral("a.txt"), "hello\n", QStringLiteral("first"));
    const TemporaryDirectory served(QStringLiteral("served"));
    // The bare clone is named r.git because the URL cloned below is the server's base URL followed
    // by that name.
    runGit(served.path(), {QStringLiteral("clone"), QStringLiteral("--bare"), QStringLiteral("--"), source.path(),
                           served.filePath(QStringLiteral("r.git"))});
    const GitHttpBackendServer server(served.path(), QStringLiteral("ada"), QStringLiteral("s3cret"));
    const QString hostWithPort = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const QString account = GitCredentialAccount::https(hostWithPort, QStringLiteral("ada"));
    KeychainGitCredentialStore store;
    store.save(QStringLiteral("wrong"), account);

    ScriptedHelpers helpers;
    const TemporaryDirectory work(QStringLiteral("work"));
    const QString url = server.baseURL() + QStringLiteral("/r.git");

    // The saved password is wrong: git fails, and nothing was asked.
    const GitCommandResult rejected
        = helpers.git({QStringLiteral("clone"), QStringLiteral("--"), url, QStringLiteral("one")}, work.path());
    EXPECT_NE(rejected.exitCode, 0);
    // Shows that the wrong password came from the keyring without a dialog. The call also clears
    // the log, so the count after the retry starts from zero.
    EXPECT_TRUE(helpers.takeShown().isEmpty());

    // At once again: both answers were just given, so the person is asked, and saves the right one.
    helpers.script({QStringLiteral("value:ada"), QStringLiteral("save:s3cret")});
    // The script answers in the order git asks: "value:ada" fills in the user name, then
    // "save:s3cret" gives the password and stores it.
    const GitCommandResult retried
        = helpers.git({QStringLiteral("clone"), QStringLiteral("--"), url, QStringLiteral("two")}, work.path());
    EXPECT_EQ(retried.exitCode, 0) << retried.stderrString().toStdString();
    const QList<QJsonObject> shown = helpers.takeShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(titleOf(shown[0]), "Sign in to " + hostWithPort);
    EXPECT_TRUE(shown[0].value(QStringLiteral("notice")).toString().startsWith("The saved credential was just used"));
    // The keyring already holds an entry for this account, so the option offers to replace it; the
    // next check reads back the new secret.
    EXPECT_EQ(shown[1].value(QStringLiteral("saveOption")).toString(), "Replace the password saved in the keyring");
    EXPECT_EQ(store.secret(account), QStringLiteral("s3cret"));
    EXPECT_EQ(readWholeFile(work.filePath(QStringLiteral("two/a.txt"))), "hello\n");
    // Confirms that the server accepted credentials, so the clone did not succeed merely because
    // none were demanded.
    EXPECT_GT(server.authorizedRequestCount(), 0);

    // The entry lives in the keyring and not in a temporary folder, so it would outlast the test
    // if it were not removed.
    store.remove(account);
}

TEST(AskpassEndToEndTest, GitOverSshTrustsTheHostAndUnlocksTheKeyThroughTheHelper)
{
    // Declared outside the try block so that the server lives until the test ends. Its constructor
    // throws when it cannot start, and FAIL then reports the reason and leaves the test.
    std::unique_ptr<LoopbackSshd> sshd;
    try {
        sshd = std::make_unique<LoopbackSshd>();
    } catch (const std::exception &error) {
        FAIL() << error.what();
    }
    TestRepository source = TestRepository::init();
    source.commitFile(QStringLiteral("a.txt"), "over ssh\n", QStringLiteral("first"));
    const TemporaryDirectory served(QStringLiteral("served"));
    const QString bare = served.filePath(QStringLiteral("r.git"));
    runGit(
        served.path(), {QStringLiteral("clone"), QStringLiteral("--bare"), QStringLiteral("--"), source.path(), bare});

    const QString key = sshd->makeClientKey(QStringLiteral("client"), QStringLiteral("pass phrase"));
    const TemporaryDirectory work(QStringLiteral("work"));
    const QString knownHosts = work.filePath(QStringLiteral("known_hosts"));
    // Creates an empty file, so that any content found after the clone must have been written by
    // ssh when the host was trusted.
    QFile(knownHosts).open(QIODevice::WriteOnly);
    ScriptedHelpers helpers;
    const GitEnvironment ssh{{QStringLiteral("GIT_SSH_COMMAND"), sshd->sshCommand(knownHosts, key)}};
    // The destination is left off and appended by each run. The upload-pack program is given by
    // full path, so the remote shell need not find it: /usr/bin/git, for example, gives
    // /usr/bin/git-upload-pack.
    const QStringList clone{QStringLiteral("clone"), QStringLiteral("--upload-pack"),
        gitExecutablePath() + QStringLiteral("-upload-pack"), QStringLiteral("--"), sshd->url(bare)};

    // Not trusting the host ends the connection.
    helpers.script({QStringLiteral("distrust")});
    EXPECT_NE(helpers.git(clone + QStringList{QStringLiteral("refused")}, work.path(), ssh).exitCode, 0);
    // Exactly one dialog: the refused host key ends the connection before the key's passphrase is
    // needed.
    ASSERT_EQ(helpers.takeShown().size(), 1);

    // ssh checks the host before it authenticates the user, so the answer about the host must come
    // first and the passphrase second.
    helpers.script({QStringLiteral("trust"), QStringLiteral("save:pass phrase")});
    const GitCommandResult cloned = helpers.git(clone + QStringList{QStringLiteral("one")}, work.path(), ssh);
    EXPECT_EQ(cloned.exitCode, 0) << cloned.stderrString().toStdString();
    const QList<QJsonObject> shown = helpers.takeShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].value(QStringLiteral("dialog")).toString(), "hostKey");
    EXPECT_EQ(titleOf(shown[0]), QStringLiteral("Trust the SSH host \u201C127.0.0.1:%1\u201D?").arg(sshd->port()));
    EXPECT_TRUE(shown[0].value(QStringLiteral("fingerprint")).toString().startsWith("SHA256:"));
    EXPECT_EQ(titleOf(shown[1]), "Unlock SSH Key");
    EXPECT_EQ(shown[1].value(QStringLiteral("saveOption")).toString(), "Save in the keyring");
    EXPECT_FALSE(readWholeFile(knownHosts).isEmpty());
    EXPECT_EQ(readWholeFile(work.filePath(QStringLiteral("one/a.txt"))), "over ssh\n");

    // The saved passphrase now answers by itself; the host is known.
    const GitCommandResult again = helpers.git(clone + QStringList{QStringLiteral("two")}, work.path(), ssh);
    EXPECT_EQ(again.exitCode, 0) << again.stderrString().toStdString();
    EXPECT_TRUE(helpers.takeShown().isEmpty());

    // The passphrase was saved under the path of the key file, so the same path is needed to
    // remove it.
    KeychainGitCredentialStore().remove(GitCredentialAccount::sshKey(key));
}

TEST(AskpassEndToEndTest, AnUnreachableKeyringIsSaidSoAndTheTypedSecretStillServes)
{
    ScriptedHelpers helpers;
    helpers.script({QStringLiteral("save:typed")});
    GitEnvironment environment = currentProcessEnvironment();
    // Points the session bus at a socket that does not exist, which cuts the helper off from the
    // keyring while the rest of the environment stays as it was.
    environment[QStringLiteral("DBUS_SESSION_BUS_ADDRESS")]
        = QStringLiteral("unix:path=") + helpers.folder.filePath(QStringLiteral("no-bus"));
    environment[QStringLiteral("BRINDLEMOOR_TEST_ASKPASS_SCRIPT")] = helpers.scriptPath;
    environment[QStringLiteral("BRINDLEMOOR_TEST_ASKPASS_LOG")] = helpers.logPath;
    const ProcessRunOutcome outcome = askHelper(QStringLiteral(BRINDLEMOOR_SCRIPTED_ASKPASS),
                                                QStringLiteral("Password for 'https://ada@git.example': "),
                                                helpers.folder.path(), environment);
    EXPECT_EQ(outcome.status.exitCode, 0);
    // The helper's answer is the secret and a newline on standard output. The script asks to save,
    // yet the secret is still printed although nothing could be stored.
    EXPECT_EQ(outcome.stdoutBytes, "typed\n");
    const QList<QJsonObject> shown = helpers.takeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].value(QStringLiteral("notice")).toString().startsWith("The keyring could not be reached"))
        << shown[0].value(QStringLiteral("notice")).toString().toStdString();
    // With no reachable keyring there is nowhere to save, so the dialog does not offer it.
    EXPECT_FALSE(shown[0].contains(QStringLiteral("saveOption")));
}

TEST(AskpassEndToEndTest, TheInstalledHelperAnswersFromTheKeyringWithoutADisplay)
{
    const TemporaryDirectory folder(QStringLiteral("keys"));
    const QString keyPath = folder.filePath(QStringLiteral("id_ed25519"));
    KeychainGitCredentialStore store;
    // Only the path matters: no key file is created, and the helper finds the entry by the path
    // quoted in the prompt.
    store.save(QStringLiteral("from the keyring"), GitCredentialAccount::sshKey(keyPath));

    GitEnvironment environment = currentProcessEnvironment();
    // Clears the platform choice along with both display variables, so that an offscreen setting
    // inherited from the test run cannot stand in for a display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.erase(QString::fromLatin1(name));
    const ProcessRunOutcome outcome =
        askHelper(QStringLiteral(BRINDLEMOOR_SSH_ASKPASS),
                  QStringLiteral("Enter passphrase for key '") + keyPath + QStringLiteral("': "), folder.path(), environment);
    EXPECT_EQ(outcome.status.exitCode, 0);
    EXPECT_EQ(outcome.stdoutBytes, "from the keyring\n");
    // An empty error stream shows that the helper answered without complaining about the absent
    // display.
    EXPECT_TRUE(outcome.stderrBytes.isEmpty()) << outcome.stderrBytes.toStdString();
    store.remove(GitCredentialAccount::sshKey(keyPath));
}

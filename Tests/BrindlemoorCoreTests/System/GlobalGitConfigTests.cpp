/*
 * Checks how the global git configuration is read into a snapshot, how a snapshot is written back,
 * and which file git would write. Most tests seed a private file, load or save through a runner
 * bound to it, then read the raw values with a separate git call and compare the recorded
 * commands. A save takes either one snapshot, and then goes through all five writable keys, or an
 * edited snapshot plus the loaded one, and then writes just the differences. Keys that failed to
 * load travel inside the snapshot, so that a later save can leave them alone.
 */
#include "System/GlobalGitConfig.h"

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"

#include "FakeExecutable.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestEnvironment.h"
#include "Support/TestRepository.h"
#include "Support/TranscriptRuns.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace brindlemoor;
using namespace brindlemoor::test;
using SystemEnvironmentHelper::loadGlobalGitConfig;
using SystemEnvironmentHelper::saveGlobalGitConfig;

namespace {

// A runner (real git, or a wrapper around it) whose global configuration is this test's own file.
struct IsolatedGlobalConfig {
    // The path is built from the folder and the constructor hands the path to the runner, so this
    // declaration order matters.
    TemporaryDirectory folder;
    QString config = folder.filePath(QStringLiteral("gitconfig"));
    std::unique_ptr<GitRunner> runner;

    explicit IsolatedGlobalConfig(const std::optional<QString> &gitExecutable = std::nullopt)
        : runner(std::make_unique<GitRunner>(std::make_shared<GitTranscriptStore>(50),
                                             GitRunnerConfiguration{gitExecutable, std::nullopt, std::nullopt,
                                                                    std::nullopt}))
    {
        // Has to happen before the first load or save; until then `--global` would mean the
        // configuration of whoever runs the tests.
        runner->updateRuntimeConfiguration(std::nullopt, std::nullopt, {{"GIT_CONFIG_GLOBAL", config}});
    }

    // Truncates, so each call replaces the whole file. The file object closes on return, which
    // flushes the text before git reads it. A failed ASSERT leaves only this helper, not the
    // calling test.
    void write(const QByteArray &text) const
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Bypasses the runner, so reads work even when the runner uses a failing wrapper, and the
    // transcript stays as it was. Skipping empty parts drops the piece after the last newline and
    // turns a missing key into an empty list; a key set to an empty value would look the same.
    QStringList values(const QString &key) const
    {
        const QString out = QString::fromUtf8(
            runGitAllowingFailure(folder.path(), {"config", "--file", config, "--get-all", key}).out);
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// Fills the five fields a save can write. The format, the two tools and the list of unreadable
// keys keep their defaults.
GlobalGitConfigSnapshot snapshot(QString name, QString email, QString key, bool sign, QString signers)
{
    GlobalGitConfigSnapshot s;
    s.userName = std::move(name);
    s.userEmail = std::move(email);
    s.signingKey = std::move(key);
    s.signCommits = sign;
    s.allowedSignersFile = std::move(signers);
    return s;
}

} // namespace

TEST(GlobalGitConfigTest, LoadsNothingWithoutAConfigurationFile)
{
    IsolatedGlobalConfig global;
    // Equality with a default snapshot also means that no key is listed as unreadable: a missing
    // key is not a failed read.
    EXPECT_EQ(loadGlobalGitConfig(*global.runner), GlobalGitConfigSnapshot{});
    // Reads are not recorded.
    EXPECT_TRUE(global.runner->transcript()->snapshot().empty());
}

TEST(GlobalGitConfigTest, LoadsEveryKeyTrimmed)
{
    IsolatedGlobalConfig global;
    // Git strips blanks around an unquoted value, so the name is quoted to make the blanks reach
    // the loader, which must trim them itself. The signers path is expected back with its "~"
    // unexpanded.
    global.write("[user]\n\tname = \"  Ada Lovelace  \"\n\temail = ada@example.com\n\tsigningkey = ABC123\n"
                 "[commit]\n\tgpgsign = true\n"
                 "[gpg]\n\tformat = ssh\n[gpg \"ssh\"]\n\tallowedSignersFile = ~/.ssh/allowed\n"
                 "[diff]\n\ttool = meld\n[merge]\n\ttool = kdiff3\n");
    GlobalGitConfigSnapshot expected = snapshot("Ada Lovelace", "ada@example.com", "ABC123", true, "~/.ssh/allowed");
    expected.gpgFormat = QStringLiteral("ssh");
    expected.diffTool = QStringLiteral("meld");
    expected.mergeTool = QStringLiteral("kdiff3");
    EXPECT_EQ(loadGlobalGitConfig(*global.runner), expected);
}

TEST(GlobalGitConfigTest, ReadsCommitSigningWithGitsBooleanRules)
{
    IsolatedGlobalConfig global;
    const std::vector<std::pair<QByteArray, bool>> rows{
        {"TRUE", true}, {"true", true}, {"yes", true}, {"on", true}, {"1", true},
        {"false", false}, {"no", false}, {"off", false}, {"0", false},
    };
    for (const auto &[value, on] : rows) {
        global.write("[commit]\n\tgpgsign = " + value + "\n");
        const GlobalGitConfigSnapshot loaded = loadGlobalGitConfig(*global.runner);
        EXPECT_EQ(loaded.signCommits, on) << value.toStdString();
        // A clear "false" must not be mistaken for a value git cannot parse, although both load
        // with signing off.
        EXPECT_TRUE(loaded.unreadableKeys.isEmpty()) << value.toStdString();
    }
}

TEST(GlobalGitConfigTest, SavesFiveKeysInOrderAndLeavesTheReadOnlyOnes)
{
    IsolatedGlobalConfig global;
    // Two emails are seeded because a plain `--unset` refuses a key with several values; clearing
    // the field has to remove both.
    global.write("[user]\n\temail = old@example.com\n\temail = older@example.com\n"
                 "[commit]\n\tgpgsign = true\n[gpg]\n\tformat = ssh\n[diff]\n\ttool = meld\n[merge]\n\ttool = kdiff3\n");
    // "Ada " is written as "Ada" and " KEY1 " as "KEY1". The empty email, signing turned off and
    // the empty signers path each become an unset.
    GlobalGitConfigSnapshot edited = snapshot("Ada ", "", " KEY1 ", false, "");
    edited.gpgFormat = QStringLiteral("openpgp"); // never written
    // There is no signers path in the file, so its unset finds nothing to remove; the save must
    // accept that rather than throw.
    saveGlobalGitConfig(edited, *global.runner);

    EXPECT_EQ(global.values("user.name"), QStringList{"Ada"});
    EXPECT_EQ(global.values("user.email"), QStringList{});
    EXPECT_EQ(global.values("user.signingkey"), QStringList{"KEY1"});
    EXPECT_EQ(global.values("commit.gpgsign"), QStringList{}); // removed, not "false"
    EXPECT_EQ(global.values("gpg.format"), QStringList{"ssh"});
    EXPECT_EQ(global.values("diff.tool"), QStringList{"meld"});
    EXPECT_EQ(global.values("merge.tool"), QStringList{"kdiff3"});

    // Taken before the second save, whose commands would otherwise join the list.
    const QList<QStringList> commands = transcriptRuns(*global.runner);
    EXPECT_EQ(commands, (QList<QStringList>{
                            {"config", "--global", "user.name", "Ada"},
                            {"config", "--global", "--unset-all", "user.email"},
                            {"config", "--global", "user.signingkey", "KEY1"},
                            {"config", "--global", "--unset-all", "commit.gpgsign"},
                            {"config", "--global", "--unset-all", "gpg.ssh.allowedSignersFile"},
                        }));

    saveGlobalGitConfig(snapshot("Ada", "ada@example.com", "KEY1", true, "/etc/signers"), *global.runner);
    EXPECT_EQ(global.values("commit.gpgsign"), QStringList{"true"});
    EXPECT_EQ(global.values("gpg.ssh.allowedSignersFile"), QStringList{"/etc/signers"});
}

TEST(GlobalGitConfigTest, ASaveKeepsKeysThatCouldNotBeRead)
{
    IsolatedGlobalConfig global;
    // "sometimes" is not a git boolean, so reading it as one fails.
    global.write("[user]\n\tname = Ada\n[commit]\n\tgpgsign = sometimes\n");
    GlobalGitConfigSnapshot loaded = loadGlobalGitConfig(*global.runner);
    EXPECT_FALSE(loaded.signCommits);
    EXPECT_EQ(loaded.unreadableKeys, QStringList{"commit.gpgsign"});

    // With signing off, a save would normally unset the key and destroy the user's text. The entry
    // in unreadableKeys is what holds it back.
    saveGlobalGitConfig(loaded, *global.runner);
    EXPECT_EQ(global.values("commit.gpgsign"), QStringList{"sometimes"});
    EXPECT_EQ(global.values("user.name"), QStringList{"Ada"});

    // Switching signing on is a value of the user's own, so it is written.
    loaded.signCommits = true;
    // The key is still listed as unreadable here, so the list blocks only the removal, not a value
    // that was set on purpose.
    saveGlobalGitConfig(loaded, *global.runner);
    EXPECT_EQ(global.values("commit.gpgsign"), QStringList{"true"});
}

TEST(GlobalGitConfigTest, AFailedWriteEndsTheSave)
{
    // Declared before the runner so that the script outlives it. The script pads the joined
    // arguments with blanks, so that user.email matches as a whole word in any position, and
    // passes other commands on with their quoting intact.
    TemporaryDirectory wrapperFolder;
    // Real git, except that every user.email command fails.
    const QString wrapper = writeFakeExecutable(
        wrapperFolder.path(), "git",
        "case \" $* \" in *' user.email '*) echo 'error: could not lock config file' >&2; exit 255;; esac\n"
        "exec '" + gitExecutablePath().toUtf8() + "' \"$@\"");
    IsolatedGlobalConfig global(wrapper);
    global.write("[user]\n\tname = Old\n\temail = old@example.com\n\tsigningkey = OLDKEY\n[commit]\n\tgpgsign = true\n");

    const GlobalGitConfigSnapshot loaded = loadGlobalGitConfig(*global.runner);
    // The wrapper fails reads as well. The load goes on with the other keys and reports this one
    // as unreadable instead of throwing.
    EXPECT_EQ(loaded.userEmail, QString());
    EXPECT_EQ(loaded.unreadableKeys, QStringList{"user.email"});

    try {
        // A fresh snapshot lists no unreadable keys, so the email write is attempted.
        saveGlobalGitConfig(snapshot("New", "new@example.com", "", false, ""), *global.runner);
        ADD_FAILURE() << "the save passed";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
    }
    // The name was written before the failure and is not rolled back. The keys after the email
    // keep their old values, even though the snapshot would have removed them.
    EXPECT_EQ(global.values("user.name"), QStringList{"New"});
    EXPECT_EQ(global.values("user.email"), QStringList{"old@example.com"});
    EXPECT_EQ(global.values("user.signingkey"), QStringList{"OLDKEY"});
    EXPECT_EQ(global.values("commit.gpgsign"), QStringList{"true"});
}

TEST(GlobalGitConfigTest, ASaveAgainstTheLoadWritesOnlyWhatChanged)
{
    IsolatedGlobalConfig global;
    global.write("[user]\n\tname = \"Ada \"\n\temail = ada@example.com\n\tsigningkey = KEY1\n"
                 "[commit]\n\tgpgsign = yes\n");
    const GlobalGitConfigSnapshot loaded = loadGlobalGitConfig(*global.runner);
    ASSERT_TRUE(loaded.signCommits);

    GlobalGitConfigSnapshot edited = loaded;
    edited.userEmail = QStringLiteral(" grace@example.com ");
    edited.signingKey.clear();
    edited.allowedSignersFile = QStringLiteral("/etc/signers");
    // The comparison uses loaded values, not the file's raw text: the name is "Ada" on both sides,
    // so the "Ada " in the file is no change. The new email differs and is trimmed on its way out.
    saveGlobalGitConfig(edited, loaded, *global.runner);

    const QList<QStringList> commands = transcriptRuns(*global.runner);
    EXPECT_EQ(commands, (QList<QStringList>{
                            {"config", "--global", "user.email", "grace@example.com"},
                            {"config", "--global", "--unset-all", "user.signingkey"},
                            {"config", "--global", "gpg.ssh.allowedSignersFile", "/etc/signers"},
                        }));
    // The untouched keys keep the user's own spelling.
    EXPECT_EQ(global.values("commit.gpgsign"), QStringList{"yes"});
    EXPECT_EQ(global.values("user.name"), QStringList{"Ada "});

    // Nothing changed: nothing runs.
    const auto before = global.runner->transcript()->snapshot().size();
    // The loads add no entries themselves, so an equal size means that the save ran nothing.
    saveGlobalGitConfig(loadGlobalGitConfig(*global.runner), loadGlobalGitConfig(*global.runner), *global.runner);
    EXPECT_EQ(global.runner->transcript()->snapshot().size(), before);
}

TEST(GlobalGitConfigTest, NamesTheFileGitWrites)
{
    using SystemEnvironmentHelper::globalGitConfigFile;
    TemporaryDirectory home;
    const QString user = home.filePath(QStringLiteral(".gitconfig"));
    const QString xdgDefault = home.filePath(QStringLiteral(".config/git/config"));
    const QString xdgCustom = home.filePath(QStringLiteral("xdg/git/config"));
    const GitEnvironment plain{{"HOME", home.path()}};
    const GitEnvironment custom{{"HOME", home.path()}, {"XDG_CONFIG_HOME", home.filePath(QStringLiteral("xdg"))}};
    // Creates the parent folders and an empty file, since the choice depends on which files exist
    // and not on their content.
    const auto touch = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };

    EXPECT_EQ(globalGitConfigFile(plain), user); // neither exists: git creates ~/.gitconfig
    // Both XDG files exist before either is asked for, so XDG_CONFIG_HOME alone decides between
    // them.
    touch(xdgDefault);
    touch(xdgCustom);
    EXPECT_EQ(globalGitConfigFile(plain), xdgDefault);
    EXPECT_EQ(globalGitConfigFile(custom), xdgCustom);
    touch(user); // both: ~/.gitconfig wins
    EXPECT_EQ(globalGitConfigFile(custom), user);
    // The variable overrides the existing ~/.gitconfig, and its path is returned as given.
    EXPECT_EQ(globalGitConfigFile({{"HOME", home.path()}, {"GIT_CONFIG_GLOBAL", "/tmp/elsewhere"}}),
              QStringLiteral("/tmp/elsewhere"));
}

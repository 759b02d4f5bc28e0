/*
 * Checks the shell script that CommandLineLauncher generates by really running it, and checks the
 * static rules around installing it. In the fixture, run() writes the script and executes it with
 * a fake program as the fallback; the fake writes down how it was called, and recorded() waits for
 * that record and returns its lines. All runs of one test share one record file and recorded()
 * returns as soon as it exists, so a test should start the fake only once. The rules tests need no
 * fixture.
 */
#include "System/CommandLineLauncher.h"

#include "Platform/PathBytes.h"
#include "Support/FakeExecutable.h"
#include "Support/TemporaryDirectory.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// setPermissions replaces the whole permission set, so only the owner keeps access. The execute
// bit matters for the programs the launcher starts; the launcher script itself is handed to
// /bin/sh as an argument. Callers do not create the parent folder first, so writing the file has
// to do it.
void writeExecutable(const QString &path, const QByteArray &content)
{
    test::writeWholeFile(path, content);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The fields are filled by position in run(), so their order matters. The exit code starts at -1
// so that an unfilled result does not look like success.
struct ScriptRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs an installed launcher under /bin/sh with its own HOME, as a terminal would.
class CommandLineLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A program there would be chosen before the fallback path. Skipping in SetUp also keeps
        // the test body from running.
        if (QFileInfo::exists(QStringLiteral("/usr/local/bin/Brindlemoor")))
            GTEST_SKIP() << "an installed Brindlemoor would be started instead of the fake";
        QDir().mkpath(m_home);
        QDir().mkpath(m_work);
        // The fake program writes its name and arguments, one a line, under a name it then renames, so
        // the test never reads half a record.
        m_fake = m_folder.filePath(QStringLiteral("it's a fake/Brindlemoor"));
        writeExecutable(m_fake, fakeProgram());
    }

    // The first recorded line is the path the program was started by, which tells the tests which
    // copy ran. The arguments follow, since printf repeats its format for each one. FAKE_RECORD
    // reaches the script through the environment that run() sets.
    static QByteArray fakeProgram()
    {
        return "#!/bin/sh\n"
               "printf '%s\\n' \"$0\" \"$@\" > \"$FAKE_RECORD.part\"\n"
               "mv \"$FAKE_RECORD.part\" \"$FAKE_RECORD\"\n";
    }

    ScriptRun run(const QStringList &arguments, const QString &workingDirectory, const QString &fallback)
    {
        const QString scriptPath = m_folder.filePath(QStringLiteral("bin/brindlemoor"));
        // The script embeds the fallback path, so it is written as path bytes to match the name on
        // disk.
        writeExecutable(scriptPath, encodePathBytes(CommandLineLauncher::script(fallback)));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The launcher looks under HOME for a user's own copy. Pointing it at an empty test folder
        // keeps a copy installed for the real user from being started.
        environment.insert(QStringLiteral("HOME"), m_home);
        environment.insert(QStringLiteral("FAKE_RECORD"), m_record);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workingDirectory);
        // The script path comes first, so the shell sees the remaining arguments as $1 onwards.
        process.start(QStringLiteral("/bin/sh"), QStringList{scriptPath} + arguments);
        // A timeout is recorded as a failure but does not stop the function: the ASSERT macros
        // return without a value and so cannot be used in a function that returns one.
        EXPECT_TRUE(process.waitForFinished(10'000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The program runs detached, so its record may come after the launcher has ended.
    QStringList recorded()
    {
        const QDeadlineTimer deadline(10'000);
        while (!QFileInfo::exists(m_record) && !deadline.hasExpired())
            QThread::msleep(20);
        QFile file(m_record);
        // If nothing arrives within ten seconds, the empty list makes the caller's comparison fail
        // instead of hanging the test.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // The record ends in a newline, so the split leaves an empty last entry: "a\nb\n" gives
        // "a", "b" and "".
        lines.removeLast();
        return lines;
    }

    // Must stay the first member. The paths below are initialised from it, and members are
    // initialised in the order they are declared.
    test::TemporaryDirectory m_folder{QStringLiteral("launcher")};
    QString m_home = m_folder.filePath(QStringLiteral("home"));
    QString m_work = m_folder.filePath(QStringLiteral("work"));
    QString m_record = m_folder.filePath(QStringLiteral("record.txt"));
    QString m_fake;
};

TEST_F(CommandLineLauncherTest, ScriptStartsWithShellAndMarker)
{
    const QString script = CommandLineLauncher::script(QStringLiteral("/opt/Brindlemoor"));
    EXPECT_TRUE(script.startsWith(QStringLiteral("#!/bin/sh\n# brindlemoor-cli-launcher v3\n")));
    EXPECT_TRUE(script.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(CommandLineLauncher::isBrindlemoorLauncher(script));
    QProcess check;
    // With -n the shell only parses the script, so a syntax error is found without starting
    // anything.
    check.start(QStringLiteral("/bin/sh"), {QStringLiteral("-n"), QStringLiteral("-c"), script});
    ASSERT_TRUE(check.waitForFinished(10'000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
}

TEST_F(CommandLineLauncherTest, WithoutArgumentsOpensTheCurrentFolderPhysically)
{
    ASSERT_TRUE(QFile::link(m_work, m_folder.filePath(QStringLiteral("linked"))));
    // The fallback path holds a single quote and a space, and must still read back exactly.
    const ScriptRun result = run({}, m_folder.filePath(QStringLiteral("linked")), m_fake);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The shell starts in the link, but the recorded path must be the real folder. This also
    // relies on the temporary folder's own path being free of links.
    EXPECT_EQ(recorded(), (QStringList{m_fake, m_work}));
}

TEST_F(CommandLineLauncherTest, MissingArgumentsAreReportedAndTheOthersOpened)
{
    writeExecutable(m_work + QStringLiteral("/sub/file.txt"), "x");
    // A name with a leading dash could be mistaken for an option, so it has to be treated as a
    // path like the others.
    QDir().mkpath(m_work + QStringLiteral("/-dash"));
    const ScriptRun result =
        run({QStringLiteral("sub"), QStringLiteral("missing"), QStringLiteral("sub/file.txt"), QStringLiteral("-dash"),
             m_folder.path()},
            m_work, m_fake);
    // One missing path makes the exit code 1 but does not hold back the rest. The single record
    // with four paths shows that they were passed together, in the order given, with relative ones
    // made absolute.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, QStringLiteral("brindlemoor: no such file or directory: missing\n"));
    EXPECT_EQ(recorded(), (QStringList{m_fake, m_work + QStringLiteral("/sub"), m_work + QStringLiteral("/sub/file.txt"),
                                       m_work + QStringLiteral("/-dash"), m_folder.path()}));
}

TEST_F(CommandLineLauncherTest, TheProgramInTheUsersBinFolderComesFirst)
{
    const QString own = m_home + QStringLiteral("/.local/bin/Brindlemoor");
    writeExecutable(own, fakeProgram());
    const ScriptRun result = run({QStringLiteral(".")}, m_work, m_fake);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Both copies exist and are the same script, so only the first recorded line shows that the
    // user's own copy won over the fallback.
    EXPECT_EQ(recorded(), (QStringList{own, m_work}));
}

TEST_F(CommandLineLauncherTest, HelpAndAMissingProgram)
{
    const ScriptRun help = run({QStringLiteral("--help")}, m_work, m_fake);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, QStringLiteral("usage: brindlemoor [path ...]\n"
                                       "Opens each path (default: the current directory) as a repository in "
                                       "Brindlemoor.\n"));
    // Nothing was ever written at this fallback path and the test HOME holds no copy, so every
    // place the launcher looks is empty.
    const ScriptRun missing = run({}, m_work, m_folder.filePath(QStringLiteral("nowhere/Brindlemoor")));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("brindlemoor: Brindlemoor was not found."))) << missing.err.toStdString();
    // One check covers both runs: neither the help text nor the failed search may start the fake.
    EXPECT_FALSE(QFileInfo::exists(m_record));
}

TEST(CommandLineLauncherRulesTest, RecognisesLaunchersOfEveryVersion)
{
    EXPECT_TRUE(CommandLineLauncher::isBrindlemoorLauncher(QStringLiteral("#!/bin/sh\n# brindlemoor-cli-launcher v1\n")));
    // A script without the marker line still counts if it has this exact shape. The two rejected
    // scripts below show that neither the open command under another shell nor a mere mention of
    // the name is enough.
    EXPECT_TRUE(CommandLineLauncher::isBrindlemoorLauncher(QStringLiteral("#!/bin/sh\nopen -a Brindlemoor \"$@\"\n")));
    EXPECT_FALSE(CommandLineLauncher::isBrindlemoorLauncher(QStringLiteral("#!/bin/bash\nopen -a Brindlemoor\n")));
    EXPECT_FALSE(CommandLineLauncher::isBrindlemoorLauncher(QStringLiteral("#!/bin/sh\necho Brindlemoor\n")));
    EXPECT_FALSE(CommandLineLauncher::isBrindlemoorLauncher(QStringLiteral("")));
}

TEST(CommandLineLauncherRulesTest, FindsTheFolderOnPathInAnySpelling)
{
    test::TemporaryDirectory folder(QStringLiteral("launcher-path"));
    const QString bin = folder.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    ASSERT_TRUE(QFile::link(bin, folder.filePath(QStringLiteral("alias"))));
    const QString homeBin = QDir::homePath() + QStringLiteral("/.local/bin");

    // An unset PATH and an empty one both mean that the folder is not found.
    EXPECT_FALSE(CommandLineLauncher::isDirectory(bin, std::nullopt));
    EXPECT_FALSE(CommandLineLauncher::isDirectory(bin, QString()));
    // Empty entries between colons are passed over, and a trailing slash on an entry makes no
    // difference.
    EXPECT_TRUE(CommandLineLauncher::isDirectory(bin, QStringLiteral("/usr/bin::") + bin + QStringLiteral("/:")));
    // The entry is a link to the folder, so comparing the text alone would miss it.
    EXPECT_TRUE(CommandLineLauncher::isDirectory(bin, folder.filePath(QStringLiteral("alias"))));
    // The folder argument is normalised as well as the entries. There is no "x" on disk, so the
    // ".." has to be resolved in the text.
    EXPECT_TRUE(CommandLineLauncher::isDirectory(folder.filePath(QStringLiteral("x/../bin")), bin));
    // A shell leaves a quoted tilde in PATH as it is, so the check has to expand it to the home
    // folder itself.
    EXPECT_TRUE(CommandLineLauncher::isDirectory(homeBin, QStringLiteral("/usr/bin:~/.local/bin")));
    EXPECT_FALSE(CommandLineLauncher::isDirectory(bin, QStringLiteral("/usr/bin:/bin")));
}

TEST(CommandLineLauncherRulesTest, InstallFoldersAndPathInstructions)
{
    // The order is part of the contract: the user's own folder is offered before the system-wide
    // one.
    EXPECT_EQ(CommandLineLauncher::candidateDirectories(QStringLiteral("/home/ann")),
              (QStringList{QStringLiteral("/home/ann/.local/bin"), QStringLiteral("/usr/local/bin")}));
    struct Case {
        QString folder;
        QString home;
        QString instruction;
    };
    // Inside double quotes the shell still treats the quote, dollar, backtick and backslash as
    // special, so the last case expects a backslash before each. Its home folder ends in a slash
    // and must still shorten to $HOME. Keep that case last, because the shell check below takes it
    // with back().
    const std::vector<Case> cases = {
        {QStringLiteral("/home/ann/.local/bin"), QStringLiteral("/home/ann"),
         QStringLiteral("export PATH=\"$HOME/.local/bin:$PATH\"")},
        {QStringLiteral("/usr/local/bin"), QStringLiteral("/home/ann"), QStringLiteral("export PATH=\"/usr/local/bin:$PATH\"")},
        // Only a whole folder name is the home folder.
        {QStringLiteral("/home/anna/bin"), QStringLiteral("/home/ann"), QStringLiteral("export PATH=\"/home/anna/bin:$PATH\"")},
        {QStringLiteral("/home/ann/odd \"$x`\\"), QStringLiteral("/home/ann/"),
         QStringLiteral("export PATH=\"$HOME/odd \\\"\\$x\\`\\\\:$PATH\"")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommandLineLauncher::pathInstruction(c.folder, c.home), c.instruction) << c.folder.toStdString();

    // What the shell makes of the odd one is the folder itself.
    QProcess shell;
    // Starts empty instead of copying the system environment, so the resulting PATH depends only
    // on the two values set here.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/ann"));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/bin"));
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), cases.back().instruction + QStringLiteral("; printf %s \"$PATH\"")});
    ASSERT_TRUE(shell.waitForFinished(10'000));
    // printf %s adds no newline, so the output can be compared exactly: $HOME is expanded, the
    // escapes are gone and the old PATH follows the colon.
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), cases.back().folder + QStringLiteral(":/bin"));
}

} // namespace
} // namespace brindlemoor

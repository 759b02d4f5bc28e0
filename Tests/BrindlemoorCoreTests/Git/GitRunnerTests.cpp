#include "Git/GitActivityMonitor.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Process/Subprocess.h"

#include "Support/Eventually.h"
#include "Support/FakeGit.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestEnvironment.h"
#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

namespace {

GitRunOptions readOnly()
{
    GitRunOptions options;
    options.readOnly = true;
    return options;
}

} // namespace

TEST(GitRunnerTest, RunsRealGitAndRecordsTheTranscript)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
    auto transcript = std::make_shared<GitTranscriptStore>(500);
    GitRunner runner(transcript);
    const GitCommandResult result =
        runner.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, repository.path(), readOnly());
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.stdoutString().trimmed(), repository.headOid());
    ASSERT_EQ(transcript->snapshot().size(), 1u);
    EXPECT_EQ(transcript->snapshot().front().arguments, result.arguments);
    EXPECT_EQ(transcript->snapshot().front().workingDirectory, repository.path());
}

TEST(GitRunnerTest, FailureIsThrownUnlessAllowed)
{
    FakeGit git;
    try {
        git.runner.run({"exit", "3", "", "boom\n"}, git.folder.path());
        FAIL() << "expected commandFailed";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
        EXPECT_EQ(error.errorDescription(), QStringLiteral("git exit 3  boom\n failed (exit 3): boom"));
    }
    GitRunOptions allow;
    allow.allowFailure = true;
    const GitCommandResult result = git.runner.run({"exit", "3"}, git.folder.path(), allow);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_FALSE(result.succeeded());
}

TEST(GitRunnerTest, SignalDeathIsReportedAsSuch)
{
    FakeGit git;
    try {
        git.runner.run({"raise", "9"}, git.folder.path());
        FAIL() << "expected commandFailed";
    } catch (const GitError &error) {
        ASSERT_TRUE(error.result());
        EXPECT_EQ(error.result()->terminationSignal, 9);
        EXPECT_EQ(error.result()->exitCode, -1);
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("killed by signal 9")));
    }
    EXPECT_TRUE(git.transcript->snapshot().front().stderrSnippet.startsWith(QStringLiteral("[killed by signal 9] ")));
}

TEST(GitRunnerTest, LockFileFailureIsRetriedThreeTimes)
{
    FakeGit git;
    const auto start = std::chrono::steady_clock::now();
    try {
        git.runner.run({"lock-fail", git.counter(), "10"}, git.folder.path());
        FAIL() << "expected lockFileExists";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::lockFileExists);
        EXPECT_EQ(error.path(), QStringLiteral("/repo/.git/index.lock"));
    }
    EXPECT_EQ(git.runs(), 4);
    EXPECT_EQ(git.transcript->snapshot().size(), 4u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms); // 150 + 400 + 1000 ms of pauses

    // A run that names the held lock and then dies of a signal is retried like one that exits.
    for (const char *death : {"", "15"}) {
        FakeGit later;
        QStringList arguments{"lock-fail", later.counter(), "2"};
        if (*death)
            arguments.append(QString::fromLatin1(death));
        const GitCommandResult result = later.runner.run(arguments, later.folder.path());
        EXPECT_EQ(result.stdoutString(), QStringLiteral("done\n")) << death;
        EXPECT_EQ(later.runs(), 3) << death;
    }
}

TEST(GitRunnerTest, ReadOnlyRunIsNotRetriedOnLockFailure)
{
    FakeGit git;
    try {
        git.runner.run({"lock-fail", git.counter(), "10"}, git.folder.path(), readOnly());
        FAIL() << "expected commandFailed";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
    }
    EXPECT_EQ(git.runs(), 1);
}

TEST(GitRunnerTest, LockFileMessageRecognition)
{
    struct Case {
        QString text;
        std::optional<QString> path;
    };
    const Case cases[] = {
        {"fatal: Unable to create '/r/.git/index.lock': File exists.\n", QStringLiteral("/r/.git/index.lock")},
        {"\n\r\nerror: Unable to create '/r/.git/HEAD.lock': File exists.", QStringLiteral("/r/.git/HEAD.lock")},
        {"hint: something\nfatal: Unable to create '/r/.git/index.lock': File exists.", std::nullopt},
        {"fatal: Unable to create '/r/.git/index': File exists.", std::nullopt},
        {"fatal: Unable to create '/r/.git/index.lock': Permission denied", std::nullopt},
        {"fatal: Unable to create '/r/.git/index.lock File exists", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitRunner::lockFileFailurePath(c.text), c.path) << c.text.toStdString();
}

TEST(GitRunnerTest, TimeLimitThrowsTimedOut)
{
    FakeGit git;
    GitRunOptions options;
    options.timeout = GitTimeout::seconds(0.3);
    try {
        git.runner.run({"sleep", "30"}, git.folder.path(), options);
        FAIL() << "expected timedOut";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::timedOut);
        EXPECT_DOUBLE_EQ(error.seconds(), 0.3);
    }
    ASSERT_EQ(git.transcript->snapshot().size(), 1u);
    EXPECT_TRUE(git.transcript->snapshot().front().stderrSnippet.startsWith(QStringLiteral("[timed out] ")));
}

TEST(GitRunnerTest, CappedOutputIsAResultForReadsAndAFailureForMutations)
{
    FakeGit git;
    GitRunOptions options = readOnly();
    options.maxStdoutBytes = 1000;
    const GitCommandResult exact = git.runner.run({"print", "1000"}, git.folder.path(), options);
    EXPECT_FALSE(exact.stdoutTruncated);
    const GitCommandResult cut = git.runner.run({"flood"}, git.folder.path(), options);
    EXPECT_TRUE(cut.stdoutTruncated);
    EXPECT_EQ(cut.stdoutBytes.size(), 1000);
    EXPECT_TRUE(git.transcript->snapshot().back().stderrSnippet.startsWith(
        QStringLiteral("[output truncated at 1000 bytes] ")));
    // Cut although git had already exited, so nothing was stopped: the transcript still says so.
    const GitCommandResult late = git.runner.run({"print-after-exit", "5000"}, git.folder.path(), options);
    EXPECT_TRUE(late.stdoutTruncated);
    EXPECT_TRUE(late.succeeded());
    EXPECT_TRUE(git.transcript->snapshot().back().stderrSnippet.startsWith(
        QStringLiteral("[output truncated at 1000 bytes]")));

    options.readOnly = false;
    options.allowFailure = true;
    try {
        git.runner.run({"print", "5000"}, git.folder.path(), options);
        FAIL() << "a cut mutation must not pass as done";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
        EXPECT_TRUE(error.result()->stdoutTruncated);
    }
}

TEST(GitRunnerTest, CancellationBeforeAndDuringARun)
{
    FakeGit git;
    CancellationSource before;
    before.cancel();
    GitRunOptions options;
    options.token = before.token();
    EXPECT_THROW(git.runner.run({"count", git.counter()}, git.folder.path(), options), CancelledError);
    EXPECT_EQ(git.runs(), 0);
    EXPECT_TRUE(git.transcript->snapshot().empty());

    CancellationSource during;
    options.token = during.token();
    // Cancelled only once git itself runs: a cancel before the launch ends the run without any transcript entry.
    const QString pidFile = git.folder.filePath(QStringLiteral("running.pid"));
    auto run = std::async(std::launch::async,
                          [&] { git.runner.run({"pid-file", pidFile, "30"}, git.folder.path(), options); });
    EXPECT_TRUE(eventually([&] { return git.monitor.hasActiveMutation(); }));
    ASSERT_TRUE(eventually([&] { return QFileInfo(pidFile).size() > 0; }, 10s));
    during.cancel();
    ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
    EXPECT_THROW(run.get(), CancelledError);
    EXPECT_FALSE(git.monitor.hasActiveMutation());
    ASSERT_FALSE(git.transcript->snapshot().empty());
    EXPECT_TRUE(git.transcript->snapshot().back().stderrSnippet.startsWith(QStringLiteral("[cancelled] ")));
}

TEST(GitRunnerTest, CancellationDuringTheLockRetryPauseEndsTheRun)
{
    FakeGit git;
    CancellationSource source;
    GitRunOptions options;
    options.token = source.token();
    auto run = std::async(std::launch::async,
                          [&] { git.runner.run({"lock-fail", git.counter(), "10"}, git.folder.path(), options); });
    // The first attempt has failed, so the runner is in (or about to enter) its first 150 ms pause.
    ASSERT_TRUE(eventually([&] { return git.runs() >= 1; }, 5s));
    source.cancel();
    ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
    EXPECT_THROW(run.get(), CancelledError);
    EXPECT_EQ(git.runs(), 1);
    EXPECT_FALSE(git.monitor.hasActiveMutation());
}

TEST(GitRunnerTest, OnlyMutatingRunsRegisterActivity)
{
    FakeGit git;
    auto mutating = std::async(std::launch::async, [&] { git.runner.run({"sleep", "1"}, git.folder.path()); });
    ASSERT_TRUE(eventually([&] { return git.monitor.hasActiveMutation(); }));
    EXPECT_EQ(git.monitor.activeCommandNames(), QStringList{"sleep"});
    mutating.get();
    EXPECT_FALSE(git.monitor.hasActiveMutation());

    auto reading = std::async(std::launch::async, [&] { git.runner.run({"sleep", "1"}, git.folder.path(), readOnly()); });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(git.monitor.hasActiveMutation());
    reading.get();
}

TEST(GitRunnerTest, ExecutableAndLaunchErrors)
{
    GitRunner missing(nullptr, GitRunnerConfiguration{QStringLiteral("/nonexistent/git"), {}, {}, {}});
    try {
        missing.run({"status"}, QDir::tempPath());
        FAIL() << "expected executableNotFound";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::executableNotFound);
        EXPECT_EQ(error.path(), QStringLiteral("/nonexistent/git"));
    }
    FakeGit git;
    EXPECT_THROW(git.runner.run({"pwd"}, QStringLiteral("/nonexistent/folder")), ProcessLaunchError);
    EXPECT_TRUE(git.transcript->snapshot().empty());
    EXPECT_FALSE(git.monitor.hasActiveMutation());
}

TEST(GitRunnerTest, RuntimeConfigurationReachesTheChild)
{
    FakeGit git;
    git.runner.updateRuntimeConfiguration(QStringLiteral("  /nonexistent/git \n"), QStringLiteral("  "),
                                          {{"MY_SETTING", "on"}, {"GIT_DIR", "/elsewhere"}, {"BAD=NAME", "x"}});
    EXPECT_EQ(git.runner.gitExecutableURL(), testChildPath()); // an unusable override falls back
    git.runner.updateRuntimeConfiguration(QStringLiteral(" ") + testChildPath() + QStringLiteral("\n"),
                                          QStringLiteral(" /run/agent.sock "),
                                          {{"MY_SETTING", "on"}, {"GIT_DIR", "/elsewhere"}});
    EXPECT_EQ(git.runner.gitExecutableURL(), testChildPath());

    GitRunOptions options = readOnly();
    options.extraEnvironment = {{"GIT_INDEX_FILE", "/tmp/partial-index"}};
    const QByteArray printed = git.runner.run({"environ"}, git.folder.path(), options).stdoutBytes;
    const QList<QByteArray> entries = printed.split('\0');
    auto has = [&](const QByteArray &entry) { return entries.contains(entry); };
    EXPECT_TRUE(has("MY_SETTING=on"));
    EXPECT_TRUE(has("SSH_AUTH_SOCK=/run/agent.sock"));
    EXPECT_TRUE(has("GIT_INDEX_FILE=/tmp/partial-index"));
    EXPECT_TRUE(has("LC_ALL=C"));
    EXPECT_TRUE(has("GIT_OPTIONAL_LOCKS=0"));
    EXPECT_TRUE(has("GIT_TERMINAL_PROMPT=0"));
    for (const QByteArray &entry : entries)
        EXPECT_FALSE(entry.startsWith("GIT_DIR=")) << entry.constData();
}

// The environment is kept from run to run, but never past a change of the process's own
// environment or of the run-time settings.
TEST(GitRunnerTest, EachRunSeesTheEnvironmentAsItIsThen)
{
    FakeGit git;
    const auto printed = [&] {
        const QByteArray out = git.runner.run({"environ"}, git.folder.path(), readOnly()).stdoutBytes;
        return out.split('\0');
    };
    const QByteArray name = "BRINDLEMOOR_KEPT_ENVIRONMENT_TEST";
    ASSERT_FALSE(printed().contains(name + "=one"));
    qputenv(name, "one");
    EXPECT_TRUE(printed().contains(name + "=one"));
    qputenv(name, "two");
    EXPECT_TRUE(printed().contains(name + "=two"));
    qunsetenv(name);
    const QList<QByteArray> unset = printed();
    EXPECT_FALSE(std::any_of(unset.cbegin(), unset.cend(), [&](const QByteArray &entry) { return entry.startsWith(name); }));
    git.runner.updateRuntimeConfiguration(std::nullopt, std::nullopt, {{"MY_SETTING", "on"}});
    EXPECT_TRUE(printed().contains("MY_SETTING=on"));
    git.runner.updateRuntimeConfiguration(std::nullopt, std::nullopt, {});
    EXPECT_FALSE(printed().contains("MY_SETTING=on"));
    // A streamed run is made with the same environment.
    qputenv(name, "streamed");
    QByteArray streamed;
    git.runner.runStreaming({"environ"}, git.folder.path(), {}, {}, [&](QByteArrayView chunk) {
        streamed.append(chunk);
        return true;
    });
    qunsetenv(name);
    EXPECT_TRUE(streamed.split('\0').contains(name + "=streamed"));
}

TEST(GitRunnerTest, StandardInputReachesGit)
{
    TestRepository repository = TestRepository::init();
    GitRunner runner(nullptr);
    GitRunOptions options;
    options.stdinData = QByteArray("blob content\n");
    const GitCommandResult result =
        runner.run({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")}, repository.path(),
                   options);
    EXPECT_EQ(repository.gitText({QStringLiteral("cat-file"), QStringLiteral("-p"), result.stdoutString().trimmed()}),
              QStringLiteral("blob content"));
}

TEST(GitRunnerTest, ProgressLinesArriveWhileGitRuns)
{
    FakeGit git;
    const QString go = git.folder.filePath(QStringLiteral("go"));
    QStringList lines;
    // The child finishes only after this file exists, so lines held back until the end would time out.
    const auto onLine = [&](const QString &line) {
        lines << line;
        if (line.startsWith(QStringLiteral("Counting objects: 2")))
            QFile(go).open(QIODevice::WriteOnly);
    };
    const GitCommandResult result =
        git.runner.run({"progress", go}, git.folder.path(),
                       GitRunOptions::read().withTimeout(GitTimeout::seconds(60)).reportingProgress(onLine));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(lines, (QStringList{"Counting objects: 1", "Counting objects: 2", "Receiving objects:  45% (9/20)",
                                  "Receiving objects: 100% (20/20), done.", "remote: tail"}));
    // What git wrote is kept as it came.
    EXPECT_EQ(result.stderrBytes, QByteArray("Counting objects: 1\rCounting objects: 2\rReceiving objects:  45% "
                                             "(9/20)\r\r\nReceiving objects: 100% (20/20), done.\nremote: tail"));
    EXPECT_EQ(result.stdoutBytes, "done\n");
}

TEST(GitRunnerTest, CloneReportsGitsOwnProgress)
{
    TestRepository source = TestRepository::init();
    for (int i = 0; i < 3; ++i)
        source.commitFile(QStringLiteral("file%1.txt").arg(i), QByteArray(1000, char('a' + i)), QStringLiteral("c"));
    TemporaryDirectory target;
    GitRunner runner(nullptr);
    QStringList lines;
    // A file URL makes git send a pack, as from a server, instead of linking the objects.
    const GitCommandResult result = runner.run(
        {QStringLiteral("clone"), QStringLiteral("--progress"), QStringLiteral("--"),
         QStringLiteral("file://") + source.path(), target.filePath(QStringLiteral("clone"))},
        target.path(),
        GitRunOptions::write().withTimeout(GitTimeout::seconds(120)).reportingProgress([&](const QString &line) {
            lines << line;
        }));
    ASSERT_TRUE(result.succeeded());
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(),
                            [](const QString &line) { return line.startsWith(QStringLiteral("Receiving objects:")); }))
        << lines.join(QLatin1Char('|')).toStdString();
    // Every line is one CR- or LF-delimited piece of what git wrote, in order.
    EXPECT_EQ(lines, QString::fromUtf8(result.stderrBytes).split(QRegularExpression(QStringLiteral("[\r\n]")),
                                                                 Qt::SkipEmptyParts));
}

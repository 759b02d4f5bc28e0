#include "Git/GitOutputStream.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Process/Subprocess.h"

#include "Support/Eventually.h"
#include "Support/FakeGit.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestEnvironment.h"
#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

TEST(GitStreamingTest, ChunksAreBoundedAndAddUpToTheOutput)
{
    TestRepository repository = TestRepository::init();
    for (int i = 0; i < 20; ++i)
        repository.commitFile(QStringLiteral("f.txt"), QByteArray::number(i), QStringLiteral("commit ") + QString::number(i));
    GitRunner runner(nullptr);
    const QStringList arguments{QStringLiteral("log"), QStringLiteral("--format=%H %s%x00")};
    GitStreamOptions options;
    options.chunkSize = 7;
    auto stream = runner.streamStdout(arguments, repository.path(), options);
    QByteArray all;
    while (auto chunk = stream->next()) {
        EXPECT_LE(chunk->size(), 7);
        EXPECT_FALSE(chunk->isEmpty());
        all += *chunk;
    }
    EXPECT_EQ(all, repository.git(arguments));
}

TEST(GitStreamingTest, FailureComesAfterTheOutputAndSilentSuccessIsEmpty)
{
    FakeGit git;
    auto failing = git.runner.streamStdout({"exit", "128", "partial output", "fatal: bad"}, git.folder.path());
    EXPECT_EQ(failing->next(), QByteArray("partial output"));
    try {
        failing->next();
        FAIL() << "expected commandFailed";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
        EXPECT_TRUE(error.result()->stdoutBytes.isEmpty());
        EXPECT_EQ(error.result()->stderrBytes, "fatal: bad");
    }
    auto silent = git.runner.streamStdout({"exit", "0"}, git.folder.path());
    EXPECT_EQ(silent->next(), std::nullopt);
}

TEST(GitStreamingTest, ChildKilledFromOutsideIsAnError)
{
    FakeGit git;
    auto stream = git.runner.streamStdout({"raise", "9"}, git.folder.path());
    try {
        while (stream->next()) {
        }
        FAIL() << "a killed child must not look like success";
    } catch (const GitError &error) {
        EXPECT_EQ(error.result()->terminationSignal, 9);
    }
}

TEST(GitStreamingTest, CancelledConsumerStopsGitWithoutError)
{
    FakeGit git;
    CancellationSource source;
    auto stream = git.runner.streamStdout({"flood"}, git.folder.path());
    ASSERT_TRUE(stream->next(source.token()));
    source.cancel();
    EXPECT_THROW(stream->next(source.token()), CancelledError);
    EXPECT_EQ(stream->next(), std::nullopt);
    // The child ended and its run still reached the transcript.
    ASSERT_TRUE(eventually([&] { return git.transcript->snapshot().size() == 1; }));
}

TEST(GitStreamingTest, SlowConsumerHoldsGitBack)
{
    FakeGit git;
    GitStreamOptions options;
    options.chunkSize = 4096;
    options.maxQueuedChunks = 4;
    auto stream = git.runner.streamStdout({"print", "100000000"}, git.folder.path(), options);
    ASSERT_TRUE(stream->next());
    std::this_thread::sleep_for(200ms);
    // Nowhere near 100 MB is held: the producer waits for the consumer.
    qint64 total = 0;
    for (int i = 0; i < 10; ++i)
        total += stream->next()->size();
    EXPECT_LE(total, 10 * 4096);
    stream.reset(); // dropping the stream stops the child
    ASSERT_TRUE(eventually([&] { return git.transcript->snapshot().size() == 1; }));
}

TEST(GitStreamingTest, StandardInputAndLaunchErrors)
{
    FakeGit git;
    GitStreamOptions options;
    options.stdinData = QByteArray(300000, 'z');
    auto echo = git.runner.streamStdout({"echo-stdin"}, git.folder.path(), options);
    EXPECT_EQ(echo->readAll(), QByteArray(300000, 'z'));

    options.stdinData = QByteArray();
    auto empty = git.runner.streamStdout({"echo-stdin"}, git.folder.path(), options);
    EXPECT_EQ(empty->readAll(), QByteArray());

    GitRunner missing(nullptr, GitRunnerConfiguration{QStringLiteral("/nonexistent/git"), {}, {}, {}});
    auto failed = missing.streamStdout({"log"}, git.folder.path());
    EXPECT_THROW(failed->next(), ProcessLaunchError);
}

TEST(GitStreamingTest, AGrandchildHoldingTheOutputDoesNotHoldTheStreamOpen)
{
    // A hook or an alias's shell that leaves something running with git's standard output.
    FakeGit git;
    const QString pidFile = git.folder.filePath(QStringLiteral("grandchild"));
    auto stream = git.runner.streamStdout({"orphan", "30", pidFile}, git.folder.path());
    auto all = std::async(std::launch::async, [&] { return stream->readAll(); });
    ASSERT_EQ(all.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(all.get(), QByteArray("parent done\n"));

    ASSERT_TRUE(eventually([&] { return QFile::exists(pidFile); }));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t grandchild = static_cast<pid_t>(file.readAll().trimmed().toInt());
    ASSERT_GT(grandchild, 0);
    ::kill(grandchild, SIGKILL);
}

// The same run on the caller's thread: the whole output in order, a failure after it, and a stop by
// the reader or by its token is no failure.
TEST(GitStreamingTest, RunningOnTheCallersThreadHandsOverTheOutputAndItsEnd)
{
    FakeGit git;
    const auto collect = [&](const QStringList &arguments, const CancellationToken &token = {}, qint64 stopAfter = -1) {
        QByteArray all;
        git.runner.runStreaming(arguments, git.folder.path(), {}, token, [&](QByteArrayView chunk) {
            EXPECT_FALSE(chunk.isEmpty());
            all += chunk;
            return stopAfter < 0 || all.size() < stopAfter;
        });
        return all;
    };
    EXPECT_EQ(collect({"print", "300000"}).size(), 300000);
    EXPECT_EQ(collect({"exit", "0"}), QByteArray());
    try {
        collect({"exit", "128", "partial output", "fatal: bad"});
        FAIL() << "expected commandFailed";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
        EXPECT_EQ(error.result()->stderrBytes, "fatal: bad");
    }
    EXPECT_THROW(collect({"raise", "9"}), GitError);
    // The reader had enough: git is stopped long before its endless output ends.
    EXPECT_GE(collect({"flood"}, {}, 100000).size(), 100000);
    CancellationSource source;
    source.cancel();
    EXPECT_THROW(collect({"flood"}, source.token()), CancelledError);
    ASSERT_TRUE(eventually([&] { return git.transcript->snapshot().size() == 5; }));

    // A run past its time limit is stopped and fails for it.
    GitStreamOptions limited;
    limited.timeoutSeconds = 0.3;
    try {
        git.runner.runStreaming({"sleep", "30"}, git.folder.path(), limited, {}, [](QByteArrayView) { return true; });
        FAIL() << "expected timedOut";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::timedOut);
        EXPECT_DOUBLE_EQ(error.seconds(), 0.3);
    }
}

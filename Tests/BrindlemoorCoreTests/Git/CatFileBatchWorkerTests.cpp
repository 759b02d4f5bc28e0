/*
 * Drives a worker that reads git objects through one long-running child process and keeps small
 * results in a cache. The child is started by the first read that needs it; after a kill, a
 * timeout or a shutdown the next read starts another. The tests recognise the child by its process
 * id and stop or kill it with signals, which tells a cached answer from a fresh one and shows how
 * failures are handled. Blobs are written with git directly, so the worker first meets them when
 * it is asked to read them.
 */
#include "Git/CatFileBatchWorker.h"
#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Process/Subprocess.h"

#include "Support/Eventually.h"
#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <csignal>
#include <thread>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

namespace {

// The default configuration runs the usual git; the launch failure test passes one with an
// executable that does not exist.
std::shared_ptr<const GitRunner> batchRunner(const GitRunnerConfiguration &configuration = {})
{
    return std::make_shared<const GitRunner>(std::make_shared<GitTranscriptStore>(500), configuration);
}

// Content goes in through stdin and gets no path, so the blob holds exactly these bytes and the
// worktree is not touched. Git ends the printed id with a line feed, hence the trimming.
QString writeBlob(const TestRepository &repository, const QByteArray &content)
{
    return QString::fromLatin1(
        repository.git({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")}, content)
            .trimmed());
}

// Bytes of every value, line feeds and NULs included, so nothing in the body is mistaken for framing.
QByteArray binaryContent(qsizetype size)
{
    // May start uninitialized, because the loop writes each byte; size 0 skips the loop and gives
    // an empty array.
    QByteArray data(size, Qt::Uninitialized);
    // A fixed start value gives the same bytes on each run, so a failure can be repeated.
    quint32 state = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the lowest bits of such a generator repeat after a short
        // period. The unsigned arithmetic above wraps by definition.
        data[i] = static_cast<char>(state >> 16);
    }
    return data;
}

// A killed child stays a zombie until its parent reaps it; the worker only notices once it is one.
bool waitUntilExited(qint32 pid)
{
    return eventually([pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // No stat entry means that the process has already been reaped, which counts as exited
        // too.
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        // The command name stands in parentheses and may itself contain spaces or parentheses, so
        // the last one is the fixed point. The state letter comes two characters later: in "123
        // (git) Z" the parenthesis is at 8 and the Z at 10.
        const qsizetype close = text.lastIndexOf(')');
        return close < 0 || close + 2 >= text.size() || text.at(close + 2) == 'Z';
    });
}

// Signal 0 delivers nothing and merely tests whether the process exists. A zombie still exists, so
// ESRCH shows that the child has been reaped as well as ended.
bool processGone(qint32 pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

struct Repository {
    TestRepository repository = TestRepository::init();
    QString commonGitDir() const { return repository.gitDir(); }
};

} // namespace

TEST(CatFileBatchWorkerTest, ReadsBlobsAroundTheCacheLimitThroughOneChild)
{
    struct Case {
        qsizetype size;
        bool cached;
    };
    // 262144 bytes is the largest size that is cached and one byte more is not. The empty blob
    // checks a reply without a body, and the last case is larger than a pipe holds by default, so
    // it cannot arrive in one piece.
    const Case cases[] = {{0, true}, {262144, true}, {262145, false}, {3 * 1024 * 1024 + 7, false}};

    Repository fixture;
    CatFileBatchWorker worker(fixture.commonGitDir(), batchRunner(), 512);
    std::optional<qint32> firstPid;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray content = binaryContent(c.size);
        const QString oid = writeBlob(fixture.repository, content);
        const std::optional<GitObjectPayload> payload = worker.readObject(oid);
        ASSERT_TRUE(payload.has_value());
        EXPECT_EQ(*payload, (GitObjectPayload{oid, QStringLiteral("blob"), c.size, content}));
        EXPECT_EQ(worker.isCached(oid), c.cached);
        if (!firstPid)
            firstPid = worker.runningProcessIdentifier();
        EXPECT_EQ(worker.runningProcessIdentifier(), firstPid);
    }
    // Two empty optionals compare equal, so without this check the comparisons in the loop would
    // also pass if no child were ever reported.
    ASSERT_TRUE(firstPid.has_value());
}

TEST(CatFileBatchWorkerTest, RepeatedReadIsAnsweredFromTheCacheWithoutAskingTheChild)
{
    Repository fixture;
    // The short timeout of two seconds lets the test fail soon, should the second read ask the
    // stopped child after all.
    CatFileBatchWorker worker(fixture.commonGitDir(), batchRunner(), 512, 2.0);
    const QString oid = writeBlob(fixture.repository, "cached\n");
    // Asked for in upper case, the object still comes back under the lower-case id that git
    // prints, and the later lower-case read finds the same entry.
    const std::optional<GitObjectPayload> first = worker.readObject(oid.toUpper());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->oid, oid);

    // A stopped child would make any request time out; the cached answer needs none.
    const std::optional<qint32> pid = worker.runningProcessIdentifier();
    ASSERT_TRUE(pid.has_value());
    ASSERT_EQ(::kill(*pid, SIGSTOP), 0);
    const std::optional<GitObjectPayload> second = worker.readObject(oid);
    ::kill(*pid, SIGCONT);
    EXPECT_EQ(second, first);
    // The same process id also rules out that the child was replaced in between.
    EXPECT_EQ(worker.runningProcessIdentifier(), pid);
}

TEST(CatFileBatchWorkerTest, MissingNamesAreAbsentUncachedAndLeaveTheChildRunning)
{
    Repository fixture;
    // HEAD has to exist, so that "HEAD:nothing-here.txt" fails because of its path and not because
    // of the commit.
    fixture.repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    CatFileBatchWorker worker(fixture.commonGitDir(), batchRunner(), 512);
    const QString blob = writeBlob(fixture.repository, "present\n");
    ASSERT_TRUE(worker.readObject(blob).has_value());
    const std::optional<qint32> pid = worker.runningProcessIdentifier();

    // An unknown id, a missing path, an unknown branch, a name that looks like an option, and an
    // empty name.
    for (const QString &name : {QString(40, QLatin1Char('0')), QStringLiteral("HEAD:nothing-here.txt"),
                                QStringLiteral("no-such-branch"), QStringLiteral("--all"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(worker.readObject(name), std::nullopt);
    }
    // The one entry is the blob read before the loop.
    EXPECT_EQ(worker.cachedObjectCount(), 1);
    EXPECT_EQ(worker.runningProcessIdentifier(), pid);
    // A good read after the misses shows that requests and replies are still in step; a leftover
    // from a miss would be taken for this answer.
    EXPECT_TRUE(worker.readObject(fixture.repository.headOid()).has_value());
    EXPECT_EQ(worker.runningProcessIdentifier(), pid);
}

TEST(CatFileBatchWorkerTest, RevisionNamesResolveAsTheyAreNowAndAreCachedOnlyByObjectId)
{
    Repository fixture;
    TestRepository &repository = fixture.repository;
    repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
    CatFileBatchWorker worker(fixture.commonGitDir(), batchRunner(), 512);

    // ":a.txt" names the index entry, which the next lines change. A cache keyed by name would go
    // on returning "one".
    ASSERT_EQ(worker.readObject(QStringLiteral(":a.txt")).value().data, QByteArray("one\n"));
    repository.writeFile(QStringLiteral("a.txt"), "two\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    EXPECT_EQ(worker.readObject(QStringLiteral(":a.txt")).value().data, QByteArray("two\n"));
    EXPECT_EQ(worker.readObject(QStringLiteral("HEAD:a.txt")).value().data, QByteArray("one\n"));
    repository.commitAll(QStringLiteral("second"));
    EXPECT_EQ(worker.readObject(QStringLiteral("HEAD:a.txt")).value().data, QByteArray("two\n"));

    const QString second = repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD:a.txt")});
    // A shortened id is a name like any other: the payload and the cache carry the full id.
    const std::optional<GitObjectPayload> byShortId = worker.readObject(second.left(7));
    ASSERT_TRUE(byShortId.has_value());
    EXPECT_EQ(byShortId->oid, second);
    EXPECT_TRUE(worker.isCached(second));
    EXPECT_FALSE(worker.isCached(QStringLiteral(":a.txt")));
    EXPECT_FALSE(worker.isCached(QStringLiteral("HEAD:a.txt")));
    // Five reads under different names have touched two blobs, and each blob is stored once.
    EXPECT_EQ(worker.cachedObjectCount(), 2);

    // A path with spaces is part of the name, not a second field.
    repository.commitFile(QStringLiteral("with space.txt"), "spaced\n", QStringLiteral("third"));
    EXPECT_EQ(worker.readObject(QStringLiteral("HEAD:with space.txt")).value().data, QByteArray("spaced\n"));
    const std::optional<GitObjectPayload> commit = worker.readObject(QStringLiteral("HEAD"));
    ASSERT_TRUE(commit.has_value());
    EXPECT_EQ(commit->type, QStringLiteral("commit"));
    EXPECT_EQ(commit->oid, repository.headOid());
}

// HEAD and the index belong to each worktree, while objects and branches are shared. After the
// setup "a.txt" differs in three places: main has "main", the commit on side has "linked" and the
// index of the linked worktree has "linked staged".
TEST(CatFileBatchWorkerTest, HeadAndIndexNamesResolveInTheWorktreeAskedFor)
{
    Repository fixture;
    TestRepository &main = fixture.repository;
    main.commitFile(QStringLiteral("a.txt"), "main\n", QStringLiteral("first"));
    TestRepository linked = main.addWorktree(QStringLiteral("side"));
    linked.commitFile(QStringLiteral("a.txt"), "linked\n", QStringLiteral("on side"));
    linked.writeFile(QStringLiteral("a.txt"), "linked staged\n");
    linked.git({QStringLiteral("add"), QStringLiteral("a.txt")});

    CatFileBatchWorker worker(fixture.commonGitDir(), batchRunner(), 512);
    // One worker serves these cases in turn, so the answer must follow the worktree passed with
    // each read and not the one used before. An empty worktree resolves as in the main one, and a
    // branch name gives the same result from either.
    const struct {
        QString name;
        QString worktree;
        QByteArray expected;
    } cases[] = {
        {QStringLiteral("HEAD:a.txt"), linked.path(), "linked\n"},
        {QStringLiteral(":a.txt"), linked.path(), "linked staged\n"},
        {QStringLiteral("HEAD:a.txt"), main.path(), "main\n"},
        {QStringLiteral(":a.txt"), main.path(), "main\n"},
        {QStringLiteral("HEAD:a.txt"), QString(), "main\n"},
        {QStringLiteral("side:a.txt"), main.path(), "linked\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.name + QLatin1Char(' ') + c.worktree).toStdString());
        const std::optional<GitObjectPayload> payload = worker.readObject(c.name, c.worktree);
        ASSERT_TRUE(payload.has_value());
        EXPECT_EQ(payload->data, c.expected);
    }
}

// A request is one line, so a name with a line feed would become two requests, and the second
// reply would be taken for the answer to the next read.
TEST(CatFileBatchWorkerTest, RefusesNamesThatWouldBreakTheLineProtocol)
{
    Repository fixture;
    const QString oid = writeBlob(fixture.repository, "x\n");
    CatFileBatchWorker worker(fixture.commonGitDir(), batchRunner(), 512);
    // Appended as a QChar, because a NUL is easily lost at the end of a string literal.
    const QChar nul(0);
    for (const QString &name : {oid + QLatin1Char('\n') + oid, oid + QLatin1Char('\r'), QStringLiteral("HEAD") + nul}) {
        try {
            (void)worker.readObject(name);
            ADD_FAILURE() << "accepted a name with a line break or NUL";
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
        }
    }
    // No child is running, so the names were refused before one was started.
    EXPECT_EQ(worker.runningProcessIdentifier(), std::nullopt);
    EXPECT_TRUE(worker.readObject(oid).has_value());
}

TEST(CatFileBatchWorkerTest, AChildKilledFromOutsideIsReplacedOnTheNextRead)
{
    Repository fixture;
    const QString first = writeBlob(fixture.repository, "first\n");
    const QString second = writeBlob(fixture.repository, "second\n");
    CatFileBatchWorker worker(fixture.commonGitDir(), batchRunner(), 512);
    ASSERT_TRUE(worker.readObject(first).has_value());
    const qint32 pid = worker.runningProcessIdentifier().value();

    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // kill returns before the child has ended. Without this wait the worker could still find it
    // alive and the next check would depend on timing.
    ASSERT_TRUE(waitUntilExited(pid));
    EXPECT_EQ(worker.runningProcessIdentifier(), std::nullopt);
    EXPECT_EQ(worker.readObject(second).value().data, QByteArray("second\n"));
    const std::optional<qint32> replacement = worker.runningProcessIdentifier();
    ASSERT_TRUE(replacement.has_value());
    EXPECT_NE(*replacement, pid);
}

TEST(CatFileBatchWorkerTest, AHungChildTimesOutIsKilledAndReplaced)
{
    Repository fixture;
    const QString first = writeBlob(fixture.repository, "first\n");
    const QString second = writeBlob(fixture.repository, "second\n");
    // The last argument is the timeout in seconds.
    CatFileBatchWorker worker(fixture.commonGitDir(), batchRunner(), 512, 1.0);
    ASSERT_TRUE(worker.readObject(first).has_value());
    const qint32 pid = worker.runningProcessIdentifier().value();

    // A stopped process keeps its pipes open, so the worker sees no end of input and has to rely
    // on its timeout.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    try {
        (void)worker.readObject(second);
        ADD_FAILURE() << "a stopped child answered";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::timedOut);
    }
    // Well above the timeout of one second, to leave room for a slow machine, yet low enough to
    // notice a read that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(worker.runningProcessIdentifier(), std::nullopt);

    EXPECT_EQ(worker.readObject(second).value().data, QByteArray("second\n"));
    // value_or(pid) turns a missing child into the old id, so the comparison fails in that case
    // too.
    EXPECT_NE(worker.runningProcessIdentifier().value_or(pid), pid);
}

TEST(CatFileBatchWorkerTest, AFullCacheIsEmptiedBeforeTheNextEntry)
{
    Repository fixture;
    // Room for two entries: the first two blobs fill the cache, and the third clears it and is
    // then stored alone, which leaves a count of 1.
    CatFileBatchWorker worker(fixture.commonGitDir(), batchRunner(), 2);
    QStringList oids;
    for (const char *content : {"one\n", "two\n", "three\n"}) {
        oids.append(writeBlob(fixture.repository, content));
        ASSERT_TRUE(worker.readObject(oids.last()).has_value());
    }
    EXPECT_EQ(worker.cachedObjectCount(), 1);
    EXPECT_TRUE(worker.isCached(oids.at(2)));
}

TEST(CatFileBatchWorkerTest, ShutdownStopsTheChildAndEmptiesTheCache)
{
    Repository fixture;
    const QString oid = writeBlob(fixture.repository, "x\n");
    CatFileBatchWorker worker(fixture.commonGitDir(), batchRunner(), 512);
    ASSERT_TRUE(worker.readObject(oid).has_value());
    const qint32 pid = worker.runningProcessIdentifier().value();

    worker.shutdown();
    EXPECT_EQ(worker.runningProcessIdentifier(), std::nullopt);
    EXPECT_EQ(worker.cachedObjectCount(), 0);
    // The child is already reaped when shutdown returns, so there is no need to wait here.
    EXPECT_TRUE(processGone(pid));
    // Shutting down is not final: a later read starts a new child.
    ASSERT_TRUE(worker.readObject(oid).has_value());
    EXPECT_NE(worker.runningProcessIdentifier().value_or(pid), pid);
}

TEST(CatFileBatchWorkerTest, ALaunchFailureIsPassedOn)
{
    Repository fixture;
    const QString oid = writeBlob(fixture.repository, "x\n");
    GitRunnerConfiguration configuration;
    // Points into the fresh repository, where no such file exists. The blob above was written by
    // the test repository, which does not use this configuration.
    configuration.gitExecutable = fixture.repository.filePath(QStringLiteral("no-such-git"));
    CatFileBatchWorker worker(fixture.commonGitDir(), batchRunner(configuration), 512);
    // The launch error arrives with its own type and is not turned into a GitError.
    EXPECT_THROW((void)worker.readObject(oid), ProcessLaunchError);
    EXPECT_EQ(worker.runningProcessIdentifier(), std::nullopt);
}

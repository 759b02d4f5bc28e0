/*
 * Checks when git's commit-graph file is written and which other work holds that write back. The
 * pure rule is tested with numbers alone; the rest runs real git on a repository of three commits.
 * A run passes through the registry, which admits one per repository, then the commit counter, and
 * waits its turn in the coordinator before the writer starts. Tests steer it by setting file
 * times, by blocking inside the counter, or by holding the fetch turn from another thread.
 */
#include "History/CommitGraphMaintenance.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "Platform/FilePaths.h"

#include "Support/Eventually.h"
#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <thread>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

namespace {

constexpr double kDaySeconds = 86400;

// Works in whole seconds, so callers compare seconds as well. A failed ASSERT in here leaves this
// helper, not the test that called it.
void setModificationTime(const QString &path, const QDateTime &time)
{
    const timespec times[2] = {{time.toSecsSinceEpoch(), 0}, {time.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

} // namespace

TEST(CommitGraphMaintenanceTest, WriteRuleAtTheThresholdAndAgeLimits)
{
    using CommitGraphMaintenance::shouldWriteCommitGraph;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    const double maxAge = CommitGraphMaintenance::commitGraphMaxAge;
    const qint64 threshold = CommitGraphMaintenance::commitGraphCommitThreshold;
    struct Case {
        qint64 count;
        std::optional<double> ageSeconds;
        bool expected;
    };
    // Two conditions must both hold: at least 20000 commits, and a file that is missing or older
    // than the limit. Exactly seven days, 604800 seconds, is not yet old, and one second more is.
    // Below the threshold even a file of 30 days is left alone, and a file dated in the future
    // counts as fresh.
    const Case cases[] = {
        {19999, std::nullopt, false}, {20000, std::nullopt, true}, {25000, 6 * kDaySeconds, false},
        {25000, 8 * kDaySeconds, true},       {25000, 604800, false},      {25000, 604801, true},
        {0, std::nullopt, false},     {19999, 30 * kDaySeconds, false},    {20000, -kDaySeconds, false},
    };
    for (const Case &c : cases) {
        std::optional<QDateTime> modified;
        // With no age the date stays unset, which stands for a missing file. A negative age moves
        // the date past now.
        if (c.ageSeconds)
            modified = now.addMSecs(-qRound64(*c.ageSeconds * 1000));
        EXPECT_EQ(shouldWriteCommitGraph(c.count, modified, now, threshold, maxAge), c.expected)
            << c.count << " " << c.ageSeconds.value_or(-1);
    }
}

// A fetch that holds the coordinator's fetch turn from its construction until it is released.
class HeldFetch {
public:
    // Returns once the other thread is inside the fetch turn, so work started afterwards is sure
    // to find it taken.
    explicit HeldFetch(CommonDirCoordinator &coordinator)
        : m_fetch(std::async(std::launch::async, [this, &coordinator] {
              coordinator.withSerializedFetch([this] {
                  m_inside.set_value();
                  m_leave.get_future().wait();
              });
          }))
    {
        m_inside.get_future().wait();
    }
    // The running thread holds a pointer to this object, so it must stay where it was built.
    HeldFetch(const HeldFetch &) = delete;
    HeldFetch &operator=(const HeldFetch &) = delete;
    // Covers a test that leaves early: without this the thread would wait for ever. After
    // release() the future is no longer valid, and a second set_value() would throw.
    ~HeldFetch()
    {
        if (m_fetch.valid())
            release();
    }
    // Waits for the thread to finish, so the turn has been given back when this returns. May be
    // called once.
    void release()
    {
        m_leave.set_value();
        m_fetch.get();
    }

private:
    std::promise<void> m_inside;
    std::promise<void> m_leave;
    // Must stay the last member: its thread starts in the initializer list and uses both promises,
    // which have to exist by then.
    std::future<void> m_fetch;
};

class CommitGraphMaintenanceRunTest : public ::testing::Test {
protected:
    // Three commits put the thresholds 3 and 4, used below, on either side of the real count.
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            repository.commitFile(QStringLiteral("a.txt"), QByteArray::number(i), QStringLiteral("c%1").arg(i));
        context = RepositoryContext::resolve(repository.path(), *runner);
        graphFile = context.commonGitDir + QStringLiteral("/objects/info/commit-graph");
        chainFile = context.commonGitDir + QStringLiteral("/objects/info/commit-graphs/commit-graph-chain");
    }

    // The real count of HEAD's commits, as the service's cached count gives it.
    CommitGraphMaintenance::HeadCommitCounter counter(const RepositoryContext &in)
    {
        // Takes its own copy of the context, so the function can outlive the argument, though not
        // the fixture whose runner it uses. When git fails, as it does for HEAD in a repository
        // without commits, the count is 0 and stays below any threshold used here.
        return [this, in](const CancellationToken &token) -> qint64 {
            const GitCommandResult result =
                runner->run({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")},
                            in.worktreeRoot, GitRunOptions::probe(token));
            return result.succeeded() ? result.stdoutString().trimmed().toLongLong() : 0;
        };
    }

    // The write the service runs.
    CommitGraphMaintenance::CommitGraphWriter writer(const RepositoryContext &in)
    {
        return [this, in](const CancellationToken &token) {
            return runner
                ->run({QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable"),
                       QStringLiteral("--changed-paths")},
                      in.worktreeRoot, GitRunOptions::write(token).allowingFailure().inTranscript(false))
                .succeeded();
        };
    }

    // Uses the fixture's own registry and coordinator, so runs within one test can get in each
    // other's way but those of different tests cannot.
    bool ensure(qint64 threshold, const CancellationToken &token = {})
    {
        return CommitGraphMaintenance::ensureCommitGraphIfBeneficial(context, *coordinator, counter(context),
                                                                     writer(context), threshold,
                                                                     CommitGraphMaintenance::commitGraphMaxAge, token,
                                                                     registry);
    }

    TestRepository repository = TestRepository::init();
    std::shared_ptr<GitRunner> runner = std::make_shared<GitRunner>(nullptr);
    RepositoryContext context;
    // Built from the repository and the runner, so it has to be declared after both.
    std::shared_ptr<CommonDirCoordinator> coordinator =
        std::make_shared<CommonDirCoordinator>(repository.gitDir(), runner);
    CommitGraphMaintenanceRegistry registry;
    QString graphFile;
    QString chainFile;
};

TEST_F(CommitGraphMaintenanceRunTest, WritesWhenMissingOrOldAndOnlyThen)
{
    EXPECT_EQ(CommitGraphMaintenance::commitGraphModificationDate(context), std::nullopt);
    EXPECT_FALSE(ensure(4)); // three commits are below the threshold
    EXPECT_FALSE(QFile::exists(graphFile));

    EXPECT_TRUE(ensure(3));
    ASSERT_TRUE(QFile::exists(graphFile));
    EXPECT_TRUE(CommitGraphMaintenance::commitGraphModificationDate(context));
    EXPECT_FALSE(ensure(3)); // fresh

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Six days is inside the limit. That the date is still six days old afterwards shows that
    // nothing was written.
    setModificationTime(graphFile, now.addDays(-6));
    EXPECT_FALSE(ensure(3));
    EXPECT_EQ(CommitGraphMaintenance::commitGraphModificationDate(context)->toSecsSinceEpoch(),
              now.addDays(-6).toSecsSinceEpoch());

    setModificationTime(graphFile, now.addDays(-8));
    EXPECT_TRUE(ensure(3));
    // The file was set to eight days old, so a date within the last day can come only from a new
    // write.
    EXPECT_GT(*CommitGraphMaintenance::commitGraphModificationDate(context), now.addDays(-1));
    // The finished run has taken its entry out; one left behind would block every later run for
    // this repository.
    EXPECT_FALSE(registry.isRunning(standardizedPath(context.commonGitDir)));
}

TEST_F(CommitGraphMaintenanceRunTest, TheLaterOfSingleFileAndChainDecides)
{
    repository.git({QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable"),
                    QStringLiteral("--split")});
    // Leaves the chain file as the one source of a date.
    QFile::remove(graphFile);
    ASSERT_TRUE(QFile::exists(chainFile));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    setModificationTime(chainFile, now.addDays(-8));
    EXPECT_EQ(CommitGraphMaintenance::commitGraphModificationDate(context)->toSecsSinceEpoch(),
              now.addDays(-8).toSecsSinceEpoch());

    // An empty file will do, since just its modification time is read. At two days old it is later
    // than the chain's eight and sets the result.
    QFile file(graphFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    setModificationTime(graphFile, now.addDays(-2));
    EXPECT_EQ(CommitGraphMaintenance::commitGraphModificationDate(context)->toSecsSinceEpoch(),
              now.addDays(-2).toSecsSinceEpoch());
    QFile::remove(graphFile);

    // With the single file gone again, five days for the chain is within the limit, although the
    // threshold of 1 is met.
    setModificationTime(chainFile, now.addDays(-5));
    EXPECT_FALSE(ensure(1)); // the chain alone is recent enough
}

TEST_F(CommitGraphMaintenanceRunTest, EmptyRepositoryCancellationAndRunningMutationSkip)
{
    TestRepository empty = TestRepository::init();
    const RepositoryContext emptyContext = RepositoryContext::resolve(empty.path(), *runner);
    CommonDirCoordinator emptyCoordinator(emptyContext.commonGitDir, runner);
    // A threshold of 1 and a maximum age of 0 would let nearly anything through, so the count of 0
    // is what stops this run.
    EXPECT_FALSE(CommitGraphMaintenance::ensureCommitGraphIfBeneficial(
        emptyContext, emptyCoordinator, counter(emptyContext), writer(emptyContext), 1, 0, {}, registry));

    CancellationSource cancelled;
    cancelled.cancel();
    EXPECT_FALSE(ensure(1, cancelled.token()));

    {
        // A mutation makes the run give up at once, unlike a fetch, which it waits for. Waiting
        // would hang here, as this same thread holds the lock until the block ends.
        const CommonDirCoordinator::MutationLock mutation = coordinator->lockMutation();
        EXPECT_FALSE(ensure(1));
    }
    EXPECT_FALSE(QFile::exists(graphFile));
    // An exception from the counter ends as false and does not reach the caller.
    EXPECT_FALSE(CommitGraphMaintenance::ensureCommitGraphIfBeneficial(
        context, *coordinator, [](const CancellationToken &) -> qint64 { throw std::runtime_error("x"); },
        writer(context), 1, 0, {}, registry));
    // The same call now succeeds, which shows that none of the skipped or failed runs left the
    // registry marked as busy.
    EXPECT_TRUE(ensure(1));
}

// Both worktrees share one common git folder, and the registry goes by that folder, so a run from
// one shuts out a run from the other.
TEST_F(CommitGraphMaintenanceRunTest, OneRunPerRepositoryAcrossWorktrees)
{
    TestRepository linked = repository.addWorktree(QStringLiteral("feature"));
    const RepositoryContext linkedContext = RepositoryContext::resolve(linked.path(), *runner);

    // The first run waits in its count until the second has tried.
    std::promise<void> counting;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto first = std::async(std::launch::async, [&] {
        return CommitGraphMaintenance::ensureCommitGraphIfBeneficial(
            context, *coordinator,
            [&](const CancellationToken &token) {
                counting.set_value();
                released.wait();
                return counter(context)(token);
            },
            writer(context), 1, 0, {}, registry);
    });
    // Once the counter has been entered the first run is registered, so the second cannot get in
    // ahead of it.
    counting.get_future().wait();
    EXPECT_TRUE(registry.isRunning(standardizedPath(repository.gitDir())));
    std::atomic<bool> secondCounted = false;
    // With 100 commits and no graph file this call would write if it were alone. The check is not
    // fatal on purpose: leaving here would destroy `first`, whose destructor waits for a run that
    // has not been released.
    EXPECT_FALSE(CommitGraphMaintenance::ensureCommitGraphIfBeneficial(
        linkedContext, *coordinator,
        [&](const CancellationToken &) -> qint64 {
            secondCounted = true;
            return 100;
        },
        writer(linkedContext), 1, 0, {}, registry));
    // The second run was turned away before it spent any time on counting.
    EXPECT_FALSE(secondCounted);
    release.set_value();
    EXPECT_TRUE(first.get());
    EXPECT_FALSE(registry.isRunning(standardizedPath(repository.gitDir())));
}

TEST_F(CommitGraphMaintenanceRunTest, WaitsForARunningFetchAndCancelledWaitersSkipGit)
{
    HeldFetch fetch(*coordinator);

    auto write = std::async(std::launch::async, [&] { return ensure(1); });
    // Still unfinished after 300 ms, so the write is held up by the fetch; the missing file
    // confirms it.
    EXPECT_EQ(write.wait_for(300ms), std::future_status::timeout);
    EXPECT_FALSE(QFile::exists(graphFile));
    fetch.release();
    // The limit turns a write that never gets its turn into a failure instead of a hang.
    ASSERT_EQ(write.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(write.get());

    // Cancelled while queued: takes its turn, runs no git, reports false.
    QFile::remove(graphFile);
    HeldFetch fetch2(*coordinator);
    CancellationSource source;
    auto cancelledWrite = std::async(std::launch::async, [&] { return ensure(1, source.token()); });
    // Cancelled only once it is queued behind the fetch, however slowly its thread started.
    ASSERT_TRUE(eventually([&] { return coordinator->fetchWaiterCount() == 1; }));
    // Has to come before the release; the other way round, the write could take its turn and
    // finish before it was cancelled.
    source.cancel();
    fetch2.release();
    EXPECT_FALSE(cancelledWrite.get());
    // The file was removed above, so finding it here would mean that git had run.
    EXPECT_FALSE(QFile::exists(graphFile));
}

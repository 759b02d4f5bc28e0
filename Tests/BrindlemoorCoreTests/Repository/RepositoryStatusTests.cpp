#include "ServiceTestSupport.h"

#include "Git/RepositoryOperationState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <utility>

using namespace brindlemoor;
using namespace brindlemoor::test;

TEST(GitRepositoryServiceStatusTest, StatusCountsAheadAndBehindThroughTheCache)
{
    ServiceHarness harness;
    ClonedRepository cloned(*harness.runner());
    QDir().mkpath(cloned.clone + QStringLiteral("/new/deep"));
    QFile(cloned.clone + QStringLiteral("/new/deep/x.txt")).open(QIODevice::WriteOnly);
    QFile(cloned.clone + QStringLiteral("/build.log")).open(QIODevice::WriteOnly);
    QFile ignore(cloned.clone + QStringLiteral("/.git/info/exclude"));
    ASSERT_TRUE(ignore.open(QIODevice::Append));
    ignore.write("*.log\n");
    ignore.close();
    const auto service = harness.open(cloned.clone);

    const RepositoryStatusSnapshot status = service->status().status();
    EXPECT_EQ(status.branchName, cloned.branch);
    EXPECT_EQ(status.upstreamName, QStringLiteral("origin/") + cloned.branch);
    EXPECT_EQ(status.aheadCount, 1);
    EXPECT_EQ(status.behindCount, 1);
    ASSERT_EQ(status.entries.size(), 1);
    EXPECT_EQ(status.entries[0].path, QStringLiteral("new/deep/x.txt"));
    EXPECT_FALSE(status.operation);
    EXPECT_EQ(service->revListCountCache().statistics().hits, 0);

    EXPECT_EQ(service->status().status(true), status);
    EXPECT_EQ(service->revListCountCache().statistics().hits, 1);
    EXPECT_EQ(service->status().currentBranchFullRef(), QStringLiteral("refs/heads/") + cloned.branch);

    // An upstream whose remote-tracking ref is gone leaves the counts at zero.
    runGit(cloned.clone, {QStringLiteral("update-ref"), QStringLiteral("-d"),
                          QStringLiteral("refs/remotes/origin/") + cloned.branch});
    const RepositoryStatusSnapshot gone = service->status().status();
    EXPECT_EQ(gone.aheadCount, 0);
    EXPECT_EQ(gone.behindCount, 0);

    runGit(cloned.clone, {QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    const RepositoryStatusSnapshot detached = service->status().status();
    EXPECT_FALSE(detached.branchName);
    EXPECT_TRUE(detached.headOID);
    EXPECT_FALSE(service->status().currentBranchFullRef());
}

TEST(GitRepositoryServiceStatusTest, CountsOfUnbornAndBornBranches)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    const auto service = harness.open(repository.path());
    EXPECT_EQ(service->status().commitCount(QStringLiteral("HEAD")), 0);
    EXPECT_EQ(service->revListCountCache().count(), 0);
    EXPECT_FALSE(service->status().status().headOID);
    EXPECT_EQ(service->status().currentBranchFullRef(), QStringLiteral("refs/heads/") + repository.currentBranch());

    repository.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
    repository.commitFile(QStringLiteral("a.txt"), "2\n", QStringLiteral("two"));
    const QString head = repository.commitFile(QStringLiteral("a.txt"), "3\n", QStringLiteral("three"));
    EXPECT_EQ(service->status().commitCount(QStringLiteral("HEAD")), 3);
    EXPECT_EQ(service->revListCountCache().value(QStringLiteral("count:") + head), (QList<qint64>{3}));
    EXPECT_EQ(service->status().commitCount(QStringLiteral("HEAD~1")), 2);
    EXPECT_EQ(service->status().commitCount(QStringLiteral("no-such-ref")), 0);
    EXPECT_EQ(service->status().commitCount(QStringLiteral("--all")), 0);

    EXPECT_EQ(service->status().aheadBehind(head, head), (AheadBehind{0, 0}));
    EXPECT_EQ(service->revListCountCache().value(QStringLiteral("ab:") + head + QStringLiteral("...") + head),
              (QList<qint64>{0, 0}));
    const QString first = repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD~2")});
    EXPECT_EQ(service->status().aheadBehind(head, first), (AheadBehind{2, 0}));
    EXPECT_EQ(service->status().aheadBehind(first, head), (AheadBehind{0, 2}));
    const qsizetype cached = service->revListCountCache().count();
    EXPECT_EQ(service->status().aheadBehind(head, QString(40, QLatin1Char('0'))), (AheadBehind{0, 0}));
    EXPECT_EQ(service->status().aheadBehind(QStringLiteral("--output=x"), head), (AheadBehind{0, 0}));
    EXPECT_EQ(service->revListCountCache().count(), cached);
}

TEST(GitRepositoryServiceStatusTest, LinkedWorktreeReportsItsOwnOperation)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    TestRepository linked = repository.addWorktree(QStringLiteral("feature"));
    linked.makeMergeConflict(QStringLiteral("c.txt"));

    const RepositoryStatusSnapshot inLinked = harness.open(linked.path())->status().status();
    ASSERT_TRUE(inLinked.operation);
    EXPECT_EQ(inLinked.operation->kind, RepositoryOperationKind::merge);
    EXPECT_TRUE(inLinked.hasConflicts());
    EXPECT_FALSE(harness.open(repository.path())->status().status().operation);
}

// A commit git can no longer read below HEAD: status still works, counting cannot.
TEST(GitRepositoryServiceStatusTest, ACountGitCannotMakeIsReportedRatherThanZero)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    const QString first = repository.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
    repository.commitFile(QStringLiteral("a.txt"), "2\n", QStringLiteral("two"));
    ASSERT_TRUE(QFile::remove(repository.gitDir() + QStringLiteral("/objects/") + first.left(2) + QLatin1Char('/') +
                              first.mid(2)));
    const auto service = harness.open(repository.path());

    EXPECT_TRUE(service->status().status().headOID);
    EXPECT_THROW((void)service->status().commitCount(QStringLiteral("HEAD")), GitError);
    EXPECT_EQ(service->revListCountCache().count(), 0);
    EXPECT_EQ(GitRepositoryService::quickSummary(repository.path(), *harness.runner()), std::nullopt);
}

TEST(GitRepositoryServiceStatusTest, ACancelledReadIsCancelledRatherThanEmpty)
{
    ServiceHarness harness;
    ClonedRepository cloned(*harness.runner());
    const auto service = harness.open(cloned.clone);
    const QString head = runGit(cloned.clone, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
    const QString upstream =
        runGit(cloned.clone, {QStringLiteral("rev-parse"), QStringLiteral("HEAD@{upstream}")}).trimmed();
    CancellationSource source;
    source.cancel();
    const CancellationToken cancelled = source.token();

    const std::pair<const char *, std::function<void()>> reads[] = {
        {"commitCount", [&] { (void)service->status().commitCount(QStringLiteral("HEAD"), cancelled); }},
        {"aheadBehind", [&] { (void)service->status().aheadBehind(head, upstream, cancelled); }},
        {"pinnedBranches", [&] { (void)service->branches().pinnedBranches(cancelled); }},
        {"listBranches", [&] { (void)service->branches().listBranches(cancelled); }},
        {"readUserIdentity", [&] { (void)service->identity().readUserIdentity(cancelled); }},
        {"pushDestination",
         [&] { (void)service->pushes().pushDestination(QStringLiteral("refs/heads/") + cloned.branch, cancelled); }},
        {"quickSummary", [&] { (void)GitRepositoryService::quickSummary(cloned.clone, *harness.runner(), cancelled); }},
        {"optimizeRepoForSpeed", [&] { service->optimizeRepoForSpeed(cancelled); }},
    };
    for (const auto &[name, read] : reads)
        EXPECT_THROW(read(), CancelledError) << name;
}

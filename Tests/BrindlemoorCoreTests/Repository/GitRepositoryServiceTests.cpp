#include "ServiceTestSupport.h"

#include "Git/CommonDirCoordinator.h"
#include "Platform/FilePaths.h"
#include "Undo/UndoManagerEngine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

void expectRefusal(const GitRepositoryService &service, const QString &path, const QString &message)
{
    try {
        (void)service.validatedWorktreePath(path);
        ADD_FAILURE() << "accepted " << path.toStdString();
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
        EXPECT_EQ(error.errorDescription(), message.arg(path)) << path.toStdString();
    }
}

} // namespace

TEST(GitRepositoryServiceTest, OpenSharesOneCoordinatorPerCommonGitDirectory)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("src/main.c"), "int x;\n", QStringLiteral("first"));
    TestRepository linked = repository.addWorktree(QStringLiteral("feature"));

    const auto fromFile = harness.open(repository.filePath(QStringLiteral("src/main.c")));
    const auto again = harness.open(repository.path());
    const auto worktree = harness.open(linked.path());
    EXPECT_EQ(fromFile->context().worktreeRoot, repository.path());
    EXPECT_EQ(coordinatorOf(*fromFile), coordinatorOf(*again));
    EXPECT_EQ(coordinatorOf(*fromFile), coordinatorOf(*worktree));
    EXPECT_TRUE(worktree->context().isLinkedWorktree);
    // Everything else is the window's own.
    const auto undoEngineOf = [](const GitRepositoryService &service) {
        return RepositoryServiceInspector::core(service).undoEngine;
    };
    EXPECT_NE(undoEngineOf(*fromFile), undoEngineOf(*again));
    EXPECT_NE(&fromFile->revListCountCache(), &again->revListCountCache());
    EXPECT_EQ(fromFile->revListCountCache().capacity(), 256);
    EXPECT_EQ(undoEngineOf(*fromFile)->maxSnapshotFileBytes(), 268'435'456);
    EXPECT_EQ(undoEngineOf(*fromFile)->recoveryBaseDirectory(),
              harness.folder().filePath(QStringLiteral("recoveries")));
    EXPECT_EQ(fromFile->statusGeneration().nextGeneration(), 1u);

    TemporaryDirectory plain;
    try {
        (void)harness.open(plain.path());
        ADD_FAILURE() << "opened a folder that is no repository";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::invalidRepository);
    }
}

TEST(GitRepositoryServiceTest, InitAndCloneCreateMissingFolders)
{
    ServiceHarness harness;
    TemporaryDirectory folder;
    const QString created = GitRepositoryService::initRepository(folder.filePath(QStringLiteral("a/./b/../c/repo")),
                                                                 QStringLiteral("trunk"), *harness.runner());
    EXPECT_EQ(created, folder.filePath(QStringLiteral("a/c/repo")));
    EXPECT_EQ(runGit(created, {QStringLiteral("symbolic-ref"), QStringLiteral("HEAD")}).trimmed(),
              QByteArray("refs/heads/trunk"));
    // An existing folder is fine.
    EXPECT_EQ(GitRepositoryService::initRepository(created, QStringLiteral("trunk"), *harness.runner()), created);

    ClonedRepository cloned(*harness.runner());
    EXPECT_EQ(cloned.clone, cloned.folder.filePath(QStringLiteral("nested/deeper/clone")));
    EXPECT_TRUE(QFileInfo(cloned.clone + QStringLiteral("/a.txt")).isFile());

    try {
        (void)GitRepositoryService::clone(folder.filePath(QStringLiteral("no-such-remote")),
                                          folder.filePath(QStringLiteral("x/y")), *harness.runner());
        ADD_FAILURE() << "cloned a missing remote";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
    }
}

TEST(GitRepositoryServiceTest, QuickSummaryOfEachKindOfRepository)
{
    ServiceHarness harness;
    const GitRunner &runner = *harness.runner();
    TemporaryDirectory plain;
    EXPECT_FALSE(GitRepositoryService::quickSummary(plain.filePath(QStringLiteral("gone")), runner));
    EXPECT_FALSE(GitRepositoryService::quickSummary(plain.path(), runner));

    TestRepository unborn = TestRepository::init();
    unborn.writeFile(QStringLiteral("new/one.txt"), "1\n");
    unborn.writeFile(QStringLiteral("new/two.txt"), "2\n");
    const auto empty = GitRepositoryService::quickSummary(unborn.path(), runner);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->branchName, unborn.currentBranch());
    EXPECT_EQ(empty->commitCount, 0);
    EXPECT_EQ(empty->dirtyCount, 1); // the untracked folder is one entry
    EXPECT_EQ(empty->path, unborn.path());

    ClonedRepository cloned(runner);
    runGit(cloned.clone, {QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("a.txt")});
    const auto tracking = GitRepositoryService::quickSummary(cloned.clone, runner);
    ASSERT_TRUE(tracking);
    EXPECT_EQ(*tracking, (RepoSummaryStatus{cloned.clone, cloned.branch, 1, 1, 1, 2}));

    runGit(cloned.clone, {QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    const auto detached = GitRepositoryService::quickSummary(cloned.clone, runner);
    ASSERT_TRUE(detached);
    EXPECT_EQ(detached->branchName, QStringLiteral("DETACHED"));
    EXPECT_EQ(detached->aheadCount, 0);
}

TEST(GitRepositoryServiceTest, ValidatedWorktreePathStaysInsideTheWorktree)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("dir/a.txt"), "a\n", QStringLiteral("first"));
    TemporaryDirectory outside;
    QFile(outside.filePath(QStringLiteral("secret.txt"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside.path(), repository.filePath(QStringLiteral("out"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.txt")), repository.filePath(QStringLiteral("link.txt"))));
    const auto service = harness.open(repository.path());
    const QString root = QFileInfo(repository.path()).canonicalFilePath();

    const QString outsideMessage = QStringLiteral("Refusing path outside repository worktree: '%1'.");
    for (const QString &path : {QString(), QStringLiteral("/etc/passwd"), QStringLiteral("../x"),
                                QStringLiteral("dir/../../x"), QStringLiteral("."), QStringLiteral("dir/..")})
        expectRefusal(*service, path, outsideMessage);
    expectRefusal(*service, QStringLiteral("out/secret.txt"),
                  QStringLiteral("Refusing symlink-escaped path outside repository worktree: '%1'."));

    EXPECT_EQ(service->validatedWorktreePath(QStringLiteral("dir/../other/new.txt")), root + QStringLiteral("/other/new.txt"));
    EXPECT_EQ(service->validatedWorktreePath(QStringLiteral("link.txt")), root + QStringLiteral("/link.txt"));
    EXPECT_EQ(service->validatedWorktreePath(QStringLiteral("dir/not/yet/there")), root + QStringLiteral("/dir/not/yet/there"));
}

TEST(GitRepositoryServiceTest, OptimizeTurnsOnTheUntrackedCacheButNoMonitorOnLinux)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const auto service = harness.open(repository.path());
    service->optimizeRepoForSpeed();
    EXPECT_EQ(repository.gitText({QStringLiteral("config"), QStringLiteral("core.untrackedCache")}), QStringLiteral("true"));
    EXPECT_NE(repository.gitAllowingFailure({QStringLiteral("config"), QStringLiteral("core.fsmonitor")}).exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(repository.gitDir() + QStringLiteral("/objects/info/commit-graph")) ||
                QFileInfo::exists(repository.gitDir() + QStringLiteral("/objects/info/commit-graphs")));
    EXPECT_FALSE(coordinatorOf(*service)->isMutationActive());
}

TEST(GitRepositoryServiceTest, CloseStopsTheSharedReaderAndCanBeRepeated)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const auto service = harness.open(repository.path());
    service->close(); // no reader yet: nothing to do
    ASSERT_TRUE(coordinatorOf(*service)->readObject(QStringLiteral("HEAD")));
    EXPECT_TRUE(coordinatorOf(*service)->catFileWorkerProcessIdentifier());
    service->close();
    EXPECT_FALSE(coordinatorOf(*service)->catFileWorkerProcessIdentifier());
    service->close();
    EXPECT_TRUE(coordinatorOf(*service)->readObject(QStringLiteral("HEAD")));
}

TEST(GitRepositoryServiceTest, StatusCountsAheadAndBehindThroughTheCache)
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
    runGit(cloned.clone, {QStringLiteral("update-ref"), QStringLiteral("-d"), QStringLiteral("refs/remotes/origin/") + cloned.branch});
    const RepositoryStatusSnapshot gone = service->status().status();
    EXPECT_EQ(gone.aheadCount, 0);
    EXPECT_EQ(gone.behindCount, 0);

    runGit(cloned.clone, {QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    const RepositoryStatusSnapshot detached = service->status().status();
    EXPECT_FALSE(detached.branchName);
    EXPECT_TRUE(detached.headOID);
    EXPECT_FALSE(service->status().currentBranchFullRef());
}

TEST(GitRepositoryServiceTest, CountsOfUnbornAndBornBranches)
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

TEST(GitRepositoryServiceTest, LinkedWorktreeReportsItsOwnOperation)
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

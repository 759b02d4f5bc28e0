/*
 * Checks the counts and state the service reads from git, and how failure and cancellation show.
 * Commit counts and ahead/behind numbers share one cache keyed by commit id, so tests look at the
 * returned value as well as the cache's hits, size or entries. Zero stands for a branch without
 * commits or a revision that cannot be used; a count git cannot finish throws, and a cancelled
 * read throws an error of its own. The last test moves HEAD step by step and reads git's trace to
 * see which kind of count ran.
 */
#include "ServiceTestSupport.h"

#include "Git/GitTranscript.h"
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
    // The exclude file lives inside .git, so unlike a new .gitignore it does not show up as a
    // change itself. With build.log ignored, a single entry remains.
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
    // The untracked file is listed by its own path, where git's default would shorten it to the
    // folder new/.
    EXPECT_EQ(status.entries[0].path, QStringLiteral("new/deep/x.txt"));
    EXPECT_FALSE(status.operation);
    EXPECT_EQ(service->revListCountCache().statistics().hits, 0);

    // The first status had to ask git. This one compares the same two commits, finds them in the
    // cache and makes the first hit.
    EXPECT_EQ(service->status().status(true), status);
    EXPECT_EQ(service->revListCountCache().statistics().hits, 1);
    EXPECT_EQ(service->status().currentBranchFullRef(), QStringLiteral("refs/heads/") + cloned.branch);

    // An upstream whose remote-tracking ref is gone leaves the counts at zero.
    runGit(cloned.clone, {QStringLiteral("update-ref"), QStringLiteral("-d"),
                          QStringLiteral("refs/remotes/origin/") + cloned.branch});
    // The branch still has its upstream configured, but there is no commit left to compare with.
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
    // HEAD names a branch that has no commit yet. The count is 0 and is not stored.
    EXPECT_EQ(service->status().commitCount(QStringLiteral("HEAD")), 0);
    EXPECT_EQ(service->revListCountCache().count(), 0);
    EXPECT_FALSE(service->status().status().headOID);
    // HEAD is a symbolic ref, so the branch is known even before its first commit.
    EXPECT_EQ(service->status().currentBranchFullRef(), QStringLiteral("refs/heads/") + repository.currentBranch());

    repository.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
    repository.commitFile(QStringLiteral("a.txt"), "2\n", QStringLiteral("two"));
    const QString head = repository.commitFile(QStringLiteral("a.txt"), "3\n", QStringLiteral("three"));
    EXPECT_EQ(service->status().commitCount(QStringLiteral("HEAD")), 3);
    // The key holds the resolved commit id, not the word HEAD, so the entry stays true when HEAD
    // moves on.
    EXPECT_EQ(service->revListCountCache().value(QStringLiteral("count:") + head), (QList<qint64>{3}));
    EXPECT_EQ(service->status().commitCount(QStringLiteral("HEAD~1")), 2);
    EXPECT_EQ(service->status().commitCount(QStringLiteral("no-such-ref")), 0);
    // Passed on as it stands, --all would be an option and make git count the commits of every
    // ref.
    EXPECT_EQ(service->status().commitCount(QStringLiteral("--all")), 0);

    EXPECT_EQ(service->status().aheadBehind(head, head), (AheadBehind{0, 0}));
    EXPECT_EQ(service->revListCountCache().value(QStringLiteral("ab:") + head + QStringLiteral("...") + head),
              (QList<qint64>{0, 0}));
    const QString first = repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD~2")});
    // The first number counts the commits only the first argument reaches. head has two that first
    // lacks, and swapping the arguments swaps the numbers.
    EXPECT_EQ(service->status().aheadBehind(head, first), (AheadBehind{2, 0}));
    EXPECT_EQ(service->status().aheadBehind(first, head), (AheadBehind{0, 2}));
    // The two comparisons below cannot be made and give 0 and 0. Those numbers are not stored, so
    // the cache keeps its size.
    const qsizetype cached = service->revListCountCache().count();
    EXPECT_EQ(service->status().aheadBehind(head, QString(40, QLatin1Char('0'))), (AheadBehind{0, 0}));
    EXPECT_EQ(service->status().aheadBehind(QStringLiteral("--output=x"), head), (AheadBehind{0, 0}));
    EXPECT_EQ(service->revListCountCache().count(), cached);
}

// Git keeps merge state separately for each worktree, so the conflict must show in the linked one
// and not in the main one.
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
    // Git stores a loose object in a folder named after the first two characters of its id, in a
    // file named after the rest. Without it the walk from HEAD stops at the parent.
    ASSERT_TRUE(QFile::remove(repository.gitDir() + QStringLiteral("/objects/") + first.left(2) + QLatin1Char('/') +
                              first.mid(2)));
    const auto service = harness.open(repository.path());

    EXPECT_TRUE(service->status().status().headOID);
    // Throws because 0 or a partial number would look like a real answer. Nothing goes into the
    // cache either.
    EXPECT_THROW((void)service->status().commitCount(QStringLiteral("HEAD")), GitError);
    EXPECT_EQ(service->revListCountCache().count(), 0);
    EXPECT_EQ(GitRepositoryService::quickSummary(repository.path(), *harness.runner()), std::nullopt);
}

TEST(GitRepositoryServiceStatusTest, ACancelledReadIsCancelledRatherThanEmpty)
{
    ServiceHarness harness;
    ClonedRepository cloned(*harness.runner());
    const auto service = harness.open(cloned.clone);
    // Resolved before the cancelled reads, so that aheadBehind gets two real commits. An unusable
    // revision gives 0 and 0, the very answer a cancelled read must not return.
    const QString head = runGit(cloned.clone, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
    const QString upstream =
        runGit(cloned.clone, {QStringLiteral("rev-parse"), QStringLiteral("HEAD@{upstream}")}).trimmed();
    // Cancelled before any read begins, so the result does not depend on timing.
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

// Each new HEAD is counted from the last count where git can compare the two commits, and always
// as `rev-list --count` counts it. Git's own trace tells which count ran.
TEST(GitRepositoryServiceStatusTest, CountsANewHeadFromTheLastCount)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    for (int i = 0; i < 5; ++i)
        repository.commitFile(QStringLiteral("a.txt"), QByteArray::number(i), QStringLiteral("main %1").arg(i));
    const QString tracePath = harness.folder().filePath(QStringLiteral("trace.txt"));
    auto runner = std::make_shared<GitRunner>(std::make_shared<GitTranscriptStore>(50));
    // An absolute path in GIT_TRACE makes git append its trace to that file. Only this runner sets
    // it, so the test's own git calls through the repository do not mix with the service's counts.
    runner->updateRuntimeConfiguration(std::nullopt, std::nullopt, {{QStringLiteral("GIT_TRACE"), tracePath}});
    auto store = std::make_shared<BrindlemoorStore>(harness.folder().filePath(QStringLiteral("traced.sqlite")));
    const auto service = GitRepositoryService::open(repository.path(), runner, store,
                                                    harness.folder().filePath(QStringLiteral("traced-payloads")));
    service->waitForStartupPrune();
    const auto git = [&](const QStringList &arguments) { return repository.gitText(arguments); };
    // The rev-list runs traced since the last call.
    qsizetype traceRead = 0;
    // Reads on from traceRead, keeps the rev-list lines and moves traceRead to the end, so a call
    // returns one step's runs. Without a trace file the list is empty, which the loop reports as a
    // failure.
    const auto revListRuns = [&] {
        QFile trace(tracePath);
        QStringList runs;
        if (!trace.open(QIODevice::ReadOnly))
            return runs;
        const QByteArray text = trace.readAll();
        for (const QByteArray &line : text.mid(traceRead).split('\n')) {
            if (line.contains("trace: built-in: git rev-list"))
                runs.append(QString::fromUtf8(line.mid(line.indexOf("rev-list"))));
        }
        traceRead = text.size();
        return runs;
    };
    QString previousHead;

    // The counts run 5, 7, 4, 8, 8, 2 and 2. A count from the last one adds the commits only the
    // new HEAD reaches and subtracts those only the old one reaches: 4 + 4 - 0 = 8 for the merge,
    // 8 + 2 - 8 = 2 for the unrelated history.
    const struct {
        const char *name;
        std::function<void()> change;
        bool fromLast;
    } steps[] = {
        {"the first count", [] {}, false},
        {"commits on top",
         [&] {
             // Two commits make 7. The reset after this goes back three, to the fourth commit;
             // going back two would land on the fifth, whose count is already cached, and no
             // rev-list would run.
             repository.commitFile(QStringLiteral("b.txt"), "1", QStringLiteral("top 1"));
             repository.commitFile(QStringLiteral("b.txt"), "2", QStringLiteral("top 2"));
         },
         true},
        {"a reset back", [&] { (void)git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("HEAD~3")}); },
         true},
        {"a merge of a side branch",
         [&] {
             const QString branch = repository.currentBranch();
             // side starts at the second of four commits and adds three. With the merge commit,
             // HEAD gains four.
             repository.createBranch(QStringLiteral("side"), QStringLiteral("HEAD~2"));
             repository.checkout(QStringLiteral("side"));
             for (int i = 0; i < 3; ++i)
                 repository.commitFile(QStringLiteral("side.txt"), QByteArray::number(i), QStringLiteral("side %1").arg(i));
             repository.checkout(branch);
             (void)git({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("-m"), QStringLiteral("merge"),
                        QStringLiteral("side")});
         },
         true},
        {"a rewritten commit",
         [&] { (void)git({QStringLiteral("commit"), QStringLiteral("--amend"), QStringLiteral("-m"), QStringLiteral("again")}); },
         true},
        {"an unrelated history",
         [&] {
             (void)git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--orphan"), QStringLiteral("other")});
             repository.commitFile(QStringLiteral("c.txt"), "1", QStringLiteral("other 1"));
             repository.commitFile(QStringLiteral("c.txt"), "2", QStringLiteral("other 2"));
         },
         true},
        {"a last commit that is gone",
         [&] {
             (void)git({QStringLiteral("commit"), QStringLiteral("--amend"), QStringLiteral("-m"), QStringLiteral("gone")});
             // Amending has already moved HEAD off the commit counted last. Deleting that commit's
             // object as well leaves nothing to compare with, so the whole history has to be
             // counted.
             ASSERT_TRUE(QFile::remove(repository.gitDir() + QStringLiteral("/objects/") + previousHead.left(2) +
                                       QLatin1Char('/') + previousHead.mid(2)));
         },
         false},
    };
    for (const auto &step : steps) {
        step.change();
        const qint64 counted = service->status().commitCount(QStringLiteral("HEAD"));
        EXPECT_EQ(counted, git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}).toLongLong())
            << step.name;
        const QStringList runs = revListRuns();
        ASSERT_FALSE(runs.isEmpty()) << step.name;
        EXPECT_EQ(runs.last().contains(QLatin1String("--left-right")), step.fromLast) << step.name;
        // A count from nothing follows only the first count or a comparison git could not make.
        EXPECT_EQ(runs.size(), step.fromLast || step.name == std::string("the first count") ? 1 : 2)
            << step.name << ": " << runs.join(QLatin1String(" | ")).toStdString();
        previousHead = repository.headOid();
    }
}

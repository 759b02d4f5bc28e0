#include "ServiceTestSupport.h"

#include "Git/GitOutputParsers.h"
#include "Git/GitTranscript.h"

#include "Support/FakeExecutable.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

const BranchInfo *findBranch(const QList<BranchInfo> &branches, const QString &fullRef)
{
    for (const BranchInfo &branch : branches) {
        if (branch.fullRefName == fullRef)
            return &branch;
    }
    return nullptr;
}

} // namespace

TEST(GitRepositoryServiceListingsTest, AnEmptyRepositoryListsNothing)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    const auto service = harness.open(repository.path());
    EXPECT_TRUE(service->branches().listBranches().isEmpty());
    EXPECT_TRUE(service->tags().listTags().isEmpty());
    EXPECT_TRUE(service->stashes().listStashes().isEmpty());
    EXPECT_TRUE(service->remotes().listRemotes().isEmpty());
    EXPECT_TRUE(service->reads().listSubmodules().isEmpty());
    EXPECT_TRUE(service->branches().pinnedBranches().isEmpty());
    const QList<WorktreeInfo> worktrees = service->worktrees().listWorktrees();
    ASSERT_EQ(worktrees.size(), 1);
    EXPECT_EQ(worktrees[0].path, repository.path());
}

TEST(GitRepositoryServiceListingsTest, BranchesCarryTrackingStateAndMarks)
{
    ServiceHarness harness;
    ClonedRepository cloned(*harness.runner());
    const auto git = [&](const QStringList &arguments) { return runGit(cloned.clone, arguments); };
    git({QStringLiteral("branch"), QStringLiteral("old-topic"), QStringLiteral("HEAD~1")});
    git({QStringLiteral("branch"), QStringLiteral("develop"), QStringLiteral("HEAD~1")});
    git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("fresh")});
    git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
         QStringLiteral("fresh work")});
    git({QStringLiteral("checkout"), QStringLiteral("--quiet"), cloned.branch});
    const auto service = harness.open(cloned.clone);
    service->branches().setBranchPinned(QStringLiteral("old-topic"), true);
    service->branches().setBranchPinned(QStringLiteral("old-topic"), true);
    service->branches().setBranchArchived(QStringLiteral("fresh"), true);
    service->branches().setBranchPinned(QStringLiteral("origin/") + cloned.branch,
                                        true); // remote branches ignore marks

    const QList<BranchInfo> branches = service->branches().listBranches();
    for (const BranchInfo &branch : branches)
        EXPECT_FALSE(branch.fullRefName.endsWith(QLatin1String("/HEAD"))) << branch.fullRefName.toStdString();
    for (qsizetype i = 1; i < branches.size(); ++i)
        EXPECT_GE(branches[i - 1].lastCommitDate, branches[i].lastCommitDate);

    const BranchInfo *current = findBranch(branches, QStringLiteral("refs/heads/") + cloned.branch);
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->isCurrent);
    EXPECT_EQ(current->upstreamName, QStringLiteral("origin/") + cloned.branch);
    EXPECT_EQ(current->aheadCount, 1);
    EXPECT_EQ(current->behindCount, 1);
    EXPECT_FALSE(current->isMerged || current->isStale);

    const BranchInfo *oldTopic = findBranch(branches, QStringLiteral("refs/heads/old-topic"));
    ASSERT_TRUE(oldTopic);
    EXPECT_TRUE(oldTopic->isMerged);
    EXPECT_TRUE(oldTopic->isStale); // the fixture's dates lie in 2023
    EXPECT_TRUE(oldTopic->isPinned);
    EXPECT_FALSE(oldTopic->upstreamName);

    const BranchInfo *develop = findBranch(branches, QStringLiteral("refs/heads/develop"));
    ASSERT_TRUE(develop);
    EXPECT_FALSE(develop->isMerged || develop->isStale);

    const BranchInfo *fresh = findBranch(branches, QStringLiteral("refs/heads/fresh"));
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->isMerged || fresh->isStale || fresh->isPinned);
    EXPECT_TRUE(fresh->isArchived);

    const BranchInfo *remote = findBranch(branches, QStringLiteral("refs/remotes/origin/") + cloned.branch);
    ASSERT_TRUE(remote);
    EXPECT_TRUE(remote->isRemote);
    EXPECT_EQ(remote->name, QStringLiteral("origin/") + cloned.branch);
    EXPECT_FALSE(remote->isPinned || remote->isMerged || remote->isStale);
}

TEST(GitRepositoryServiceListingsTest, TagsStashesAndWorktrees)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    repository.git({QStringLiteral("tag"), QStringLiteral("v1")});
    repository.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("second"));
    repository.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v2"), QStringLiteral("-m"), QStringLiteral("two")});
    const auto service = harness.open(repository.path());

    const QList<TagInfo> tags = service->tags().listTags();
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0].name, QStringLiteral("v2")); // newest first
    EXPECT_EQ(tags[0].targetOID, repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/tags/v2")}));
    EXPECT_NE(tags[0].targetOID, repository.headOid()); // the tag object, not the commit
    EXPECT_EQ(tags[1], (TagInfo{"v1", repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")})}));

    repository.writeFile(QStringLiteral("a.txt"), "dirty\n");
    repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                    QStringLiteral("my notes")});
    repository.writeFile(QStringLiteral("untracked.txt"), "u\n");
    repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u")});
    const QList<StashInfo> stashes = service->stashes().listStashes();
    ASSERT_EQ(stashes.size(), 2);
    EXPECT_EQ(stashes[0].index, 0);
    EXPECT_EQ(stashes[0].refName, QStringLiteral("stash@{0}"));
    EXPECT_EQ(stashes[0].oid, repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("stash@{0}")}));
    EXPECT_EQ(stashes[0].parsedBranchName(), repository.currentBranch());
    EXPECT_TRUE(stashes[0].message.startsWith(QLatin1String("WIP on ")));
    EXPECT_EQ(stashes[1].index, 1);
    EXPECT_EQ(stashes[1].displayMessage(), QStringLiteral("my notes"));

    TestRepository linked = repository.addWorktree(QStringLiteral("side"));
    const QList<WorktreeInfo> worktrees = service->worktrees().listWorktrees();
    ASSERT_EQ(worktrees.size(), 2);
    EXPECT_EQ(worktrees[1].path, linked.path());
    EXPECT_EQ(worktrees[1].branchRef, QStringLiteral("refs/heads/side"));
}

TEST(GitRepositoryServiceListingsTest, RemotesHideCredentialsAndSubmodulesNeedGitmodules)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    TestRepository library = TestRepository::init();
    const QString libraryHead = library.commitFile(QStringLiteral("lib.c"), "int f;\n", QStringLiteral("lib"));
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                    QStringLiteral("https://user:s3cret@example.com/team/repo.git")});
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("backup"), QStringLiteral("/srv/backup.git")});
    repository.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("--push"), QStringLiteral("backup"),
                    QStringLiteral("ssh://git@example.com/backup.git")});
    const auto service = harness.open(repository.path());

    const QList<RemoteInfo> remotes = service->remotes().listRemotes();
    ASSERT_EQ(remotes.size(), 2);
    EXPECT_EQ(remotes[0].name, QStringLiteral("backup"));
    EXPECT_EQ(remotes[0].fetchURL, QStringLiteral("/srv/backup.git"));
    EXPECT_EQ(remotes[0].pushURL, QStringLiteral("ssh://***@example.com/backup.git"));
    EXPECT_EQ(remotes[1].fetchURL, QStringLiteral("https://***@example.com/team/repo.git"));
    EXPECT_EQ(remotes[1].pushURL, remotes[1].fetchURL);

    repository.git({QStringLiteral("submodule"), QStringLiteral("add"), QStringLiteral("--quiet"), library.path(),
                    QStringLiteral("libs/core")});
    repository.commitAll(QStringLiteral("add submodule"));
    const QList<SubmoduleInfo> submodules = service->reads().listSubmodules();
    ASSERT_EQ(submodules.size(), 1);
    EXPECT_EQ(submodules[0], (SubmoduleInfo{libraryHead, QStringLiteral("libs/core"), QLatin1Char(' ')}));

    // The index still records the submodule, but without the file no command runs.
    QFile::remove(repository.filePath(QStringLiteral(".gitmodules")));
    EXPECT_TRUE(service->reads().listSubmodules().isEmpty());
}

TEST(GitRepositoryServiceListingsTest, SubmodulesReadAsGitsOwnStatusListsThem)
{
    ServiceHarness harness;
    TestRepository library = TestRepository::init();
    const QString first = library.commitFile(QStringLiteral("lib.c"), "int one;\n", QStringLiteral("one"));
    const QString second = library.commitFile(QStringLiteral("lib.c"), "int two;\n", QStringLiteral("two"));
    library.commitFile(QStringLiteral("lib.c"), "int three;\n", QStringLiteral("three"));
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    for (const char *name : {"clean", "moved", "absent", "fought"})
        repository.addSubmodule(library, QString::fromUtf8(name));
    const auto checkoutIn = [&](const char *submodule, const QString &commit) {
        runGit(repository.filePath(QString::fromUtf8(submodule)),
               {QStringLiteral("checkout"), QStringLiteral("--quiet"), commit});
    };

    repository.git({QStringLiteral("submodule"), QStringLiteral("deinit"), QStringLiteral("--quiet"),
                    QStringLiteral("--force"), QStringLiteral("absent")});
    // Each branch moves "fought" to another commit, so the merge leaves it conflicted.
    const QString branch = repository.currentBranch();
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("left")});
    checkoutIn("fought", second);
    repository.commitAll(QStringLiteral("left"));
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), branch});
    checkoutIn("fought", first);
    repository.commitAll(QStringLiteral("right"));
    ASSERT_NE(repository.gitAtNextDate({QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("left")}).exitCode, 0);
    checkoutIn("moved", first);

    const QList<SubmoduleInfo> expected =
        GitOutputParsers::parseSubmoduleStatus(repository.gitText({QStringLiteral("submodule"), QStringLiteral("status")}));
    QString prefixes;
    for (const SubmoduleInfo &submodule : expected)
        prefixes += submodule.statusPrefix;
    ASSERT_EQ(prefixes.size(), 4);
    for (const char prefix : {' ', '+', '-', 'U'})
        EXPECT_TRUE(prefixes.contains(QLatin1Char(prefix))) << prefixes.toStdString();

    const auto service = harness.open(repository.path());
    EXPECT_EQ(service->reads().listSubmodules(), expected);
}

TEST(GitRepositoryServiceListingsTest, SubmoduleStatusRunsOnlyForGitlinksAndWithoutTheScript)
{
    TemporaryDirectory tools(QStringLiteral("recording-git"));
    const QString log = tools.filePath(QStringLiteral("runs"));
    const QString git = writeFakeExecutable(
        tools.path(), QStringLiteral("git"),
        "printf '%s\\n' \"$*\" >>'" + QFile::encodeName(log) + "'\nexec '" + QFile::encodeName(gitExecutablePath()) +
            "' \"$@\"");
    const auto runner = std::make_shared<const GitRunner>(
        std::make_shared<GitTranscriptStore>(100), GitRunnerConfiguration{git, std::nullopt, std::nullopt, std::nullopt});
    const auto store = std::make_shared<BrindlemoorStore>(tools.filePath(QStringLiteral("store.sqlite")));
    const auto loggedRuns = [&](const char *command) {
        QStringList runs;
        for (const QString &line : QString::fromUtf8(readWholeFile(log)).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String(command)))
                runs.append(line);
        }
        return runs;
    };
    const auto submoduleRuns = [&] { return loggedRuns("submodule"); };

    TestRepository library = TestRepository::init();
    library.commitFile(QStringLiteral("lib.c"), "int f;\n", QStringLiteral("lib"));
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral(".gitmodules"), "[submodule \"gone\"]\n\tpath = gone\n\turl = /nowhere\n",
                          QStringLiteral("a file left behind"));
    const auto service = GitRepositoryService::open(repository.path(), runner, store, tools.filePath(QStringLiteral("undo")));
    service->waitForStartupPrune();

    EXPECT_TRUE(service->reads().listSubmodules().isEmpty());
    EXPECT_EQ(submoduleRuns(), QStringList());

    repository.addSubmodule(library, QStringLiteral("lib"));
    EXPECT_EQ(service->reads().listSubmodules().size(), 1);
    const QStringList runs = submoduleRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(runs[0].startsWith(QLatin1String("submodule--helper status"))) << runs[0].toStdString();
    // The index is asked only for the paths .gitmodules names, never listed whole.
    const QStringList listings = loggedRuns("ls-files");
    ASSERT_FALSE(listings.isEmpty());
    for (const QString &listing : listings)
        EXPECT_TRUE(listing.contains(QLatin1String(" -- "))) << listing.toStdString();
}

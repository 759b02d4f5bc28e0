/*
 * Takes one real repository through the life of linked worktrees: one is added with a new branch,
 * one on an existing branch, a bad branch name is refused, and both are removed again. The steps
 * build on each other, since the counts and the removals rely on the worktrees added before.
 */
#include "ServiceTestSupport.h"

#include "Git/GitTranscript.h"
#include "Undo/UndoManagerEngine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace brindlemoor;
using namespace brindlemoor::test;

TEST(GitRepositoryServiceWorktreeTest, AddsAndRemovesLinkedWorktrees)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const auto service = harness.open(repository.path());
    TemporaryDirectory place(QStringLiteral("worktrees"));
    const QString fresh = place.filePath(QStringLiteral("fresh"));
    const QString existing = place.filePath(QStringLiteral("existing"));
    // Git refuses to check out a branch that another worktree already has, so this one must exist
    // without being the current branch.
    repository.createBranch(QStringLiteral("old"));

    // With true the branch is created through -b; with false an existing branch follows the path.
    // The -- keeps a path from being read as an option.
    service->worktrees().addWorktree(fresh, QStringLiteral("new-one"), true);
    EXPECT_EQ(loggedArguments(harness, QStringLiteral("worktree")),
              (QStringList{QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-b"),
                           QStringLiteral("new-one"), QStringLiteral("--"), fresh}));
    service->worktrees().addWorktree(existing, QStringLiteral("old"), false);
    EXPECT_EQ(loggedArguments(harness, QStringLiteral("worktree")),
              (QStringList{QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--"), existing,
                           QStringLiteral("old")}));
    // The main worktree is listed beside the two linked ones, which is why one remains at the end.
    EXPECT_EQ(service->worktrees().listWorktrees().size(), 3);
    EXPECT_EQ(runGit(existing, {QStringLiteral("branch"), QStringLiteral("--show-current")}).trimmed(), "old");

    try {
        service->worktrees().addWorktree(place.filePath(QStringLiteral("bad")), QStringLiteral("bad..name"), true);
        ADD_FAILURE() << "an invalid branch name was accepted";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::invalidBranchName);
    }

    // A changed tracked file makes git refuse a plain removal, so the same call must fail without
    // force and succeed with it.
    QFile dirty(existing + QStringLiteral("/a.txt"));
    ASSERT_TRUE(dirty.open(QIODevice::WriteOnly));
    dirty.write("dirty\n");
    dirty.close();
    EXPECT_THROW(service->worktrees().removeWorktree(existing, false), GitError);
    service->worktrees().removeWorktree(existing, true);
    EXPECT_EQ(loggedArguments(harness, QStringLiteral("remove")),
              (QStringList{QStringLiteral("worktree"), QStringLiteral("remove"), QStringLiteral("--force"),
                           QStringLiteral("--"), existing}));
    service->worktrees().removeWorktree(fresh, false);
    EXPECT_EQ(service->worktrees().listWorktrees().size(), 1);
    EXPECT_FALSE(QDir(fresh).exists());
}

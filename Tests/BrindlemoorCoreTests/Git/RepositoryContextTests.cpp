/*
 * Runs RepositoryContext::resolve against repositories made on disk and checks the folders it
 * reports, the errors it throws and the operation it detects. A context separates the git
 * directory of its own worktree from the common one, and the two differ for a linked worktree. The
 * tests create a repository first, resolve a path through a GitRunner, then compare the resulting
 * fields.
 */
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"

#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

using namespace brindlemoor;
using namespace brindlemoor::test;

TEST(RepositoryContextTest, ResolvesFromFoldersFilesAndSubfolders)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("src/deep/main.c"), "int x;\n", QStringLiteral("first"));
    GitRunner runner(nullptr);
    const RepositoryContext root = RepositoryContext::resolve(repository.path(), runner);
    EXPECT_EQ(root.worktreeRoot, repository.path());
    EXPECT_EQ(root.gitDir, repository.path() + QStringLiteral("/.git"));
    // In the main worktree both directories are the same; the linked worktree test covers the case
    // where they differ.
    EXPECT_EQ(root.commonGitDir, root.gitDir);
    EXPECT_FALSE(root.isLinkedWorktree);
    EXPECT_EQ(root.displayName(), QStringLiteral("work"));

    // A file, a subfolder and a path with dot segments and a trailing slash must all lead to the
    // same context as the root.
    EXPECT_EQ(RepositoryContext::resolve(repository.filePath(QStringLiteral("src/deep/main.c")), runner), root);
    EXPECT_EQ(RepositoryContext::resolve(repository.filePath(QStringLiteral("src/deep")), runner), root);
    EXPECT_EQ(RepositoryContext::resolve(repository.filePath(QStringLiteral("src/./deep/../deep/")), runner), root);

    // The constructor has to normalize too: the trailing "/" and "/." must vanish, or equal
    // repositories would compare and hash differently.
    const RepositoryContext built(repository.path() + QStringLiteral("/"), root.gitDir + QStringLiteral("/."),
                                  root.commonGitDir);
    EXPECT_EQ(built, root);
    EXPECT_EQ(qHash(built), qHash(root));
}

TEST(RepositoryContextTest, LinkedWorktreeHasItsOwnGitDir)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    TestRepository linked = repository.addWorktree(QStringLiteral("feature"));
    GitRunner runner(nullptr);
    const RepositoryContext context = RepositoryContext::resolve(linked.path(), runner);
    EXPECT_EQ(context.worktreeRoot, linked.path());
    EXPECT_TRUE(context.isLinkedWorktree);
    EXPECT_EQ(context.commonGitDir, repository.path() + QStringLiteral("/.git"));
    // The worktree's own directory lies inside the common one, under worktrees/feature.
    EXPECT_EQ(context.gitDir, repository.path() + QStringLiteral("/.git/worktrees/feature"));
}

TEST(RepositoryContextTest, NonRepositoriesAndBareRepositoriesAreInvalid)
{
    GitRunner runner(nullptr);
    TemporaryDirectory plain;
    TestRepository bare = TestRepository::initBare();
    // Covers a plain folder, a path that does not exist and a bare repository, which has no
    // worktree to report.
    for (const QString &path : {plain.path(), plain.filePath(QStringLiteral("missing.txt")), bare.path()}) {
        try {
            RepositoryContext::resolve(path, runner);
            // Reached when resolve() returns normally. FAIL() also leaves the test, so later paths
            // are not tried.
            FAIL() << "expected invalidRepository for " << path.toStdString();
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::invalidRepository);
            // The error carries the path exactly as the caller passed it.
            EXPECT_EQ(error.path(), path);
        }
    }
}

TEST(RepositoryContextTest, ReportsTheOperationInProgress)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    GitRunner runner(nullptr);
    const RepositoryContext context = RepositoryContext::resolve(repository.path(), runner);
    // The same context is asked before and after the conflict, so the answer has to come from the
    // disk at call time and not from what resolve() saw.
    EXPECT_FALSE(context.detectOperationState());
    repository.makeMergeConflict(QStringLiteral("c.txt"));
    ASSERT_TRUE(context.detectOperationState());
    EXPECT_EQ(context.detectOperationState()->kind, RepositoryOperationKind::merge);
}

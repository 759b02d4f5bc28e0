#include "ServiceTestSupport.h"

#include "Git/GitTranscript.h"
#include "Undo/UndoManagerEngine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

using ResetMode = ResetMode;

QStringList journaledPaths(const UndoJournalRecord &record)
{
    QStringList paths;
    for (const FileUndoSnapshot &snapshot : record.fileSnapshots)
        paths.append(snapshot.relativePath);
    return paths;
}

QStringList loggedArguments(const ServiceHarness &harness, const QString &subcommand)
{
    const std::vector<GitTranscriptEntry> entries = harness.runner()->transcript()->snapshot();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->arguments.contains(subcommand))
            return entry->arguments;
    }
    return {};
}

// Three commits: a.txt and b.txt, then b.txt changed, then c.txt added.
struct ResetFixture {
    ResetFixture()
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        repository.commitFile(QStringLiteral("b.txt"), "b1\n", QStringLiteral("second"));
        repository.commitFile(QStringLiteral("b.txt"), "b2\n", QStringLiteral("third"));
        service = harness.open(repository.path());
    }
    UndoOutcome undo() const { return service->undo().undoLatest(); }

    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    std::shared_ptr<GitRepositoryService> service;
};

} // namespace

TEST(GitRepositoryServiceResetTest, ModesMapToGitOptions)
{
    const std::pair<ResetMode, const char *> cases[] = {
        {ResetMode::soft, "--soft"}, {ResetMode::mixed, "--mixed"}, {ResetMode::hard, "--hard"}};
    for (const auto &[mode, raw] : cases) {
        EXPECT_EQ(rawValue(mode), QLatin1String(raw));
        EXPECT_EQ(resetModeFromRawValue(QLatin1String(raw)), mode);
    }
    EXPECT_FALSE(resetModeFromRawValue(QStringLiteral("hard")).has_value());
    EXPECT_FALSE(resetModeFromRawValue(QStringLiteral("--keep")).has_value());
}

TEST(GitRepositoryServiceResetTest, SoftResetJournalsOnlyBranchAndIndexWithATrimmedTarget)
{
    ResetFixture f;
    const QString branch = f.repository.currentBranch();
    const UndoJournalingResult journal = f.service->branches().reset(QStringLiteral(" HEAD~1\n"), ResetMode::soft);
    EXPECT_EQ(journal.record->label, QStringLiteral("Reset --soft to HEAD~1"));
    EXPECT_EQ(loggedArguments(f.harness, QStringLiteral("reset")),
              (QStringList{QStringLiteral("reset"), QStringLiteral("--soft"), QStringLiteral("HEAD~1"),
                           QStringLiteral("--")}));
    EXPECT_TRUE(journal.record->fileSnapshots.isEmpty());
    EXPECT_TRUE(journal.record->indexTreeBefore.has_value());
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/heads/") + branch);

    try {
        (void)f.service->branches().reset(QStringLiteral("--hard"), ResetMode::mixed);
        ADD_FAILURE() << "an option-like target was accepted";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::invalidBranchName);
    }
}

TEST(GitRepositoryServiceResetTest, HardResetJournalsLocalAndTargetChangesAndUndoesThem)
{
    ResetFixture f;
    const QString before = f.repository.headOid();
    f.repository.writeFile(QStringLiteral("a.txt"), "local edit\n"); // same in HEAD and target
    f.repository.writeFile(QStringLiteral("new.txt"), "untracked\n");
    f.repository.writeFile(QStringLiteral("staged.txt"), "staged\n");
    f.repository.git({QStringLiteral("add"), QStringLiteral("staged.txt")});

    const UndoJournalingResult journal = f.service->branches().reset(QStringLiteral("HEAD~2"), ResetMode::hard);
    // Sorted, once each; the untracked file is not journaled.
    EXPECT_EQ(journaledPaths(*journal.record),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("staged.txt")}));
    EXPECT_FALSE(QFile::exists(f.repository.filePath(QStringLiteral("b.txt"))));
    EXPECT_EQ(f.repository.readFile(QStringLiteral("new.txt")), "untracked\n");

    f.undo();
    EXPECT_EQ(f.repository.headOid(), before);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "local edit\n");
    EXPECT_EQ(f.repository.readFile(QStringLiteral("b.txt")), "b2\n");
    EXPECT_EQ(f.repository.readFile(QStringLiteral("staged.txt")), "staged\n");
}

TEST(GitRepositoryServiceResetTest, CleanHardResetJournalsTargetDifferencesAndDetachedHeadJournalsHead)
{
    ResetFixture f;
    f.repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    const UndoJournalingResult journal = f.service->branches().reset(QStringLiteral("HEAD~1"), ResetMode::hard);
    EXPECT_EQ(journaledPaths(*journal.record), QStringList{QStringLiteral("b.txt")});
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("HEAD"));
    EXPECT_EQ(f.repository.readFile(QStringLiteral("b.txt")), "b1\n");
}

TEST(GitRepositoryServiceWorktreeTest, AddsAndRemovesLinkedWorktrees)
{
    ResetFixture f;
    TemporaryDirectory place(QStringLiteral("worktrees"));
    const QString fresh = place.filePath(QStringLiteral("fresh"));
    const QString existing = place.filePath(QStringLiteral("existing"));
    f.repository.createBranch(QStringLiteral("old"));

    f.service->worktrees().addWorktree(fresh, QStringLiteral("new-one"), true);
    EXPECT_EQ(loggedArguments(f.harness, QStringLiteral("worktree")),
              (QStringList{QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-b"),
                           QStringLiteral("new-one"), QStringLiteral("--"), fresh}));
    f.service->worktrees().addWorktree(existing, QStringLiteral("old"), false);
    EXPECT_EQ(loggedArguments(f.harness, QStringLiteral("worktree")),
              (QStringList{QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--"), existing,
                           QStringLiteral("old")}));
    EXPECT_EQ(f.service->worktrees().listWorktrees().size(), 3);
    EXPECT_EQ(runGit(existing, {QStringLiteral("branch"), QStringLiteral("--show-current")}).trimmed(), "old");

    try {
        f.service->worktrees().addWorktree(place.filePath(QStringLiteral("bad")), QStringLiteral("bad..name"), true);
        ADD_FAILURE() << "an invalid branch name was accepted";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::invalidBranchName);
    }

    QFile dirty(existing + QStringLiteral("/a.txt"));
    ASSERT_TRUE(dirty.open(QIODevice::WriteOnly));
    dirty.write("dirty\n");
    dirty.close();
    EXPECT_THROW(f.service->worktrees().removeWorktree(existing, false), GitError);
    f.service->worktrees().removeWorktree(existing, true);
    EXPECT_EQ(loggedArguments(f.harness, QStringLiteral("remove")),
              (QStringList{QStringLiteral("worktree"), QStringLiteral("remove"), QStringLiteral("--force"),
                           QStringLiteral("--"), existing}));
    f.service->worktrees().removeWorktree(fresh, false);
    EXPECT_EQ(f.service->worktrees().listWorktrees().size(), 1);
    EXPECT_FALSE(QDir(fresh).exists());
}

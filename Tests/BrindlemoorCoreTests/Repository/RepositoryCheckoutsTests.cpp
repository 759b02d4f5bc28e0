/*
 * Drives branch renames, tracking checkouts and detached checkouts through the service against a
 * real git repository. A test makes one call, compares the logged git arguments, then reads the
 * returned journal record and finally undoes the step to see the repository go back. The undo acts
 * on the step journaled just before it, so the order of calls inside a test matters. Refused input
 * is held to a stricter rule: it may add neither a transcript entry nor a journal record.
 */
#include "RefsFixture.h"

using namespace brindlemoor;
using namespace brindlemoor::test;

TEST(GitRepositoryServiceCheckoutsTest, RenameJournalsBothRefsAndUndoesBack)
{
    RefsFixture f;
    // The old name arrives with a space and a newline around it; the logged arguments must show it
    // trimmed. The "--" ends git's options, so what follows is read as a name.
    const UndoJournalingResult journal = f.service->branches().renameBranch(QStringLiteral(" topic\n"), QStringLiteral("feature"));
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("--"),
                                              QStringLiteral("topic"), QStringLiteral("feature")}));
    ASSERT_TRUE(journal.record);
    EXPECT_EQ(journal.record->label, QStringLiteral("Rename branch 'topic' \u2192 'feature'"));
    QStringList refs;
    for (const RefUndoSnapshot &snapshot : journal.record->refSnapshots)
        refs.append(snapshot.refName);
    // Sorting makes the comparison independent of the order in which the two refs were captured.
    refs.sort();
    EXPECT_EQ(refs, (QStringList{QStringLiteral("refs/heads/feature"), QStringLiteral("refs/heads/topic")}));
    // HEAD is not on topic here, so the rename leaves the checkout alone and undo has no switch to
    // make.
    EXPECT_FALSE(journal.record->switchBackOnUndo);
    EXPECT_TRUE(f.refExists(QStringLiteral("refs/heads/feature")));
    EXPECT_FALSE(f.refExists(QStringLiteral("refs/heads/topic")));

    // Undo has two halves to reverse: topic returns at its old commit and feature disappears.
    EXPECT_EQ(f.undo().label(), journal.record->label);
    EXPECT_EQ(f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/topic")}), f.topicCommit);
    EXPECT_FALSE(f.refExists(QStringLiteral("refs/heads/feature")));
}

TEST(GitRepositoryServiceCheckoutsTest, RefusedInputsJournalNothingAndTheOldNameIsCheckedFirst)
{
    RefsFixture f;
    const std::size_t before = f.transcript().size();
    // Both names are bad; the old one is reported, so the branch-name check never ran.
    GitError error = thrownGitError([&] { (void)f.service->branches().renameBranch(QStringLiteral("-f"), QStringLiteral("a..b")); });
    // The refusal text for '-f' is itself quoted inside the outer message, hence the doubled
    // quotes and full stops at the end.
    EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: 'Invalid branch: '-f'.'."));
    error = thrownGitError([&] { (void)f.service->branches().renameBranch(QStringLiteral("topic"), QStringLiteral("a..b")); });
    EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: 'a..b'."));
    error = thrownGitError([&] { (void)f.service->branches().checkoutRemoteBranch(QStringLiteral("--orphan"), QStringLiteral("x")); });
    EXPECT_EQ(error.kind(), GitError::Kind::invalidBranchName);
    error = thrownGitError([&] { (void)f.service->branches().checkoutDetached(QStringLiteral("  ")); });
    EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: 'Invalid revision: '  '.'."));
    // An unchanged transcript size shows that the four refusals above came before any logged git
    // run.
    EXPECT_EQ(f.transcript().size(), before);
    EXPECT_FALSE(f.latestRecord());

    // A failing rename (the new name exists) is the runner's error, kept as a partial step at most.
    error = thrownGitError([&] { (void)f.service->branches().renameBranch(QStringLiteral("topic"), f.main); });
    EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
    EXPECT_EQ(f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/topic")}), f.topicCommit);
}

TEST(GitRepositoryServiceCheckoutsTest, TrackingCheckoutSwitchesAndUndoSwitchesBack)
{
    RefsFixture f;
    const UndoJournalingResult journal =
        f.service->branches().checkoutRemoteBranch(QStringLiteral("origin/topic\n"), QStringLiteral("feature"));
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("switch"), QStringLiteral("-c"), QStringLiteral("feature"),
                                              QStringLiteral("--track"), QStringLiteral("origin/topic")}));
    ASSERT_TRUE(journal.record);
    EXPECT_EQ(journal.record->label, QStringLiteral("Checkout 'feature' tracking 'origin/topic'"));
    EXPECT_TRUE(journal.record->switchBackOnUndo);
    // Only the created branch needs a snapshot. The branch that was left did not move, so the
    // switch-back flag is enough to return to it.
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/heads/feature"));
    EXPECT_EQ(f.repository.currentBranch(), QStringLiteral("feature"));
    EXPECT_EQ(f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
                                    QStringLiteral("feature@{upstream}")}),
              QStringLiteral("origin/topic"));

    f.undo();
    EXPECT_EQ(f.repository.currentBranch(), f.main);
    EXPECT_FALSE(f.refExists(QStringLiteral("refs/heads/feature")));
    // Checking a file as well shows that undo switches the working tree back and does not merely
    // delete the ref.
    EXPECT_FALSE(QFileInfo::exists(f.repository.filePath(QStringLiteral("t.txt"))));
}

TEST(GitRepositoryServiceCheckoutsTest, DetachedCheckoutIsLabelledByItsShortRevisionAndUndoesBack)
{
    RefsFixture f;
    const UndoJournalingResult journal = f.service->branches().checkoutDetached(f.topicCommit);
    EXPECT_EQ(f.lastArguments(),
              (QStringList{QStringLiteral("switch"), QStringLiteral("--detach"), f.topicCommit}));
    ASSERT_TRUE(journal.record);
    // The label shortens the full object id to its first eight characters, while the git argument
    // above keeps it whole.
    EXPECT_EQ(journal.record->label, QStringLiteral("Checkout ") + f.topicCommit.left(8) + QStringLiteral(" (detached)"));
    // Detaching moves HEAD without creating or moving a branch, so there is no ref to restore.
    EXPECT_TRUE(journal.record->refSnapshots.isEmpty());
    EXPECT_TRUE(journal.record->switchBackOnUndo);
    EXPECT_EQ(f.repository.headOid(), f.topicCommit);
    EXPECT_FALSE(f.service->status().currentBranchFullRef());

    f.undo();
    EXPECT_EQ(f.repository.currentBranch(), f.main);
    EXPECT_EQ(f.repository.headOid(), f.base);

    // Undo has put HEAD back on the main branch first. The revision "topic~1" is only seven
    // characters long and shows up whole in the label; it resolves to the base commit.
    const UndoJournalingResult shortOne = f.service->branches().checkoutDetached(QStringLiteral("topic~1"));
    EXPECT_EQ(shortOne.record->label, QStringLiteral("Checkout topic~1 (detached)"));
    EXPECT_EQ(f.repository.headOid(), f.base);
}

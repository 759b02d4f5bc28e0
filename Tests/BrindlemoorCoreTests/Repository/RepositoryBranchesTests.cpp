/*
 * Runs branch, merge, rebase, reset and checkout operations of the repository service against real
 * repositories. A typical test calls one operation, compares the logged git arguments, inspects
 * the returned undo record, then undoes and checks that branch, commit and files are back. Refused
 * input is expected to throw and leave no record. Three fixtures supply the histories, and each
 * opens its service after the commits are made.
 */
#include "RefsFixture.h"

#include "Git/GitTranscript.h"
#include "Undo/UndoManagerEngine.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Sees the newest log entry alone, so ask directly after the operation under test, before another
// service call can add a run.
QStringList lastLoggedArguments(const ServiceHarness &harness)
{
    const std::vector<GitTranscriptEntry> entries = harness.runner()->transcript()->snapshot();
    return entries.empty() ? QStringList() : entries.back().arguments;
}

// A repository on its default branch with a.txt, a tag release-1 and a side branch topic that
// adds t.txt and changes a.txt.
struct BranchFixture {
    // The default branch stays on the first commit, the one release-1 marks, while topic gains
    // two. Merging topic is therefore a fast-forward unless a test first commits on the default
    // branch.
    BranchFixture()
    {
        repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
        repository.git({QStringLiteral("tag"), QStringLiteral("release-1")});
        main = repository.currentBranch();
        repository.createBranch(QStringLiteral("topic"));
        repository.checkout(QStringLiteral("topic"));
        repository.commitFile(QStringLiteral("t.txt"), "topic\n", QStringLiteral("topic work"));
        // Changes a file the default branch has too, so that a test can provoke a conflict by
        // editing a.txt there.
        repository.commitFile(QStringLiteral("a.txt"), "one\ntopic\n", QStringLiteral("topic edit"));
        repository.checkout(main);
        service = harness.open(repository.path());
    }

    [[nodiscard]] QString statusText() const
    {
        return repository.gitText({QStringLiteral("status"), QStringLiteral("--porcelain")});
    }
    UndoOutcome undo() const { return service->undo().undoLatest(); }
    [[nodiscard]] bool hasRecord() const { return service->undo().latestRecord().has_value(); }

    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    QString main;
    std::shared_ptr<GitRepositoryService> service;
};

// Keeps the order of the record, so comparing the result also checks sorting and duplicates.
QStringList journaledPaths(const UndoJournalRecord &record)
{
    QStringList paths;
    for (const FileUndoSnapshot &snapshot : record.fileSnapshots)
        paths.append(snapshot.relativePath);
    return paths;
}

// Three commits: a.txt, then b.txt, then b.txt changed.
struct ResetFixture {
    // HEAD has b.txt as b2, HEAD~1 has it as b1, and HEAD~2 has no b.txt at all. The reset tests
    // choose their targets by these differences.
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

TEST(GitRepositoryServiceBranchesTest, BranchNamesAreJudgedByGit)
{
    BranchFixture f;
    EXPECT_NO_THROW(f.service->branches().validateBranchName(QStringLiteral("feature/ok-1")));
    // One name for each rule: a double dot, a leading dash, a space, the .lock ending and the
    // empty name. The message quotes the name as given, so the empty one shows as ''.
    for (const QString &name : {QStringLiteral("bad..name"), QStringLiteral("-x"), QStringLiteral("a b"),
                               QStringLiteral("ends.lock"), QString()}) {
        try {
            f.service->branches().validateBranchName(name);
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::invalidBranchName);
            EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: '%1'.").arg(name));
        }
    }
}

TEST(GitRepositoryServiceBranchesTest, CreateAndSwitchFromTrimmedStartPointUndoesBack)
{
    BranchFixture f;
    const UndoJournalingResult journal =
        f.service->branches().createBranch(QStringLiteral("fresh"), QStringLiteral(" release-1\n"), true);
    // The start point arrives without its surrounding space and newline, which git would not
    // resolve as a revision.
    EXPECT_EQ(lastLoggedArguments(f.harness), (QStringList{QStringLiteral("switch"), QStringLiteral("-c"),
                                                            QStringLiteral("fresh"), QStringLiteral("release-1")}));
    // Stops here without a saved record, because the next lines dereference it.
    ASSERT_TRUE(journal.recordSaved);
    EXPECT_EQ(journal.record->label, QStringLiteral("Create branch fresh"));
    EXPECT_TRUE(journal.record->switchBackOnUndo);
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    // The new branch is the one ref journaled; its absence beforehand is what undo restores.
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/heads/fresh"));
    EXPECT_EQ(f.repository.currentBranch(), QStringLiteral("fresh"));

    // Git will not delete a checked-out branch, so going back to the old branch is part of this
    // undo; afterwards the new ref no longer resolves.
    f.undo();
    EXPECT_EQ(f.repository.currentBranch(), f.main);
    EXPECT_NE(f.repository.gitAllowingFailure({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                               QStringLiteral("refs/heads/fresh")})
                  .exitCode,
              0);
}

// Undo checks that nothing is left uncommitted before it switches back; the stash count a user's
// configuration adds to status is no local change.
TEST(GitRepositoryServiceBranchesTest, SwitchingBackIsNotRefusedForAStashCountLine)
{
    BranchFixture f;
    (void)f.service->branches().createBranch(QStringLiteral("fresh"), std::nullopt, true);
    f.repository.writeFile(QStringLiteral("a.txt"), "kept aside\n");
    // Stashing returns a.txt to its committed text, which leaves a clean tree and one stash entry
    // for status to report.
    f.repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q")});
    f.repository.git({QStringLiteral("config"), QStringLiteral("status.showStash"), QStringLiteral("true")});

    EXPECT_EQ(f.undo().label(), QStringLiteral("Create branch fresh"));
    EXPECT_EQ(f.repository.currentBranch(), f.main);
}

TEST(GitRepositoryServiceBranchesTest, CreateWithoutCheckoutStaysAndRefusedStartPointsJournalNothing)
{
    BranchFixture f;
    const UndoJournalingResult journal =
        f.service->branches().createBranch(QStringLiteral("plain"), std::nullopt, false);
    // Without a start point the argument is left out instead of being passed empty.
    EXPECT_EQ(lastLoggedArguments(f.harness), (QStringList{QStringLiteral("branch"), QStringLiteral("plain")}));
    EXPECT_FALSE(journal.record->switchBackOnUndo);
    EXPECT_EQ(f.repository.currentBranch(), f.main);
    // Undo uses up the single record, which gives the later checks for an absent record an empty
    // journal to start from.
    f.undo();
    EXPECT_FALSE(f.hasRecord());

    // Two spaces trim to nothing, and " --force" turns into an option once trimmed, so the check
    // has to look at the trimmed text.
    for (const QString &start : {QStringLiteral("  "), QStringLiteral("-x"), QStringLiteral(" --force")}) {
        EXPECT_EQ(thrownErrorKind([&] { (void)f.service->branches().createBranch(QStringLiteral("other"), start, true); }),
                  GitError::Kind::invalidBranchName);
    }
    EXPECT_EQ(thrownErrorKind(
                  [&] { (void)f.service->branches().createBranch(QStringLiteral("bad..name"), std::nullopt, false); }),
              GitError::Kind::invalidBranchName);
    EXPECT_FALSE(f.hasRecord());
    EXPECT_EQ(f.repository.currentBranch(), f.main);
}

TEST(GitRepositoryServiceBranchesTest, SwitchJournalsNoRefAndUndoRestoresTheFiles)
{
    BranchFixture f;
    const UndoJournalingResult journal = f.service->branches().checkoutBranch(QStringLiteral("topic"));
    EXPECT_EQ(journal.record->label, QStringLiteral("Switch to topic"));
    // A switch moves HEAD but no branch tip, so there is no ref to restore.
    EXPECT_TRUE(journal.record->refSnapshots.isEmpty());
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "one\ntopic\n");

    // Going back rewrites a.txt from two lines to one and removes t.txt, which exists on topic
    // alone.
    EXPECT_EQ(f.undo().label(), QStringLiteral("Switch to topic"));
    EXPECT_EQ(f.repository.currentBranch(), f.main);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "one\n");
    EXPECT_FALSE(QFile::exists(f.repository.filePath(QStringLiteral("t.txt"))));
    EXPECT_TRUE(f.statusText().isEmpty());
}

TEST(GitRepositoryServiceBranchesTest, DeleteNeedsForceForUnmergedWorkAndUndoBringsTheBranchBack)
{
    BranchFixture f;
    // Read before the deletion, as the name cannot be resolved afterwards.
    const QString topicTip = f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("topic")});
    // Topic has two commits the default branch lacks, so git refuses the unforced delete. That
    // refusal must not leave an undo record for a deletion that never happened.
    EXPECT_EQ(thrownErrorKind([&] { (void)f.service->branches().deleteBranch(QStringLiteral("topic"), false); }),
              GitError::Kind::commandFailed);
    EXPECT_FALSE(f.hasRecord());

    const UndoJournalingResult journal = f.service->branches().deleteBranch(QStringLiteral("topic"), true);
    EXPECT_EQ(lastLoggedArguments(f.harness),
              (QStringList{QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("topic")}));
    EXPECT_EQ(journal.record->label, QStringLiteral("Delete branch topic"));
    // The branch must return at the same commit, not merely under the same name.
    f.undo();
    EXPECT_EQ(f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("topic")}), topicTip);
}

TEST(GitRepositoryServiceBranchesTest, UndoneMergeLeavesNoLocalEdits)
{
    BranchFixture f;
    f.repository.commitFile(QStringLiteral("m.txt"), "main\n", QStringLiteral("main work")); // a true merge
    // Taken after the extra commit, since undo must return to the state just before the merge.
    const QString before = f.repository.headOid();
    const UndoJournalingResult journal = f.service->branches().merge(QStringLiteral(" topic"));
    EXPECT_EQ(lastLoggedArguments(f.harness), (QStringList{QStringLiteral("merge"), QStringLiteral("topic")}));
    EXPECT_EQ(journal.record->label, QStringLiteral("Merge topic"));
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    // A merge moves the checked-out branch, so that branch is journaled under its full ref name
    // and topic is not.
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/heads/") + f.main);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("t.txt")), "topic\n");

    // Moving the ref back alone would leave the merged files in the tree and show up as local
    // changes, hence the empty status at the end.
    f.undo();
    EXPECT_EQ(f.repository.headOid(), before);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "one\n");
    EXPECT_FALSE(QFile::exists(f.repository.filePath(QStringLiteral("t.txt"))));
    EXPECT_TRUE(f.statusText().isEmpty()) << f.statusText().toStdString();
}

TEST(GitRepositoryServiceBranchesTest, ConflictingMergeKeepsAPartialRecordAndDetachedMergeJournalsHead)
{
    BranchFixture f;
    // Both sides now add a different second line to a.txt, "main" here and "topic" there, so the
    // merge stops on a conflict.
    f.repository.commitFile(QStringLiteral("a.txt"), "one\nmain\n", QStringLiteral("main edit"));
    EXPECT_EQ(thrownErrorKind([&] { (void)f.service->branches().merge(QStringLiteral("topic")); }),
              GitError::Kind::commandFailed);
    // Git exits with an error but has already changed index and files, so a record is kept and its
    // label is marked as partial.
    const auto partial = f.service->undo().latestRecord();
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->label, QStringLiteral("Merge topic (partial)"));
    // Ends the unfinished merge; with the conflict still open, git would refuse the checkout that
    // follows.
    f.repository.git({QStringLiteral("merge"), QStringLiteral("--abort")});

    // At release-1 the conflicting edit is not in the history, so this merge succeeds. No branch
    // is checked out, which makes HEAD itself the ref to journal.
    f.repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach"),
                      QStringLiteral("release-1")});
    const UndoJournalingResult detached = f.service->branches().merge(QStringLiteral("topic"));
    ASSERT_EQ(detached.record->refSnapshots.size(), 1);
    EXPECT_EQ(detached.record->refSnapshots[0].refName, QStringLiteral("HEAD"));
    EXPECT_EQ(thrownErrorKind([&] { (void)f.service->branches().merge(QStringLiteral("-n")); }),
              GitError::Kind::invalidBranchName);
}

TEST(GitRepositoryServiceBranchesTest, UndoneRebaseRestoresBranchAndFiles)
{
    BranchFixture f;
    // Gives topic something new to be rebased onto; m.txt touches neither of topic's files, so no
    // conflict arises.
    f.repository.commitFile(QStringLiteral("m.txt"), "main\n", QStringLiteral("main work"));
    f.repository.checkout(QStringLiteral("topic"));
    const QString before = f.repository.headOid();
    // The newline is trimmed before use, as the label check below shows.
    const UndoJournalingResult journal = f.service->branches().rebase(f.main + QLatin1Char('\n'));
    EXPECT_EQ(journal.record->label, QStringLiteral("Rebase onto ") + f.main);
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/heads/topic"));
    // The file comes from the new base, so its presence proves that topic was replayed on top of
    // the default branch.
    EXPECT_TRUE(QFile::exists(f.repository.filePath(QStringLiteral("m.txt"))));

    f.undo();
    // The old tip is compared by commit id, because replayed commits carry the same messages and
    // changes but other ids.
    EXPECT_EQ(f.repository.headOid(), before);
    EXPECT_FALSE(QFile::exists(f.repository.filePath(QStringLiteral("m.txt"))));
    EXPECT_TRUE(f.statusText().isEmpty()) << f.statusText().toStdString();
}

TEST(GitRepositoryServiceBranchesTest, BranchMarksMatchNamesLiterally)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const auto service = harness.open(repository.path());
    // The names hold characters special to regular expressions or shells. "release.1" read as a
    // pattern would also match "releaseX1", which is why both are present.
    const QStringList names{"release.1", "releaseX1", "fix[1]+x", "a<b>c", "quote`it'", "back\\slash", "p|q"};
    for (const QString &name : names)
        service->branches().setBranchPinned(name, true);
    // Pinning again adds a second config value instead of replacing the first, hence the count of
    // 2 below. The set returned by pinnedBranches() hides the duplicate.
    service->branches().setBranchPinned(QStringLiteral("release.1"), true);
    EXPECT_EQ(
        repository
            .gitText({QStringLiteral("config"), QStringLiteral("--get-all"), QStringLiteral("brindlemoor.pinned")})
            .count(QStringLiteral("release.1")),
        2);
    EXPECT_EQ(service->branches().pinnedBranches(), QSet<QString>(names.begin(), names.end()));

    // Unpinning release.1 must remove both of its values and still leave releaseX1, the one name
    // missing from this list.
    for (const QString &name : {QStringLiteral("release.1"), QStringLiteral("fix[1]+x"), QStringLiteral("a<b>c"),
                                QStringLiteral("quote`it'"), QStringLiteral("back\\slash"), QStringLiteral("p|q")})
        service->branches().setBranchPinned(name, false);
    EXPECT_EQ(service->branches().pinnedBranches(), QSet<QString>{QStringLiteral("releaseX1")});
    service->branches().setBranchPinned(QStringLiteral("never-pinned"), false); // no error
    service->branches().setBranchArchived(QStringLiteral("old"), true);
    // Archived marks are kept apart from pinned ones: the remaining pin does not show up here.
    EXPECT_EQ(service->branches().archivedBranches(), QSet<QString>{QStringLiteral("old")});
    EXPECT_EQ(thrownErrorKind([&] { service->branches().setBranchPinned(QStringLiteral("--global"), true); }),
              GitError::Kind::invalidBranchName);
    // The refused name must not leave the coordinator marked as busy with a mutation.
    EXPECT_FALSE(coordinatorOf(*service)->isMutationActive());
}

TEST(GitRepositoryServiceResetTest, ModesMapToGitOptions)
{
    // The raw value is the git option itself, dashes included, so "hard" without them is not
    // recognised below. Git's own --keep mode has no counterpart in ResetMode.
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
    // The closing "--" makes git read HEAD~1 as a revision and not as a path.
    EXPECT_EQ(loggedArguments(f.harness, QStringLiteral("reset")),
              (QStringList{QStringLiteral("reset"), QStringLiteral("--soft"), QStringLiteral("HEAD~1"),
                           QStringLiteral("--")}));
    // A soft reset leaves the working files alone, so none are saved. The index tree is recorded
    // all the same, next to the branch that moves.
    EXPECT_TRUE(journal.record->fileSnapshots.isEmpty());
    EXPECT_TRUE(journal.record->indexTreeBefore.has_value());
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/heads/") + branch);

    // The target is refused although the mode is valid: "--hard" in its place would reach git as a
    // second mode option.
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
    // Comparing the commits would not reveal this edit, so it has to be found among the local
    // changes.
    f.repository.writeFile(QStringLiteral("a.txt"), "local edit\n"); // same in HEAD and target
    f.repository.writeFile(QStringLiteral("new.txt"), "untracked\n");
    f.repository.writeFile(QStringLiteral("staged.txt"), "staged\n");
    f.repository.git({QStringLiteral("add"), QStringLiteral("staged.txt")});

    // Each path has its own reason to be journaled: a.txt is edited locally, b.txt is missing from
    // HEAD~2, and staged.txt exists just in the index and the working tree.
    const UndoJournalingResult journal = f.service->branches().reset(QStringLiteral("HEAD~2"), ResetMode::hard);
    // Sorted, once each; the untracked file is not journaled.
    EXPECT_EQ(journaledPaths(*journal.record),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("staged.txt")}));
    EXPECT_FALSE(QFile::exists(f.repository.filePath(QStringLiteral("b.txt"))));
    // A hard reset leaves untracked files in place, so new.txt needs no snapshot.
    EXPECT_EQ(f.repository.readFile(QStringLiteral("new.txt")), "untracked\n");

    // The edit to a.txt and the content of staged.txt are in no commit, so moving the branch back
    // could not restore them; they come from the journal.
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
    // With a clean tree the difference between HEAD and HEAD~1 is all that is saved: b.txt goes
    // from b2 to b1, and a.txt is the same in both.
    EXPECT_EQ(journaledPaths(*journal.record), QStringList{QStringLiteral("b.txt")});
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    // With HEAD detached no branch moves, so HEAD is journaled in place of a refs/heads name.
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("HEAD"));
    EXPECT_EQ(f.repository.readFile(QStringLiteral("b.txt")), "b1\n");
}

TEST(GitRepositoryServiceBranchesTest, RenameJournalsBothRefsAndUndoesBack)
{
    RefsFixture f;
    const UndoJournalingResult journal =
        f.service->branches().renameBranch(QStringLiteral(" topic\n"), QStringLiteral("feature"));
    // The old name reaches git trimmed, and "--" ends the options before both names.
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("--"),
                                              QStringLiteral("topic"), QStringLiteral("feature")}));
    ASSERT_TRUE(journal.record);
    EXPECT_EQ(journal.record->label, QStringLiteral("Rename branch 'topic' \u2192 'feature'"));
    QStringList refs;
    for (const RefUndoSnapshot &snapshot : journal.record->refSnapshots)
        refs.append(snapshot.refName);
    // Sorted so that the test does not depend on the order of the snapshots in the record.
    refs.sort();
    // Undo needs both: the old ref to bring back and the new one to remove.
    EXPECT_EQ(refs, (QStringList{QStringLiteral("refs/heads/feature"), QStringLiteral("refs/heads/topic")}));
    // The default branch is checked out while topic is renamed, so undo has nowhere to switch back
    // to.
    EXPECT_FALSE(journal.record->switchBackOnUndo);
    EXPECT_TRUE(f.refExists(QStringLiteral("refs/heads/feature")));
    EXPECT_FALSE(f.refExists(QStringLiteral("refs/heads/topic")));

    EXPECT_EQ(f.undo().label(), journal.record->label);
    // The old name has to point at the commit it had before the rename.
    EXPECT_EQ(f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/topic")}), f.topicCommit);
    EXPECT_FALSE(f.refExists(QStringLiteral("refs/heads/feature")));
}

TEST(GitRepositoryServiceBranchesTest, RefusedInputsJournalNothingAndTheOldNameIsCheckedFirst)
{
    RefsFixture f;
    // The size is compared after the four refusals to show that none of them logged a git run.
    const std::size_t before = f.transcript().size();
    // Both names are bad; the old one is reported, so the branch-name check never ran.
    GitError error =
        thrownGitError([&] { (void)f.service->branches().renameBranch(QStringLiteral("-f"), QStringLiteral("a..b")); });
    // The old name's error wraps a whole sentence, while the new name's error below holds the bare
    // name. That difference tells which check refused the call.
    EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: 'Invalid branch: '-f'.'."));
    error = thrownGitError(
        [&] { (void)f.service->branches().renameBranch(QStringLiteral("topic"), QStringLiteral("a..b")); });
    EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: 'a..b'."));
    error = thrownGitError(
        [&] { (void)f.service->branches().checkoutRemoteBranch(QStringLiteral("--orphan"), QStringLiteral("x")); });
    EXPECT_EQ(error.kind(), GitError::Kind::invalidBranchName);
    error = thrownGitError([&] { (void)f.service->branches().checkoutDetached(QStringLiteral("  ")); });
    // The message shows the two spaces as typed, although it is the trimmed, empty text that makes
    // the revision invalid.
    EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid Git branch name: 'Invalid revision: '  '.'."));
    EXPECT_EQ(f.transcript().size(), before);
    EXPECT_FALSE(f.latestRecord());

    // A failing rename (the new name exists) is the runner's error, kept as a partial step at most.
    error = thrownGitError([&] { (void)f.service->branches().renameBranch(QStringLiteral("topic"), f.main); });
    EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
    // Git refuses to rename onto an existing branch, and topic must still point at its commit.
    EXPECT_EQ(f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/topic")}), f.topicCommit);
}

TEST(GitRepositoryServiceBranchesTest, TrackingCheckoutSwitchesAndUndoSwitchesBack)
{
    RefsFixture f;
    const UndoJournalingResult journal =
        f.service->branches().checkoutRemoteBranch(QStringLiteral("origin/topic\n"), QStringLiteral("feature"));
    // The trailing newline of the remote branch is gone, and the upstream is named explicitly
    // through --track.
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("switch"), QStringLiteral("-c"), QStringLiteral("feature"),
                                              QStringLiteral("--track"), QStringLiteral("origin/topic")}));
    ASSERT_TRUE(journal.record);
    EXPECT_EQ(journal.record->label, QStringLiteral("Checkout 'feature' tracking 'origin/topic'"));
    EXPECT_TRUE(journal.record->switchBackOnUndo);
    ASSERT_EQ(journal.record->refSnapshots.size(), 1);
    // The new local branch is the one ref to take back; origin/topic is read but not moved.
    EXPECT_EQ(journal.record->refSnapshots[0].refName, QStringLiteral("refs/heads/feature"));
    EXPECT_EQ(f.repository.currentBranch(), QStringLiteral("feature"));
    // Asks git for the upstream it stored, which the arguments alone would not prove.
    EXPECT_EQ(f.repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
                                    QStringLiteral("feature@{upstream}")}),
              QStringLiteral("origin/topic"));

    // Undo returns to the default branch, deletes feature and thereby takes t.txt, which topic's
    // commit added, out of the tree.
    f.undo();
    EXPECT_EQ(f.repository.currentBranch(), f.main);
    EXPECT_FALSE(f.refExists(QStringLiteral("refs/heads/feature")));
    EXPECT_FALSE(QFileInfo::exists(f.repository.filePath(QStringLiteral("t.txt"))));
}

TEST(GitRepositoryServiceBranchesTest, DetachedCheckoutIsLabelledByItsShortRevisionAndUndoesBack)
{
    RefsFixture f;
    const UndoJournalingResult journal = f.service->branches().checkoutDetached(f.topicCommit);
    EXPECT_EQ(f.lastArguments(),
              (QStringList{QStringLiteral("switch"), QStringLiteral("--detach"), f.topicCommit}));
    ASSERT_TRUE(journal.record);
    // A full commit id is cut to its first eight characters for the label, while git gets all of
    // it.
    EXPECT_EQ(journal.record->label,
              QStringLiteral("Checkout ") + f.topicCommit.left(8) + QStringLiteral(" (detached)"));
    // HEAD alone moves, so there is no branch ref to save; going back relies on switchBackOnUndo.
    EXPECT_TRUE(journal.record->refSnapshots.isEmpty());
    EXPECT_TRUE(journal.record->switchBackOnUndo);
    EXPECT_EQ(f.repository.headOid(), f.topicCommit);
    // A detached HEAD has no full branch ref, so the status service returns an empty optional.
    EXPECT_FALSE(f.service->status().currentBranchFullRef());

    f.undo();
    EXPECT_EQ(f.repository.currentBranch(), f.main);
    EXPECT_EQ(f.repository.headOid(), f.base);

    const UndoJournalingResult shortOne = f.service->branches().checkoutDetached(QStringLiteral("topic~1"));
    // "topic~1" has seven characters, so a cut at eight leaves it whole. It names the parent of
    // topic's single commit, which is f.base.
    EXPECT_EQ(shortOne.record->label, QStringLiteral("Checkout topic~1 (detached)"));
    EXPECT_EQ(f.repository.headOid(), f.base);
}

TEST(GitRepositoryServiceBranchesTest, MarksGitCannotReadAreReportedRatherThanEmpty)
{
    BranchFixture f;
    // With a mark stored first, an empty set returned below would be a wrong answer and not just
    // an unhelpful one.
    f.service->branches().setBranchPinned(QStringLiteral("topic"), true);
    QFile config(f.repository.gitDir() + QStringLiteral("/config"));
    ASSERT_TRUE(config.open(QIODevice::Append));
    // An unclosed section header makes the whole config file unreadable for git, including the
    // valid entries before it.
    config.write("[broken\n");
    // Closing writes out the buffered text, so git reads the damaged file in the calls below.
    config.close();
    EXPECT_EQ(thrownErrorKind([&] { (void)f.service->branches().pinnedBranches(); }), GitError::Kind::commandFailed);
    // No branch was archived, yet this must fail too: an unreadable file is not the same as having
    // no marks.
    EXPECT_EQ(thrownErrorKind([&] { (void)f.service->branches().archivedBranches(); }), GitError::Kind::commandFailed);
}

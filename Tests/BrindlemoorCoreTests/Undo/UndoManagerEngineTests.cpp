/*
 * Exercises the undo engine against a git repository on disk, checking both what gets recorded and
 * what undo puts back. The usual path is performUndoableMutation, which captures refs, index and
 * files, runs the given lambda and returns its result with a journal, followed by undoLatest,
 * which reverses the newest record. Engine, repository, context, coordinator and store come from
 * the shared fixture, so steps within one test build on each other. Besides clean round trips, the
 * tests cover outside edits, size limits, exceptions, interrupted steps and cancellation. Several
 * also check that a finished undo leaves no recovery refs, payload files or record behind.
 */
#include "UndoEngineFixture.h"

#include "Undo/UndoFileSystem.h"

#include "Support/FakeExecutable.h"
#include "Support/TestEnvironment.h"

#include <QSet>

#include <future>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

mode_t fileModeOf(const QString &path)
{
    // lstat describes a symbolic link itself instead of its target, so a link put in place of a
    // file or folder is not mistaken for it. A path that cannot be read gives 0, which matches
    // none of the modes expected in these tests.
    struct stat attributes {};
    if (::lstat(QFile::encodeName(path).constData(), &attributes) != 0)
        return 0;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: a
    // regular file with st_mode 0100755 gives 0755.
    return attributes.st_mode & 07777;
}

} // namespace

// Adds a one-call undoable commit to the shared fixture, for tests that need a step on the current
// branch and care only about its journal.
class UndoManagerEngineTest : public UndoEngineFixture {
protected:
    UndoJournalingResult commitStep(const QString &label, const QString &file, const QByteArray &content)
    {
        // The branch must be named for its tip to be snapshotted, and captureIndexTree adds the
        // index tree. No files are listed, so undoing this step leaves the working tree as it is.
        const UndoableMutationRequest request{.label = label, .affectedRefs = {branchRef()}, .captureIndexTree = true};
        return engine
            ->performUndoableMutation(request, context, *coordinator,
                                      [&] { return repository.commitFile(file, content, label); })
            .journal;
    }
};

TEST_F(UndoManagerEngineTest, ConstructionDefaultsAndQueries)
{
    EXPECT_EQ(engine->recoveryBaseDirectory(), storeFolder.filePath(QStringLiteral("recoveries")));
    // Constructing an engine must not touch the disk: the payload folder is still missing until a
    // step has something to put there.
    EXPECT_FALSE(QFileInfo::exists(engine->payloadBaseDirectory()));
    const UndoManagerEngine negative(store, storeFolder.filePath(QStringLiteral("p")), QStringLiteral("/tmp/r"), -5, runner);
    // A negative size limit is clamped, so -5 becomes 0 instead of reaching later size
    // comparisons.
    EXPECT_EQ(negative.maxSnapshotFileBytes(), 0);
    EXPECT_EQ(negative.recoveryBaseDirectory(), QStringLiteral("/tmp/r"));
    // With nothing journaled, the queries answer with an empty optional and an empty list; they do
    // not throw.
    EXPECT_FALSE(engine->latestRecord(context));
    EXPECT_TRUE(engine->listRecords(context, 10).isEmpty());
}

TEST_F(UndoManagerEngineTest, CommitRoundTripMovesTheBranchAndIndexBack)
{
    const QString before = repository.headOid();
    const UndoJournalingResult journal = commitStep(QStringLiteral("Commit"), QStringLiteral("b.txt"), "two\n");
    // This has to be a fatal check, because the next line dereferences the optional record.
    ASSERT_TRUE(journal.recordSaved);
    const UndoJournalRecord &record = *journal.record;
    ASSERT_EQ(record.refSnapshots.size(), 1);
    const RefUndoSnapshot &ref = record.refSnapshots.first();
    EXPECT_EQ(ref.oldOID, before);
    // The tip after the operation is stored so that undo can tell whether the branch still stands
    // where the step left it.
    EXPECT_EQ(ref.expectedNewOID, repository.headOid());
    EXPECT_EQ(ref.recoveryRefName, UndoManagerEngine::recoveryRefName(record.id, branchRef()));
    EXPECT_EQ(ref.recoveryRefName->size(), 22 + 36 + 1 + 16);
    // The recovery ref points at the old tip. Once the branch has moved back or been deleted, a
    // ref like this is what keeps git from collecting the commits it leads to.
    EXPECT_EQ(rev(*ref.recoveryRefName), before);
    // Both trees must be present before they are compared; otherwise one missing tree would also
    // count as a difference.
    EXPECT_TRUE(record.indexTreeBefore && record.indexTreeAfter && record.indexTreeBefore != record.indexTreeAfter);
    EXPECT_EQ(engine->latestRecord(context), record);

    const UndoOutcome outcome = engine->undoLatest(context, *coordinator);
    EXPECT_EQ(outcome, UndoOutcome::restoredCleanly(QStringLiteral("Commit")));
    EXPECT_EQ(repository.headOid(), before);
    // write-tree prints the tree of the index as it is now, so equality with the stored tree shows
    // that the staged content went back along with the branch.
    EXPECT_EQ(repository.gitText({QStringLiteral("write-tree")}), *record.indexTreeBefore);
    EXPECT_EQ(repository.readFile(QStringLiteral("b.txt")), "two\n"); // the working tree is left alone
    // A completed undo uses up its step: the recovery ref and the record are gone, and a second
    // undo is refused with a message instead of repeating the first.
    EXPECT_TRUE(undoRefs().isEmpty());
    EXPECT_FALSE(engine->latestRecord(context));
    expectPrecondition([&] { engine->undoLatest(context, *coordinator); }, QStringLiteral("Nothing to undo."));
}

// The reflog of each ref that undo moves back or recreates says why it moved.
TEST_F(UndoManagerEngineTest, RestoredRefsNameTheUndoInTheirReflogs)
{
    const auto lastReflogEntry = [&](const QString &ref) {
        // The newest reflog entry is enough, since undo is the last thing to move the ref before
        // each check. The format %gs prints only its message.
        return repository.gitText(
            {QStringLiteral("reflog"), QStringLiteral("-1"), QStringLiteral("--format=%gs"), ref});
    };
    const QString branch = branchRef();
    commitStep(QStringLiteral("Commit"), QStringLiteral("b.txt"), "two\n");
    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(lastReflogEntry(branch), QStringLiteral("Brindlemoor: undo Commit"));
    // HEAD points at the branch here, so git logs the move in HEAD's reflog as well as in the
    // branch's own.
    EXPECT_EQ(lastReflogEntry(QStringLiteral("HEAD")), QStringLiteral("Brindlemoor: undo Commit"));

    repository.createBranch(QStringLiteral("old"));
    const UndoableMutationRequest deletion{.label = QStringLiteral("Delete Branch"),
                                           .affectedRefs = {QStringLiteral("refs/heads/old")}};
    engine->performUndoableMutation(deletion, context, *coordinator, [&] {
        git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("old")});
    });
    // Deleting a branch also deletes its reflog, so the entry read below can only stem from the
    // undo that created the branch again.
    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(lastReflogEntry(QStringLiteral("refs/heads/old")), QStringLiteral("Brindlemoor: undo Delete Branch"));
}

TEST_F(UndoManagerEngineTest, CreatedAndDeletedBranchesAreDeletedAndRecreated)
{
    repository.createBranch(QStringLiteral("old"));
    const QString oldTip = rev(QStringLiteral("refs/heads/old"));
    // The list mixes a local branch that exists, one that does not exist yet, a remote-tracking
    // ref and a repeated name, to show what the engine makes of such input before it takes
    // snapshots.
    const UndoableMutationRequest request{
        .label = QStringLiteral("Branches"),
        .affectedRefs = {QStringLiteral("refs/heads/old"), QStringLiteral("refs/heads/new"),
                         QStringLiteral("refs/remotes/origin/main"), QStringLiteral("refs/heads/old")}};
    const auto result = engine->performUndoableMutation(request, context, *coordinator, [&] {
        git({QStringLiteral("branch"), QStringLiteral("new")});
        git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("old")});
        // The value has no meaning to the engine. It shows that whatever the mutation returns
        // reaches the caller next to the journal.
        return 7;
    });
    EXPECT_EQ(result.result, 7);
    const UndoJournalRecord &record = *result.journal.record;
    ASSERT_EQ(record.refSnapshots.size(), 2); // remote-tracking ref dropped, duplicate merged, sorted
    EXPECT_EQ(record.refSnapshots.at(0).refName, QStringLiteral("refs/heads/new"));
    // A missing old OID means that the ref did not exist before, so undo deletes it. There is no
    // old commit to keep either, hence no recovery ref.
    EXPECT_FALSE(record.refSnapshots.at(0).oldOID);
    EXPECT_FALSE(record.refSnapshots.at(0).recoveryRefName);
    EXPECT_EQ(record.refSnapshots.at(1).refName, QStringLiteral("refs/heads/old"));
    // The opposite case: a missing new OID marks a ref that the operation deleted, which undo
    // creates again from the old OID.
    EXPECT_FALSE(record.refSnapshots.at(1).expectedNewOID);
    // Two refs were recorded, but only refs/heads/old had a tip worth keeping, so one recovery ref
    // exists.
    EXPECT_EQ(undoRefs().size(), 1);

    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(rev(QStringLiteral("refs/heads/old")), oldTip);
    // With --verify and -q, rev-parse prints no error and exits non-zero when the ref does not
    // exist, which is the state wanted after undoing its creation.
    EXPECT_NE(repository.gitAllowingFailure({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                             QStringLiteral("-q"), QStringLiteral("refs/heads/new")})
                  .exitCode,
              0);
    EXPECT_TRUE(undoRefs().isEmpty());
}

TEST_F(UndoManagerEngineTest, DetachedHeadAndBackSwitchesBack)
{
    const QString branch = repository.currentBranch();
    const QString first = repository.headOid();
    repository.commitFile(QStringLiteral("a.txt"), "two\n", QStringLiteral("second"));

    // No refs or files are listed. switchBackOnUndo alone makes the position of HEAD the thing to
    // restore.
    const UndoableMutationRequest detach{.label = QStringLiteral("Detach"), .switchBackOnUndo = true};
    auto detached = engine->performUndoableMutation(detach, context, *coordinator, [&] {
        git({QStringLiteral("switch"), QStringLiteral("--detach"), first});
    });
    ASSERT_TRUE(detached.journal.recordSaved);
    EXPECT_EQ(detached.journal.record->headSymbolicRefBefore, QStringLiteral("refs/heads/") + branch);
    // An empty optional stands for a detached HEAD, as there is no branch name to store.
    EXPECT_FALSE(detached.journal.record->headSymbolicRefAfter);

    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(repository.currentBranch(), branch);
    // The first commit holds the older a.txt, so finding the second version here shows that undo
    // switched the working tree too and did not merely rewrite HEAD.
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "two\n");

    git({QStringLiteral("switch"), QStringLiteral("--detach"), first});
    // The reverse direction starts detached at the first commit, so undo has to go back to a
    // commit and not to a branch name.
    const UndoableMutationRequest attach{.label = QStringLiteral("Attach"), .switchBackOnUndo = true};
    engine->performUndoableMutation(attach, context, *coordinator, [&] { git({QStringLiteral("switch"), branch}); });
    engine->undoLatest(context, *coordinator);
    // symbolic-ref -q exits with 1 when HEAD is not a symbolic ref, which tells a detached HEAD
    // apart from other failures.
    EXPECT_EQ(repository.gitAllowingFailure({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")})
                  .exitCode,
              1);
    EXPECT_EQ(repository.headOid(), first);
}

TEST_F(UndoManagerEngineTest, FilesModifiedCreatedDeletedAndLinksRoundTrip)
{
    // The files cover different restore cases: a nested file, one to be deleted, an empty one and
    // a symbolic link. They are committed first, so the index holds an entry for each.
    repository.writeFile(QStringLiteral("dir/sub/deep.txt"), "deep\n");
    repository.writeFile(QStringLiteral("gone.txt"), "gone\n");
    repository.writeFile(QStringLiteral("empty.txt"), "");
    ASSERT_EQ(::symlink("a.txt", QFile::encodeName(repository.filePath(QStringLiteral("link"))).constData()), 0);
    repository.commitAll(QStringLiteral("files"));
    ::chmod(QFile::encodeName(repository.filePath(QStringLiteral("a.txt"))).constData(), 0755);
    // This edit is not staged. The index keeps the committed a.txt while the disk holds another
    // version, and undo has to bring back both independently.
    repository.writeFile(QStringLiteral("a.txt"), "local edit\n");
    const QString indexBefore = repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("a.txt")});

    // new.txt does not exist yet. It must be listed all the same, or undo would not know that the
    // file is the operation's own and may be removed.
    const UndoableMutationRequest request{
        .label = QStringLiteral("Discard"),
        .affectedFiles = {QStringLiteral("a.txt"), QStringLiteral("dir/"), QStringLiteral("gone.txt"),
                          QStringLiteral("link"), QStringLiteral("new.txt"), QStringLiteral("empty.txt")}};
    const auto result = engine->performUndoableMutation(request, context, *coordinator, [&] {
        repository.writeFile(QStringLiteral("a.txt"), "replaced\n");
        // Staging the replacement changes the index entry too, so that the comparison with
        // indexBefore at the end means something.
        git({QStringLiteral("add"), QStringLiteral("a.txt")});
        QDir(repository.filePath(QStringLiteral("dir"))).removeRecursively();
        repository.removeFile(QStringLiteral("gone.txt"));
        repository.removeFile(QStringLiteral("link"));
        ::symlink("elsewhere", QFile::encodeName(repository.filePath(QStringLiteral("link"))).constData());
        repository.writeFile(QStringLiteral("new.txt"), "created\n");
        repository.writeFile(QStringLiteral("empty.txt"), "now full\n");
    });
    const UndoJournalRecord &record = *result.journal.record;
    ASSERT_TRUE(result.journal.recordSaved);
    QStringList paths;
    for (const FileUndoSnapshot &snapshot : record.fileSnapshots)
        paths.append(snapshot.relativePath);
    // The folder entry dir/ is expanded to the file inside it, while the order of the request is
    // kept. The checks by position below rely on that order.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("a.txt"), QStringLiteral("dir/sub/deep.txt"), QStringLiteral("gone.txt"),
                                  QStringLiteral("link"), QStringLiteral("new.txt"), QStringLiteral("empty.txt")}));
    EXPECT_EQ(record.fileSnapshots.at(0).originalPOSIXMode, 0755);
    // A link is recorded by its target text and not by the content it leads to, so a change of
    // target is noticed and the link can be rebuilt.
    EXPECT_EQ(record.fileSnapshots.at(3).originalSHA256, QStringLiteral("symlink:a.txt"));
    EXPECT_EQ(record.fileSnapshots.at(3).originalPOSIXMode, 0777);
    // For a file that was not there before, the snapshot says so and carries 0644 as its mode,
    // since there was no mode to read.
    EXPECT_FALSE(record.fileSnapshots.at(4).existedBefore);
    EXPECT_EQ(record.fileSnapshots.at(4).originalPOSIXMode, 0644);
    // An empty file still names the pack, with a length of 0. This sets it apart from a file whose
    // content was not stored: undo can write it back as empty.
    EXPECT_EQ(record.fileSnapshots.at(5).payloadLength, 0);
    EXPECT_EQ(record.fileSnapshots.at(5).journalPayloadPath, engine->packPath(record.id));
    // The contents share a single pack named after the record id; there is no payload file per
    // path.
    EXPECT_EQ(payloadFiles(), QStringList{record.id + QStringLiteral(".pack")});

    const UndoOutcome outcome = engine->undoLatest(context, *coordinator);
    EXPECT_EQ(outcome, UndoOutcome::restoredCleanly(QStringLiteral("Discard")));
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "local edit\n");
    EXPECT_EQ(fileModeOf(repository.filePath(QStringLiteral("a.txt"))), 0755u);
    EXPECT_EQ(repository.readFile(QStringLiteral("dir/sub/deep.txt")), "deep\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("gone.txt")), "gone\n");
    // The link text is relative, but symLinkTarget returns an absolute path, so the expected value
    // is the full path of a.txt.
    EXPECT_EQ(QFile::symLinkTarget(repository.filePath(QStringLiteral("link"))), repository.filePath(QStringLiteral("a.txt")));
    EXPECT_FALSE(QFileInfo::exists(repository.filePath(QStringLiteral("new.txt"))));
    EXPECT_EQ(repository.readFile(QStringLiteral("empty.txt")), "");
    EXPECT_EQ(repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("a.txt")}), indexBefore);
    // The pack belongs to the record alone and goes away with it once everything is restored.
    EXPECT_TRUE(payloadFiles().isEmpty());
}

TEST_F(UndoManagerEngineTest, ConflictStagesComeBackWhileTheMergeIsInProgress)
{
    repository.makeMergeConflict(QStringLiteral("c.txt"));
    const QString stagesBefore = repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("c.txt")});
    const UndoableMutationRequest request{.label = QStringLiteral("Resolve"),
                                          .affectedFiles = {QStringLiteral("c.txt")},
                                          .captureIndexTree = true};
    // Staging the file collapses its conflict entries into a single normal entry, which is the
    // information that undo has to bring back.
    const auto result = engine->performUndoableMutation(request, context, *coordinator, [&] {
        repository.writeFile(QStringLiteral("c.txt"), "resolved\n");
        git({QStringLiteral("add"), QStringLiteral("c.txt")});
    });
    const UndoJournalRecord &record = *result.journal.record;
    EXPECT_TRUE(record.worktreeHadUnmergedIndex);
    // git cannot write a tree from an index with unmerged entries, so no tree is stored even
    // though captureIndexTree asked for one. The stages saved with the file snapshot take its
    // place.
    EXPECT_FALSE(record.indexTreeBefore);
    ASSERT_TRUE(record.fileSnapshots.first().originalUnmergedStages);
    // A conflict where both sides changed a file has three stages: the common base at 1, ours at 2
    // and theirs at 3.
    EXPECT_EQ(record.fileSnapshots.first().originalUnmergedStages->size(), 3);

    engine->undoLatest(context, *coordinator);
    EXPECT_EQ(repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("c.txt")}), stagesBefore);
    EXPECT_TRUE(repository.readFile(QStringLiteral("c.txt")).contains("<<<<<<<"));
}

TEST_F(UndoManagerEngineTest, ExternallyChangedFilesGoToThePrivateRecoveryFolder)
{
    repository.writeFile(QStringLiteral("b.txt"), "b\n");
    repository.commitAll(QStringLiteral("b"));
    const UndoableMutationRequest request{.label = QStringLiteral("Edit"),
                                          .affectedFiles = {QStringLiteral("a.txt"), QStringLiteral("b.txt")}};
    const auto result = engine->performUndoableMutation(request, context, *coordinator, [&] {
        repository.writeFile(QStringLiteral("a.txt"), "by git\n");
        repository.writeFile(QStringLiteral("b.txt"), "by git\n");
    });
    const QString id = result.journal.record->id;
    // The file no longer matches what the operation left behind. Undo must take this as somebody
    // else's work and not overwrite it; b.txt is left unchanged for comparison.
    repository.writeFile(QStringLiteral("a.txt"), "by the user\n");

    const UndoOutcome outcome = engine->undoLatest(context, *coordinator);
    const QString folder = engine->recoveryBaseDirectory() + QLatin1Char('/') + id;
    // The decision is made per file: a.txt is reported as changed and its old content goes to a
    // folder named after the record id, while b.txt is still restored in place.
    EXPECT_EQ(outcome, UndoOutcome::recoveredToSeparateDirectory(QStringLiteral("Edit"), folder,
                                                                 {QStringLiteral("a.txt")}));
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "by the user\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("b.txt")), "b\n");
    QFile recovered(folder + QStringLiteral("/a.txt"));
    ASSERT_TRUE(recovered.open(QIODevice::ReadOnly));
    // The recovered copy holds the bytes from before the operation, neither the mutation's text
    // nor the later edit, so the old version can be compared by hand.
    EXPECT_EQ(recovered.readAll(), "one\n");
    // Old file contents may be private, so the recovery and payload folders are open to their
    // owner only.
    EXPECT_EQ(fileModeOf(folder), 0700u);
    EXPECT_EQ(fileModeOf(engine->recoveryBaseDirectory()), 0700u);
    EXPECT_EQ(fileModeOf(engine->payloadBaseDirectory()), 0700u);
}

TEST_F(UndoManagerEngineTest, AFolderInPlaceOfAFileIsNeverRemoved)
{
    const UndoableMutationRequest request{.label = QStringLiteral("Replace"),
                                          .affectedFiles = {QStringLiteral("a.txt"), QStringLiteral("made")}};
    // Two ways to end up with a folder where undo expects a file: the operation itself turns a.txt
    // into one, while made is swapped for a folder only after the operation has finished.
    const auto result = engine->performUndoableMutation(request, context, *coordinator, [&] {
        repository.removeFile(QStringLiteral("a.txt"));
        repository.writeFile(QStringLiteral("a.txt/inner"), "x\n");
        repository.writeFile(QStringLiteral("made"), "made\n");
    });
    // The folder is what the operation left, so it agrees with the record. Agreement alone is
    // therefore not enough to let undo replace a path; folders have to be ruled out separately.
    EXPECT_EQ(result.journal.record->fileSnapshots.first().expectedPostOpFingerprint, QStringLiteral("directory"));
    repository.removeFile(QStringLiteral("made"));
    repository.writeFile(QStringLiteral("made/keep"), "mine\n");

    const UndoOutcome outcome = engine->undoLatest(context, *coordinator);
    const auto *recovered = std::get_if<UndoOutcome::RecoveredToSeparateDirectory>(&outcome.value);
    ASSERT_TRUE(recovered);
    // Both paths count as changed externally, and the files inside both folders survive the undo.
    EXPECT_EQ(recovered->modifiedExternally, (QStringList{QStringLiteral("a.txt"), QStringLiteral("made")}));
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt/inner")), "x\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("made/keep")), "mine\n");
}

TEST_F(UndoManagerEngineTest, PathsThroughLinkedFoldersOrOutsideTheWorktreeAreRefused)
{
    TemporaryDirectory outside(QStringLiteral("outside"));
    const UndoableMutationRequest request{.label = QStringLiteral("Write"), .affectedFiles = {QStringLiteral("sub/f.txt")}};
    engine->performUndoableMutation(request, context, *coordinator,
                                    [&] { repository.writeFile(QStringLiteral("sub/f.txt"), "made\n"); });
    // The folder is swapped for a link to elsewhere after the operation.
    QDir(repository.filePath(QStringLiteral("sub"))).removeRecursively();
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                        QFile::encodeName(repository.filePath(QStringLiteral("sub"))).constData()),
              0);
    QFile planted(outside.filePath(QStringLiteral("f.txt")));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    // The bytes equal those the operation wrote, so comparing contents would find nothing wrong.
    // Only the check of the path itself keeps undo from deleting this file outside the worktree.
    planted.write("made\n");
    planted.close();
    EXPECT_THROW(engine->undoLatest(context, *coordinator), GitError);
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("f.txt"))));

    // The samples climb out directly, start at the root, or leave through a nested path: a/../../x
    // goes down one level and up two, ending one above the worktree. The empty path names no file
    // at all.
    for (const QString &bad : {QStringLiteral("../x"), QStringLiteral("/etc/passwd"), QStringLiteral("a/../../x"),
                               QStringLiteral("")})
        EXPECT_THROW((void)undofs::checkedTargetPath(repository.path(), bad), GitError) << bad.toStdString();
    // Missing parent folders are no reason to refuse a path, since undo may have to create them
    // again.
    EXPECT_EQ(undofs::checkedTargetPath(repository.path(), QStringLiteral("new/dir/f")),
              repository.filePath(QStringLiteral("new/dir/f")));
}

class UndoManagerEngineSmallLimitTest : public UndoEngineFixture {
protected:
    // Passes 8 to the fixture as the snapshot limit, so that files of a few bytes can fall on
    // either side of it.
    UndoManagerEngineSmallLimitTest() : UndoEngineFixture(8) {}
};

TEST_F(UndoManagerEngineSmallLimitTest, FilesOverTheLimitAreNamedButNotJournaled)
{
    // The limit is inclusive: 8 bytes are stored, while 9 bytes are one too many.
    repository.writeFile(QStringLiteral("fits.bin"), "12345678");
    repository.writeFile(QStringLiteral("big.bin"), "123456789");
    repository.commitAll(QStringLiteral("sizes"));

    const UndoableMutationRequest onlyBig{.label = QStringLiteral("Big"), .affectedFiles = {QStringLiteral("big.bin")}};
    const auto skipped = engine->performUndoableMutation(
        onlyBig, context, *coordinator, [&] { repository.writeFile(QStringLiteral("big.bin"), "changed!!"); });
    // The only affected file was skipped, so there is nothing to undo and nothing is stored. The
    // record is still returned, because the caller needs it to name the file that was left out.
    EXPECT_FALSE(skipped.journal.recordSaved);
    ASSERT_TRUE(skipped.journal.record);
    EXPECT_EQ(skipped.journal.record->skippedLargeFilePaths(), QStringList{QStringLiteral("big.bin")});
    // The fingerprint of a skipped file starts with its size, here 9, in place of a plain content
    // hash.
    EXPECT_TRUE(skipped.journal.record->fileSnapshots.first().originalSHA256->startsWith(QStringLiteral("large:9:")));
    EXPECT_FALSE(engine->latestRecord(context));
    EXPECT_TRUE(payloadFiles().isEmpty());

    const UndoableMutationRequest both{.label = QStringLiteral("Both"),
                                       .affectedFiles = {QStringLiteral("fits.bin"), QStringLiteral("big.bin")}};
    const auto saved = engine->performUndoableMutation(both, context, *coordinator, [&] {
        repository.writeFile(QStringLiteral("fits.bin"), "x");
        repository.writeFile(QStringLiteral("big.bin"), "y");
    });
    ASSERT_TRUE(saved.journal.recordSaved);
    EXPECT_EQ(saved.journal.record->fileSnapshots.at(0).payloadLength, 8);
    EXPECT_EQ(saved.journal.record->fileSnapshots.at(1).skippedOversizeByteCount, 9);
    // A skipped file does not make the outcome less than clean. fits.bin is restored and big.bin
    // keeps the new content, so callers have to look at the record's skipped files to tell the
    // user.
    EXPECT_EQ(engine->undoLatest(context, *coordinator), UndoOutcome::restoredCleanly(QStringLiteral("Both")));
    EXPECT_EQ(repository.readFile(QStringLiteral("fits.bin")), "12345678");
    EXPECT_EQ(repository.readFile(QStringLiteral("big.bin")), "y");
}

TEST_F(UndoManagerEngineTest, AMutationThatThrowsKeepsAPartialRecordOnlyWhenItChangedSomething)
{
    const QString before = repository.headOid();
    const UndoableMutationRequest request{.label = QStringLiteral("Pull"),
                                          .affectedRefs = {branchRef()},
                                          .affectedFiles = {QStringLiteral("a.txt")},
                                          .switchBackOnUndo = true};
    // The exception passes through to the caller unchanged. As neither the ref nor the file
    // differs from its snapshot, the record, recovery ref and payload taken beforehand are
    // discarded.
    EXPECT_THROW(engine->performUndoableMutation(request, context, *coordinator,
                                                 [&] { throw std::runtime_error("nothing done"); }),
                 std::runtime_error);
    EXPECT_FALSE(engine->latestRecord(context));
    EXPECT_TRUE(undoRefs().isEmpty());
    EXPECT_TRUE(payloadFiles().isEmpty());

    EXPECT_THROW(engine->performUndoableMutation(request, context, *coordinator,
                                                 [&] {
                                                     // The commit moves the branch and rewrites a.txt
                                                     // before the exception, so the state captured
                                                     // beforehand is now worth keeping.
                                                     repository.commitFile(QStringLiteral("a.txt"), "two\n",
                                                                           QStringLiteral("half"));
                                                     throw std::runtime_error("failed half-way");
                                                 }),
                 std::runtime_error);
    const auto record = engine->latestRecord(context);
    ASSERT_TRUE(record);
    // The label gets a suffix, so the user can see that this undo reverses an operation that did
    // not finish.
    EXPECT_EQ(record->label, QStringLiteral("Pull (partial)"));
    EXPECT_TRUE(record->isPartialFailure);
    EXPECT_TRUE(record->switchBackOnUndo); // HEAD moved with its branch
    EXPECT_EQ(engine->undoLatest(context, *coordinator), UndoOutcome::restoredCleanly(QStringLiteral("Pull (partial)")));
    // A partial record is undone like a complete one, bringing back both the branch tip and the
    // file.
    EXPECT_EQ(repository.headOid(), before);
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "one\n");

    // Only a file changed: HEAD did not move, so the partial record does not switch back.
    EXPECT_THROW(engine->performUndoableMutation(request, context, *coordinator,
                                                 [&] {
                                                     repository.writeFile(QStringLiteral("a.txt"), "half\n");
                                                     throw std::runtime_error("failed half-way");
                                                 }),
                 std::runtime_error);
    EXPECT_FALSE(engine->latestRecord(context)->switchBackOnUndo);
}

TEST_F(UndoManagerEngineTest, JournalingThatFailsAfterGitSucceededIsAWarningAndTheNextOpeningCompletesIt)
{
    const QString before = repository.headOid();
    const UndoableMutationRequest request{.label = QStringLiteral("Stash"), .affectedRefs = {branchRef()},
                                          .affectedFiles = {QStringLiteral("a.txt")}};
    const auto result = engine->performUndoableMutation(
        request, context, *coordinator,
        [&] {
            repository.commitFile(QStringLiteral("a.txt"), "two\n", QStringLiteral("done"));
            return 1;
        },
        [](int) -> QStringList { throw std::runtime_error("cannot list stashes"); });
    // The git work succeeded, so the caller gets its result and a warning. An exception would
    // suggest that the operation had not happened.
    EXPECT_EQ(result.result, 1);
    EXPECT_FALSE(result.journal.record);
    ASSERT_TRUE(result.journal.warning);
    EXPECT_TRUE(result.journal.warning->contains(QStringLiteral("cannot list stashes")));

    // Neither the prune nor anything else takes the only copy of a.txt's old bytes.
    engine->pruneExpiredSnapshots(0, context, *coordinator);
    // This is the recovery ref for the old branch tip. The unfinished step still depends on it, so
    // pruning has to leave it in place.
    EXPECT_EQ(undoRefs().size(), 1);
    // Completing the step compares nothing with the lost run: it turns the stored in-flight record
    // into a normal one that can be undone, with a label saying that it was interrupted.
    engine->finishInterruptedSteps(context, *coordinator);
    const auto record = engine->latestRecord(context);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->inFlight);
    EXPECT_EQ(record->label, QStringLiteral("Stash (interrupted)"));
    // Nothing has moved the branch since the commit, so the new tip in the completed record is the
    // current HEAD.
    EXPECT_EQ(record->refSnapshots.first().expectedNewOID, repository.headOid());
    EXPECT_EQ(engine->undoLatest(context, *coordinator),
              UndoOutcome::restoredCleanly(QStringLiteral("Stash (interrupted)")));
    EXPECT_EQ(repository.headOid(), before);
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "one\n");
    EXPECT_TRUE(undoRefs().isEmpty());
    EXPECT_TRUE(payloadFiles().isEmpty());
}

TEST_F(UndoManagerEngineTest, AStepIsRecordedInFlightBeforeItsMutationAndCannotBeUndoneWhileItRuns)
{
    // releaseLockDuringMutation gives up the coordinator's slot while the lambda runs. Without it,
    // the undo started inside the lambda would wait for the very step that is waiting for it.
    const UndoableMutationRequest request{.label = QStringLiteral("Commit"), .affectedRefs = {branchRef()},
                                          .captureIndexTree = true, .releaseLockDuringMutation = true};
    std::optional<UndoJournalRecord> seen;
    const auto result = engine->performUndoableMutation(request, context, *coordinator, [&] {
        // Reading the journal from inside the mutation shows that the record is stored before git
        // runs, which is what makes recovery after a crash possible.
        seen = engine->latestRecord(context);
        // The slot is free meanwhile, so another undo gets as far as the step itself.
        auto undo = std::async(std::launch::async, [&] { expectPrecondition([&] { engine->undoLatest(context, *coordinator); },
                                                                            QStringLiteral("'Commit' is still running.")); });
        // Waiting here fixes the order: the other thread's undo has been refused before the commit
        // is made.
        undo.get();
        repository.commitFile(QStringLiteral("b.txt"), "two\n", QStringLiteral("Commit"));
    });
    ASSERT_TRUE(seen);
    // The same id shows that finishing a step completes its in-flight record and does not add a
    // second one.
    EXPECT_EQ(seen->id, result.journal.record->id);
    EXPECT_EQ(seen->inFlight, (UndoInFlightStep{true, true}));
    // The index tree after the operation cannot be known yet, so the field stays empty until the
    // mutation is done.
    EXPECT_FALSE(seen->indexTreeAfter);
    EXPECT_FALSE(engine->latestRecord(context)->inFlight);
}

TEST_F(UndoManagerEngineTest, AStepWhoseProgramDiedAfterGitIsCompletedWhenGitLetsGo)
{
    const QString before = repository.headOid();
    // The record as the step kept it before git ran: what a program killed after git finds stored.
    std::optional<UndoJournalRecord> inFlight;
    const UndoableMutationRequest request{.label = QStringLiteral("Commit"), .affectedRefs = {branchRef()},
                                          .affectedFiles = {QStringLiteral("a.txt")}, .captureIndexTree = true};
    (void)engine->performUndoableMutation(request, context, *coordinator, [&] {
        // Copied before the commit, this holds the state from before the operation and the
        // in-flight mark, but no results.
        inFlight = engine->latestRecord(context);
        repository.commitFile(QStringLiteral("a.txt"), "two\n", QStringLiteral("Commit"));
    });
    ASSERT_TRUE(inFlight && inFlight->inFlight);
    // Saving the copy replaces the finished record, since both have the same id. The journal now
    // looks as if the program had stopped right after git, while the repository already holds the
    // commit.
    UndoJournalTable(store).save(*inFlight);

    // Git still holding the index: the step is not read half-written.
    const QString lock = repository.gitDir() + QStringLiteral("/index.lock");
    // git creates index.lock while it updates the index, so its presence stands for a git process
    // that outlived the program.
    repository.writeFile(QStringLiteral(".git/index.lock"), "");
    expectPrecondition([&] { engine->undoLatest(context, *coordinator); },
                       QStringLiteral("'Commit' was interrupted, and git still holds ") + lock +
                           QStringLiteral(". Undo it once that git has finished, or remove the file if no git is running."));
    QFile::remove(lock);

    // No separate call to finishInterruptedSteps is needed: undoLatest first completes the
    // interrupted step and then undoes it, as the label in the outcome shows.
    EXPECT_EQ(engine->undoLatest(context, *coordinator), UndoOutcome::restoredCleanly(QStringLiteral("Commit (interrupted)")));
    EXPECT_EQ(repository.headOid(), before);
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "one\n");
    EXPECT_EQ(repository.gitText({QStringLiteral("write-tree")}), *inFlight->indexTreeBefore);
    EXPECT_TRUE(undoRefs().isEmpty());
    EXPECT_TRUE(payloadFiles().isEmpty());
    // One undo empties the journal, which confirms that the saved copy had replaced the finished
    // record.
    EXPECT_FALSE(engine->latestRecord(context));
}

TEST_F(UndoManagerEngineTest, IndexEntriesOfManyFilesComeBackInOneGitRun)
{
    // A git that notes each command it runs, in front of the real one.
    TemporaryDirectory tools;
    const QString log = tools.filePath(QStringLiteral("commands"));
    const QString recordingGit = writeFakeExecutable(
        tools.path(), QStringLiteral("git"),
        QByteArray("printf '%s\\n' \"$*\" >> '") + log.toUtf8() + "'\nexec '" + gitExecutablePath().toUtf8() + "' \"$@\"");
    const auto recordingRunner = std::make_shared<const GitRunner>(
        std::make_shared<GitTranscriptStore>(500), GitRunnerConfiguration{recordingGit, {}, {}, {}});
    // Only this engine uses the recording runner. It shares the store and context with the fixture
    // but has a payload folder of its own.
    UndoManagerEngine recorded(store, storeFolder.filePath(QStringLiteral("recorded-payloads")), std::nullopt,
                               UndoManagerEngine::defaultMaxSnapshotFileBytes, recordingRunner);

    // git quotes names with quotes, tabs, backslashes or non-ASCII letters in its line-based
    // output, and a tab also separates fields there. These names show that the index entries
    // survive being passed in bulk.
    QStringList paths{QStringLiteral("with space.txt"), QStringLiteral("quote\"d.txt"), QStringLiteral("tab\tname.txt"),
                      QStringLiteral("back\\slash.txt"), QStringLiteral("caf\u00e9.txt")};
    for (int i = 0; i < 40; ++i)
        paths.append(QStringLiteral("dir/file%1.txt").arg(i));
    for (const QString &path : paths)
        repository.writeFile(path, "committed " + path.toUtf8() + '\n');
    repository.commitAll(QStringLiteral("files"));
    for (const QString &path : paths)
        repository.writeFile(path, "staged " + path.toUtf8() + '\n');
    git({QStringLiteral("add"), QStringLiteral("-A")});
    // The first 20 paths, the 5 unusual names and file0 to file14, now have three versions:
    // committed, staged and edited. The remaining 25 have only the first two.
    for (const QString &path : paths.mid(0, 20))
        repository.writeFile(path, "edited " + path.toUtf8() + '\n');
    const QByteArray indexBefore = repository.git({QStringLiteral("ls-files"), QStringLiteral("-s")});

    const UndoableMutationRequest request{.label = QStringLiteral("Reset"), .affectedFiles = paths};
    (void)recorded.performUndoableMutation(request, context, *coordinator,
                                           [&] { git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard")}); });
    // Clearing the log here leaves only the commands of the undo itself to be counted.
    QFile::remove(log);
    EXPECT_EQ(recorded.undoLatest(context, *coordinator), UndoOutcome::restoredCleanly(QStringLiteral("Reset")));

    EXPECT_EQ(repository.git({QStringLiteral("ls-files"), QStringLiteral("-s")}), indexBefore);
    // The first path was edited after staging and the last was not, so the disk must show the
    // edited text for one and the staged text for the other.
    EXPECT_EQ(repository.readFile(paths.first()), "edited " + paths.first().toUtf8() + '\n');
    EXPECT_EQ(repository.readFile(paths.last()), "staged " + paths.last().toUtf8() + '\n');
    const QStringList commands = QString::fromUtf8(readWholeFile(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One process takes the entries of all 45 files. A run per file would make undo slower with
    // every path, and the check for --cacheinfo below rules that out.
    EXPECT_EQ(commands.filter(QStringLiteral("update-index --index-info")).size(), 1) << commands.join(u'|').toStdString();
    EXPECT_TRUE(commands.filter(QStringLiteral("--cacheinfo")).isEmpty());
}

TEST_F(UndoManagerEngineTest, CreatedStashesAreDroppedOnUndo)
{
    const UndoableMutationRequest request{.label = QStringLiteral("Partial stash"),
                                          .affectedFiles = {QStringLiteral("a.txt")}};
    repository.writeFile(QStringLiteral("a.txt"), "dirty\n");
    const auto result = engine->performUndoableMutation(
        request, context, *coordinator,
        [&] {
            git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q")});
            // The stash is returned by commit id because stash@{0} is only a position, which would
            // mean another stash as soon as one is pushed on top.
            return repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("stash@{0}")});
        },
        [](const QString &oid) { return QStringList{oid}; });
    EXPECT_EQ(result.journal.record->createdStashOIDs, QStringList{result.result});
    engine->undoLatest(context, *coordinator);
    EXPECT_TRUE(repository.gitText({QStringLiteral("stash"), QStringLiteral("list")}).isEmpty());
    // The dirty content comes back although its stash is gone: a.txt was listed as an affected
    // file, so the engine had its own copy.
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "dirty\n");
}

TEST_F(UndoManagerEngineTest, CancellationStopsTheCaptureButNeverTheJournalOfAMutationThatRan)
{
    CancellationSource early;
    early.cancel();
    bool ran = false;
    const UndoableMutationRequest cancelled{.label = QStringLiteral("Early"), .affectedRefs = {branchRef()},
                                            .token = early.token()};
    // The token is already cancelled when the capture starts, so the step ends before the mutation
    // is called and the repository is not touched.
    EXPECT_THROW(engine->performUndoableMutation(cancelled, context, *coordinator, [&] { ran = true; }), CancelledError);
    EXPECT_FALSE(ran);

    CancellationSource late;
    const UndoableMutationRequest request{.label = QStringLiteral("Late"), .affectedRefs = {branchRef()},
                                          .affectedFiles = {QStringLiteral("a.txt")}, .token = late.token()};
    const auto result = engine->performUndoableMutation(request, context, *coordinator, [&] {
        repository.commitFile(QStringLiteral("a.txt"), "two\n", QStringLiteral("late"));
        // Cancelling after the commit is too late to stop anything. If the journal obeyed the
        // token now, the commit would stay without a complete record to undo it.
        late.cancel();
    });
    EXPECT_TRUE(result.journal.recordSaved);
    EXPECT_EQ(result.journal.record->refSnapshots.first().expectedNewOID, repository.headOid());
}

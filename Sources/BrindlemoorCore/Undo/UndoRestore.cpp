// Undo of one journal record: choosing it, the checks that refuse an unsafe undo before anything is
// written, and the restore of the branch, HEAD, refs, index, files and stashes that follows them.

#include "Undo/UndoManagerEngine.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitRunner.h"
#include "Git/PinnedOutput.h"
#include "Git/RepositoryOperationState.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"
#include "Undo/JournalPack.h"
#include "Undo/UndoFileSystem.h"


#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace brindlemoor {

namespace {

GitError nothingToUndo()
{
    return GitError::undoPreconditionFailed(QStringLiteral("Nothing to undo."));
}

QString orNone(const std::optional<QString> &value)
{
    return value.value_or(QStringLiteral("none"));
}

// An empty fingerprint, as when nothing stands at the path, matches neither marker and gives
// false, so a missing file is not taken for a folder.
bool isFolderOrSpecial(const std::optional<QString> &fingerprint)
{
    return fingerprint == QString::fromLatin1(undofs::directoryFingerprint) ||
           fingerprint == QString::fromLatin1(undofs::specialFileFingerprint);
}

} // namespace

// Looks for a record twice: once without the lock, so an empty journal is refused without waiting
// for other mutations, and again under it. Only the second result is undone. The lock is held
// until undoInsideSlot has returned.
UndoOutcome UndoManagerEngine::undoLatest(const RepositoryContext &context, CommonDirCoordinator &coordinator)
{
    if (!latestRecord(context))
        throw nothingToUndo();
    const CommonDirCoordinator::MutationLock lock = coordinator.lockMutation();
    // Read again inside the slot: an undo that ran while this one waited has consumed that record.
    const std::optional<UndoJournalRecord> record = latestRecord(context);
    if (!record)
        throw nothingToUndo();
    return undoInsideSlot(*record, context);
}

// The caller's record may be stale, so only its id, label and worktree path are used. What gets
// undone is the stored copy with the same id, read under the mutation lock.
UndoOutcome UndoManagerEngine::undo(const UndoJournalRecord &record, const RepositoryContext &context,
                                    CommonDirCoordinator &coordinator)
{
    // Only the record's path is standardized here, so context.worktreeRoot must already be in that
    // form or a record of this very worktree is refused.
    if (standardizedPath(record.worktreePath) != context.worktreeRoot)
        throw GitError::undoPreconditionFailed(QStringLiteral("'") + record.label +
                                               QStringLiteral("' was recorded in another worktree (") +
                                               record.worktreePath + QStringLiteral(")."));
    const CommonDirCoordinator::MutationLock lock = coordinator.lockMutation();
    const QList<UndoJournalRecord> stored = m_journal.list(context.worktreeRoot, -1);
    const auto found = std::find_if(stored.cbegin(), stored.cend(),
                                    [&record](const UndoJournalRecord &r) { return r.id == record.id; });
    // restore removes the record as its last change, so a second undo of the same record, perhaps
    // one that waited for the lock, ends here.
    if (found == stored.cend())
        throw GitError::undoPreconditionFailed(QStringLiteral("'") + record.label +
                                               QStringLiteral("' has already been undone."));
    return undoInsideSlot(*found, context);
}

// Needs the mutation lock, which both callers take. A finished record is checked and restored
// directly. One still in flight is completed first, and everything after that works on the
// completed copy, not on the record passed in.
UndoOutcome UndoManagerEngine::undoInsideSlot(const UndoJournalRecord &record, const RepositoryContext &context)
{
    if (!record.inFlight) {
        checkPreconditions(record, context);
        return restore(record, context);
    }
    // Asked before completion is tried; the returned text becomes the message of the refusal as it
    // stands.
    if (const std::optional<QString> blocker = interruptedStepBlocker(record, context))
        throw GitError::undoPreconditionFailed(*blocker);
    const std::optional<UndoJournalRecord> completed = completeInterruptedStep(record, context);
    // Interrupted before it changed anything: the repository already is as it was before the step.
    if (!completed)
        return UndoOutcome::restoredCleanly(record.label);
    checkPreconditions(*completed, context);
    return restore(*completed, context);
}

// Refuses by throwing, and restore must not run before it has returned. Each ref, and HEAD when it
// is to be switched back, may hold either the value the step left or the one from before it.
// Accepting the earlier value lets an undo that failed halfway be run again.
void UndoManagerEngine::checkPreconditions(const UndoJournalRecord &record, const RepositoryContext &context)
{
    // Records that move neither refs nor HEAD skip this check, so a file-only undo still works
    // during a merge. restoreConflictStages even depends on such an operation being in progress.
    if (record.movesRefsOrHead()) {
        if (const auto operation = RepositoryOperationState::detect(context.gitDir)) {
            throw GitError::undoPreconditionFailed(
                QStringLiteral("A ") + displayName(operation->kind).toLower() +
                QStringLiteral(" is in progress. Continue or abort it before undoing '") + record.label +
                QStringLiteral("'."));
        }
    }

    for (const RefUndoSnapshot &snapshot : record.refSnapshots) {
        const std::optional<QString> live = m_probes.resolveRefOID(snapshot.refName, context);
        // An absent value counts as a value here. For a branch the step created at commit A, old
        // is none and expected is A: a live value of A or none passes, while B is refused. For a
        // deleted branch the roles are swapped.
        if (live != snapshot.expectedNewOID && live != snapshot.oldOID) {
            throw GitError::undoPreconditionFailed(QStringLiteral("Ref ") + snapshot.refName +
                                                   QStringLiteral(" changed externally (expected ") +
                                                   orNone(snapshot.expectedNewOID) + QStringLiteral(", live ") +
                                                   orNone(live) + QStringLiteral(")."));
        }
    }

    if (record.switchBackOnUndo) {
        const HeadState live = m_probes.readHeadState(context);
        const HeadState before{record.headSymbolicRefBefore, record.headOIDBefore};
        const HeadState after{record.headSymbolicRefAfter, record.headOIDAfter};
        // With HEAD already back at its earlier state, restore has nothing to switch, so local
        // changes do not matter and the status run is skipped.
        if (live != before) {
            if (live != after)
                throw GitError::undoPreconditionFailed(QStringLiteral("HEAD changed externally since '") +
                                                       record.label + QStringLiteral("'."));
            const GitCommandResult status =
                git(QStringList{QStringLiteral("status"), QStringLiteral("--porcelain=v2"),
                                QStringLiteral("--untracked-files=no"), QStringLiteral("-z")} +
                        PinnedOutput::statusOptions(),
                    context, GitRunOptions::read());
            // Porcelain output with -z is empty when no tracked file differs, so a single byte
            // means there are changes. Untracked files are left out by the option above and do not
            // block the undo.
            if (!status.stdoutBytes.isEmpty())
                throw GitError::undoPreconditionFailed(
                    QStringLiteral("Working tree has uncommitted changes; cannot safely switch HEAD back."));
        }
    }

    if (const auto &rewritten = record.checkoutRestoredRefOnUndo) {
        const auto snapshot =
            std::find_if(record.refSnapshots.cbegin(), record.refSnapshots.cend(),
                         [&rewritten](const RefUndoSnapshot &s) { return s.refName == *rewritten; });
        // These cases leave restore no tree to carry back, so HEAD need not be checked. The
        // conditions mirror those in restore and must change together with them. The return leaves
        // the whole method, so a new check placed after this block would be skipped for such
        // records.
        if (snapshot == record.refSnapshots.cend() || !snapshot->oldOID || !snapshot->expectedNewOID ||
            snapshot->oldOID == snapshot->expectedNewOID)
            return;
        if (m_probes.resolveRefOID(*rewritten, context) == snapshot->oldOID)
            return;
        const HeadState head = m_probes.readHeadState(context);
        // The read-tree in restore works on the index and files of whatever is checked out. With
        // HEAD on another branch or commit, it would apply the difference to the wrong tree.
        if (head.symbolicRef != *rewritten || head.oid != snapshot->expectedNewOID)
            throw GitError::undoPreconditionFailed(QStringLiteral("HEAD is no longer on ") + *rewritten +
                                                   QStringLiteral(" at the rewritten commit; cannot safely undo '") +
                                                   record.label + QStringLiteral("'."));
    }
}

// Expects checkPreconditions to have passed. The order matters: the tree merge that may still
// refuse comes before any ref moves, the index is replaced as a whole before single entries are
// written, and the record goes last. If a step throws, record and pack are still there, and a new
// attempt skips the refs and files that are already back.
UndoOutcome UndoManagerEngine::restore(const UndoJournalRecord &record, const RepositoryContext &context)
{
    const QString pack = packPath(record.id);
    const QString &root = context.worktreeRoot;

    // A rewritten checked-out branch carries index and working tree back along with it.
    if (const auto &rewritten = record.checkoutRestoredRefOnUndo) {
        const auto snapshot =
            std::find_if(record.refSnapshots.cbegin(), record.refSnapshots.cend(),
                         [&rewritten](const RefUndoSnapshot &s) { return s.refName == *rewritten; });
        // The index is refreshed first so that files with only a changed timestamp do not look
        // like local changes to read-tree. That run may fail, because the merge after it decides
        // whether the undo can go on.
        if (snapshot != record.refSnapshots.cend() && snapshot->oldOID && snapshot->expectedNewOID &&
            snapshot->oldOID != snapshot->expectedNewOID &&
            m_probes.resolveRefOID(*rewritten, context) != snapshot->oldOID) {
            (void)git({QStringLiteral("update-index"), QStringLiteral("-q"), QStringLiteral("--refresh")}, context,
                      GitRunOptions::write().allowingFailure().inTranscript(false));
            // A two-tree merge from the rewritten commit to the old one. Git updates only the
            // paths that differ between the two, keeps local changes elsewhere, and refuses if a
            // differing path has local changes. The branch itself does not move here; the ref loop
            // below does that.
            const GitCommandResult merged =
                git({QStringLiteral("read-tree"), QStringLiteral("-u"), QStringLiteral("-m"), *snapshot->expectedNewOID,
                     *snapshot->oldOID},
                    context, GitRunOptions::write().allowingFailure());
            if (!merged.succeeded())
                throw GitError::undoPreconditionFailed(QStringLiteral("Local changes would be overwritten by undoing '") +
                                                       record.label + QStringLiteral("': ") +
                                                       merged.stderrString().trimmed());
        }
    }

    // Files someone changed after the operation are not overwritten.
    QList<FileUndoSnapshot> inPlace;
    // Despite the name, this also takes every file of a record that asks for the recovery folder,
    // changed or not.
    QList<FileUndoSnapshot> modifiedExternally;
    const bool toRecoveryFolder = record.recoverFilesToSeparateDirectoryOnUndo.value_or(false);
    for (const FileUndoSnapshot &snapshot : record.fileSnapshots) {
        // Such a snapshot enters neither list, so its file is not restored, and the outcome does
        // not mention it.
        if (snapshot.skippedOversizeByteCount)
            continue;
        if (toRecoveryFolder) {
            modifiedExternally.append(snapshot);
            continue;
        }
        const std::optional<QString> now = fingerprint(snapshot.relativePath, root);
        if (isFolderOrSpecial(now)) {
            // Whatever stands there now is not a file undo may replace.
            modifiedExternally.append(snapshot);
        } else if (now) {
            // Say the step turned content A into B. Finding B or A now means nobody else touched
            // the file, and it is handled in place; finding C sends A to the recovery folder. A
            // file with no original is handled in place only while it still holds B.
            if (now == snapshot.expectedPostOpFingerprint)
                inPlace.append(snapshot);
            else if (!snapshot.originalSHA256)
                modifiedExternally.append(snapshot);
            else if (now == snapshot.originalSHA256)
                inPlace.append(snapshot);
            else
                modifiedExternally.append(snapshot);
        } else if (snapshot.expectedPostOpFingerprint && snapshot.originalSHA256) {
            // The step left a file here and someone has deleted it since. That deletion is
            // respected, and the original goes to the recovery folder.
            modifiedExternally.append(snapshot);
        } else {
            // Either the step itself removed the file, which is then written back, or there was no
            // original and its absence is already the wanted state.
            inPlace.append(snapshot);
        }
    }

    // Switch back.
    if (record.switchBackOnUndo) {
        const HeadState head = m_probes.readHeadState(context);
        if (head.symbolicRef != record.headSymbolicRefBefore || head.oid != record.headOIDBefore) {
            // The prefix has 11 characters, so refs/heads/topic becomes topic, the branch name git
            // switch expects. Without a branch under refs/heads/, HEAD is detached at the recorded
            // commit instead.
            if (record.headSymbolicRefBefore && record.headSymbolicRefBefore->startsWith(QLatin1String("refs/heads/")))
                (void)git({QStringLiteral("switch"), record.headSymbolicRefBefore->mid(11)}, context,
                          GitRunOptions::write());
            else if (record.headOIDBefore)
                (void)git({QStringLiteral("switch"), QStringLiteral("--detach"), *record.headOIDBefore}, context,
                          GitRunOptions::write());
        }
    }

    // Refs, each only while it still holds what the operation left; the reflog names the undo.
    const QStringList reflogMessage{QStringLiteral("-m"), QStringLiteral("Brindlemoor: undo ") + record.label};
    for (const RefUndoSnapshot &snapshot : record.refSnapshots) {
        const std::optional<QString> live = m_probes.resolveRefOID(snapshot.refName, context);
        if (snapshot.oldOID) {
            if (live == snapshot.oldOID)
                continue;
            // Given the expected old value, git checks it while updating, so a ref moved since the
            // probe makes the command fail and is not overwritten. If the step deleted the ref
            // there is no expected value; zeros as long as the object id (40 for SHA-1) tell git
            // that the ref must not exist.
            const QString expected = snapshot.expectedNewOID.value_or(QString(snapshot.oldOID->size(), QLatin1Char('0')));
            (void)git(QStringList{QStringLiteral("update-ref")} + reflogMessage +
                          QStringList{snapshot.refName, *snapshot.oldOID, expected},
                      context, GitRunOptions::write());
        } else if (live && snapshot.expectedNewOID) {
            (void)git({QStringLiteral("update-ref"), QStringLiteral("-d"), snapshot.refName, *snapshot.expectedNewOID},
                      context, GitRunOptions::write());
        }
    }

    // HEAD.
    if (!record.switchBackOnUndo && !record.checkoutRestoredRefOnUndo) {
        if (record.headSymbolicRefBefore) {
            // If HEAD named the same branch before and after, the ref loop has already moved that
            // branch. Otherwise symbolic-ref repoints HEAD only and leaves index and files to the
            // steps below.
            if (record.headSymbolicRefAfter != record.headSymbolicRefBefore)
                (void)git(QStringList{QStringLiteral("symbolic-ref")} + reflogMessage +
                              QStringList{QStringLiteral("HEAD"), *record.headSymbolicRefBefore},
                          context, GitRunOptions::write());
        } else if (record.headOIDBefore) {
            // HEAD was detached before. Without --no-deref, update-ref would follow a HEAD that is
            // now on a branch and move that branch.
            if (record.headOIDAfter != record.headOIDBefore)
                (void)git(QStringList{QStringLiteral("update-ref")} + reflogMessage +
                              QStringList{QStringLiteral("--no-deref"), QStringLiteral("HEAD"), *record.headOIDBefore},
                          context, GitRunOptions::write());
        }
    }

    // The index as a whole, only when nobody changed it since.
    if (record.indexTreeBefore && !record.checkoutRestoredRefOnUndo) {
        // With tree T1 before and T2 after, a live T2 is replaced by T1, while T3 means someone
        // staged changes and is kept. This read-tree discards all entries, so it must run before
        // the per-file entries are written.
        const std::optional<QString> tree = m_probes.writeIndexTree(context);
        if (tree == record.indexTreeAfter && tree != record.indexTreeBefore)
            (void)git({QStringLiteral("read-tree"), *record.indexTreeBefore}, context, GitRunOptions::write());
    }

    // Files in place, then their index entries: all stage-0 entries in one update-index run, since
    // one run per file makes an undo of thousands of files take minutes.
    QString indexInfo;
    // Flushes the gathered entries and clears them, so it can be called repeatedly without sending
    // an entry twice.
    const auto writeIndexInfo = [&] {
        if (indexInfo.isEmpty())
            return;
        (void)git({QStringLiteral("update-index"), QStringLiteral("--index-info")}, context,
                  GitRunOptions::write().inTranscript(false).withStdin(encodePathBytes(indexInfo)));
        indexInfo.clear();
    };
    for (const FileUndoSnapshot &snapshot : inPlace) {
        // Taken afresh, because the switch above may have changed the file since it was sorted
        // into a list.
        const std::optional<QString> now = fingerprint(snapshot.relativePath, root);
        if (now != snapshot.originalSHA256) {
            // Also reached by a file the step created: it has no original fingerprint, so one that
            // still exists differs from it.
            restoreFileSnapshot(snapshot, root, pack, 0777);
        } else if (snapshot.existedBefore && !snapshot.isSymlink) {
            const QString target = undofs::checkedTargetPath(root, snapshot.relativePath);
            // The mask drops the file type bits, so a st_mode of 0100644 compares as 0644.
            // Symlinks were excluded above because chmod would follow the link and change its
            // target.
            if (const auto attributes = undofs::itemAttributes(target);
                attributes && (attributes->st_mode & 07777) != snapshot.originalPOSIXMode) {
                if (::chmod(undofs::nativePath(target).constData(), snapshot.originalPOSIXMode) != 0)
                    throw UndoFileError(UndoFileError::Kind::permissionsFailed, target, errno);
            }
        }
        if (snapshot.originalUnmergedStages && !snapshot.originalUnmergedStages->isEmpty()) {
            // Entries of the files before go first, so a refusal here leaves them as one at a time would.
            writeIndexInfo();
            restoreConflictStages(snapshot, record, context);
        } else if (snapshot.originalIndexMode && snapshot.originalIndexOID) {
            // A line without a stage number is a stage-0 entry. The path is quoted because a tab
            // or newline in a name would break the line format. A file with no recorded entry gets
            // no line, and this loop leaves its index entry alone.
            indexInfo += *snapshot.originalIndexMode + QLatin1Char(' ') + *snapshot.originalIndexOID +
                         QLatin1Char('\t') + cQuoteIndexInfoPath(snapshot.relativePath) + QLatin1Char('\n');
        }
    }
    writeIndexInfo();

    // Stashes.
    restoreStashEffects(record, !modifiedExternally.isEmpty(), context);

    // The journaled content of externally changed files goes to a private recovery folder.
    std::optional<QString> recoveryFolder;
    if (!modifiedExternally.isEmpty()) {
        // Named after the record id, so files recovered by different undos do not mix, and a
        // repeated attempt uses the same folder.
        const QString folder = m_recoveryBaseDirectory + QLatin1Char('/') + record.id;
        undofs::createPrivateFolder(m_recoveryBaseDirectory);
        undofs::createPrivateFolder(folder);
        for (const FileUndoSnapshot &snapshot : modifiedExternally) {
            // A file that did not exist before has no earlier content to save, yet its path still
            // appears in the outcome.
            if (snapshot.existedBefore)
                restoreFileSnapshot(snapshot, folder, pack, 0700);
        }
        recoveryFolder = folder;
    }

    // The record and its artifacts go.
    cleanupArtifacts(record.refSnapshots, pack, extraRefsOf(record, context), context);
    // Until this line a failure leaves the record in the journal, so the undo can be started
    // again.
    m_journal.remove(record.id);

    if (!recoveryFolder)
        return UndoOutcome::restoredCleanly(record.label);
    QStringList paths;
    for (const FileUndoSnapshot &snapshot : modifiedExternally)
        paths.append(snapshot.relativePath);
    return UndoOutcome::recoveredToSeparateDirectory(record.label, *recoveryFolder, paths);
}

// Puts the conflict entries of one path back into the index. The caller must have written its
// gathered stage-0 entries first, since this may throw.
void UndoManagerEngine::restoreConflictStages(const FileUndoSnapshot &snapshot, const UndoJournalRecord &record,
                                              const RepositoryContext &context)
{
    const HeadState head = m_probes.readHeadState(context);
    bool operationInProgress = false;
    for (const char *name : {"MERGE_HEAD", "CHERRY_PICK_HEAD", "REBASE_HEAD", "REVERT_HEAD"}) {
        if (undofs::itemAttributes(context.gitDir + QLatin1Char('/') + QLatin1String(name))) {
            operationInProgress = true;
            break;
        }
    }
    // Committing a merge moves HEAD and removes MERGE_HEAD; conflict entries restored after that
    // would belong to a merge that is over. So both are required: the HEAD the step left and one
    // of the four operation files.
    if (head.oid != record.headOIDAfter || !operationInProgress)
        throw GitError::undoPreconditionFailed(
            QStringLiteral("Cannot restore conflict stages for '") + snapshot.relativePath +
            QStringLiteral("' because the merge/rebase/cherry-pick is no longer in progress or HEAD has moved."));
    (void)git({QStringLiteral("update-index"), QStringLiteral("--force-remove"), QStringLiteral("--"),
               snapshot.relativePath},
              context, GitRunOptions::write().allowingFailure().inTranscript(false));
    // The path's current entries were force-removed just above, so a resolved stage-0 entry does
    // not remain beside the conflict stages. That run may fail without stopping the restore.
    QString input;
    for (const IndexStageSnapshot &stage : *snapshot.originalUnmergedStages) {
        // One line per stage, as in "100644 <oid> 2", a tab and the path. The stage number is what
        // sets it apart from the stage-0 lines written in restore.
        input += stage.mode + QLatin1Char(' ') + stage.oid + QLatin1Char(' ') + QString::number(stage.stage) +
                 QLatin1Char('\t') + cQuoteIndexInfoPath(snapshot.relativePath) + QLatin1Char('\n');
    }
    (void)git({QStringLiteral("update-index"), QStringLiteral("--index-info")}, context,
              GitRunOptions::write().inTranscript(false).withStdin(encodePathBytes(input)));
}

} // namespace brindlemoor

// One git mutation as one undoable step: what is captured before and after it, and the record kept.

#include "Undo/UndoManagerEngine.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitRunner.h"
#include "Platform/BrindlemoorLog.h"
#include "Undo/JournalPack.h"
#include "Undo/UndoEngineInternals.h"
#include "Undo/UndoFileSystem.h"

#include <QUuid>

#include <algorithm>

#include <unistd.h>

namespace brindlemoor {

// Copies only the request's choices. The before state, including needsHead, is filled in by
// captureBefore.
UndoManagerEngine::Capture UndoManagerEngine::Capture::forRequest(const QString &id, const QString &packPath,
                                                                const UndoableMutationRequest &request)
{
    Capture capture;
    capture.id = id;
    capture.packPath = packPath;
    capture.capturesIndexTree = request.captureIndexTree;
    capture.switchBackOnUndo = request.switchBackOnUndo;
    capture.checkoutRestoredRefOnUndo = request.checkoutRestoredRefOnUndo;
    capture.recoverFilesToSeparateDirectory = request.recoverFilesToSeparateDirectoryOnUndo;
    return capture;
}

// Rebuilds the capture of a step from its stored record, so that the code that reads the after
// state and builds the final record works without the original request.
UndoManagerEngine::Capture UndoManagerEngine::Capture::fromInFlightRecord(const UndoJournalRecord &record,
                                                                        const QString &packPath)
{
    Capture capture;
    capture.id = record.id;
    capture.packPath = packPath;
    // Both flags are stored with the in-flight step because the before values cannot stand in for
    // them: indexTreeBefore, for one, is also empty when the index had conflicts.
    capture.needsHead = record.inFlight && record.inFlight->capturesHead;
    capture.capturesIndexTree = record.inFlight && record.inFlight->capturesIndexTree;
    capture.switchBackOnUndo = record.switchBackOnUndo;
    capture.checkoutRestoredRefOnUndo = record.checkoutRestoredRefOnUndo;
    capture.recoverFilesToSeparateDirectory = record.recoverFilesToSeparateDirectoryOnUndo.value_or(false);
    capture.headBefore = HeadState{record.headSymbolicRefBefore, record.headOIDBefore};
    // HEAD counts as unmoved until it is read again.
    capture.headAfter = capture.headBefore;
    capture.unmergedBefore = record.worktreeHadUnmergedIndex;
    capture.refSnapshots = record.refSnapshots;
    capture.fileSnapshots = record.fileSnapshots;
    capture.indexTreeBefore = record.indexTreeBefore;
    // The row exists already, so dropStep has to remove it.
    capture.inFlightRecordStored = true;
    return capture;
}

// The record of a mutation step: what the capture saw before and after it, and the request's undo choices.
UndoJournalRecord UndoManagerEngine::Capture::record(const QString &label, const RepositoryContext &context) const
{
    UndoJournalRecord record = newJournalRecord(id, label, context);
    record.switchBackOnUndo = switchBackOnUndo;
    record.checkoutRestoredRefOnUndo = checkoutRestoredRefOnUndo;
    // Set only when true; fromInFlightRecord reads an absent value as false.
    if (recoverFilesToSeparateDirectory)
        record.recoverFilesToSeparateDirectoryOnUndo = true;
    record.headSymbolicRefBefore = headBefore.symbolicRef;
    record.headOIDBefore = headBefore.oid;
    record.headSymbolicRefAfter = headAfter.symbolicRef;
    record.headOIDAfter = headAfter.oid;
    record.refSnapshots = refSnapshots;
    record.fileSnapshots = fileSnapshots;
    record.indexTreeBefore = indexTreeBefore;
    record.indexTreeAfter = indexTreeAfter;
    record.worktreeHadUnmergedIndex = unmergedBefore;
    return record;
}

// Decides whether a record is worth keeping. One ref snapshot is enough, even for a ref that did
// not exist before. A record without files passes the file test, since all_of is true for an empty
// list. A step whose only file was too large for the pack therefore has nothing to restore, unless
// one of the other conditions holds.
bool hasNothingToRestore(const UndoJournalRecord &record)
{
    // A HEAD that moved does not count unless the step switches back.
    const bool onlyOversizeFiles = std::all_of(record.fileSnapshots.cbegin(), record.fileSnapshots.cend(),
                                               [](const FileUndoSnapshot &s) { return s.isContentUnrecoverable(); });
    return record.refSnapshots.isEmpty() && onlyOversizeFiles && !record.switchBackOnUndo && !record.indexTreeBefore &&
           !record.restoresStashes();
}

UndoJournalingResult UndoManagerEngine::journalMutation(const UndoableMutationRequest &request,
                                                        const RepositoryContext &context,
                                                        CommonDirCoordinator &coordinator,
                                                        const std::function<void()> &mutation,
                                                        const std::function<QStringList()> &createdStashOIDs)
{
    // Held until the function returns, so the before state, the mutation and the after state
    // belong together; only releaseLockDuringMutation opens a gap.
    const CommonDirCoordinator::MutationLock lock = coordinator.lockMutation();
    // This one id names the pack, the marker, the recovery refs and the journal row.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    Capture capture = Capture::forRequest(id, packPath(id), request);
    PendingMarker marker(m_payloadBaseDirectory, capture.id, context);
    // The capture and the in-flight save both come before the mutation; if either throws, git has
    // not been asked to change anything and the mutation never runs.
    captureBefore(capture, request, context, marker);
    storeInFlightRecord(capture, request, context, marker);
    try {
        // By the time the slot is given up, the before state is complete and any in-flight record
        // is saved.
        if (request.releaseLockDuringMutation)
            coordinator.withMutationLockReleased(mutation);
        else
            mutation();
    } catch (...) {
        // Whatever the mutation threw reaches the caller unchanged, after what it changed is kept.
        recordPartialFailure(capture, request, context, marker);
        throw;
    }
    return finishAfterSuccess(capture, request, context, createdStashOIDs, marker);
}

void UndoManagerEngine::captureBefore(Capture &capture, const UndoableMutationRequest &request,
                                      const RepositoryContext &context, PendingMarker &marker)
{
    const CancellationToken &token = request.token;
    QStringList refs;
    for (const QString &name : request.affectedRefs) {
        if (!name.startsWith(QLatin1String("refs/remotes/")))
            refs.append(name);
    }
    // A step that lists only files skips reading HEAD, and its HEAD then counts as unchanged.
    capture.needsHead = !refs.isEmpty() || request.captureIndexTree || request.switchBackOnUndo ||
                        request.checkoutRestoredRefOnUndo.has_value();
    if (capture.needsHead)
        capture.headBefore = m_probes.readHeadState(context, token);
    if (request.captureIndexTree)
        capture.unmergedBefore = m_probes.hasUnmergedIndexEntries(context, token);

    // A ref named twice would otherwise get two snapshots; sorting makes their order independent
    // of the request.
    refs.removeDuplicates();
    std::sort(refs.begin(), refs.end());
    for (const QString &name : refs) {
        RefUndoSnapshot snapshot;
        snapshot.refName = name;
        // A ref that does not resolve still gets a snapshot, without an old OID. That is how a ref
        // created by the mutation is told apart later.
        if (const auto oid = m_probes.resolveRefOID(name, context, token)) {
            // The marker comes before the recovery ref, so a crash between the two cannot leave a
            // ref that no marker points to.
            marker.ensure();
            // This extra ref keeps the old commit reachable once the mutation moves or deletes the
            // real one, so git's garbage collection does not remove it.
            const QString recovery = recoveryRefName(capture.id, name);
            (void)git({QStringLiteral("update-ref"), recovery, *oid}, context,
                      GitRunOptions::write(token).inTranscript(false));
            snapshot.oldOID = oid;
            snapshot.recoveryRefName = recovery;
        }
        capture.refSnapshots.append(snapshot);
    }

    const QStringList files = undofs::expandFilesRecursively(request.affectedFiles, context.worktreeRoot);
    if (!files.isEmpty()) {
        marker.ensure();
        // Read once for the whole list, not once per file.
        const QHash<QString, CapturedIndexState> index = m_probes.readIndexEntries(files, context, token);
        JournalPackWriter writer(capture.packPath);
        try {
            for (const QString &relativePath : files) {
                token.throwIfCancelled();
                const QString path = undofs::joinPath(context.worktreeRoot, relativePath);
                FileUndoSnapshot snapshot;
                snapshot.relativePath = relativePath;
                if (const auto entry = index.constFind(relativePath); entry != index.constEnd()) {
                    // A path in conflict has no stage 0 entry but up to three unmerged stages. For
                    // an untracked file there is neither, and the index fields stay unset.
                    if (entry->stage0) {
                        snapshot.originalIndexMode = entry->stage0->mode;
                        snapshot.originalIndexOID = entry->stage0->oid;
                    }
                    if (!entry->unmergedStages.isEmpty())
                        snapshot.originalUnmergedStages = entry->unmergedStages;
                }
                const auto attributes = undofs::itemAttributes(path);
                // Nothing at this path yet. The snapshot is kept without existedBefore being set,
                // so a file the mutation creates is still covered.
                if (!attributes) {
                    capture.fileSnapshots.append(snapshot);
                    continue;
                }
                if (S_ISLNK(attributes->st_mode)) {
                    const auto destination = undofs::readLinkText(path);
                    if (!destination)
                        throw UndoFileError(UndoFileError::Kind::readFailed, path, errno);
                    snapshot.existedBefore = true;
                    snapshot.isSymlink = true;
                    snapshot.symlinkDestination = destination;
                    snapshot.originalPOSIXMode = 0777;
                    // A link's target is kept in the record itself, not in the pack. A link to
                    // ../a is noted as symlink:../a. This value, the pack's hash and the
                    // large-file fingerprint are all compared with fingerprint() afterwards, so
                    // each form must equal what that returns for an unchanged file.
                    snapshot.originalSHA256 = QStringLiteral("symlink:") + *destination;
                } else if (S_ISREG(attributes->st_mode)) {
                    snapshot.existedBefore = true;
                    // The mask drops the file type and keeps the permission, setuid, setgid and
                    // sticky bits: 0100644 becomes 0644.
                    snapshot.originalPOSIXMode = static_cast<quint16>(attributes->st_mode & 07777);
                    // The limit is inclusive: at 268435456 a file of exactly that size is packed,
                    // and one byte more takes the other branch.
                    if (attributes->st_size <= m_maxSnapshotFileBytes) {
                        const JournalPackAppendResult appended = writer.append(path);
                        snapshot.journalPayloadPath = capture.packPath;
                        snapshot.payloadOffset = appended.offset;
                        snapshot.payloadLength = appended.length;
                        snapshot.originalSHA256 = appended.sha256;
                    } else {
                        // The content is not copied, so it cannot be restored. The fingerprint
                        // comes from the file's attributes and serves only to detect a change.
                        snapshot.originalSHA256 = undofs::largeFileFingerprint(*attributes);
                        snapshot.skippedOversizeByteCount = static_cast<qint64>(attributes->st_size);
                    }
                } else {
                    // Skips the append below, so these items get no snapshot at all.
                    continue; // folders, pipes, sockets and devices have no content to journal
                }
                capture.fileSnapshots.append(snapshot);
            }
            writer.finish();
        } catch (...) {
            // Passed on unchanged (a cancellation too); only the half-written pack goes.
            writer.discardIfUnfinished();
            throw;
        }
    }

    // Git cannot write a tree from an index with unmerged entries, so in that case there is no
    // before tree and unmergedBefore records why.
    if (request.captureIndexTree && !capture.unmergedBefore)
        capture.indexTreeBefore = m_probes.writeIndexTree(context, token);
}

void UndoManagerEngine::storeInFlightRecord(Capture &capture, const UndoableMutationRequest &request,
                                            const RepositoryContext &context, PendingMarker &marker)
{
    // Kept before git can change anything: a program that dies while git runs (git runs on without
    // it) leaves a record the next opening completes, never a payload nobody knows to be the only copy.
    UndoJournalRecord record = capture.record(request.label, context);
    record.inFlight = UndoInFlightStep{capture.needsHead, capture.capturesIndexTree};
    // Such a step runs without a stored record. finishAfterSuccess asks again, because the stashes
    // the mutation created are added only then.
    if (hasNothingToRestore(record))
        return;
    try {
        // The capture may not have made a marker yet, for example when none of the affected refs
        // existed and no files were listed.
        marker.ensure();
        m_journal.save(record);
    } catch (...) {
        // A step that could not be undone is not started.
        cleanupArtifacts(capture.refSnapshots, capture.packPath, {}, context);
        // Cleared after the cleanup, so the marker outlasts the artifacts it accounts for.
        marker.clear();
        throw;
    }
    // Set only after a successful save, which tells dropStep that there is a row to remove.
    capture.inFlightRecordStored = true;
}

// The record goes first, then the refs and the pack, and the marker last. If this is cut short,
// what remains is artifacts with a marker, not a record whose pack is gone. A null marker means no
// open marker object belongs to the step, so its file is unlinked by path.
void UndoManagerEngine::dropStep(const Capture &capture, const RepositoryContext &context, PendingMarker *marker)
{
    if (capture.inFlightRecordStored)
        m_journal.remove(capture.id);
    cleanupArtifacts(capture.refSnapshots, capture.packPath, {}, context);
    if (marker)
        marker->clear();
    else
        ::unlink(undofs::nativePath(PendingMarker::pathFor(m_payloadBaseDirectory, capture.id)).constData());
}

UndoStateLeftBehind UndoManagerEngine::readStateLeftBehind(Capture &capture, const RepositoryContext &context) noexcept
{
    // Nothing here may throw: a probe that fails leaves that part as it was before, and the undo's
    // own checks judge it later.
    UndoStateLeftBehind left;
    capture.headAfter = capture.headBefore;
    if (capture.needsHead) {
        try {
            capture.headAfter = m_probes.readHeadState(context);
        } catch (...) {
            capture.headAfter = capture.headBefore;
        }
    }
    bool refsChanged = false;
    for (RefUndoSnapshot &snapshot : capture.refSnapshots) {
        try {
            // A read that fails leaves no OID, as a deleted ref would. A ref that had an old OID
            // then counts as changed, and the step is kept.
            snapshot.expectedNewOID = m_probes.resolveRefOID(snapshot.refName, context);
        } catch (...) {
            snapshot.expectedNewOID.reset();
        }
        refsChanged = refsChanged || snapshot.expectedNewOID != snapshot.oldOID;
    }
    bool filesChanged = false;
    for (FileUndoSnapshot &snapshot : capture.fileSnapshots) {
        snapshot.expectedPostOpFingerprint = fingerprint(snapshot.relativePath, context.worktreeRoot);
        // Compares the new fingerprint with the one noted in captureBefore; a file absent before
        // has none, so its creation shows as a change.
        filesChanged = filesChanged || snapshot.expectedPostOpFingerprint != snapshot.originalSHA256;
    }
    capture.indexTreeAfter.reset();
    if (capture.capturesIndexTree) {
        try {
            // If no tree can be written, the after tree stays empty and differs from any before
            // tree that was taken, so the step counts as changed.
            capture.indexTreeAfter = m_probes.writeIndexTree(context);
        } catch (...) {
            capture.indexTreeAfter.reset();
        }
    }
    left.headChanged = capture.headAfter != capture.headBefore;
    left.anythingChanged =
        left.headChanged || refsChanged || filesChanged || capture.indexTreeAfter != capture.indexTreeBefore;
    return left;
}

// Unlike readStateLeftBehind, this lets a failing probe throw: an after state that is only partly
// known is not saved as a finished step but ends in the warning below.
UndoJournalingResult UndoManagerEngine::finishAfterSuccess(Capture &capture, const UndoableMutationRequest &request,
                                                           const RepositoryContext &context,
                                                           const std::function<QStringList()> &createdStashOIDs,
                                                           PendingMarker &marker)
{
    // Git has changed the repository: from here on nothing may turn the operation into a failure,
    // and nothing is cancelled. A step that cannot be journaled is reported as a warning.
    try {
        if (capture.needsHead)
            capture.headAfter = m_probes.readHeadState(context);
        for (RefUndoSnapshot &snapshot : capture.refSnapshots)
            snapshot.expectedNewOID = m_probes.resolveRefOID(snapshot.refName, context);
        for (FileUndoSnapshot &snapshot : capture.fileSnapshots)
            snapshot.expectedPostOpFingerprint = fingerprint(snapshot.relativePath, context.worktreeRoot);
        // Checked first, so a mutation that ends in conflicts leaves the after tree unset and does
        // not fail the journaling.
        if (request.captureIndexTree && !m_probes.hasUnmergedIndexEntries(context))
            capture.indexTreeAfter = m_probes.writeIndexTree(context);

        UndoJournalRecord record = capture.record(request.label, context);
        // Called only now that the mutation has returned: the typed wrapper's callback reads the
        // mutation's result, which is empty until then.
        if (createdStashOIDs) {
            const QStringList created = createdStashOIDs();
            if (!created.isEmpty())
                record.createdStashOIDs = created;
        }

        if (hasNothingToRestore(record)) {
            // The caller still gets the record, with recordSaved false, though its row and
            // artifacts are gone.
            dropStep(capture, context, &marker);
            return {record, false, std::nullopt};
        }
        // Replaces the in-flight row under the same id. This record has no inFlight part, so
        // listInFlight stops returning it.
        m_journal.save(record);
        // Only after the save: until then the marker is what leads to the artifacts of a step that
        // has no stored record.
        marker.clear();
        return {record, true, std::nullopt};
    } catch (const std::exception &error) {
        // The after state is read without a token, so this is never a cancellation; the mutation
        // itself succeeded and stays a success, with the missing undo step as its warning. Its
        // in-flight record stays, and the next opening completes it.
        return {std::nullopt, false, unjournaledStepWarning(request.label, error)};
    }
}

// Keeps what a failed mutation did change as a step of its own. The after state is read again in
// full, because the error alone does not tell how far git got.
void UndoManagerEngine::recordPartialFailure(Capture &capture, const UndoableMutationRequest &request,
                                             const RepositoryContext &context, PendingMarker &marker) noexcept
{
    // Runs while the mutation's error is on its way to the caller, so nothing here may throw.
    try {
        const UndoStateLeftBehind left = readStateLeftBehind(capture, context);
        if (!left.anythingChanged) {
            dropStep(capture, context, &marker);
            return;
        }
        UndoJournalRecord record = capture.record(request.label + QStringLiteral(" (partial)"), context);
        // Undo should switch back only if HEAD really moved. A mutation that failed before its
        // checkout leaves this false even if the request asked for it.
        record.switchBackOnUndo = capture.switchBackOnUndo && left.headChanged;
        record.isPartialFailure = true;
        // Takes the place of the in-flight row, so the step is not completed a second time.
        m_journal.save(record);
        marker.clear();
    } catch (const std::exception &error) {
        // The mutation's own error is what the caller must see; the marker and any in-flight
        // record stay, so the next opening completes the step or sweeps what it left.
        BrindlemoorLog::undo().error(QStringLiteral("Could not keep a partial undo step for %1: %2"),
                                     {LogValue::publicValue(request.label),
                                      LogValue::publicValue(QString::fromUtf8(error.what()))});
    } catch (...) {
        BrindlemoorLog::undo().error(QStringLiteral("Could not keep a partial undo step for %1"),
                                     {LogValue::publicValue(request.label)});
    }
}

} // namespace brindlemoor

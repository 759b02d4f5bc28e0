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

namespace brindlemoor {

// The record of a mutation step: what the capture saw before and after it, and the request's undo
// choices. Whether undo switches HEAD back is the caller's to decide.
UndoJournalRecord UndoManagerEngine::Capture::record(const QString &label, const UndoableMutationRequest &request,
                                                     const RepositoryContext &context) const
{
    UndoJournalRecord record = newJournalRecord(id, label, context);
    record.checkoutRestoredRefOnUndo = request.checkoutRestoredRefOnUndo;
    if (request.recoverFilesToSeparateDirectoryOnUndo)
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

UndoJournalingResult UndoManagerEngine::journalMutation(const UndoableMutationRequest &request,
                                                        const RepositoryContext &context,
                                                        CommonDirCoordinator &coordinator,
                                                        const std::function<void()> &mutation,
                                                        const std::function<QStringList()> &createdStashOIDs)
{
    const CommonDirCoordinator::MutationLock lock = coordinator.lockMutation();
    Capture capture;
    capture.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    capture.packPath = packPath(capture.id);
    PendingMarker marker(m_payloadBaseDirectory, capture.id, context);
    captureBefore(capture, request, context, marker);
    try {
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
    capture.needsHead = !refs.isEmpty() || request.captureIndexTree || request.switchBackOnUndo ||
                        request.checkoutRestoredRefOnUndo.has_value();
    if (capture.needsHead)
        capture.headBefore = m_probes.readHeadState(context, token);
    if (request.captureIndexTree)
        capture.unmergedBefore = m_probes.hasUnmergedIndexEntries(context, token);

    refs.removeDuplicates();
    std::sort(refs.begin(), refs.end());
    for (const QString &name : refs) {
        RefUndoSnapshot snapshot;
        snapshot.refName = name;
        if (const auto oid = m_probes.resolveRefOID(name, context, token)) {
            marker.ensure();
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
        const QHash<QString, CapturedIndexState> index = m_probes.readIndexEntries(files, context, token);
        JournalPackWriter writer(capture.packPath);
        try {
            for (const QString &relativePath : files) {
                token.throwIfCancelled();
                const QString path = undofs::joinPath(context.worktreeRoot, relativePath);
                FileUndoSnapshot snapshot;
                snapshot.relativePath = relativePath;
                if (const auto entry = index.constFind(relativePath); entry != index.constEnd()) {
                    if (entry->stage0) {
                        snapshot.originalIndexMode = entry->stage0->mode;
                        snapshot.originalIndexOID = entry->stage0->oid;
                    }
                    if (!entry->unmergedStages.isEmpty())
                        snapshot.originalUnmergedStages = entry->unmergedStages;
                }
                const auto attributes = undofs::itemAttributes(path);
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
                    snapshot.originalSHA256 = QStringLiteral("symlink:") + *destination;
                } else if (S_ISREG(attributes->st_mode)) {
                    snapshot.existedBefore = true;
                    snapshot.originalPOSIXMode = static_cast<quint16>(attributes->st_mode & 07777);
                    if (attributes->st_size <= m_maxSnapshotFileBytes) {
                        const JournalPackAppendResult appended = writer.append(path);
                        snapshot.journalPayloadPath = capture.packPath;
                        snapshot.payloadOffset = appended.offset;
                        snapshot.payloadLength = appended.length;
                        snapshot.originalSHA256 = appended.sha256;
                    } else {
                        snapshot.originalSHA256 = undofs::largeFileFingerprint(*attributes);
                        snapshot.skippedOversizeByteCount = static_cast<qint64>(attributes->st_size);
                    }
                } else {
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

    if (request.captureIndexTree && !capture.unmergedBefore)
        capture.indexTreeBefore = m_probes.writeIndexTree(context, token);
}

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
        if (request.captureIndexTree && !m_probes.hasUnmergedIndexEntries(context))
            capture.indexTreeAfter = m_probes.writeIndexTree(context);

        UndoJournalRecord record = capture.record(request.label, request, context);
        record.switchBackOnUndo = request.switchBackOnUndo;
        if (createdStashOIDs) {
            const QStringList created = createdStashOIDs();
            if (!created.isEmpty())
                record.createdStashOIDs = created;
        }

        const bool onlyOversizeFiles = std::all_of(record.fileSnapshots.cbegin(), record.fileSnapshots.cend(),
                                                   [](const FileUndoSnapshot &s) { return s.isContentUnrecoverable(); });
        if (record.refSnapshots.isEmpty() && onlyOversizeFiles && !record.switchBackOnUndo &&
            !record.indexTreeBefore && !record.restoresStashes()) {
            cleanupArtifacts(record.refSnapshots, capture.packPath, {}, context);
            marker.clear();
            return {record, false, std::nullopt};
        }
        m_journal.save(record);
        marker.clear();
        return {record, true, std::nullopt};
    } catch (const std::exception &error) {
        // The after state is read without a token, so this is never a cancellation; the mutation
        // itself succeeded and stays a success, with the missing undo step as its warning.
        return {std::nullopt, false, unjournaledStepWarning(request.label, error)};
    }
}

void UndoManagerEngine::recordPartialFailure(Capture &capture, const UndoableMutationRequest &request,
                                             const RepositoryContext &context, PendingMarker &marker) noexcept
{
    // Runs while the mutation's error is on its way to the caller, so nothing here may throw: a probe
    // that fails leaves that part as it was before, and the undo's own checks judge it later.
    try {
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
                snapshot.expectedNewOID = m_probes.resolveRefOID(snapshot.refName, context);
            } catch (...) {
                snapshot.expectedNewOID.reset();
            }
            refsChanged = refsChanged || snapshot.expectedNewOID != snapshot.oldOID;
        }
        bool filesChanged = false;
        for (FileUndoSnapshot &snapshot : capture.fileSnapshots) {
            snapshot.expectedPostOpFingerprint = fingerprint(snapshot.relativePath, context.worktreeRoot);
            filesChanged = filesChanged || snapshot.expectedPostOpFingerprint != snapshot.originalSHA256;
        }
        if (request.captureIndexTree) {
            try {
                capture.indexTreeAfter = m_probes.writeIndexTree(context);
            } catch (...) {
                capture.indexTreeAfter.reset();
            }
        }
        const bool headChanged = capture.headAfter != capture.headBefore;
        if (!headChanged && !refsChanged && !filesChanged && capture.indexTreeAfter == capture.indexTreeBefore) {
            cleanupArtifacts(capture.refSnapshots, capture.packPath, {}, context);
            marker.clear();
            return;
        }

        UndoJournalRecord record = capture.record(request.label + QStringLiteral(" (partial)"), request, context);
        record.switchBackOnUndo = request.switchBackOnUndo && headChanged;
        record.isPartialFailure = true;
        m_journal.save(record);
        marker.clear();
    } catch (const std::exception &error) {
        // The mutation's own error is what the caller must see; the marker stays, so the prune
        // sweeps this step's refs and pack.
        BrindlemoorLog::undo().error(QStringLiteral("Could not keep a partial undo step for %1: %2"),
                                     {LogValue::publicValue(request.label),
                                      LogValue::publicValue(QString::fromUtf8(error.what()))});
    } catch (...) {
        BrindlemoorLog::undo().error(QStringLiteral("Could not keep a partial undo step for %1"),
                                     {LogValue::publicValue(request.label)});
    }
}

} // namespace brindlemoor

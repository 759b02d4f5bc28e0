#pragma once
// The undo journal of one opened repository: runs a git mutation as one undoable step (capturing
// refs, HEAD, index and working files before and after it, the record kept in flight meanwhile),
// undoes the newest step under strict preconditions, journals stash drops, completes steps a crash
// interrupted, and prunes old steps with their recovery refs and packs.

#include "Concurrency/CancellationToken.h"
#include "Git/GitCommandResult.h"
#include "Git/RepositoryContext.h"
#include "Undo/UndoJournalRecord.h"
#include "Undo/UndoJournalTable.h"
#include "Undo/UndoStateProbes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace brindlemoor {

class BrindlemoorStore;
class CommonDirCoordinator;
class GitRunner;
struct GitRunOptions;
struct UndoStateLeftBehind;

struct UndoableMutationRequest {
    QString label{};
    // Full names of the refs the mutation may move, create or delete; remote-tracking refs are ignored.
    QStringList affectedRefs{};
    // Worktree-relative files or folders whose content the mutation may change.
    QStringList affectedFiles{};
    bool captureIndexTree = false;
    bool switchBackOnUndo = false;
    std::optional<QString> checkoutRestoredRefOnUndo{};
    bool recoverFilesToSeparateDirectoryOnUndo = false;
    bool releaseLockDuringMutation = false;
    // Cancels the capture before the mutation only: once git has changed the repository, the
    // after state and the record are always taken to the end.
    CancellationToken token{};
};

// What became of the journal entry of a mutation that succeeded.
struct UndoJournalingResult {
    // Absent only when journaling failed after the mutation; `warning` then says why.
    std::optional<UndoJournalRecord> record;
    // False when the record had nothing to restore (and was not kept) or journaling failed.
    bool recordSaved = false;
    std::optional<QString> warning;
};

template <typename Result> struct UndoableMutationResult {
    Result result;
    UndoJournalingResult journal;
};
template <> struct UndoableMutationResult<void> {
    UndoJournalingResult journal;
};

struct UndoableStashDropResult {
    int droppedCount = 0;
    std::optional<UndoJournalRecord> record; // absent only when saving it failed; see `warning`
    std::optional<QString> warning;
};

// Tag for a mutation that creates no stash.
struct NoCreatedStashes {};

class UndoManagerEngine final {
public:
    static constexpr qint64 defaultMaxSnapshotFileBytes = 268'435'456;
    [[nodiscard]] static QString recoveryRefPrefix() { return QStringLiteral("refs/brindlemoor-undo/"); }

    // Without a recovery folder, "recoveries" beside the payload folder is used. A negative limit
    // counts as 0. Nothing is created on disk here.
    UndoManagerEngine(std::shared_ptr<BrindlemoorStore> store, QString payloadBaseDirectory,
                      std::optional<QString> recoveryBaseDirectory, qint64 maxSnapshotFileBytes,
                      std::shared_ptr<const GitRunner> runner);

    [[nodiscard]] qint64 maxSnapshotFileBytes() const { return m_maxSnapshotFileBytes; }
    [[nodiscard]] const QString &payloadBaseDirectory() const { return m_payloadBaseDirectory; }
    [[nodiscard]] const QString &recoveryBaseDirectory() const { return m_recoveryBaseDirectory; }
    [[nodiscard]] const UndoStateProbes &probes() const { return m_probes; }

    [[nodiscard]] std::optional<UndoJournalRecord> latestRecord(const RepositoryContext &context) const;
    [[nodiscard]] QList<UndoJournalRecord> listRecords(const RepositoryContext &context, int limit) const;

    // Runs `mutation` inside the common directory's mutation slot as one undoable step. The
    // mutation's own error reaches the caller unchanged (after a partial record is kept when it
    // changed something). `createdStashOIDs`, when given, maps the result to the stashes it made.
    template <typename Mutation, typename CreatedStashes = NoCreatedStashes>
    auto performUndoableMutation(const UndoableMutationRequest &request, const RepositoryContext &context,
                                 CommonDirCoordinator &coordinator, Mutation &&mutation,
                                 CreatedStashes createdStashOIDs = {})
    {
        using Result = std::invoke_result_t<Mutation &>;
        if constexpr (std::is_void_v<Result>) {
            UndoableMutationResult<void> out;
            out.journal = journalMutation(request, context, coordinator, [&mutation] { mutation(); }, {});
            return out;
        } else {
            std::optional<Result> result;
            std::function<QStringList()> created;
            if constexpr (!std::is_same_v<CreatedStashes, NoCreatedStashes>)
                created = [&] { return QStringList(createdStashOIDs(*result)); };
            UndoJournalingResult journal = journalMutation(
                request, context, coordinator, [&] { result.emplace(mutation()); }, created);
            return UndoableMutationResult<Result>{std::move(*result), std::move(journal)};
        }
    }

    // The untyped core of performUndoableMutation.
    UndoJournalingResult journalMutation(const UndoableMutationRequest &request, const RepositoryContext &context,
                                         CommonDirCoordinator &coordinator, const std::function<void()> &mutation,
                                         const std::function<QStringList()> &createdStashOIDs);

    // Undoes the newest step of the context's worktree; "Nothing to undo." when there is none.
    UndoOutcome undoLatest(const RepositoryContext &context, CommonDirCoordinator &coordinator);
    // Undoes the given step, which must belong to the context's worktree and still be stored.
    UndoOutcome undo(const UndoJournalRecord &record, const RepositoryContext &context,
                     CommonDirCoordinator &coordinator);

    // Drops the stashes with these full commit ids as one undoable step.
    UndoableStashDropResult performUndoableStashDrop(const QStringList &oids, const QString &label,
                                                     const RepositoryContext &context,
                                                     CommonDirCoordinator &coordinator);
    [[nodiscard]] QList<StashUndoEntry> readStashStack(const RepositoryContext &context) const;

    // Completes the records of this worktree's steps whose program died while they ran, so that
    // undo offers them; a step that changed nothing goes with its artifacts. Their git may still be
    // running on its own: it is waited for a while, and a step it still holds is left for later.
    void finishInterruptedSteps(const RepositoryContext &context, CommonDirCoordinator &coordinator);

    // Removes a record that could restore nothing, with its artifacts; false when it is not hollow.
    bool discardRecordIfHollow(const UndoJournalRecord &record, const RepositoryContext &context);
    // Removes the worktree's records older than `days` days, half-written packs older than an hour,
    // and what steps of this repository left behind that died before their record was kept.
    void pruneExpiredSnapshots(int days, const RepositoryContext &context, CommonDirCoordinator &coordinator);

    [[nodiscard]] static QString cQuoteIndexInfoPath(const QString &path);
    [[nodiscard]] QString packPath(const QString &recordId) const;
    [[nodiscard]] static QString recoveryRefName(const QString &recordId, const QString &refName);
    [[nodiscard]] static QString stashPinRefName(const QString &recordId, qint64 originalIndex);

private:
    struct Capture;
    class PendingMarker;

    [[nodiscard]] std::optional<QString> fingerprint(const QString &relativePath, const QString &root) const;
    void captureBefore(Capture &capture, const UndoableMutationRequest &request, const RepositoryContext &context,
                       PendingMarker &marker);
    UndoJournalingResult finishAfterSuccess(Capture &capture, const UndoableMutationRequest &request,
                                            const RepositoryContext &context,
                                            const std::function<QStringList()> &createdStashOIDs,
                                            PendingMarker &marker);
    void recordPartialFailure(Capture &capture, const UndoableMutationRequest &request,
                              const RepositoryContext &context, PendingMarker &marker) noexcept;
    void storeInFlightRecord(Capture &capture, const UndoableMutationRequest &request,
                             const RepositoryContext &context, PendingMarker &marker);
    [[nodiscard]] UndoStateLeftBehind readStateLeftBehind(Capture &capture, const RepositoryContext &context) noexcept;
    // A step that changed nothing: its record (if kept), refs, pack and marker go.
    void dropStep(const Capture &capture, const RepositoryContext &context, PendingMarker *marker);

    // Why an in-flight step cannot be completed now (it runs, or git still holds a lock it needs).
    [[nodiscard]] std::optional<QString> interruptedStepBlocker(const UndoJournalRecord &record,
                                                               const RepositoryContext &context) const;
    // Saves the completed record and returns it; none when the step changed nothing and was dropped.
    std::optional<UndoJournalRecord> completeInterruptedStep(const UndoJournalRecord &record,
                                                             const RepositoryContext &context);

    UndoOutcome undoInsideSlot(const UndoJournalRecord &record, const RepositoryContext &context);
    void checkPreconditions(const UndoJournalRecord &record, const RepositoryContext &context);
    UndoOutcome restore(const UndoJournalRecord &record, const RepositoryContext &context);
    void restoreConflictStages(const FileUndoSnapshot &snapshot, const UndoJournalRecord &record,
                               const RepositoryContext &context);
    void restoreStashEffects(const UndoJournalRecord &record, bool filesModifiedExternally,
                             const RepositoryContext &context);
    void storeStash(const StashUndoEntry &entry, const RepositoryContext &context);

    void cleanupArtifacts(const QList<RefUndoSnapshot> &refSnapshots, const QString &packFile,
                          const QStringList &extraRefs, const RepositoryContext &context) noexcept;
    // The record and everything it keeps reachable: recovery refs, pins, its pack.
    void removeRecordWithArtifacts(const UndoJournalRecord &record, const RepositoryContext &context);
    // The record's stash pins and any stash-lift pins left by an interrupted undo.
    [[nodiscard]] QStringList extraRefsOf(const UndoJournalRecord &record, const RepositoryContext &context) const;
    [[nodiscard]] QStringList refsUnder(const QString &prefix, const RepositoryContext &context) const;
    void pruneOrphanedPartialPacks(const QDateTime &cutoff) noexcept;
    // Markers of steps whose artifacts were written but whose record was never saved or cleaned up.
    [[nodiscard]] QStringList abandonedStepMarkers(const RepositoryContext &context) const;
    void sweepAbandonedStep(const QString &markerPath, const RepositoryContext &context) noexcept;

    // Runs in the context's worktree.
    [[nodiscard]] GitCommandResult git(const QStringList &arguments, const RepositoryContext &context,
                                       const GitRunOptions &options) const;

    UndoJournalTable m_journal;
    QString m_payloadBaseDirectory;
    QString m_recoveryBaseDirectory;
    qint64 m_maxSnapshotFileBytes;
    std::shared_ptr<const GitRunner> m_runner;
    UndoStateProbes m_probes;
};

} // namespace brindlemoor

#pragma once
// Working state shared by the undo engine's source files: one capture in progress (or one to complete
// from an interrupted step's record), the marker that tells a running step from one whose program
// died, and the start of every record.

#include "Process/FileDescriptor.h"
#include "Undo/UndoManagerEngine.h"

#include <QString>

#include <exception>

namespace brindlemoor {

struct UndoManagerEngine::Capture {
    QString id;
    QString packPath;
    bool needsHead = false;
    bool capturesIndexTree = false;
    bool switchBackOnUndo = false;
    std::optional<QString> checkoutRestoredRefOnUndo;
    bool recoverFilesToSeparateDirectory = false;
    HeadState headBefore;
    HeadState headAfter;
    bool unmergedBefore = false;
    QList<RefUndoSnapshot> refSnapshots;
    QList<FileUndoSnapshot> fileSnapshots;
    std::optional<QString> indexTreeBefore;
    std::optional<QString> indexTreeAfter;
    bool inFlightRecordStored = false;

    // The capture of the request's choices; the states are filled in as the step goes.
    static Capture forRequest(const QString &id, const QString &packPath, const UndoableMutationRequest &request);
    // The capture an in-flight record was stored from, to be completed.
    static Capture fromInFlightRecord(const UndoJournalRecord &record, const QString &packPath);
    [[nodiscard]] UndoJournalRecord record(const QString &label, const RepositoryContext &context) const;
};

// What a step that failed or was interrupted left behind, compared with the state before it.
struct UndoStateLeftBehind {
    bool headChanged = false;
    bool anythingChanged = false;
};

// A record that could restore nothing: no ref, no journaled file, no switch back, no index, no stashes.
[[nodiscard]] bool hasNothingToRestore(const UndoJournalRecord &record);

// The warning of a step that did what it was asked but could not be journaled; also logged.
[[nodiscard]] QString unjournaledStepWarning(const QString &label, const std::exception &error);

// A record of step `id` in the context's worktree, created now; the rest is the step's to fill in.
[[nodiscard]] UndoJournalRecord newJournalRecord(const QString &id, const QString &label,
                                                 const RepositoryContext &context);

// "<id>.pending" in the payload folder, written before a step's first artifact and removed once its
// record is saved or its artifacts are gone. While the step runs the file is locked (flock), so a
// prune never mistakes a running step, even one that gave up the mutation slot, for an abandoned one.
class UndoManagerEngine::PendingMarker final {
public:
    PendingMarker(QString payloadBaseDirectory, const QString &recordId, const RepositoryContext &context);
    PendingMarker(const PendingMarker &) = delete;
    PendingMarker &operator=(const PendingMarker &) = delete;

    [[nodiscard]] static QString suffix() { return QStringLiteral(".pending"); }

    [[nodiscard]] static QString pathFor(const QString &payloadBaseDirectory, const QString &recordId);
    // Whether the step of that marker runs now, in this program or another: its marker is locked.
    [[nodiscard]] static bool isHeld(const QString &path);

    // Writes the marker once; creates the payload folder (0700) when needed.
    void ensure();
    // The step left nothing behind that the prune must sweep.
    void clear() noexcept;

private:
    QString m_payloadBaseDirectory;
    QString m_path;
    QByteArray m_contents;
    FileDescriptor m_fd; // open, and locked, while the marker exists
};

} // namespace brindlemoor

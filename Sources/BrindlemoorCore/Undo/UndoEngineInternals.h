#pragma once
// Working state shared by the undo engine's source files: one capture in progress, the marker that
// lets the prune find the refs and pack of a step whose record was never saved, and the start of
// every record.

#include "Process/FileDescriptor.h"
#include "Undo/UndoManagerEngine.h"

#include <QString>

#include <exception>

namespace brindlemoor {

struct UndoManagerEngine::Capture {
    QString id;
    QString packPath;
    bool needsHead = false;
    HeadState headBefore;
    HeadState headAfter;
    bool unmergedBefore = false;
    QList<RefUndoSnapshot> refSnapshots;
    QList<FileUndoSnapshot> fileSnapshots;
    std::optional<QString> indexTreeBefore;
    std::optional<QString> indexTreeAfter;

    [[nodiscard]] UndoJournalRecord record(const QString &label, const UndoableMutationRequest &request,
                                           const RepositoryContext &context) const;
};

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

/*
 * Passes undo requests to the shared engine together with this worktree's context, and finds files
 * too big for the engine to snapshot.
 */
#include "Repository/RepositoryUndo.h"

#include "Repository/RepositoryCore.h"
#include "Undo/UndoFileSystem.h"

#include <sys/stat.h>

namespace brindlemoor {

std::optional<UndoJournalRecord> RepositoryUndo::latestRecord() const
{
    return m_core.undoEngine->latestRecord(m_core.context);
}

UndoOutcome RepositoryUndo::undoLatest()
{
    return m_core.undoEngine->undoLatest(m_core.context, *m_core.coordinator);
}

QStringList RepositoryUndo::filesTooLargeToJournal(const QStringList &paths) const
{
    const QString &root = m_core.context.worktreeRoot;
    const qint64 limit = m_core.undoEngine->maxSnapshotFileBytes();
    QStringList large;
    for (const QString &file : undofs::expandFilesRecursively(paths, root)) {
        // Paths are joined to the root only for the lookup; the result keeps them relative as
        // expanded. Entries without attributes and non-regular files are skipped, and a file
        // exactly at the limit still fits.
        const auto attributes = undofs::itemAttributes(undofs::joinPath(root, file));
        if (attributes && S_ISREG(attributes->st_mode) && attributes->st_size > limit)
            large.append(file);
    }
    return large;
}

} // namespace brindlemoor

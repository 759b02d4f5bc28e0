#include "Repository/RepositoryUndo.h"

#include "Repository/RepositoryCore.h"

namespace brindlemoor {

std::optional<UndoJournalRecord> RepositoryUndo::latestRecord() const
{
    return m_core.undoEngine->latestRecord(m_core.context);
}

UndoOutcome RepositoryUndo::undoLatest()
{
    return m_core.undoEngine->undoLatest(m_core.context, *m_core.coordinator);
}

} // namespace brindlemoor

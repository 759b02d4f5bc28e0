#pragma once
// Results of the repository service's partial stashes, single-file stash applies and undoable stash
// drops, each with the undo journal entry of its step.

#include "Repository/GitRepositoryService.h"
#include "Undo/UndoJournalRecord.h"

#include <QString>

#include <optional>

namespace brindlemoor {

enum class StashFileApplyOutcome {
    applied,
    appliedWithConflicts,
    restoredUntracked,
};

struct GitRepositoryService::StashCreationResult {
    QString stashOID;
    // Absent only when journaling failed after the stash was made; `journalWarning` then says why.
    std::optional<UndoJournalRecord> record;
    std::optional<QString> journalWarning;
    bool operator==(const StashCreationResult &) const = default;
};

struct GitRepositoryService::StashFileApplyResult {
    StashFileApplyOutcome outcome = StashFileApplyOutcome::applied;
    std::optional<UndoJournalRecord> record;
    std::optional<QString> journalWarning;
    bool operator==(const StashFileApplyResult &) const = default;
};

struct GitRepositoryService::StashDropResult {
    int droppedCount = 0;
    std::optional<UndoJournalRecord> record;
    std::optional<QString> journalWarning;
    bool operator==(const StashDropResult &) const = default;
};

} // namespace brindlemoor

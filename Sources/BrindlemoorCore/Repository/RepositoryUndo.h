#pragma once
// The service's entry to the undo journal of its worktree.

#include "Repository/RepositoryTopic.h"
#include "Undo/UndoJournalRecord.h"

#include <QStringList>

#include <optional>

namespace brindlemoor {

class RepositoryUndo final : private RepositoryTopic {
public:
    explicit RepositoryUndo(const RepositoryCore &core) : RepositoryTopic(core) {}

    // The newest journaled step of this worktree, the one `undoLatest` would undo.
    [[nodiscard]] std::optional<UndoJournalRecord> latestRecord() const;
    // GitError::undoPreconditionFailed "Nothing to undo." without a step; the engine's refusals
    // and failures otherwise.
    UndoOutcome undoLatest();
    // The files among `paths` (folders taken file by file) that are larger than a step may journal,
    // in order: a step that changes them cannot bring their content back.
    [[nodiscard]] QStringList filesTooLargeToJournal(const QStringList &paths) const;
};

} // namespace brindlemoor

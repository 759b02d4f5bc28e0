#pragma once
// Cherry-pick and revert of one commit, each all or nothing as one undoable step.

#include "Concurrency/CancellationToken.h"
#include "Repository/RepositoryTopic.h"
#include "Undo/UndoManagerEngine.h"

#include <QString>

namespace brindlemoor {

class RepositoryPicks final : private RepositoryTopic {
public:
    explicit RepositoryPicks(const RepositoryCore &core) : RepositoryTopic(core) {}

    // When git stops, the pick or revert this call started is aborted in the same step.
    UndoJournalingResult cherryPick(const QString &oid, const CancellationToken &token = {});
    UndoJournalingResult revertCommit(const QString &oid, const CancellationToken &token = {});

private:
    UndoJournalingResult applyCommitStep(const QString &oid, bool revert, const CancellationToken &token);
};

} // namespace brindlemoor

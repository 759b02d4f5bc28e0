#pragma once
// Journaled working-copy writes: committing (or amending) and discarding files' changes.

#include "Concurrency/CancellationToken.h"
#include "Repository/RepositoryTopic.h"
#include "Undo/UndoManagerEngine.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace brindlemoor {

// What the commit composer chose; the message goes to git untrimmed.
struct CommitOptions {
    QString message;
    bool amend = false;
    bool signOff = false;
    bool gpgSign = false;
    bool noVerify = false;
};

class RepositoryCommits final : private RepositoryTopic {
public:
    explicit RepositoryCommits(const RepositoryCore &core) : RepositoryTopic(core) {}

    UndoJournalingResult commit(const CommitOptions &options, const CancellationToken &token = {});
    // Restores tracked paths from the index and deletes the members of `untrackedPaths`, as one
    // undoable step; untracked paths are checked to stay inside the worktree before anything runs.
    UndoJournalingResult discardFiles(const QStringList &paths, const QSet<QString> &untrackedPaths,
                                      const CancellationToken &token = {});
};

} // namespace brindlemoor

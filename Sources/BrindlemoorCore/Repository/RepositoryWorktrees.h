#pragma once
// The worktrees of the repository: the listing, and adding and removing linked worktrees.

#include "Concurrency/CancellationToken.h"
#include "Git/WorktreeParser.h"
#include "Repository/RepositoryTopic.h"

#include <QList>
#include <QString>

namespace brindlemoor {

class RepositoryWorktrees final : private RepositoryTopic {
public:
    explicit RepositoryWorktrees(const RepositoryCore &core) : RepositoryTopic(core) {}

    [[nodiscard]] QList<WorktreeInfo> listWorktrees(const CancellationToken &token = {}) const;
    // Under the mutation lock, not journaled.
    void addWorktree(const QString &path, const QString &branch, bool createBranch,
                     const CancellationToken &token = {});
    void removeWorktree(const QString &path, bool force, const CancellationToken &token = {});
};

} // namespace brindlemoor

#pragma once
// Where one repository lives: its worktree root, the git directory of that worktree, and the common
// git directory all its worktrees share, as git itself reports them.

#include "Concurrency/CancellationToken.h"
#include "Git/RepositoryOperationState.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace brindlemoor {

class GitRunner;

struct RepositoryContext {
    // All three in standardised form (Git/FilePaths.h).
    QString worktreeRoot;
    QString gitDir;
    QString commonGitDir;
    bool isLinkedWorktree = false; // gitDir differs from commonGitDir

    RepositoryContext() = default;
    RepositoryContext(const QString &worktreeRoot, const QString &gitDir, const QString &commonGitDir);

    // Resolves any folder or file inside a repository by asking git. A path that names an existing
    // folder, or ends with "/", is resolved as that folder; anything else through its parent folder.
    // Throws GitError::invalidRepository with the caller's path when git finds no worktree there.
    static RepositoryContext resolve(const QString &path, const GitRunner &runner,
                                     const CancellationToken &token = {});

    [[nodiscard]] QString displayName() const;
    [[nodiscard]] std::optional<RepositoryOperationState> detectOperationState() const;

    bool operator==(const RepositoryContext &) const = default;
};

[[nodiscard]] size_t qHash(const RepositoryContext &context, size_t seed = 0);

} // namespace brindlemoor

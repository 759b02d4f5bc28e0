#pragma once
// The state of the open repository: the working-tree status with its ahead and behind counts and
// the operation in progress, commit counts, and the current branch.

#include "Concurrency/CancellationToken.h"
#include "Git/GitStatusParser.h"
#include "Repository/RepositoryTopic.h"
#include "Repository/RepositoryTypes.h"

#include <QString>

#include <optional>

namespace brindlemoor {

class RepositoryStatus final : private RepositoryTopic {
public:
    explicit RepositoryStatus(const RepositoryCore &core) : RepositoryTopic(core) {}

    // Ahead and behind come from the count cache, not from git's status run.
    [[nodiscard]] RepositoryStatusSnapshot status(bool includeIgnored = false,
                                                  const CancellationToken &token = {}) const;
    // 0 when the ref does not resolve; a count git cannot make throws its GitError.
    [[nodiscard]] qint64 commitCount(const QString &ref, const CancellationToken &token = {}) const;
    // "refs/heads/<branch>", or nothing while HEAD is detached.
    [[nodiscard]] std::optional<QString> currentBranchFullRef(const CancellationToken &token = {}) const;
    // (0, 0) for ids git cannot compare or could read as options.
    [[nodiscard]] AheadBehind aheadBehind(const QString &headOID, const QString &upstreamOID,
                                          const CancellationToken &token = {}) const;
};

} // namespace brindlemoor

#pragma once
// The read-only questions asked before a history rewrite or a commit: whether a commit, or how many
// commits of a range, are already on a remote, and whether HEAD is detached. The repository service
// holds one for its repository. A failed git run is no
// answer (no, 0, not detached) and a non-zero exit status is an answer; only a cancellation is thrown.

#include "Concurrency/CancellationToken.h"
#include "Git/GitCommandResult.h"
#include "Git/RepositoryContext.h"

#include <QString>

#include <memory>
#include <optional>

namespace brindlemoor {

class GitRunner;

class PushSafeguards final {
public:
    PushSafeguards(RepositoryContext context, std::shared_ptr<const GitRunner> runner);

    // Reachable from some remote-tracking ref. `commit` is a commit id or "HEAD".
    [[nodiscard]] bool isCommitPublished(const QString &commit, const CancellationToken &token = {}) const;
    // The commits of `since`..HEAD that some remote-tracking ref reaches; never negative. A `since`
    // that is empty or begins with "-" gives 0 without running git.
    [[nodiscard]] qint64 publishedCommitCount(const QString &since, const CancellationToken &token = {}) const;
    // HEAD names a commit but no branch; an unborn branch is not detached.
    [[nodiscard]] bool isDetachedHead(const CancellationToken &token = {}) const;

private:
    [[nodiscard]] std::optional<GitCommandResult> probe(const QStringList &arguments,
                                                               const CancellationToken &token) const;
    [[nodiscard]] std::optional<qint64> count(const QStringList &arguments, const CancellationToken &token) const;

    RepositoryContext m_context;
    std::shared_ptr<const GitRunner> m_runner;
};

} // namespace brindlemoor

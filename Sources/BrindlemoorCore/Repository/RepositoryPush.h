#pragma once
// Every push: the current branch, a chosen branch to a chosen remote branch, publishing, deleting a
// remote branch and the pull-then-push sync; and the safeguards a forced push is checked with.
// Pushes are not journaled; each holds the mutation slot, lease resolution included.

#include "Concurrency/CancellationToken.h"
#include "Repository/RepositoryTopic.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace brindlemoor {

class RepositoryRemotes;

// How a push may overwrite the remote branch; the raw values are what settings store.
enum class PushForceMode { none, forceWithLease, force };
[[nodiscard]] QString rawValue(PushForceMode mode);
[[nodiscard]] QString title(PushForceMode mode);
[[nodiscard]] std::optional<PushForceMode> pushForceModeFromRawValue(const QString &raw);
[[nodiscard]] QList<PushForceMode> allPushForceModes();
inline size_t qHash(PushForceMode mode, size_t seed = 0) noexcept
{
    return qHash(rawValue(mode), seed);
}

// What a forced push must find on the remote branch before it may overwrite it.
struct PushLease {
    QString remoteRef; // "refs/heads/<branch>" on the remote
    std::optional<QString> expectedOID; // absent: the branch must not exist there yet
    [[nodiscard]] QStringList arguments() const;
    bool operator==(const PushLease &) const = default;
};

struct PushDestination {
    QString remote;
    QString remoteRef;
    bool operator==(const PushDestination &) const = default;
};

class RepositoryPush final : private RepositoryTopic {
public:
    RepositoryPush(const RepositoryCore &core, RepositoryRemotes &remotes) : RepositoryTopic(core), m_remotes(remotes)
    {
    }

    // With `progress`, git's progress lines go to it while the push runs. The first is the plain
    // push of the current branch, the second with neither remote nor branch, with or without a lease;
    // a push with a lease always names its remote and branch.
    void push(bool forceWithLease, const CancellationToken &token = {},
              const std::function<void(const QString &line)> &progress = {});
    void push(const std::optional<QString> &remote, const std::optional<QString> &branch, PushForceMode forceMode,
              bool pushTags, bool setUpstream, const CancellationToken &token = {},
              const std::function<void(const QString &line)> &progress = {});
    // `publishBranch` sets the upstream and pushes under the same name; `pushBranch` leaves the
    // upstream alone and may name another remote branch and carry a lease.
    void publishBranch(const QString &name, const QString &remote, const CancellationToken &token = {},
                       const std::function<void(const QString &line)> &progress = {});
    void pushBranch(const QString &name, const QString &remote, const std::optional<QString> &remoteBranch,
                    bool forceWithLease, const CancellationToken &token = {},
                    const std::function<void(const QString &line)> &progress = {});
    void deleteRemoteBranch(const QString &remote, const QString &branch, const CancellationToken &token = {},
                            const std::function<void(const QString &line)> &progress = {});
    // A pull, then a plain push once the pull succeeded.
    void syncCurrentBranch(bool rebase, const CancellationToken &token = {},
                           const std::function<void(const QString &line)> &progress = {});

    // The remote and the refspec a push with a lease names: the given ones, else the current branch
    // and its push destination. GitError::operationFailed on a detached HEAD or without a destination.
    [[nodiscard]] std::pair<QString, QString> leasedPushTarget(const std::optional<QString> &remote,
                                                               const std::optional<QString> &branch,
                                                               const CancellationToken &token = {}) const;
    // Read-only, for the pushes inside their mutation slot. GitError::operationFailed when the
    // remote branch holds work the local branch never contained.
    [[nodiscard]] PushLease resolvePushLease(const QString &localBranch, const QString &remote,
                                             const QString &remoteBranch, const CancellationToken &token = {}) const;
    [[nodiscard]] QStringList forceWithLeaseArguments(const std::optional<QString> &remote,
                                                      const std::optional<QString> &branch,
                                                      const CancellationToken &token = {}) const;
    // Nothing for a branch that has no push destination; a failing read throws.
    [[nodiscard]] std::optional<PushDestination> pushDestination(const QString &localRef,
                                                                 const CancellationToken &token = {}) const;
    [[nodiscard]] bool isIntegratedLocally(const QString &remoteTip, const QString &localRef,
                                           const CancellationToken &token = {}) const;

private:
    [[nodiscard]] QString localPushSource(const QString &refspec, const CancellationToken &token) const;
    void pushLocalBranch(const QString &name, const QString &remote, const std::optional<QString> &remoteBranch,
                         bool forceWithLease, bool setUpstream, const CancellationToken &token,
                         const std::function<void(const QString &line)> &progress);

    RepositoryRemotes &m_remotes;
};

} // namespace brindlemoor

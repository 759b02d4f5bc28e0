#pragma once
// Keeps the commit-graph file of large repositories fresh: written in the background when HEAD has
// many commits and the file is missing or old, at most one run per repository in the process, never
// during a history-changing operation, and queued with fetches of the same repository.

#include "Concurrency/CancellationToken.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace brindlemoor {

class CommonDirCoordinator;
struct RepositoryContext;

// The repositories whose maintenance runs now, keyed by their standardised common git directory,
// so every window and linked worktree of one repository shares one entry.
class CommitGraphMaintenanceRegistry final {
public:
    CommitGraphMaintenanceRegistry() = default;
    CommitGraphMaintenanceRegistry(const CommitGraphMaintenanceRegistry &) = delete;
    CommitGraphMaintenanceRegistry &operator=(const CommitGraphMaintenanceRegistry &) = delete;

    static CommitGraphMaintenanceRegistry &shared();

    // False when a run for `key` is already in progress.
    [[nodiscard]] bool begin(const QString &key);
    void end(const QString &key);
    [[nodiscard]] bool isRunning(const QString &key) const;

private:
    mutable std::mutex m_lock; // guards only the set; never held while git runs
    QSet<QString> m_running;
};

namespace CommitGraphMaintenance {

inline constexpr qint64 commitGraphCommitThreshold = 20000;
inline constexpr double commitGraphMaxAge = 604800; // seconds: 7 days

// The commits reachable from HEAD; 0 when HEAD does not resolve. The service passes its cached
// commit count of "HEAD".
using HeadCommitCounter = std::function<qint64(const CancellationToken &)>;
// Writes the commit-graph file; true when git wrote it. The service runs "commit-graph write".
using CommitGraphWriter = std::function<bool(const CancellationToken &)>;

[[nodiscard]] bool shouldWriteCommitGraph(qint64 commitCount, const std::optional<QDateTime> &graphModifiedAt,
                                          const QDateTime &now, qint64 threshold, double maxAge);
// The later modification time of "objects/info/commit-graph" and of the split graph's chain file.
[[nodiscard]] std::optional<QDateTime> commitGraphModificationDate(const RepositoryContext &context);

// True exactly when it ran the write and the write succeeded; every skip and failure gives false,
// a token cancelled before the write included. A cancellation while counting or writing passes on.
[[nodiscard]] bool ensureCommitGraphIfBeneficial(const RepositoryContext &context, CommonDirCoordinator &coordinator,
                                                 const HeadCommitCounter &countHeadCommits,
                                                 const CommitGraphWriter &writeCommitGraph, qint64 threshold,
                                                 double maxAge, const CancellationToken &token = {},
                                                 CommitGraphMaintenanceRegistry &registry =
                                                     CommitGraphMaintenanceRegistry::shared());

} // namespace CommitGraphMaintenance

} // namespace brindlemoor

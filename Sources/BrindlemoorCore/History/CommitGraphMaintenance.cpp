/*
 * Decides whether a repository's commit-graph file is worth writing, and runs the write through
 * callbacks the caller supplies. A run first claims its repository's key in the registry, then
 * counts commits, compares count and file age with the limits, and only then enters the
 * coordinator's fetch queue to write. The claim is held through the whole run, so a second caller
 * with the same key returns false at once instead of waiting.
 */
#include "History/CommitGraphMaintenance.h"

#include "Concurrency/CancellationToken.h"
#include "Git/CommonDirCoordinator.h"
#include "Git/RepositoryContext.h"
#include "Platform/FilePaths.h"

#include <QFileInfo>

namespace brindlemoor {

CommitGraphMaintenanceRegistry &CommitGraphMaintenanceRegistry::shared()
{
    // Allocated once and never deleted, so a run still finishing during process exit can release
    // its key without touching a destroyed registry.
    static CommitGraphMaintenanceRegistry *const registry = new CommitGraphMaintenanceRegistry;
    return *registry;
}

bool CommitGraphMaintenanceRegistry::begin(const QString &key)
{
    const std::lock_guard lock(m_lock);
    // The check and the insert share one lock; with a separate isRunning() call before begin(),
    // two threads could both see the key as free.
    if (m_running.contains(key))
        return false;
    m_running.insert(key);
    return true;
}

void CommitGraphMaintenanceRegistry::end(const QString &key)
{
    const std::lock_guard lock(m_lock);
    m_running.remove(key);
}

bool CommitGraphMaintenanceRegistry::isRunning(const QString &key) const
{
    const std::lock_guard lock(m_lock);
    return m_running.contains(key);
}

namespace {

// Removes the registry entry however the run ends.
class RegistryEntry final {
public:
    // Build this only after begin() has returned true for the key, since the destructor removes
    // the key whoever claimed it. The registry is held by reference and must outlive the entry.
    RegistryEntry(CommitGraphMaintenanceRegistry &registry, QString key) : m_registry(registry), m_key(std::move(key)) {}
    RegistryEntry(const RegistryEntry &) = delete;
    RegistryEntry &operator=(const RegistryEntry &) = delete;
    ~RegistryEntry() { m_registry.end(m_key); }

private:
    CommitGraphMaintenanceRegistry &m_registry;
    QString m_key;
};

} // namespace

bool CommitGraphMaintenance::shouldWriteCommitGraph(qint64 commitCount, const std::optional<QDateTime> &graphModifiedAt,
                                                    const QDateTime &now, qint64 threshold, double maxAge)
{
    if (commitCount < threshold)
        return false;
    if (!graphModifiedAt)
        return true;
    // Milliseconds become seconds to match maxAge. With a maxAge of 604800, a file 691200 seconds
    // (8 days) old is rewritten, while one exactly 604800 seconds old is not. A modification time
    // in the future gives a negative age and also counts as fresh.
    const double age = static_cast<double>(graphModifiedAt->msecsTo(now)) / 1000.0;
    return age > maxAge;
}

std::optional<QDateTime> CommitGraphMaintenance::commitGraphModificationDate(const RepositoryContext &context)
{
    const QString info = context.commonGitDir + QStringLiteral("/objects/info/");
    std::optional<QDateTime> latest;
    for (const QString &name : {QStringLiteral("commit-graph"), QStringLiteral("commit-graphs/commit-graph-chain")}) {
        const QFileInfo file(info + name);
        if (!file.exists())
            continue;
        const QDateTime modified = file.lastModified().toUTC();
        if (!modified.isValid())
            continue;
        if (!latest || modified > *latest)
            latest = modified;
    }
    // Stays empty when neither file exists with a valid time, which shouldWriteCommitGraph()
    // treats as a missing graph.
    return latest;
}

bool CommitGraphMaintenance::ensureCommitGraphIfBeneficial(const RepositoryContext &context,
                                                           CommonDirCoordinator &coordinator,
                                                           const HeadCommitCounter &countHeadCommits,
                                                           const CommitGraphWriter &writeCommitGraph,
                                                           qint64 threshold, double maxAge,
                                                           const CancellationToken &token,
                                                           CommitGraphMaintenanceRegistry &registry)
{
    const QString key = standardizedPath(context.commonGitDir);
    if (!registry.begin(key))
        return false;
    const RegistryEntry entry(registry, key);
    // Maintenance nobody waits for: a cancelled caller simply gets no write.
    if (token.isCancelled())
        return false;

    qint64 count = 0;
    try {
        count = countHeadCommits(token);
    } catch (const CancelledError &) {
        // Caught ahead of std::exception so that a cancellation reaches the caller instead of
        // turning into false.
        throw;
    } catch (const std::exception &) {
        // A counter that fails counts as no HEAD: the graph waits for a later opening.
        return false;
    }
    if (!shouldWriteCommitGraph(count, commitGraphModificationDate(context), QDateTime::currentDateTimeUtc(),
                                threshold, maxAge))
        return false;
    // Not waited for: the graph is written again on a later opening.
    if (coordinator.isMutationActive())
        return false;
    return coordinator.withSerializedFetch([&]() -> bool {
        // Checked again because the token may have been cancelled during the count or while
        // queued.
        if (token.isCancelled())
            return false;
        try {
            return writeCommitGraph(token);
        } catch (const CancelledError &) {
            throw;
        } catch (const std::exception &) {
            // A graph that cannot be written now is only a missed speed-up; false says it was not written.
            return false;
        }
    });
}

} // namespace brindlemoor

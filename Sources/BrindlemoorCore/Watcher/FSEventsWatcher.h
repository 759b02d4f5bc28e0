#pragma once
// Tells its owner, through one callback, that something in a repository changed that may change what
// the user sees: worktree files, or the git directory's HEAD, index, refs, config and operations.
// Filters the noise of git and build tools and debounces bursts into one call on its own queue.

#include "Platform/FileEventStream.h"
#include "Watcher/WatcherQueue.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class FSEventsWatcher final : public std::enable_shared_from_this<FSEventsWatcher> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char *queueLabel = "de.brindlemoor.fsevents";

    // Starts nothing. Without `commonGitDir` the git directory stands in for it. `queue` is for tests;
    // by default the watcher runs its own thread.
    [[nodiscard]] static std::shared_ptr<FSEventsWatcher>
    create(const QString &worktreeRoot, const QString &gitDir, const std::optional<QString> &commonGitDir,
           double debounceInterval, double maxWaitInterval, std::function<void()> onChange,
           std::shared_ptr<WatcherQueue> queue = nullptr);

    FSEventsWatcher(Passkey, const QString &worktreeRoot, const QString &gitDir,
                    const std::optional<QString> &commonGitDir, double debounceInterval, double maxWaitInterval,
                    std::function<void()> onChange, std::shared_ptr<WatcherQueue> queue);
    FSEventsWatcher(const FSEventsWatcher &) = delete;
    FSEventsWatcher &operator=(const FSEventsWatcher &) = delete;
    ~FSEventsWatcher();

    [[nodiscard]] static const QSet<QString> &noisyDirectoryNames();

    [[nodiscard]] const QString &worktreePath() const { return m_worktreePath; }
    [[nodiscard]] const QString &gitDirPath() const { return m_gitDirPath; }
    [[nodiscard]] const QString &commonGitDirPath() const { return m_commonGitDirPath; }
    [[nodiscard]] const QStringList &watchPaths() const { return m_watchPaths; }
    [[nodiscard]] double debounceInterval() const { return m_debounceInterval; }
    [[nodiscard]] double maxWaitInterval() const { return m_maxWaitInterval; }

    // Both block until done and may be called from inside the callback. A started watcher keeps
    // itself alive until stop(), even when its owner lets go of it.
    void start();
    void stop();
    [[nodiscard]] bool isWatching() const;
    // Returns at once: the tree is walked and watched on the queue, then `onStarted` runs there,
    // unless stop() came first. A stop() during the walk cuts it short.
    void startInBackground(std::function<void()> onStarted);
    // Whether stop() was the last of the calls above; never waits for the queue.
    [[nodiscard]] bool isStopRequested() const { return m_stopRequested.load(); }

    // The queue's clock, which any thread may read. Inside the callback, newestChangeTime() is when
    // the newest change of the batch being told was seen there: reads that began later have seen
    // the whole batch.
    [[nodiscard]] WatcherQueue::Clock::time_point now() const { return m_queue->now(); }
    [[nodiscard]] WatcherQueue::Clock::time_point newestChangeTime() const { return m_newestPendingEventTime; }

    // Treats the paths, later on the queue, as if the file event stream had reported them.
    void ingest(const QStringList &paths);

    [[nodiscard]] bool isRelevantPath(const QString &path) const;
    [[nodiscard]] bool isInsideNoisyDirectory(const QString &path) const;

    // Folders below which no change could be relevant are skipped; noisy folders are not watched,
    // but looked through for git directories, whose changes always count.
    [[nodiscard]] FileEventStream::FolderRule folderRule(const QString &folder) const;

private:
    // The part of `path` inside one of the git directories, when it lies in one.
    [[nodiscard]] std::optional<QString> pathInsideGitDirectory(const QString &path) const;
    void startOnQueue();
    void handlePaths(const QStringList &paths, bool mustRescan);
    void scheduleCallback();

    const QString m_worktreePath;
    const QString m_gitDirPath;
    const QString m_commonGitDirPath;
    const QStringList m_watchPaths;
    const double m_debounceInterval;
    const double m_maxWaitInterval;
    const std::function<void()> m_onChange;
    const std::shared_ptr<WatcherQueue> m_queue;
    // The three prefixes that lead into a git directory, in the order they are tried.
    const QStringList m_gitDirectoryPrefixes;
    const QString m_worktreePrefix;

    // Read and written on the queue only.
    std::unique_ptr<FileEventStream> m_stream;
    std::shared_ptr<bool> m_pendingWorkItem; // the flag cancels the scheduled callback
    std::optional<WatcherQueue::Clock::time_point> m_firstPendingEventTime;
    WatcherQueue::Clock::time_point m_newestPendingEventTime{};
    bool m_isStopped = false;
    // Read by the walk on the queue while the caller of stop() sets it.
    std::atomic<bool> m_stopRequested{false};
};

} // namespace brindlemoor

// The watcher of the open repository, which turns each debounced change batch into one refresh, and
// the summaries of the open repository's worktrees. The watcher runs only while the window shows the
// repository's workspace: elsewhere nothing would show what it reports, and a window that closes
// must not leave a thread watching the disk. It walks and watches the tree on its own thread, which
// takes a good part of a second in a large repository and must not hold the window back.

#include "State/AppState.h"

#include "Repository/GitRepositoryService.h"
#include "State/WatcherStartRace.h"
#include "Watcher/FSEventsWatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace brindlemoor {

namespace {

constexpr double watcherDebounceSeconds = 0.25;
constexpr double watcherMaxWaitSeconds = 1.5;

} // namespace

void AppState::startWatcher(const RepositoryContext &context)
{
    stopWatcher();
    QPointer<AppState> guard(this);
    std::shared_ptr<FSEventsWatcher> started = FSEventsWatcher::create(
        context.worktreeRoot, context.gitDir, context.commonGitDir, watcherDebounceSeconds, watcherMaxWaitSeconds,
        [guard] {
            // On the watcher's own thread: only hands the batch to the GUI thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard] {
                    if (guard)
                        guard->refreshWorkingCopyAndRefs();
                },
                Qt::QueuedConnection);
        },
        m_setup.makeWatcherQueue ? m_setup.makeWatcherQueue() : nullptr);
    const auto race = std::make_shared<WatcherStartRace>();
    m_watcherStart = race;
    started->startInBackground([guard, race] {
        // Decided here, as the watches are complete: reads that begin later miss nothing.
        if (!race->watching())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, race] {
                if (guard)
                    guard->watcherDidStart(race);
            },
            Qt::QueuedConnection);
    });
    watcher = std::move(started);
}

void AppState::stopWatcher()
{
    m_watcherStart.reset();
    m_watcherCatchUpDue = false;
    if (const std::shared_ptr<FSEventsWatcher> &current = watcher.get())
        current->stop();
}

void AppState::watcherDidStart(const std::shared_ptr<WatcherStartRace> &race)
{
    if (race != m_watcherStart)
        return; // stopped or replaced meanwhile
    // A refresh under way is not cut short: its results are shown, and the catch-up follows them.
    if (m_refreshReadsInFlight > 0) {
        m_watcherCatchUpDue = true;
        return;
    }
    refreshWorkingCopyAndRefs();
}

void AppState::refreshReadsDidLand()
{
    --m_refreshReadsInFlight;
    if (m_refreshReadsInFlight == 0 && std::exchange(m_watcherCatchUpDue, false))
        refreshWorkingCopyAndRefs();
}

void AppState::followModeWithWatcher()
{
    connect(this, &TrackedObject::changed, this, [this](int key) {
        if (key != static_cast<int>(StateKey::appMode))
            return;
        const std::shared_ptr<FSEventsWatcher> &current = watcher.get();
        if (appMode.get() != AppViewMode::repositoryWorkspace) {
            stopWatcher();
            return;
        }
        // Only a watcher stopped on leaving starts again; opening starts the first one itself.
        const std::shared_ptr<GitRepositoryService> service = activeService.get();
        if (!service || !current || !current->isStopRequested())
            return;
        // Back in the workspace: watch again and catch up with what changed while away.
        startWatcher(service->context());
        refreshWorkingCopyAndRefs();
    });
}

void AppState::refreshWorktreeSummaries(std::function<void()> done)
{
    QStringList paths;
    for (const WorktreeInfo &worktree : worktrees.get()) {
        if (!worktree.isBare)
            paths.append(worktree.path);
    }
    refreshSummaries(
        paths, QStringLiteral("Checking worktrees…"),
        [this](const RepoSummaryStatus &summary) {
            worktreeSummaries.mutate(
                [&](QMap<QString, RepoSummaryStatus> &summaries) { summaries.insert(summary.path, summary); });
        },
        std::move(done));
}

} // namespace brindlemoor

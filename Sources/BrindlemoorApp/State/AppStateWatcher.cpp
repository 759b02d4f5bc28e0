// The watcher of the open repository, which turns each debounced change batch into one refresh, and
// the summaries of the open repository's worktrees. The watcher runs only while the window shows the
// repository's workspace: elsewhere nothing would show what it reports, and a window that closes
// must not leave a thread watching the disk.

#include "State/AppState.h"

#include "Repository/GitRepositoryService.h"
#include "Watcher/FSEventsWatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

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
        });
    started->start();
    watcher = std::move(started);
}

void AppState::stopWatcher()
{
    if (const std::shared_ptr<FSEventsWatcher> &current = watcher.get())
        current->stop();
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
        if (!service || !current || current->isWatching())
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

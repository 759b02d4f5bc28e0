// The automatic fetch: one timer task per window that fetches the shown repository's remotes with
// pruning at the chosen period and then refreshes.

#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Support/Clock.h"
#include "Support/EngineCall.h"

namespace brindlemoor {

std::optional<std::chrono::milliseconds> AppState::autoFetchPeriod(AutoFetchInterval interval)
{
    const qint64 minutes = rawValue(interval);
    if (minutes <= 0)
        return std::nullopt;
    return std::chrono::minutes(minutes);
}

void AppState::restartAutoFetchTimer()
{
    autoFetchTask->cancel();
    const std::optional<std::chrono::milliseconds> period = autoFetchPeriod(preferences->autoFetchInterval);
    if (!period)
        return; // the cancelled handle stays stored
    const TaskHandle task = TaskHandle::start();
    autoFetchTask = task;
    scheduleAutoFetch(task, *period);
}

void AppState::scheduleAutoFetch(const TaskHandle &task, std::chrono::milliseconds period)
{
    m_clock->sleep(period, task.token(), this, [this, task, period] { autoFetchWake(task, period); });
}

void AppState::autoFetchWake(const TaskHandle &task, std::chrono::milliseconds period)
{
    if (task.isCancelled())
        return;
    const std::shared_ptr<GitRepositoryService> service = session().activeService.get();
    // Checked anew at every wake-up: the home, the hub or a repository without remotes sleeps on.
    if (appMode != AppViewMode::repositoryWorkspace || !service || session().remotes->isEmpty()) {
        scheduleAutoFetch(task, period);
        return;
    }
    const QUuid activity = beginActivity(QStringLiteral("Auto-fetching…"), std::nullopt, 200);
    EngineCall::start(
        this, [service](const CancellationToken &token) { service->remotes().fetch(true, token); },
        // A failed fetch shows nothing; the refresh runs all the same.
        [this, task, period, activity](const EngineOutcome<std::monostate> &) {
            endActivity(activity, std::nullopt);
            session().refreshWorkingCopyAndRefs([this, task, period] {
                if (!task.isCancelled())
                    scheduleAutoFetch(task, period);
            });
        },
        EngineCallOptions::cancelledBy(task.token()));
}

} // namespace brindlemoor

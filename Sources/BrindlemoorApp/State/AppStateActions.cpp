// The action path: the one road of the user's write actions, with its activity, status texts, last
// error and the refresh after a success, also for steps that may stop half way.

#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "Git/GitProgressLines.h"
#include "Repository/GitRepositoryService.h"
#include "Rewrite/HistoryRewriteService.h"
#include "Support/EngineCall.h"
#include "Support/LoadSteps.h"

#include <QCoreApplication>
#include <QPointer>

namespace brindlemoor {

// For bodies that either finish or throw: a normal return becomes an empty state, which the shared
// path reads as finished in full. A body has no return value to carry a failure, so it must let
// its exception out, since a swallowed one would be shown as "succeeded". A step that can stop
// half way belongs in runActionPath, whose body returns the state it stopped in.
void AppState::runAction(const QString &title, bool reloadHistoryAfter, ActionBody body,
                         std::function<void(const ActionOutcome &)> done)
{
    runActionPath(
        title, reloadHistoryAfter,
        [body = std::move(body)](GitRepositoryService &service, const CancellationToken &token) {
            body(service, token);
            return std::optional<RepositoryOperationState>();
        },
        {}, std::move(done));
}

// The reader copies the id and the title, so it stays callable after the action path has returned.
// With the title "Fetching…", a line " 45%\n" is shown as "Fetching… 45%". A line without a
// readable fraction changes the text only, because updateActivity leaves the progress alone when
// it gets none.
AppState::ProgressReader AppState::activityProgress(const QUuid &activity, const QString &title)
{
    // Lines arrive on the worker; each is shown on the GUI thread while the activity still runs.
    return [guard = QPointer<AppState>(this), activity, title](const QString &line) {
        const std::optional<double> fraction = GitProgressLines::fraction(line);
        // The call is queued on the application object, so the worker never has to read the guard.
        // It is tested on the GUI thread when the event runs, and a line arriving after the window
        // state is gone is dropped. One arriving after endActivity finds no item with its id and
        // changes nothing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, activity, shown = title + QLatin1Char(' ') + line.trimmed(), fraction] {
                if (guard)
                    guard->updateActivity(activity, shown, fraction);
            },
            Qt::QueuedConnection);
    };
}

void AppState::runProgressAction(const QString &title, bool reloadHistoryAfter, ProgressActionBody body,
                                 std::function<void(const ActionOutcome &)> done)
{
    runReportingActionPath(
        title, reloadHistoryAfter,
        [body = std::move(body)](GitRepositoryService &service, const CancellationToken &token,
                                 const ProgressReader &progress) {
            body(service, token, progress);
            return std::optional<RepositoryOperationState>();
        },
        {}, std::move(done));
}

// Drops the progress reader and passes the body's state on: empty means finished, a value means
// the action stopped half way and stoppedText words the status for it.
void AppState::runActionPath(const QString &title, bool reloadHistoryAfter, StoppingActionBody body,
                             std::function<QString(const RepositoryOperationState &)> stoppedText,
                             std::function<void(const ActionOutcome &)> done)
{
    runReportingActionPath(
        title, reloadHistoryAfter,
        [body = std::move(body)](GitRepositoryService &service, const CancellationToken &token,
                                 const ProgressReader &) { return body(service, token); },
        std::move(stoppedText), std::move(done));
}

// All the run functions above end here. The body runs on the worker, and everything touching
// status, error or activities runs in the completion callback. Each way out ends the activity it
// began and calls done once, if there is one; after a success that happens only when the refresh
// has come back.
void AppState::runReportingActionPath(const QString &title, bool reloadHistoryAfter, ReportingActionBody body,
                                      std::function<QString(const RepositoryOperationState &)> stoppedText,
                                      std::function<void(const ActionOutcome &)> done)
{
    const auto finish = [done](ActionOutcome outcome) {
        if (done)
            done(outcome);
    };
    const std::shared_ptr<GitRepositoryService> service = session().activeService.get();
    // The caller gets a default outcome at once, within this call, and no activity, status text or
    // earlier error has been touched.
    if (appMode != AppViewMode::repositoryWorkspace || !service) {
        finish({});
        return;
    }
    const QString running = title + QStringLiteral("…");
    const QUuid activity = beginActivity(running, std::nullopt, 0);
    statusMessage = running;
    // Has to be cleared before the run: endActivity withholds a completion message while an error
    // stands, so an old error would also swallow this action's "succeeded".
    lastError = std::nullopt;

    const ProgressReader progress = activityProgress(activity, running);
    EngineCall::start(
        this,
        [service, body = std::move(body), progress](const CancellationToken &token) {
            // The captured shared pointer keeps the service alive until the body returns, even if
            // the session has switched to another repository by then.
            return body(*service, token, progress);
        },
        [this, title, reloadHistoryAfter, activity, stoppedText,
         finish](const EngineOutcome<std::optional<RepositoryOperationState>> &outcome) {
            if (outcome.succeeded()) {
                const std::optional<RepositoryOperationState> stopped = *outcome.value;
                // A full success ends its activity before the refresh, whereas a stopped action
                // keeps it visible until the refresh is through and its text can be told.
                if (!stopped) {
                    const QString succeeded = title + QStringLiteral(" succeeded");
                    statusMessage = succeeded;
                    endActivity(activity, succeeded);
                }
                session().refreshWorkingCopyAndRefs([this, reloadHistoryAfter, finish, stopped, stoppedText, activity] {
                    if (stopped) {
                        // Told only now, so the text counts the conflicts the refresh found.
                        statusMessage = stoppedText ? stoppedText(*stopped) : stopped->summary();
                        endActivity(activity, std::nullopt);
                    }
                    if (reloadHistoryAfter)
                        history().reloadHistory(historySectionBranch());
                    // A stopped action is reported as succeeded too, so done cannot tell the two
                    // apart from the outcome. The history reload gets no callback here, so done
                    // does not wait for one.
                    finish({ActionOutcome::Kind::succeeded, std::nullopt});
                });
                return;
            }
            if (outcome.cancelled()) {
                // A cancellation is not a failure to report: no error text, no refresh.
                statusMessage = title + QStringLiteral(" cancelled");
                endActivity(activity, std::nullopt);
                finish({ActionOutcome::Kind::cancelled, std::nullopt});
                return;
            }
            lastError = outcome.error;
            statusMessage = title + QStringLiteral(" failed");
            endActivity(activity, std::nullopt);
            finish({ActionOutcome::Kind::failed, lastError.get()});
        },
        // A newer open in the window stops what the previous repository still runs.
        EngineCallOptions::cancelledBy(session().openedRepositoryToken()));
}

// Adapts a plain callback to the action path. The outcome is discarded, so the callback follows a
// success, a cancellation and a failure alike.
std::function<void(const ActionOutcome &)> AppState::whenEnded(std::function<void()> done)
{
    return [done = std::move(done)](const ActionOutcome &) {
        LoadSteps::finish(done);
    };
}

// The service is taken now, not when the factory is called: a factory kept across a repository
// switch still works on the repository that was open here. Each call builds a fresh context, and
// nothing refers back to this object.
std::function<HistoryRewriteService()> AppState::rewriteServiceFactory() const
{
    std::shared_ptr<const GitRepositoryService> service = session().activeService.get();
    return [service, runner = m_runner, store = m_store, payloads = m_undoPayloadDir] {
        return HistoryRewriteService(RewriteContext::make(service, runner, store, payloads));
    };
}

} // namespace brindlemoor

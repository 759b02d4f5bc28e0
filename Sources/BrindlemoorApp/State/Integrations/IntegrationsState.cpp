/*
 * Runs the one AI commit message a window can have in progress and keeps its handle in
 * `aiCommitMessageTask`. A new request cancels the handle in place, stores a fresh one and gives
 * its token to the engine call, so a later request, a repository change or the destructor can all
 * stop the tool through that field. The text or the error goes to the caller's callback.
 */
#include "State/Integrations/IntegrationsState.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"

#include "Repository/GitRepositoryService.h"

namespace brindlemoor {

IntegrationsState::IntegrationsState(AppState &app) : m_app(app) {}

IntegrationsState::~IntegrationsState()
{
    // The tool would otherwise write on for a window that is gone.
    aiCommitMessageTask->cancel();
}

void IntegrationsState::generateAICommitMessage(std::function<void(const AICommitMessageResult &)> done)
{
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service) {
        done({std::nullopt, AICommitMessageError::noRepository().description()});
        return;
    }
    aiCommitMessageTask->cancel();
    const TaskHandle task = TaskHandle::start();
    aiCommitMessageTask = task;
    EngineCall::start(
        this,
        [service, runner = m_app.runner(), preferences = m_app.preferences.get()](const CancellationToken &token) {
            return AICommitMessage::generate(*service, *runner, preferences, token);
        },
        [this, task, done = std::move(done)](EngineOutcome<QString> outcome) {
            // By now a newer request may have stored its own handle; clearing without this check
            // would leave that one running with nothing to cancel it.
            if (aiCommitMessageTask.get() == task)
                aiCommitMessageTask = TaskHandle();
            done({std::move(outcome.value), std::move(outcome.error)});
        },
        EngineCallOptions::cancelledBy(task.token()));
}

void IntegrationsState::cancelAICommitMessage()
{
    aiCommitMessageTask->cancel();
}

void IntegrationsState::resetForNewRepository()
{
    cancelAICommitMessage();
}

} // namespace brindlemoor

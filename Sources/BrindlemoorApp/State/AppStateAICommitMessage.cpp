// The AI-written commit message of the composer: the tool runs off the GUI thread on the open
// repository's staged diff, and the result or the failure's text comes back to the caller.

#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Support/EngineCall.h"

namespace brindlemoor {

void AppState::generateAICommitMessage(std::function<void(const AICommitMessageResult &)> done)
{
    const std::shared_ptr<GitRepositoryService> service = session().activeService.get();
    if (!service) {
        done({std::nullopt, AICommitMessageError::noRepository().description()});
        return;
    }
    EngineCall::start(
        this,
        [service, runner = m_runner, preferences = preferences.get()](const CancellationToken &token) {
            return AICommitMessage::generate(*service, *runner, preferences, token);
        },
        [done](EngineOutcome<QString> outcome) { done({std::move(outcome.value), std::move(outcome.error)}); });
}

} // namespace brindlemoor

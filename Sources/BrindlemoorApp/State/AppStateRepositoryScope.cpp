// What the facade itself keeps of the open repository, reset when another one opens.

#include "State/AppState.h"

namespace brindlemoor {

void AppState::resetRepositoryScopedState()
{
    pullRequests = QList<PullRequestItem>();
}

} // namespace brindlemoor

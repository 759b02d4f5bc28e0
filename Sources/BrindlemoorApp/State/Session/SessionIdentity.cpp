// The identity switch of the open repository, which runs as an action.

#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "State/AppState.h"

namespace brindlemoor {

void SessionState::applyUserProfile(const UserProfile &profile, std::function<void(const ActionOutcome &)> done)
{
    if (!activeService.get()) {
        if (done)
            done({});
        return;
    }
    m_app.runAction(
        QStringLiteral("Switch identity to ") + profile.name, false,
        [profile](GitRepositoryService &service, const CancellationToken &token) {
            service.identity().applyUserProfile(profile, token);
        },
        std::move(done));
}

} // namespace brindlemoor

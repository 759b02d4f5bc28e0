// What the pull-request workspace asks beyond the list: the access token kept per hosting host in
// the keyring, read and saved off the GUI thread, and checking a pull request out locally.

#include "State/PullRequests/PullRequestsState.h"

#include "Credentials/KeychainHelper.h"
#include "Repository/GitRepositoryService.h"
#include "State/AppState.h"

namespace brindlemoor {

void PullRequestsState::readSavedHostingToken(const QString &hostKey, Done<QString> done)
{
    EngineCall::start(
        this, [hostKey](const CancellationToken &) { return KeychainHelper::readToken(hostKey).value_or(QString()); },
        [done](const EngineOutcome<QString> &outcome) { done(outcome); });
}

void PullRequestsState::saveHostingToken(const QString &token, const QString &hostKey, Done<std::monostate> done)
{
    EngineCall::start(
        this, [token = token.trimmed(), hostKey](const CancellationToken &) { KeychainHelper::saveToken(token, hostKey); },
        [this, done](const EngineOutcome<std::monostate> &outcome) {
            if (outcome.value)
                loadPullRequests();
            else if (outcome.error)
                prErrorMessage = outcome.error;
            done(outcome);
        });
}

void PullRequestsState::checkoutPullRequest(const PullRequestItem &item)
{
    const std::optional<DetectedHostingRemote> &remote = detectedRemote.get();
    const QString remoteName = remote ? remote->remoteName : QStringLiteral("origin");
    m_app.runAction(QStringLiteral("Checkout PR #") + QString::number(item.number), true,
                    [item, remoteName](GitRepositoryService &service, const CancellationToken &token) {
                        service.remotes().checkoutPullRequest(item, remoteName, token);
                    });
}

} // namespace brindlemoor

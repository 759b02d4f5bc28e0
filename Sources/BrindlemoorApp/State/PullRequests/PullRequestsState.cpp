// The pull-request list: the token lookup, the first and further pages and the CI summaries. All of
// them belong to one list generation; a newer first page, or another repository, cancels the older
// generation's loads and drops whatever of them still lands.

#include "State/PullRequests/PullRequestsState.h"

#include "Credentials/CredentialTransportPolicy.h"
#include "Credentials/KeychainHelper.h"
#include "Credentials/ServiceAccountAPI.h"
#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Support/LoadSteps.h"

#include <QSet>

namespace brindlemoor {

namespace {

// An entry saved as an empty string counts as no entry, so hostingToken goes on to the accounts
// instead of returning an empty token.
std::optional<QString> presentToken(const QString &key)
{
    std::optional<QString> token = KeychainHelper::readToken(key);
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

// Decides whether CI summaries are requested at all; the list itself is also fetched without a
// token.
bool isUsable(const std::optional<QString> &token)
{
    return token && !token->isEmpty();
}

// What the worker brings back. The token travels with the page so that the check requests reuse it
// and the keyring is not read again for each row.
struct LoadedPage {
    std::optional<QString> token;
    PullRequestPage page;
};

} // namespace

// One pass over the rows of a page, shared by the callbacks of its requests and alive until the
// last of them is gone. Service and generation are those of the start, for isCurrent to compare
// later.
struct PullRequestsState::ChecksRun {
    QList<PullRequestItem> items;
    DetectedHostingRemote remote;
    std::optional<QString> token;
    quint64 generation = 0;
    std::shared_ptr<GitRepositoryService> service;
    // A copy of the generation's handle taken at the start: a late callback that cancels it ends
    // its own run's requests, not those of a newer generation.
    TaskHandle task;
    // Index of the next row to ask for, so also the number of rows already handed out.
    qsizetype started = 0;
};

// The client is held by shared pointer because each worker copies the pointer, which keeps the
// client alive until that request has ended.
PullRequestsState::PullRequestsState(AppState &app, HostingEndpoints endpoints)
    : m_app(app),
      m_hosting(std::make_shared<const HostingProviderService>(&CredentialTransportPolicy::send, std::move(endpoints)))
{
}

PullRequestsState::~PullRequestsState()
{
    m_generationTask.cancel();
    m_lifetime.cancel();
}

// Static, working only on its arguments: the loads copy remote and accounts before the worker
// starts, and the lookup then touches no state of this object.
std::optional<QString> PullRequestsState::hostingToken(const DetectedHostingRemote &remote,
                                                       const QList<ServiceAccount> &accounts)
{
    if (std::optional<QString> token = presentToken(remote.hostWithPort()))
        return token;
    // An account stands for its own origin only: another port of its host may be another service.
    const WebOrigin origin = WebOrigin::of(remote.scheme, remote.host, remote.port);
    for (const ServiceAccount &account : accounts) {
        // The first matching account decides, even when it has no token.
        if (ServiceAccountAPI::endpointOrigin(account) == origin)
            return presentToken(account.keychainKey());
    }
    return std::nullopt;
}

// Both steps are needed: cancelling stops requests that still run, while the new number turns away
// a result that was already on its way back when the cancel came.
quint64 PullRequestsState::beginGeneration()
{
    LoadSteps::supersede(m_generationTask);
    return LoadSteps::bump(prLoadGeneration);
}

// Comparing pointers is sound because the caller still holds the old service, so a new one cannot
// have taken its address.
bool PullRequestsState::isCurrent(const std::shared_ptr<GitRepositoryService> &service, quint64 generation) const
{
    return m_app.session().activeService.get() == service && prLoadGeneration.get() == generation;
}

// Says nothing of a further page already loading; loadMorePullRequests turns such a second call
// away itself.
bool PullRequestsState::canLoadMorePullRequests() const
{
    return pullRequestsNextPageURL->has_value() && !isLoadingPRs;
}

// Everything the worker needs is copied here first; the worker looks up the token and fetches, and
// only the callback writes the result into the tracked fields.
void PullRequestsState::loadPullRequests(std::function<void()> done)
{
    const auto finish = [done] {
        LoadSteps::finish(done);
    };
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service) {
        isLoadingPRs = false;
        finish();
        return;
    }
    if (!detectedRemote.get()) {
        // A load still running for the remote there was must not land after this text.
        (void)beginGeneration();
        isLoadingPRs = false;
        pullRequests = QList<PullRequestItem>();
        prErrorMessage = noRemoteMessage;
        finish();
        return;
    }
    const DetectedHostingRemote remote = *detectedRemote.get();
    // Must come before EngineCall::start below, which takes its cancel token from
    // m_generationTask: in the other order the new load would hang on the generation just
    // cancelled.
    const quint64 generation = beginGeneration();
    isLoadingPRs = true;
    // A further page cancelled by the new generation returns without touching its flag. Left set,
    // the flag would make loadMorePullRequests refuse every later call.
    isLoadingMorePRs = false;
    prErrorMessage = std::nullopt;
    const QUuid activity = m_app.beginActivity(QStringLiteral("Loading pull requests…"), std::nullopt, 0);
    EngineCall::start(
        this,
        [hosting = m_hosting, remote, accounts = m_app.accounts().serviceAccounts.get()](const CancellationToken &cancel) {
            LoadedPage loaded;
            loaded.token = hostingToken(remote, accounts);
            loaded.page = hosting->fetchPullRequestsPage(remote, loaded.token, std::nullopt, false, cancel);
            return loaded;
        },
        [this, service, remote, generation, activity, finish](EngineOutcome<LoadedPage> outcome) {
            // Ended ahead of the check below, so a dropped load does not leave its activity
            // showing.
            m_app.endActivity(activity, std::nullopt);
            // A dropped load leaves the flags to the newer one.
            if (outcome.cancelled() || !isCurrent(service, generation)) {
                finish();
                return;
            }
            if (outcome.value) {
                const LoadedPage &loaded = *outcome.value;
                pullRequests = loaded.page.items;
                pullRequestsNextPageURL = loaded.page.nextPageURL;
                // The map is keyed by pull-request id, so summaries of the former list have to go
                // before the new run fills it.
                pullRequestChecks = QMap<QString, CIStatusSummary>();
                if (isUsable(loaded.token) && !loaded.page.items.isEmpty() && m_app.session().activeService.get())
                    loadPullRequestChecks(loaded.page.items, remote, loaded.token, generation);
            } else {
                // Unlike a failed further page, a failed first page empties the list, and its
                // error stands in prErrorMessage.
                pullRequests = QList<PullRequestItem>();
                pullRequestsNextPageURL = std::nullopt;
                prErrorMessage = outcome.error;
            }
            isLoadingPRs = false;
            finish();
        },
        EngineCallOptions::cancelledBy(m_generationTask.token()));
}

void PullRequestsState::loadMorePullRequests(std::function<void()> done)
{
    const auto finish = [done] {
        LoadSteps::finish(done);
    };
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    // One further page at a time: a second call would ask for the same URL again. A refused call
    // still runs `done`.
    if (!service || !detectedRemote.get() || !pullRequestsNextPageURL.get() || isLoadingMorePRs) {
        finish();
        return;
    }
    const DetectedHostingRemote remote = *detectedRemote.get();
    const QUrl pageURL = *pullRequestsNextPageURL.get();
    // A further page continues the generation of the first page.
    const quint64 generation = prLoadGeneration;
    isLoadingMorePRs = true;
    EngineCall::start(
        this,
        [hosting = m_hosting, remote, pageURL,
         accounts = m_app.accounts().serviceAccounts.get()](const CancellationToken &cancel) {
            LoadedPage loaded;
            loaded.token = hostingToken(remote, accounts);
            // The client sends nothing to a page URL outside the API's origin.
            loaded.page = hosting->fetchPullRequestsPage(remote, loaded.token, pageURL, false, cancel);
            return loaded;
        },
        [this, service, remote, generation, finish](EngineOutcome<LoadedPage> outcome) {
            if (outcome.cancelled() || !isCurrent(service, generation)) {
                finish();
                return;
            }
            if (outcome.value) {
                const LoadedPage &loaded = *outcome.value;
                // Rows can shift between pages while the list changes on the host. With 1, 2, 3
                // shown and a page of 3, 4 arriving, only 4 is appended.
                QSet<QString> listed;
                for (const PullRequestItem &item : pullRequests.get())
                    listed.insert(item.id);
                QList<PullRequestItem> appended;
                for (const PullRequestItem &item : loaded.page.items) {
                    if (!listed.contains(item.id))
                        appended.append(item);
                }
                if (!appended.isEmpty())
                    pullRequests.mutate([&](QList<PullRequestItem> &list) { list.append(appended); });
                // Moves on even when every row was already listed, so the next call asks for the
                // page after it.
                pullRequestsNextPageURL = loaded.page.nextPageURL;
                if (isUsable(loaded.token) && !appended.isEmpty() && m_app.session().activeService.get())
                    loadPullRequestChecks(appended, remote, loaded.token, generation);
            } else {
                // The pages shown and the next-page URL stay, so the same page can be asked again.
                m_app.lastError = outcome.error;
            }
            isLoadingMorePRs = false;
            finish();
        },
        EngineCallOptions::cancelledBy(m_generationTask.token()));
}

void PullRequestsState::loadPullRequestChecks(const QList<PullRequestItem> &items, const DetectedHostingRemote &remote,
                                              const std::optional<QString> &token, quint64 generation)
{
    // The run copies m_generationTask just below, which is the right handle only while the
    // caller's generation is the current one.
    if (generation != prLoadGeneration.get())
        return;
    const auto run = std::make_shared<ChecksRun>(
        ChecksRun{items, remote, token, generation, m_app.session().activeService.get(), m_generationTask, 0});
    // With ten rows this starts rows 0 to 3 and leaves `started` at 4; each landed result then
    // starts one more, so no more than four are under way. With two rows it stops after two.
    for (int i = 0; i < concurrentChecksLimit && run->started < run->items.size(); ++i)
        startNextCheck(run);
}

// Needs `started` below the number of rows, which both callers check. The index moves on before
// the request starts, so no row is asked for twice.
void PullRequestsState::startNextCheck(const std::shared_ptr<ChecksRun> &run)
{
    const PullRequestItem item = run->items.at(run->started++);
    EngineCall::start(
        this,
        [hosting = m_hosting, item, remote = run->remote, token = run->token](const CancellationToken &cancel) {
            return hosting->fetchCIStatus(item, remote, token, false, cancel);
        },
        [this, run, id = item.id](EngineOutcome<CIStatusSummary> outcome) {
            // A cancelled request starts no successor, which is how the chain ends.
            if (outcome.cancelled())
                return;
            // The service may have changed while the generation has not; cancelling here stops the
            // run's other requests too.
            if (!isCurrent(run->service, run->generation)) {
                run->task.cancel();
                return;
            }
            // A failed summary leaves its row without one; the others go on.
            if (outcome.value)
                pullRequestChecks.mutate([&](QMap<QString, CIStatusSummary> &checks) { checks.insert(id, *outcome.value); });
            if (run->started < run->items.size())
                startNextCheck(run);
        },
        EngineCallOptions::cancelledBy(run->task.token()));
}

void PullRequestsState::resetForNewRepository()
{
    detectedRemote = std::nullopt;
    pullRequests = QList<PullRequestItem>();
    // Both loading flags are cleared by hand, since the callbacks of dropped loads leave them as
    // they are.
    isLoadingPRs = false;
    prErrorMessage = std::nullopt;
    pullRequestsNextPageURL = std::nullopt;
    isLoadingMorePRs = false;
    pullRequestChecks = QMap<QString, CIStatusSummary>();
    (void)beginGeneration();
}

} // namespace brindlemoor

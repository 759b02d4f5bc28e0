// The pull-request actions and the branch questions of the create sheet. Each request finds the
// detected remote and its token, tells the status line what it did, and hands its outcome to the
// caller; creating and merging end by loading the list again.

#include "State/PullRequests/PullRequestsState.h"

#include "Credentials/ServiceAccount.h"
#include "Git/GitOutputParsers.h"
#include "Repository/GitRepositoryService.h"
#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include <algorithm>

namespace brindlemoor {

namespace {

// Throws inside the engine body, which turns a missing remote into an ordinary failed outcome. The
// result refers into the argument, so the optional has to outlive it.
const DetectedHostingRemote &requireRemote(const std::optional<DetectedHostingRemote> &remote)
{
    if (!remote)
        throw ServiceAPIError::missingConfiguration(PullRequestsState::noRemoteMessage);
    return *remote;
}

// Carries an error over to an outcome of another type. If the error is empty too, the result has
// neither value nor error, the form createAfterPublishing also uses for a cancelled request.
template <class T>
EngineOutcome<T> failed(const std::optional<QString> &error)
{
    return EngineOutcome<T>{std::nullopt, error};
}

QString numbered(qint64 number)
{
    return QStringLiteral("#") + QString::number(number);
}

// There is no default case, so a compiler can warn about a new event. requestChanges leaves the
// switch for the last return, which gives the function a result on each path.
QString reviewedText(PullRequestReviewEvent event, qint64 number)
{
    switch (event) {
    case PullRequestReviewEvent::comment:
        return QStringLiteral("Reviewed ") + numbered(number);
    case PullRequestReviewEvent::approve:
        return QStringLiteral("Approved ") + numbered(number);
    case PullRequestReviewEvent::requestChanges:
        break;
    }
    return QStringLiteral("Requested changes on ") + numbered(number);
}

// Sort key for target branches: main 0, master 1, develop 2, trunk 3, and any other name 4, the
// length of the list.
int targetRank(const QString &name)
{
    static const QStringList first = {QStringLiteral("main"), QStringLiteral("master"), QStringLiteral("develop"),
                                      QStringLiteral("trunk")};
    const qsizetype index = first.indexOf(name);
    return index < 0 ? int(first.size()) : int(index);
}

} // namespace

// The common path of the requests. Remote and accounts are copied at the call, the body checks and
// sends, and `landed` receives the outcome together with the remote it was meant for. A successful
// outcome implies that this remote is set, because the body throws without one; callers rely on
// that when they dereference it.
template <class T>
void PullRequestsState::request(Send<T> send, Landed<T> landed, const CancellationToken &callerToken,
                                std::function<void()> refuse)
{
    const std::optional<DetectedHostingRemote> remote = detectedRemote.get();
    // One source joins two reasons to stop: it is built on the caller's token, and the callback in
    // the body cancels it when the window's lifetime ends.
    const auto call = std::make_shared<CancellationSource>(callerToken);
    EngineCall::start(
        this,
        [remote, send = std::move(send), refuse = std::move(refuse), accounts = m_app.accounts().serviceAccounts.get(),
         call, window = m_lifetime.token()](const CancellationToken &token) {
            // Has to stay a named local: the registration lasts as long as this object, and so
            // covers the token lookup and the sending.
            const CancellationCallback byWindow(window.stopToken(), [call] { call->cancel(); });
            const DetectedHostingRemote &target = requireRemote(remote);
            // The order matters: the remote is checked first, then the caller's own refusal, and
            // only then is the token looked up in the next statement. A refusal therefore costs no
            // credential access.
            if (refuse)
                refuse();
            return send(target, hostingToken(target, accounts), token);
        },
        [remote, landed = std::move(landed)](EngineOutcome<T> outcome) { landed(outcome, remote); },
        EngineCallOptions::cancelledBy(call->token()));
}

// Delivers the summary to the caller and, as a side effect, stores it under the item's id. If the
// detected remote changed while the request ran, storing is skipped, as the id belongs to the
// other remote's list.
void PullRequestsState::fetchPullRequestChecks(const PullRequestItem &item, Done<CIStatusSummary> done,
                                               const CancellationToken &callerToken)
{
    request<CIStatusSummary>(
        [hosting = m_hosting, item](const DetectedHostingRemote &remote, const std::optional<QString> &token,
                                    const CancellationToken &cancel) {
            return hosting->fetchCIStatus(item, remote, token, false, cancel);
        },
        [this, id = item.id, done](const EngineOutcome<CIStatusSummary> &outcome,
                                   const std::optional<DetectedHostingRemote> &remote) {
            // The summary is the caller's in any case; the list keeps it only for the same remote.
            if (outcome.value && detectedRemote.get() == remote)
                pullRequestChecks.mutate([&](QMap<QString, CIStatusSummary> &checks) { checks.insert(id, *outcome.value); });
            done(outcome);
        },
        callerToken);
}

// Keeps nothing in the state: the detail goes to `done` alone, so there is no need to compare
// remotes as for the checks.
void PullRequestsState::fetchPullRequestDetail(const PullRequestItem &item, Done<PullRequestDetail> done,
                                               const CancellationToken &callerToken)
{
    request<PullRequestDetail>(
        [hosting = m_hosting, item](const DetectedHostingRemote &remote, const std::optional<QString> &token,
                                    const CancellationToken &cancel) {
            return hosting->fetchPullRequestDetail(item, remote, token, false, cancel);
        },
        [done](const EngineOutcome<PullRequestDetail> &outcome, const std::optional<DetectedHostingRemote> &) {
            done(outcome);
        },
        callerToken);
}

// Three calls in a row: a request that only validates and looks up the token, an optional push of
// the source branch, then createAfterPublishing. A failure in one ends the chain and is reported
// through `done`.
void PullRequestsState::createPullRequest(const CreatePullRequestDraft &draft, bool publishSourceBranch,
                                          Done<PullRequestItem> done, const CancellationToken &stop)
{
    // Every refusal comes before the keyring is asked, or the branch is pushed, for nothing.
    request<std::optional<QString>>(
        [](const DetectedHostingRemote &remote, const std::optional<QString> &token, const CancellationToken &) {
            // The lookup may succeed and still find no token. Throwing here makes that a failed
            // outcome, so the later steps can count on having one.
            if (!token) {
                throw ServiceAPIError::authenticationFailed(
                    QStringLiteral("Creating a pull request needs an access token for ") + remote.hostWithPort()
                    + QStringLiteral(" (Pull Requests ▸ Access Token…)."));
            }
            return token;
        },
        [this, draft, publishSourceBranch, done, stop](const EngineOutcome<std::optional<QString>> &looked,
                                                         const std::optional<DetectedHostingRemote> &remote) {
            // The outcome here carries a token, not a pull request, so its error has to be moved
            // into the type that `done` expects.
            if (!looked.value) {
                done(failed<PullRequestItem>(looked.error));
                return;
            }
            // The value is an optional inside an optional. This takes off the outer layer; the
            // inner one is filled, since an empty token was refused above.
            const std::optional<QString> token = *looked.value;
            const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
            // Without an open repository nothing can be pushed, so the request goes ahead with the
            // branch as the provider knows it.
            if (!publishSourceBranch || !service) {
                createAfterPublishing(draft, *remote, token, done, stop);
                return;
            }
            m_app.statusMessage = QStringLiteral("Publishing ") + draft.sourceBranch + QStringLiteral("…");
            EngineCall::start(
                this,
                [service, name = draft.sourceBranch.trimmed(), remoteName = remote->remoteName](
                    const CancellationToken &cancel) { service->pushes().publishBranch(name, remoteName, cancel); },
                [this, draft, remote = *remote, token, done, stop](const EngineOutcome<std::monostate> &published) {
                    // A failed push creates nothing, and the status keeps saying what was tried.
                    if (!published.value) {
                        // The refresh and the creation are both skipped, and the provider is not
                        // asked for a pull request.
                        done(failed<PullRequestItem>(published.error));
                        return;
                    }
                    // The push has changed the remote branches, so the refs are refreshed first
                    // and the creation waits for that to end.
                    m_app.session().refreshWorkingCopyAndRefs([this, draft, remote, token, done, stop] {
                        createAfterPublishing(draft, remote, token, done, stop);
                    });
                },
                EngineCallOptions::cancelledBy(stop));
        },
        {}, [draft] {
            // Handed over as `refuse`, so it runs before the token lookup. The empty token passed
            // before it means that `stop` does not reach the lookup; it takes effect from the push
            // or the creation on.
            if (const std::optional<QString> invalid = draft.validationError())
                throw ServiceAPIError::missingConfiguration(*invalid);
        });
}

// Uses the remote and token found at the start and does not look them up again, so the pull
// request goes to the same remote as the push, even if the detected one has changed since.
void PullRequestsState::createAfterPublishing(const CreatePullRequestDraft &draft, const DetectedHostingRemote &remote,
                                              const std::optional<QString> &token, Done<PullRequestItem> done,
                                              const CancellationToken &stop)
{
    // `stop` may have been cancelled during the lookup or the refresh, which do not watch it. The
    // empty outcome reports a cancellation, not an error.
    if (stop.isCancelled()) {
        done(EngineOutcome<PullRequestItem>{});
        return;
    }
    EngineCall::start(
        this,
        [hosting = m_hosting, draft, remote, token](const CancellationToken &cancel) {
            return hosting->createPullRequest(draft, remote, token, false, cancel);
        },
        [this, done](const EngineOutcome<PullRequestItem> &created) {
            if (!created.value) {
                done(created);
                return;
            }
            m_app.statusMessage = QStringLiteral("Opened pull request ") + numbered(created.value->number);
            // `done` waits for the list, so the caller finds it reloaded. It still gets the
            // outcome of the creation, whatever became of the reload.
            loadPullRequests([done, created] { done(created); });
        },
        EngineCallOptions::cancelledBy(stop));
}

// Passes no caller token, which leaves the window's lifetime as the one thing that cancels the
// request.
void PullRequestsState::postPullRequestComment(const QString &body, const PullRequestItem &item,
                                               Done<std::monostate> done)
{
    request<std::monostate>(
        [hosting = m_hosting, body, item](const DetectedHostingRemote &remote, const std::optional<QString> &token,
                                          const CancellationToken &cancel) {
            hosting->postComment(body, item, remote, token, false, cancel);
            // postComment gives nothing back that is used, so an empty value is returned to mark
            // success: outcome.value is set if the call did not throw.
            return std::monostate();
        },
        [this, number = item.number, done](const EngineOutcome<std::monostate> &outcome,
                                           const std::optional<DetectedHostingRemote> &) {
            if (outcome.value)
                m_app.statusMessage = QStringLiteral("Commented on ") + numbered(number);
            done(outcome);
        });
}

// Built like the comment request, except that the event chooses both what is submitted and the
// status text.
void PullRequestsState::submitPullRequestReview(PullRequestReviewEvent event, const QString &body,
                                                const PullRequestItem &item, Done<std::monostate> done)
{
    request<std::monostate>(
        [hosting = m_hosting, event, body, item](const DetectedHostingRemote &remote,
                                                 const std::optional<QString> &token, const CancellationToken &cancel) {
            hosting->submitReview(event, body, item, remote, token, false, cancel);
            return std::monostate();
        },
        [this, event, number = item.number, done](const EngineOutcome<std::monostate> &outcome,
                                                  const std::optional<DetectedHostingRemote> &) {
            if (outcome.value)
                m_app.statusMessage = reviewedText(event, number);
            done(outcome);
        });
}

// After a merge on the provider the local side catches up in a fixed order: fetch, refresh of
// working copy and refs, history, pull-request list, then `done`. The caller gets the outcome of
// the merge itself, not that of the later steps.
void PullRequestsState::mergePullRequest(const PullRequestItem &item, PullRequestMergeMethod method,
                                         const std::optional<QString> &commitTitle, Done<std::monostate> done,
                                         const CancellationToken &stop)
{
    request<std::monostate>(
        [hosting = m_hosting, item, method, commitTitle](const DetectedHostingRemote &remote,
                                                         const std::optional<QString> &token,
                                                         const CancellationToken &cancel) {
            hosting->mergePullRequest(item, method, commitTitle, remote, token, false, cancel);
            return std::monostate();
        },
        [this, method, number = item.number, done](const EngineOutcome<std::monostate> &outcome,
                                                   const std::optional<DetectedHostingRemote> &remote) {
            // A failed or cancelled merge has changed no branch to fetch, so the whole follow-up
            // is left out.
            if (!outcome.value) {
                done(outcome);
                return;
            }
            m_app.statusMessage = QStringLiteral("Merged ") + numbered(number) + QStringLiteral(" (") + title(method)
                + QLatin1Char(')');
            // Kept as a function because it is needed both without a repository and after the
            // fetch. Each step starts in the callback of the one before, so history and list are
            // loaded after the refs are current.
            const auto afterFetch = [this, outcome, done] {
                m_app.session().refreshWorkingCopyAndRefs([this, outcome, done] {
                    m_app.history().reloadHistory(m_app.historySectionBranch());
                    loadPullRequests([outcome, done] { done(outcome); });
                });
            };
            const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
            if (!service) {
                afterFetch();
                return;
            }
            // The merge has happened on the provider; a fetch that fails changes nothing of that.
            EngineCall::start(
                this,
                [service, remoteName = remote->remoteName](const CancellationToken &cancel) {
                    // This call gets no cancel options, so `stop` ends the merge request but not
                    // the fetch that follows it.
                    service->remotes().fetchRemote(remoteName, true, cancel);
                },
                [afterFetch](const EngineOutcome<std::monostate> &) { afterFetch(); });
        },
        stop);
}

// The slash is part of the result, so "origin/" does not match a remote named "origin2". "origin"
// is assumed as long as no remote has been detected.
QString PullRequestsState::remoteBranchPrefix() const
{
    const std::optional<DetectedHostingRemote> &remote = detectedRemote.get();
    return (remote ? remote->remoteName : QStringLiteral("origin")) + QLatin1Char('/');
}

// Prefers the branches of the detected remote and falls back to the local ones only if that gives
// none. It reads the session's list and asks no server.
QStringList PullRequestsState::pullRequestTargetBranchNames() const
{
    const QString prefix = remoteBranchPrefix();
    const QList<BranchInfo> &branches = m_app.session().branches.get();
    QStringList names;
    for (const BranchInfo &branch : branches) {
        // HEAD under a remote is only a pointer to its default branch and is left out. Cutting the
        // prefix by length keeps later slashes: "origin/feature/x" becomes "feature/x", while
        // "upstream/dev" is passed over.
        if (branch.isRemote && branch.name.startsWith(prefix) && !branch.name.endsWith(QLatin1String("/HEAD")))
            names.append(branch.name.mid(prefix.size()));
    }
    if (names.isEmpty()) {
        for (const BranchInfo &branch : branches) {
            if (!branch.isRemote)
                names.append(branch.name);
        }
    }
    names.removeDuplicates();
    // Rank decides first and the name only between equal ranks: "zeta", "develop" and "main" have
    // ranks 4, 2 and 0 and come out as main, develop, zeta.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int rankA = targetRank(a);
        const int rankB = targetRank(b);
        if (rankA != rankB)
            return rankA < rankB;
        return GitOutputParsers::compareNamesNaturally(a, b) < 0;
    });
    return names;
}

// Looks for the exact name under the remote's prefix, so "feature/x" needs a remote branch
// "origin/feature/x". The answer rests on the loaded list: a branch pushed elsewhere counts only
// after a fetch and a refresh.
bool PullRequestsState::isBranchPublished(const QString &name) const
{
    const QString remoteName = remoteBranchPrefix() + name;
    const QList<BranchInfo> &branches = m_app.session().branches.get();
    return std::any_of(branches.cbegin(), branches.cend(),
                       [&](const BranchInfo &branch) { return branch.isRemote && branch.name == remoteName; });
}

} // namespace brindlemoor

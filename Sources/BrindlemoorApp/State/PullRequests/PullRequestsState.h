#pragma once
// The open pull requests of the repository's hosting remote: the list loaded page by page with the
// CI summaries of its rows, and the actions behind the pull-request workspace (detail, create,
// comment, review, merge) with the two branch questions the create sheet asks. Every request goes
// through the hosting client with the token the keyring holds for the remote's host.

#include "Support/EngineCall.h"
#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Credentials/ServiceAccount.h"
#include "Hosting/HostingProviderService.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace brindlemoor {

class AppState;
class GitRepositoryService;

enum class PullRequestsKey : int {
    detectedRemote,
    pullRequests,
    pullRequestsNextPageURL,
    pullRequestChecks,
    isLoadingPRs,
    isLoadingMorePRs,
    prErrorMessage,
    prLoadGeneration,
};

class PullRequestsState final : public TrackedObject {
    Q_OBJECT
public:
    static inline const QString noRemoteMessage =
        QStringLiteral("No GitHub, GitLab, Bitbucket, or Forgejo remote detected in this repository.");
    static constexpr int concurrentChecksLimit = 4;

    template <class T>
    using Done = std::function<void(const EngineOutcome<T> &)>;

    PullRequestsState(AppState &app, HostingEndpoints endpoints);
    ~PullRequestsState() override;

    // Set by each refresh from the remotes.
    Tracked<std::optional<DetectedHostingRemote>> detectedRemote{this, PullRequestsKey::detectedRemote};
    // The first page, then the further pages in load order, each row listed once.
    Tracked<QList<PullRequestItem>> pullRequests{this, PullRequestsKey::pullRequests};
    Tracked<std::optional<QUrl>> pullRequestsNextPageURL{this, PullRequestsKey::pullRequestsNextPageURL};
    // By pull-request id; a row without an entry has no summary yet, or its load failed.
    Tracked<QMap<QString, CIStatusSummary>> pullRequestChecks{this, PullRequestsKey::pullRequestChecks};
    Tracked<bool> isLoadingPRs{this, PullRequestsKey::isLoadingPRs, false};
    Tracked<bool> isLoadingMorePRs{this, PullRequestsKey::isLoadingMorePRs, false};
    Tracked<std::optional<QString>> prErrorMessage{this, PullRequestsKey::prErrorMessage};
    Tracked<quint64> prLoadGeneration{this, PullRequestsKey::prLoadGeneration, 0};

    [[nodiscard]] const HostingProviderService &hostingService() const { return *m_hosting; }

    // The token for the remote's provider: the one saved under its host (and port) as spelled, else
    // that of the first account saved for the remote's origin (scheme, host and port), else none;
    // empty counts as none. It reads the keyring, so it runs on a worker; a keyring that cannot be
    // asked throws.
    [[nodiscard]] static std::optional<QString> hostingToken(const DetectedHostingRemote &remote,
                                                             const QList<ServiceAccount> &accounts);

    // --- The list. `done` runs when the load has ended, also when it was dropped. ---
    [[nodiscard]] bool canLoadMorePullRequests() const;
    void loadPullRequests(std::function<void()> done = {});
    void loadMorePullRequests(std::function<void()> done = {});
    // The CI summaries of the rows, at most four requests at a time, each stored as it lands while
    // the list generation and the service are still the ones it was started for.
    void loadPullRequestChecks(const QList<PullRequestItem> &items, const DetectedHostingRemote &remote,
                               const std::optional<QString> &token, quint64 generation);
    // One row's summary, also stored while the detected remote is unchanged. `cancel` belongs to the
    // caller's load (a newer one, or the view going away, ends the request); closing the window ends
    // every request of this state.
    void fetchPullRequestChecks(const PullRequestItem &item, Done<CIStatusSummary> done,
                                const CancellationToken &cancel = {});
    // Another repository is open: nothing of the previous list stays, nothing of its loads lands.
    void resetForNewRepository();

    // --- Actions; the outcome goes to the caller, and success also to the status line. ---
    void fetchPullRequestDetail(const PullRequestItem &item, Done<PullRequestDetail> done,
                                const CancellationToken &cancel = {});
    // Publishes the source branch first when asked and a repository is open. `stop` (the sheet that
    // asked being closed) stops whichever step runs and lets nothing further start.
    void createPullRequest(const CreatePullRequestDraft &draft, bool publishSourceBranch, Done<PullRequestItem> done,
                           const CancellationToken &stop = {});
    void postPullRequestComment(const QString &body, const PullRequestItem &item, Done<std::monostate> done);
    void submitPullRequestReview(PullRequestReviewEvent event, const QString &body, const PullRequestItem &item,
                                 Done<std::monostate> done);
    // Then fetches the remote with pruning, refreshes, lists the shown history anew and reloads the list.
    // `stop` cancels the provider's request; once it has merged, what follows runs in any case.
    void mergePullRequest(const PullRequestItem &item, PullRequestMergeMethod method,
                          const std::optional<QString> &commitTitle, Done<std::monostate> done,
                          const CancellationToken &stop = {});
    // The remote's branch names (the local ones when it has none), main, master, develop and trunk first.
    [[nodiscard]] QStringList pullRequestTargetBranchNames() const;
    [[nodiscard]] bool isBranchPublished(const QString &name) const;

    // --- The workspace's token editor and row menu (PullRequestWorkspaceActions.cpp). ---
    // The token saved under the host key as spelled ("host" or "host:port"); empty when none is.
    void readSavedHostingToken(const QString &hostKey, Done<QString> done);
    // Saves the token trimmed under the host key (an empty one removes it), then loads the list
    // again; a keyring that refuses leaves its description as the list's error.
    void saveHostingToken(const QString &token, const QString &hostKey, Done<std::monostate> done);
    // Through the action path, without a question, from the detected remote (else "origin").
    void checkoutPullRequest(const PullRequestItem &item);

private:
    struct ChecksRun;
    // Starts the next list generation: every load of the older one is cancelled.
    quint64 beginGeneration();
    [[nodiscard]] bool isCurrent(const std::shared_ptr<GitRepositoryService> &service, quint64 generation) const;
    void startNextCheck(const std::shared_ptr<ChecksRun> &run);
    // The remote's prefix of remote branch names: its name, or "origin", and "/".
    [[nodiscard]] QString remoteBranchPrefix() const;
    template <class T>
    using Send = std::function<T(const DetectedHostingRemote &remote, const std::optional<QString> &token,
                                 const CancellationToken &cancel)>;
    template <class T>
    using Landed = std::function<void(const EngineOutcome<T> &outcome, const std::optional<DetectedHostingRemote> &remote)>;
    // Sends with the detected remote and its token, looked up off the GUI thread; without a remote
    // it fails with the no-remote text. `refuse`, when given, throws its refusal after the remote is
    // found and before the keyring is asked. `landed` gets the remote it was sent to.
    template <class T>
    void request(Send<T> send, Landed<T> landed, const CancellationToken &cancel = {},
                 std::function<void()> refuse = {});
    void createAfterPublishing(const CreatePullRequestDraft &draft, const DetectedHostingRemote &remote,
                               const std::optional<QString> &token, Done<PullRequestItem> done,
                               const CancellationToken &stop);

    AppState &m_app;
    std::shared_ptr<const HostingProviderService> m_hosting;
    // The loads of the current list generation: its first page, further pages and checks.
    TaskHandle m_generationTask = TaskHandle::start();
    // Cancelled with the window: no request of its views outlives it.
    TaskHandle m_lifetime = TaskHandle::start();
};

} // namespace brindlemoor

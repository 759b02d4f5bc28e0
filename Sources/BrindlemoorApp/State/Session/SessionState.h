#pragma once
// The repository a window has open: opening it (after the trust review), the refresh of its status
// and refs, the watcher that asks for refreshes, the parent-branch check and the worktree summaries.

#include "State/AppStateTypes.h"
#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Git/GitStatusParser.h"
#include "Git/RemotesAndSubmodules.h"
#include "Git/RepositoryContext.h"
#include "Git/WorktreeParser.h"
#include "Preferences/UserProfiles.h"
#include "Repository/RepoSummaryStatus.h"
#include "Repository/RepositoryRemotes.h"
#include "Repository/RepositoryTypes.h"
#include "Repository/StashInfo.h"
#include "Watcher/WatcherQueue.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class AppState;
class ArrivalOrder;
class FSEventsWatcher;
class GitRepositoryService;
class OneShotEvent;
struct AppStateSetup;

enum class SessionKey : int {
    activeService,
    status,
    totalCommitCount,
    isTotalCommitCountKnown,
    worktrees,
    worktreeSummaries,
    branches,
    tags,
    stashes,
    remotes,
    submodules,
    userIdentity,
    parentBranchSync,
    dismissedParentSyncBranch,
    watcher,
    parentSyncTask,
    parentSyncCacheKey,
    openGeneration,
};

class SessionState final : public TrackedObject {
    Q_OBJECT
public:
    SessionState(AppState &app, const AppStateSetup &setup);
    ~SessionState() override;

    AlwaysTracked<std::shared_ptr<GitRepositoryService>> activeService{this, SessionKey::activeService};
    Tracked<std::optional<RepositoryStatusSnapshot>> status{this, SessionKey::status};
    Tracked<qint64> totalCommitCount{this, SessionKey::totalCommitCount, 0};
    // The count above belongs to the open repository; until its first count lands it is a stale number.
    Tracked<bool> isTotalCommitCountKnown{this, SessionKey::isTotalCommitCountKnown, false};
    Tracked<QList<WorktreeInfo>> worktrees{this, SessionKey::worktrees};
    Tracked<QMap<QString, RepoSummaryStatus>> worktreeSummaries{this, SessionKey::worktreeSummaries};
    Tracked<QList<BranchInfo>> branches{this, SessionKey::branches};
    Tracked<QList<TagInfo>> tags{this, SessionKey::tags};
    Tracked<QList<StashInfo>> stashes{this, SessionKey::stashes};
    Tracked<QList<RemoteInfo>> remotes{this, SessionKey::remotes};
    Tracked<QList<SubmoduleInfo>> submodules{this, SessionKey::submodules};
    AlwaysTracked<UserIdentity> userIdentity{this, SessionKey::userIdentity};
    Tracked<std::optional<ParentBranchSyncInfo>> parentBranchSync{this, SessionKey::parentBranchSync};
    Tracked<std::optional<QString>> dismissedParentSyncBranch{this, SessionKey::dismissedParentSyncBranch};
    Tracked<std::shared_ptr<FSEventsWatcher>> watcher{this, SessionKey::watcher};
    Tracked<TaskHandle> parentSyncTask{this, SessionKey::parentSyncTask};
    Tracked<std::optional<QString>> parentSyncCacheKey{this, SessionKey::parentSyncCacheKey};
    Tracked<quint64> openGeneration{this, SessionKey::openGeneration, 0};

    // --- Opening ---
    // Shows the repository of any folder inside it, after the trust review; a newer open supersedes
    // an older one still running. `done` runs when the open has ended, also when it changed nothing.
    // `located`: where git has just placed the folder, so the review need not ask again.
    void openRepository(const QString &folder, bool recordHistory, std::function<void()> done = {},
                        const std::optional<RepositoryContext> &located = std::nullopt);
    // The trust review of the folder's repository with this window's runner, defaults and confirmer.
    void ensureRepositoryTrusted(const QString &folder, std::function<void(bool trusted)> answered);
    // Two folder paths name the same folder once standardised.
    [[nodiscard]] static bool isSameFolder(const QString &a, const QString &b);
    // The open repository's worktree folder, where the entries' files are.
    [[nodiscard]] std::optional<QString> currentWorktreeRoot() const;
    // The git directory all worktrees of the open repository share; none without one.
    [[nodiscard]] std::optional<QString> currentCommonGitDir() const;
    // Cancelled once another repository is installed in the window: the work of the one open now.
    [[nodiscard]] CancellationToken openedRepositoryToken() const { return m_openedRepositoryTask.token(); }

    // --- Refresh ---
    // Reads the open repository's status and refs at once and publishes them; `done` runs when the
    // cycle has ended, also when it published nothing. A newer cycle cancels an older one's reads.
    void refreshWorkingCopyAndRefs(std::function<void()> done = {});
    // A refresh, then a new listing of the history the current section shows.
    void refreshAll(std::function<void()> done = {});
    // Starts the parent-branch check when the branch tips it depends on changed since the last one.
    void scheduleParentBranchSyncCheck(const std::shared_ptr<GitRepositoryService> &service,
                                       const QList<BranchInfo> &branchList);
    // Local branches, not archived, that are merged or stale.
    [[nodiscard]] qint64 cleanupBranchCount() const;
    // The full ref a shown or typed name stands for among the listed refs (a local branch before a
    // remote one before a tag), or the text itself; and the text that reads back as a full ref.
    [[nodiscard]] QString resolveRefText(const QString &text) const;
    [[nodiscard]] QString unambiguousRefText(const QString &fullRef) const;

    // --- Identity ---
    // Writes the profile's non-empty fields into the open repository's local config, as an action.
    void applyUserProfile(const UserProfile &profile, std::function<void(const ActionOutcome &)> done = {});

    // --- Watcher and worktree summaries ---
    void startWatcher(const RepositoryContext &context);
    void stopWatcher();
    void refreshWorktreeSummaries(std::function<void()> done = {});

private:
    struct OpeningPage;
    void openTrustedRepository(const QString &folder, const std::optional<RepositoryContext> &reviewed,
                               bool recordHistory, std::function<void()> finish,
                               const std::shared_ptr<OpeningPage> &openingPage);
    void installOpenedService(std::shared_ptr<GitRepositoryService> service,
                              const std::optional<QString> &previousRoot, AppViewMode previousMode,
                              bool recordHistory, std::function<void()> recorded);
    void resetForNewRepository();
    // The opening's refresh held back until the new listing's first rows.
    void refresh(std::function<void()> done, std::shared_ptr<OneShotEvent> heldUntil);
    // The watcher starts off the GUI thread; refreshes whose reads began before it watched are caught
    // up with once it does.
    void watcherDidStart(const std::shared_ptr<ArrivalOrder> &race);
    // A watcher batch refreshes unless the reads of a refresh that was shown began after its newest
    // change, as an action's own refresh does for the action's writes; one told while reads are
    // under way is decided once they have landed.
    void watcherSawChanges(WatcherQueue::Clock::time_point newestChange);
    [[nodiscard]] bool shownReadsHaveSeen(WatcherQueue::Clock::time_point change) const;
    void refreshReadsDidLand();
    void followModeWithWatcher();

    AppState &m_app;
    std::shared_ptr<class Confirmer> m_confirmer;
    std::function<void(const QString &folder)> m_beforeServiceOpen;
    std::function<void(quint64 ticket)> m_beforeRefreshReads;
    std::function<std::shared_ptr<class WatcherQueue>()> m_makeWatcherQueue;
    // Counts open requests as they are made, so a trust review that ends late cannot make an older
    // request the newest open.
    quint64 m_openRequests = 0;
    // The newest open's trust review, cancelled by the next open.
    TaskHandle m_reviewTask;
    // The service this window counts as a user of its repository (RepositoryServiceUsers).
    std::shared_ptr<GitRepositoryService> m_retainedService;
    // The newest open's service open, cancelled by the next open.
    TaskHandle m_openTask;
    TaskHandle m_openedRepositoryTask = TaskHandle::start();
    // The reads of the newest refresh cycle, cancelled by the next one.
    TaskHandle m_refreshTask;
    std::shared_ptr<ArrivalOrder> m_watcherStart;
    int m_refreshReadsInFlight = 0;
    bool m_watcherCatchUpDue = false;
    // On the current watcher's clock: when the reads of the newest shown refresh began, and the
    // newest change of the batches told while reads were under way.
    std::optional<WatcherQueue::Clock::time_point> m_shownReadsBegan;
    std::optional<WatcherQueue::Clock::time_point> m_changeAwaitingReads;
};

} // namespace brindlemoor

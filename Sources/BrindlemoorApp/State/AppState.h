#pragma once
// The state object of one main window: every value its views show, as tracked properties that emit
// changed(key), and the operations that change them. Built and used on the GUI thread; engine work
// runs off it through EngineCall and comes back to it. Its operations are spread over topic files:
// construction and start-up, preferences, the automatic fetch, activities, the action path, the
// transcript mirror, opening a repository, the watcher, the refresh, the history listing, the home
// and the diff settings.

#include "State/AICommitMessage.h"
#include "State/AppStateSetup.h"
#include "State/AppStateTypes.h"
#include "State/StateKey.h"
#include "Support/EngineCall.h"
#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Credentials/ServiceAccount.h"
#include "Credentials/ServiceAccountsPersistence.h"
#include "Diff/DiffDocument.h"
#include "Diff/ImageDiff.h"
#include "Diff/SideBySideDiffModel.h"
#include "Git/CommitDetail.h"
#include "Git/GitStatusParser.h"
#include "Git/GitTranscript.h"
#include "Git/GitTreeEntry.h"
#include "Git/RepositoryContext.h"
#include "Git/RemotesAndSubmodules.h"
#include "Git/RepositoryOperationState.h"
#include "Git/WorktreeParser.h"
#include "History/CommitGraph.h"
#include "History/DiffOptions.h"
#include "History/HistorySearch.h"
#include "History/Reflog.h"
#include "Preferences/AppPreferences.h"
#include "Preferences/AppPreferencesPersistence.h"
#include "Preferences/UserProfiles.h"
#include "Repository/PullRequestItem.h"
#include "Repository/RepoSummaryStatus.h"
#include "Repository/RepositoryRemotes.h"
#include "Repository/RepositoryStaging.h"
#include "Repository/RepositoryTypes.h"
#include "Repository/StashInfo.h"
#include "Rewrite/InteractiveRebasePlanner.h"
#include "Rewrite/MergeConflictDocument.h"
#include "Store/BrindlemoorStore.h"
#include "Store/RepoGroupFolder.h"
#include "System/LocalRepositoryIndexer.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace brindlemoor {

class Clock;
class FirstRowsSignal;
class WatcherStartRace;
class FSEventsWatcher;
class GitRepositoryService;
class GitRunner;
class HistoryRewriteService;
class StartupFindings;

// Thrown by the constructor after a fatal start-up failure when the process did not end (tests).
class StartupAborted final : public std::exception {
public:
    [[nodiscard]] const char *what() const noexcept override { return "the application could not start"; }
};

class AppState final : public TrackedObject {
    Q_OBJECT

    // Collaborators made during construction; they never change afterwards.
    AppStateSetup m_setup;
    std::shared_ptr<Clock> m_clock;
    UserDefaults m_defaults;
    AppPreferencesPersistence m_preferencesPersistence;
    ServiceAccountsPersistence m_serviceAccountsPersistence;
    std::shared_ptr<GitRunner> m_runner;
    std::shared_ptr<BrindlemoorStore> m_store;
    QString m_undoPayloadDir;
    std::shared_ptr<UpdateChecks> m_updateManager;
    std::shared_ptr<StartupFindings> m_findings;
    // Counts open requests as they are made, so a trust review that ends late cannot make an older
    // request the newest open.
    quint64 m_openRequests = 0;

public:
    using ActivityItem = brindlemoor::ActivityItem;
    using Callback = std::function<void()>;
    using PresentFileCallback = std::function<void(const QString &path, const std::optional<QString> &revision)>;
    using ActionBody = std::function<void(GitRepositoryService &service, const CancellationToken &token)>;

    static constexpr int transcriptMirrorLimit = 400;
    static constexpr int transcriptStoreCapacity = 500;
    static constexpr std::chrono::milliseconds transientStatusDuration{2600};
    static constexpr qint64 largeFileJournalLimitBytes = 268'435'456;

    explicit AppState(AppStateSetup setup = {}, QObject *parent = nullptr);
    ~AppState() override;

    // --- Constants ---
    [[nodiscard]] const std::shared_ptr<GitRunner> &runner() const { return m_runner; }
    [[nodiscard]] const std::shared_ptr<BrindlemoorStore> &store() const { return m_store; }
    [[nodiscard]] const QString &undoPayloadDir() const { return m_undoPayloadDir; }
    [[nodiscard]] const std::shared_ptr<UpdateChecks> &updateManager() const { return m_updateManager; }
    [[nodiscard]] const AppPreferencesPersistence &preferencesPersistence() const { return m_preferencesPersistence; }
    [[nodiscard]] const ServiceAccountsPersistence &serviceAccountsPersistence() const
    {
        return m_serviceAccountsPersistence;
    }
    [[nodiscard]] const std::shared_ptr<StartupFindings> &startupFindings() const { return m_findings; }
    [[nodiscard]] const UserDefaults &userDefaults() const { return m_defaults; }

    // --- Modes, sections, home and repository state ---
    AlwaysTracked<std::optional<StoreRecoveryIssue>> storeRecoveryIssue{this, StateKey::storeRecoveryIssue};
    Tracked<AppViewMode> appMode{this, StateKey::appMode, AppViewMode::repositoriesHome};
    Tracked<WorkspaceSection> activeSection{this, StateKey::activeSection, WorkspaceSection::history()};
    Tracked<QStringList> navBackStack{this, StateKey::navBackStack};
    Tracked<QStringList> navForwardStack{this, StateKey::navForwardStack};
    Tracked<QList<RepoGroupFolder>> folders{this, StateKey::folders};
    Tracked<QList<RepoBookmark>> bookmarks{this, StateKey::bookmarks};
    Tracked<std::optional<QString>> selectedFolderFilterId{this, StateKey::selectedFolderFilterId};
    Tracked<QMap<QString, RepoSummaryStatus>> repoSummaries{this, StateKey::repoSummaries};
    Tracked<QString> repoSearchQuery{this, StateKey::repoSearchQuery};
    AlwaysTracked<std::shared_ptr<GitRepositoryService>> activeService{this, StateKey::activeService};
    Tracked<std::optional<RepositoryStatusSnapshot>> status{this, StateKey::status};
    Tracked<qint64> totalCommitCount{this, StateKey::totalCommitCount, 0};
    // The count above belongs to the open repository; until its first count lands it is a stale number.
    Tracked<bool> isTotalCommitCountKnown{this, StateKey::isTotalCommitCountKnown, false};
    Tracked<QList<WorktreeInfo>> worktrees{this, StateKey::worktrees};
    Tracked<QMap<QString, RepoSummaryStatus>> worktreeSummaries{this, StateKey::worktreeSummaries};
    Tracked<std::optional<QString>> selectedHookError{this, StateKey::selectedHookError};
    Tracked<bool> isEditingHook{this, StateKey::isEditingHook, false};
    Tracked<QList<BranchInfo>> branches{this, StateKey::branches};
    Tracked<QList<TagInfo>> tags{this, StateKey::tags};
    Tracked<QList<StashInfo>> stashes{this, StateKey::stashes};
    Tracked<QList<RemoteInfo>> remotes{this, StateKey::remotes};
    Tracked<QList<SubmoduleInfo>> submodules{this, StateKey::submodules};
    AlwaysTracked<UserIdentity> userIdentity{this, StateKey::userIdentity};
    Tracked<std::optional<ParentBranchSyncInfo>> parentBranchSync{this, StateKey::parentBranchSync};
    Tracked<std::optional<QString>> dismissedParentSyncBranch{this, StateKey::dismissedParentSyncBranch};

    // --- History settings and paging. The state object writes the six settings back to the user
    // defaults on every write, so whoever assigns them (the window's history options) stores nothing. ---
    Tracked<QList<CommitGraphRow>> historyRows{this, StateKey::historyRows};
    Tracked<QString> historySearchQuery{this, StateKey::historySearchQuery};
    Tracked<bool> historyShowGraph{this, StateKey::historyShowGraph, true};
    Tracked<bool> historyFirstParentOnly{this, StateKey::historyFirstParentOnly, false};
    Tracked<bool> historyAllBranches{this, StateKey::historyAllBranches, false};
    Tracked<bool> historySortByDate{this, StateKey::historySortByDate, true};
    Tracked<HistoryGroupBy> historyGroupBy{this, StateKey::historyGroupBy, HistoryGroupBy::month};
    Tracked<bool> historyCompactRows{this, StateKey::historyCompactRows, false};
    Tracked<HistorySearchScope> historySearchScope{this, StateKey::historySearchScope, HistorySearchScope::message};
    Tracked<bool> historyReachedEnd{this, StateKey::historyReachedEnd, true};
    Tracked<bool> isLoadingHistoryPage{this, StateKey::isLoadingHistoryPage, false};
    Tracked<std::optional<HistoryPageContext>> historyPageContext{this, StateKey::historyPageContext};

    // --- Selection and inspector ---
    AlwaysTracked<CommitGraphLayoutEngine> historyPageLayout{this, StateKey::historyPageLayout};
    Tracked<qint64> historyLoadedCount{this, StateKey::historyLoadedCount, 0};
    Tracked<std::optional<HistoryCursor>> historyPageCursor{this, StateKey::historyPageCursor};
    Tracked<std::optional<CommitGraphRow>> selectedCommit{this, StateKey::selectedCommit};
    Tracked<std::optional<CommitDetail>> selectedCommitDetail{this, StateKey::selectedCommitDetail};
    Tracked<std::optional<QString>> selectedCommitFilePath{this, StateKey::selectedCommitFilePath};
    AlwaysTracked<std::optional<DiffDocument>> selectedCommitFileDiff{this, StateKey::selectedCommitFileDiff};
    Tracked<std::optional<QString>> selectedCommitFileOldPath{this, StateKey::selectedCommitFileOldPath};
    Tracked<CommitInspectorTab> inspectorTab{this, StateKey::inspectorTab, CommitInspectorTab::changeset};
    Tracked<QString> commitTreePath{this, StateKey::commitTreePath};
    Tracked<QList<GitTreeEntry>> commitTreeEntries{this, StateKey::commitTreeEntries};
    Tracked<std::optional<QString>> selectedBlobPath{this, StateKey::selectedBlobPath};
    Tracked<std::optional<QString>> selectedBlobText{this, StateKey::selectedBlobText};
    Tracked<QString> workingCopyFilterQuery{this, StateKey::workingCopyFilterQuery};
    Tracked<std::optional<WorkingTreeEntry>> selectedEntry{this, StateKey::selectedEntry};
    Tracked<bool> selectedEntryIsStaged{this, StateKey::selectedEntryIsStaged, false};

    // --- Diff presentation; the three settings are read back from the user defaults ---
    AlwaysTracked<std::optional<DiffDocument>> currentDiff{this, StateKey::currentDiff};
    Tracked<std::optional<QString>> currentDiffExpectedIndexOID{this, StateKey::currentDiffExpectedIndexOID};
    Tracked<bool> currentDiffAllowsPatching{this, StateKey::currentDiffAllowsPatching, true};
    Tracked<DiffContextSize> diffContextSize{this, StateKey::diffContextSize, DiffContextSize::three};
    Tracked<DiffWhitespaceMode> diffWhitespaceMode{this, StateKey::diffWhitespaceMode, DiffWhitespaceMode::showAll};
    Tracked<DiffLayoutMode> diffLayoutMode{this, StateKey::diffLayoutMode, DiffLayoutMode::unified};

    // --- Workspace loads ---
    Tracked<QList<ReflogEntry>> reflogEntries{this, StateKey::reflogEntries};
    Tracked<std::optional<QString>> selectedReflogSelector{this, StateKey::selectedReflogSelector};
    Tracked<bool> isLoadingReflog{this, StateKey::isLoadingReflog, false};
    Tracked<quint64> reflogLoadGeneration{this, StateKey::reflogLoadGeneration, 0};
    // A load of the open repository's reflog has landed, so `reflogEntries` is its reflog.
    Tracked<bool> hasLoadedReflog{this, StateKey::hasLoadedReflog, false};
    Tracked<QSet<QString>> reviewedContentHashes{this, StateKey::reviewedContentHashes};
    Tracked<QString> stashFilterQuery{this, StateKey::stashFilterQuery};
    Tracked<QSet<QString>> selectedStashOIDs{this, StateKey::selectedStashOIDs};
    Tracked<std::optional<StashInfo>> selectedStash{this, StateKey::selectedStash};
    AlwaysTracked<std::optional<StashDetail>> selectedStashDetail{this, StateKey::selectedStashDetail};
    Tracked<bool> isLoadingStashDetail{this, StateKey::isLoadingStashDetail, false};
    Tracked<QList<PullRequestItem>> pullRequests{this, StateKey::pullRequests};
    Tracked<bool> isLoadingPRs{this, StateKey::isLoadingPRs, false};
    Tracked<std::optional<QString>> prErrorMessage{this, StateKey::prErrorMessage};
    Tracked<std::optional<QUrl>> pullRequestsNextPageURL{this, StateKey::pullRequestsNextPageURL};
    Tracked<bool> isLoadingMorePRs{this, StateKey::isLoadingMorePRs, false};
    Tracked<bool> isLoadingLFSStatus{this, StateKey::isLoadingLFSStatus, false};
    Tracked<quint64> p2LoadGeneration{this, StateKey::p2LoadGeneration, 0};

    // --- Status, transcript and errors ---
    Tracked<std::optional<QString>> latestUndoLabel{this, StateKey::latestUndoLabel};
    Tracked<QList<GitTranscriptEntry>> transcriptEntries{this, StateKey::transcriptEntries};
    Tracked<bool> isTranscriptVisible{this, StateKey::isTranscriptVisible, false};
    // The three status texts are stored with credentials redacted, whoever writes them.
    Tracked<QString> statusMessage{this, StateKey::statusMessage, QStringLiteral("Ready")};
    Tracked<std::optional<QString>> lastError{this, StateKey::lastError};
    Tracked<QString> gitVersionString{this, StateKey::gitVersionString};

    // --- Activities ---
    Tracked<QList<ActivityItem>> activeActivities{this, StateKey::activeActivities};
    Tracked<std::optional<QString>> transientStatusMessage{this, StateKey::transientStatusMessage};

    // --- Local index ---
    Tracked<QStringList> indexedLocalRepositories{this, StateKey::indexedLocalRepositories};
    Tracked<qint64> indexedDirectoryCount{this, StateKey::indexedDirectoryCount, 0};
    Tracked<bool> isIndexingLocalRepos{this, StateKey::isIndexingLocalRepos, false};

    // --- Service accounts ---
    Tracked<QList<ServiceAccount>> serviceAccounts{this, StateKey::serviceAccounts};
    Tracked<std::optional<QUuid>> selectedServiceAccountId{this, StateKey::selectedServiceAccountId};
    Tracked<QMap<QUuid, QList<RemoteServiceRepository>>> serviceReposByAccount{this, StateKey::serviceReposByAccount};
    Tracked<QMap<QUuid, QList<SSHPublicKeyItem>>> serviceSSHKeysByAccount{this, StateKey::serviceSSHKeysByAccount};
    Tracked<QMap<QUuid, QString>> serviceErrorsByAccount{this, StateKey::serviceErrorsByAccount};
    Tracked<QSet<QUuid>> loadingServiceAccountIds{this, StateKey::loadingServiceAccountIds};
    Tracked<QString> serviceRepoSearchQuery{this, StateKey::serviceRepoSearchQuery};

    // --- View change callbacks: the window controller's regions re-render only through these ---
    AlwaysTracked<Callback> onModeDidChange{this, StateKey::onModeDidChange};
    AlwaysTracked<Callback> onSidebarDidChange{this, StateKey::onSidebarDidChange};
    AlwaysTracked<Callback> onWorkingCopyDidChange{this, StateKey::onWorkingCopyDidChange};
    AlwaysTracked<Callback> onHistoryDidChange{this, StateKey::onHistoryDidChange};
    AlwaysTracked<Callback> onCommitInspectorDidChange{this, StateKey::onCommitInspectorDidChange};
    AlwaysTracked<Callback> onDiffDidChange{this, StateKey::onDiffDidChange};
    AlwaysTracked<Callback> onTranscriptDidChange{this, StateKey::onTranscriptDidChange};
    AlwaysTracked<Callback> onStatusBarDidChange{this, StateKey::onStatusBarDidChange};
    AlwaysTracked<Callback> onPreferencesDidChange{this, StateKey::onPreferencesDidChange};
    AlwaysTracked<Callback> onKeybindingsDidChange{this, StateKey::onKeybindingsDidChange};
    AlwaysTracked<PresentFileCallback> onPresentFileHistory{this, StateKey::onPresentFileHistory};
    AlwaysTracked<PresentFileCallback> onPresentBlame{this, StateKey::onPresentBlame};

    // --- Background tasks and load generations ---
    Tracked<std::shared_ptr<FSEventsWatcher>> watcher{this, StateKey::watcher};
    Tracked<TaskHandle> historyTask{this, StateKey::historyTask};
    Tracked<TaskHandle> parentSyncTask{this, StateKey::parentSyncTask};
    Tracked<std::optional<QString>> parentSyncCacheKey{this, StateKey::parentSyncCacheKey};
    Tracked<TaskHandle> autoFetchTask{this, StateKey::autoFetchTask};
    Tracked<TaskHandle> indexerTask{this, StateKey::indexerTask};
    Tracked<quint64> hooksLoadGeneration{this, StateKey::hooksLoadGeneration, 0};
    Tracked<quint64> hookContentGeneration{this, StateKey::hookContentGeneration, 0};
    Tracked<QMap<QString, QString>> loginShellEnvCache{this, StateKey::loginShellEnvCache};
    Tracked<TaskHandle> transcriptTask{this, StateKey::transcriptTask};
    Tracked<quint64> diffLoadGeneration{this, StateKey::diffLoadGeneration, 0};
    Tracked<quint64> commitDetailGeneration{this, StateKey::commitDetailGeneration, 0};
    Tracked<quint64> treeLoadGeneration{this, StateKey::treeLoadGeneration, 0};
    Tracked<quint64> stashLoadGeneration{this, StateKey::stashLoadGeneration, 0};
    Tracked<quint64> prLoadGeneration{this, StateKey::prLoadGeneration, 0};
    Tracked<quint64> openGeneration{this, StateKey::openGeneration, 0};

    // Changed only through updatePreferences.
    Tracked<AppPreferences> preferences{this, StateKey::preferences};

    // Local branches, not archived, that are merged or stale.
    [[nodiscard]] qint64 cleanupBranchCount() const;

    // --- Start-up (AppStateConstruction.cpp) ---
    // Whether the start-up task has run all its steps: the login shell's environment, the git check
    // and the disk index (reused from the first window's findings when it has them) and the home
    // summaries, which every new window refreshes here once.
    [[nodiscard]] bool isStartupComplete() const { return m_startupComplete; }

    // --- Preferences (AppStatePreferences.cpp) ---
    // The only way to change settings: `edit` changes a copy; nothing happens when the copy equals
    // the current record. Otherwise saves, applies what changed, fires the callbacks and emits
    // preferencesDidChange.
    void updatePreferences(const std::function<void(AppPreferences &)> &edit);
    void applyAppearancePreference();
    void applyRunnerEnvironmentPreferences();

    // --- Automatic fetch (AppStateAutoFetch.cpp) ---
    void restartAutoFetchTimer();
    // The sleep between two automatic fetches; nothing for `never`.
    [[nodiscard]] static std::optional<std::chrono::milliseconds> autoFetchPeriod(AutoFetchInterval interval);

    // --- Activities and status texts (AppStateActivities.cpp) ---
    QUuid beginActivity(const QString &title, std::optional<double> progress, int delayMilliseconds);
    void updateActivity(const QUuid &id, const std::optional<QString> &title, std::optional<double> progress);
    void endActivity(const QUuid &id, const std::optional<QString> &completionMessage);
    void dismissLastError();
    void reportUnrecoverableLargeFiles(const QStringList &paths);
    [[nodiscard]] const QHash<QUuid, TaskHandle> &pendingActivityTasks() const { return m_pendingActivityTasks; }
    [[nodiscard]] const QHash<QUuid, ActivityItem> &pendingActivityItems() const { return m_pendingActivityItems; }
    [[nodiscard]] const TaskHandle &transientStatusTask() const { return m_transientStatusTask; }

    // --- The action path (AppStateActions.cpp) ---
    // The one road of the user's write actions: `body` runs on the open service off the GUI thread;
    // `done` receives the outcome after the refresh that follows a success.
    void runAction(const QString &title, bool reloadHistoryAfter, ActionBody body,
                   std::function<void(const ActionOutcome &)> done = {});
    // Writes the profile's non-empty fields into the open repository's local config, as an action.
    void applyUserProfile(const UserProfile &profile, std::function<void(const ActionOutcome &)> done = {});

    // --- Opening (AppStateOpening.cpp) ---
    // Shows the repository of any folder inside it, after the trust review; a newer open supersedes
    // an older one still running. `done` runs when the open has ended, also when it changed nothing.
    void openRepository(const QString &folder, bool recordHistory, std::function<void()> done = {});
    // The trust review of the folder's repository with this window's runner, defaults and confirmer.
    void ensureRepositoryTrusted(const QString &folder, std::function<void(bool trusted)> answered);
    // Two folder paths name the same folder once standardised.
    [[nodiscard]] static bool isSameFolder(const QString &a, const QString &b);

    // --- Adding, creating and cloning (AppStateAdding.cpp). `done` runs when the step has ended,
    // after the open that follows it. ---
    // Bookmarks the repository of any folder inside it, in `folderId` or the folder the home is
    // filtered by.
    void addLocalRepository(const QString &folder, const std::optional<QString> &folderId, bool openAfter,
                            std::function<void()> done = {});
    void createNewRepository(const QString &folder, const QString &defaultBranch,
                             const std::optional<QString> &folderId, std::function<void()> done = {});
    // Clones into a new folder, named after the repository, inside `parentFolder`.
    void cloneRepository(const QString &remoteURL, const QString &parentFolder, const std::optional<QString> &folderId,
                         std::function<void()> done = {});
    // The name of the folder a clone of the URL goes into: its last path piece without ".git".
    [[nodiscard]] static QString cloneFolderName(const QString &remoteURL);

    // --- Watcher and worktree summaries (AppStateWatcher.cpp) ---
    void startWatcher(const RepositoryContext &context);
    void refreshWorktreeSummaries(std::function<void()> done = {});

    // --- Refresh and history (AppStateRefresh.cpp, AppStateHistory.cpp) ---
    // Reads the open repository's status and refs at once and publishes them; `done` runs when the
    // cycle has ended, also when it published nothing.
    void refreshWorkingCopyAndRefs(std::function<void()> done = {});
    // A refresh, then a new listing of the history the current section shows.
    void refreshAll(std::function<void()> done = {});
    // Starts the parent-branch check when the branch tips it depends on changed since the last one.
    void scheduleParentBranchSyncCheck(const std::shared_ptr<GitRepositoryService> &service,
                                       const QList<BranchInfo> &branchList);
    // Starts a new listing of the branch's history (HEAD's when absent) from the current settings.
    void reloadHistory(const std::optional<QString> &ref);
    // The branch whose history the current section shows.
    [[nodiscard]] std::optional<QString> historySectionBranch() const;
    // Reads at most 1000 entries of the HEAD reflog into `reflogEntries`; a newer load or another
    // repository drops the result.
    void loadReflog();
    // History paging: the next page of the listing shown, unless one is loading or the end was reached.
    void loadMoreHistory();
    void startHistoryPage(const std::shared_ptr<GitRepositoryService> &service, const HistoryPageContext &context,
                          const std::optional<QString> &previousSelectedOID, bool isInitial);

    // --- Home (AppStateHome.cpp) ---
    void reloadFoldersAndBookmarks();
    // Folder and bookmark changes: a store failure sets lastError and leaves the lists as they were.
    void createFolder(const QString &name);
    void deleteFolder(const QString &id);
    void assignBookmark(const QString &path, const std::optional<QString> &folderId);
    void removeBookmark(const QString &path);
    void refreshAllRepoSummaries(std::function<void()> done = {});
    void reindexLocalRepositories(std::function<void()> done = {});

    // --- Navigation (AppStateNavigation.cpp). `done` runs when the step has ended. ---
    [[nodiscard]] bool canGoBack() const;
    [[nodiscard]] bool canGoForward() const;
    void goBack(std::function<void()> done = {});
    void goForward(std::function<void()> done = {});
    // Also refreshes the home's summaries, except when the home is already shown.
    void showRepositoriesHome(std::function<void()> done = {});
    // Loads the selected account once, the first time the hub shows it.
    void showServicesHub(std::function<void()> done = {});

    // --- Service accounts (AppStateAccounts.cpp) ---
    void refreshServiceAccount(const ServiceAccount &account, std::function<void()> done = {});
    // `done` has the keyring's failure, in which case nothing changed.
    void saveServiceAccount(const ServiceAccount &account, const std::optional<QString> &token,
                            std::function<void(const std::optional<QString> &error)> done = {});
    void deleteServiceAccount(const QUuid &id, std::function<void()> done = {});
    void createRemoteRepository(const ServiceAccount &account, const QString &name, const QString &description,
                                bool isPrivate, const QString &azureProject,
                                std::function<void(const EngineOutcome<RemoteServiceRepository> &)> done);

    // --- Diff settings (AppStateDiff.cpp) ---
    [[nodiscard]] DiffOptions diffOptions() const;
    void setDiffLayoutMode(DiffLayoutMode mode);
    void reloadCommitFileDiff();

    void requestFileHistory(const QString &path, const std::optional<QString> &revision);
    void requestBlame(const QString &path, const std::optional<QString> &revision);

    // --- Working copy: its diff loads and options, whole-file staging (AppStateWorkingCopy.cpp) ---
    // Shows the entry's staged or unstaged side (an untracked file unstaged as a new file) with the
    // index blob it was read against; a newer load supersedes an older one; errors go to lastError.
    void loadDiff(const WorkingTreeEntry &entry, bool staged, std::function<void()> done = {});
    // Set, store in the user defaults and reload the diffs shown.
    void setDiffContextSize(DiffContextSize size);
    void setDiffWhitespaceMode(DiffWhitespaceMode mode);
    void reloadVisibleDiffs();
    // Stages the entry when it has an unstaged side (a conflicted one is thereby marked resolved),
    // else unstages it, through the action path.
    void stageOrUnstageEntry(const WorkingTreeEntry &entry, std::function<void(const ActionOutcome &)> done = {});
    // The open repository's worktree folder, where the entries' files are.
    [[nodiscard]] std::optional<QString> currentWorktreeRoot() const;

    // --- Commit views: the inspector's loads (AppStateCommitInspector.cpp) and the composer's AI
    // message (AppStateAICommitMessage.cpp). `done` runs when a load has ended, also when it was
    // dropped as stale or published nothing. ---
    static constexpr qint64 blobPreviewLimitBytes = 65'536;
    void selectCommit(const CommitGraphRow &row, std::function<void()> done = {});
    void selectCommitFile(const QString &path, const std::optional<QString> &oldPath,
                          std::function<void()> done = {});
    void navigateCommitTree(const QString &subpath, std::function<void()> done = {});
    void previewTreeBlob(const GitTreeEntry &entry, std::function<void()> done = {});
    // Writes nothing into the state: the caller shows the message or the failure.
    void generateAICommitMessage(std::function<void(const AICommitMessageResult &)> done);

    // --- Windows: what the window manager reads of the open repository ---
    // The worktree root of the repository the state has open, if any.
    [[nodiscard]] std::optional<QString> openRepositoryRoot() const { return currentRoot(); }

    // --- Chunk and line staging of the shown working-copy diff, review marks and the image loads
    // (AppStateDiffStaging.cpp). An action's `done` runs when it has ended, also when it did nothing. ---
    using ImageDiffDone = std::function<void(std::optional<ImageDiffPayload>)>;
    static constexpr qint64 imageDiffByteLimit = ImageDiffSupport::maxImageBytes;
    // The added and removed lines of one chunk; nothing for an index outside the document's chunks.
    [[nodiscard]] static std::optional<QSet<qint64>> changedLinesOfHunk(const DiffDocument &document,
                                                                        qint64 hunkIndex);
    // Stages the chunk's changed lines of `currentDiff`, or unstages them when the staged side is
    // shown; nothing unless the diff allows patching.
    void stageOrUnstageHunk(qint64 hunkIndex, std::function<void(const ActionOutcome &)> done = {});
    // Stages (unstages, for the staged side) exactly those lines of one chunk of `currentDiff`, taken
    // now, refused by git's side when the index no longer holds the blob the diff was read against.
    void stageOrUnstageLines(qint64 hunkIndex, const QSet<qint64> &lineIndices,
                             std::function<void(const ActionOutcome &)> done = {});
    void toggleHunkReviewed(const QString &contentHash);
    // The payload, or nothing without an open repository (or selected entry) or after a failure,
    // whose text then becomes lastError.
    void imageDiff(const QString &commit, const QString &path, const std::optional<QString> &oldPath,
                   ImageDiffDone done);
    void imageDiffForSelectedEntry(ImageDiffDone done);

    // --- Undo, stash, stopped-operation, history-rewrite, line-discard and conflict commands
    // (AppStateUndo.cpp, AppStateStash.cpp, AppStateStoppedOperations.cpp, AppStateRewrite.cpp,
    // AppStateConflicts.cpp). `done` runs when the command has ended, also when it did nothing. ---
    static constexpr const char *undoHint = " — Ctrl+Alt+Z to undo";
    using OperationStepBody =
        std::function<RepositoryOperationOutcome(const HistoryRewriteService &rewrites, const CancellationToken &token)>;
    struct ConflictLoad {
        ConflictFileVersions versions;
        std::optional<MergeConflictDocument> document; // only for versions that merge as text
    };
    // Undoes the newest journaled step of this worktree and says how it went.
    void performUndo(std::function<void()> done = {});
    void stashHunksOfCurrentDiff(const QList<qint64> &hunkIndices, const std::optional<QString> &message,
                                 std::function<void()> done = {});
    void stashPathsUndoable(const QStringList &paths, const std::optional<QString> &message,
                            std::function<void()> done = {});
    void applyStashFile(const StashInfo &stash, const QString &path, std::function<void()> done = {});
    void dropStashesUndoable(const QList<StashInfo> &stashesToDrop, std::function<void()> done = {});
    // The operation the last status snapshot found in progress.
    [[nodiscard]] std::optional<RepositoryOperationState> operationState() const;
    // A history-changing step that can stop half way: the action path, with a stop reported as such.
    void runOperationStep(const QString &title, OperationStepBody body, std::function<void()> done = {});
    void continueOperation(std::function<void()> done = {});
    void skipOperation(std::function<void()> done = {});
    void abortOperation(std::function<void()> done = {});
    // Nothing without an open service; a refusal is shown and answers nothing.
    void prepareInteractiveRebase(const QString &from,
                                  std::function<void(const std::optional<InteractiveRebaseRange> &)> done);
    void runInteractiveRebase(const InteractiveRebaseRange &range, const QList<InteractiveRebaseStep> &steps,
                              std::function<void()> done = {});
    void rewordCommit(const QString &oid, const QString &message, std::function<void()> done = {});
    void fixupIntoCommit(const QString &oid, std::function<void()> done = {});
    // The commit's whole message without line breaks at its ends; nothing when git cannot be asked.
    void fullCommitMessage(const QString &oid, std::function<void(const std::optional<QString> &)> done);
    // Discards lines of one chunk of the unstaged diff on screen, guarded by the index blob it was read with.
    void discardLinesInCurrentDiff(qint64 hunkIndex, const std::set<qint64> &lineIndices,
                                   std::function<void()> done = {});
    void loadConflict(const QString &path, std::function<void(const EngineOutcome<ConflictLoad> &)> done);
    void saveConflictResolution(const QString &path, const QByteArray &content, std::function<void()> done = {});
    // The whole file from one side, or the file as it stands marked resolved.
    void resolveConflictUsing(const QString &path, ConflictResolutionSide side, std::function<void()> done = {});
    void markConflictResolved(const QString &path, std::function<void()> done = {});
    [[nodiscard]] QString externalMergeToolDisplayName() const;
    void openInExternalMergeTool(const QString &path, std::function<void()> done = {});

    // --- The conflict resolver's presenter, which the window installs (AppStateConflicts.cpp) ---
    using PresentConflictCallback = std::function<void(const QString &path)>;
    AlwaysTracked<PresentConflictCallback> onPresentConflictResolver{this, StateKey::onPresentConflictResolver};
    // Shows the resolver for the path; nothing without a presenter.
    void requestConflictResolver(const QString &path);

private:
    using StoppingActionBody = std::function<std::optional<RepositoryOperationState>(GitRepositoryService &service,
                                                                                      const CancellationToken &token)>;
    // The action path for a body that may leave an operation stopped (the state it answers): such a
    // step never reads " succeeded"; after the refresh the status says `stoppedText` of that state.
    void runActionPath(const QString &title, bool reloadHistoryAfter, StoppingActionBody body,
                       std::function<QString(const RepositoryOperationState &)> stoppedText,
                       std::function<void(const ActionOutcome &)> done);
    // An action's end for a caller that needs only to know it ended.
    [[nodiscard]] static std::function<void(const ActionOutcome &)> whenEnded(std::function<void()> done);
    // Makes the rewrite topics of the service open now; called on the worker, as it touches files.
    [[nodiscard]] std::function<HistoryRewriteService()> rewriteServiceFactory() const;
    // Loads the selected entry's diff of one side again, when the entry is still listed.
    void reloadSelectedEntryDiff(bool staged, std::function<void()> done);

signals:
    // After every effective preference change; the window manager copies the record to the other windows.
    void preferencesDidChange();
    void startupFinished();

private:
    // Calls a view change callback when one is installed.
    static void fire(const Callback &callback)
    {
        if (callback)
            callback();
    }
    static quint64 bump(Tracked<quint64> &generation)
    {
        return generation.mutate([](quint64 &value) { return ++value; });
    }

    void openStore();
    void readStoredViewSettings();
    void runStartupTask();
    void startupLoginShellStep();
    void startupGitVersionStep();
    void startupSummariesStep();
    void startupIndexStep();
    void finishStartup();
    void startTranscriptListener();
    void scheduleAutoFetch(const TaskHandle &task, std::chrono::milliseconds period);
    void autoFetchWake(const TaskHandle &task, std::chrono::milliseconds period);
    void refreshSummaries(const QStringList &repositoryFolders, const std::optional<QString> &activityTitle,
                          std::function<void(const RepoSummaryStatus &)> apply, std::function<void()> done);
    void publishDiskIndex(const LocalRepositoryIndex &index);
    // Opening once the review passed: `reviewed` is where the review found the repository, if it did.
    void openTrustedRepository(const QString &folder, const std::optional<RepositoryContext> &reviewed,
                               bool recordHistory, std::function<void()> finish);
    void installOpenedService(std::shared_ptr<GitRepositoryService> service,
                              const std::optional<QString> &previousRoot, AppViewMode previousMode,
                              bool recordHistory);
    void resetRepositoryScopedState();
    void repairStashSelection(const QList<StashInfo> &previous, const QSet<QString> &previousSelection);
    void selectStashes(const QSet<QString> &oids);
    void loadStashDetail(const StashInfo &stash);
    void repairWorkingCopySelection(const std::shared_ptr<GitRepositoryService> &service, quint64 ticket,
                                    std::function<void()> done);
    void loadWorkingCopyDiff(const std::shared_ptr<GitRepositoryService> &service, quint64 ticket,
                             const WorkingTreeEntry &entry, bool staged, std::function<void()> done);
    void stopWatcher();
    bool changeHomeLists(const std::function<void(BrindlemoorStore &)> &change);
    [[nodiscard]] std::optional<QString> currentRoot() const;
    [[nodiscard]] bool hasServiceAccount(const QUuid &id) const;
    void loadServiceAccount(const QUuid &id, std::function<void()> done);
    void followModeWithWatcher();

    QHash<QUuid, TaskHandle> m_pendingActivityTasks;
    QHash<QUuid, ActivityItem> m_pendingActivityItems;
    TaskHandle m_transientStatusTask;
    bool m_startupComplete = false;
    // The service this window counts as a user of its repository (RepositoryServiceUsers).
    std::shared_ptr<GitRepositoryService> m_retainedService;
    QHash<QUuid, quint64> m_serviceLoadGenerations;
    // The opening's refresh held back until the new listing's first rows (AppStateOpening.cpp).
    void refreshWorkingCopyAndRefs(std::function<void()> done, std::shared_ptr<FirstRowsSignal> heldUntil);
    std::shared_ptr<FirstRowsSignal> m_historyFirstRows;
    // The watcher starts off the GUI thread; refreshes whose reads began before it watched are
    // caught up with once it does (AppStateWatcher.cpp).
    void watcherDidStart(const std::shared_ptr<WatcherStartRace> &race);
    void refreshReadsDidLand();
    std::shared_ptr<WatcherStartRace> m_watcherStart;
    int m_refreshReadsInFlight = 0;
    bool m_watcherCatchUpDue = false;
};

} // namespace brindlemoor

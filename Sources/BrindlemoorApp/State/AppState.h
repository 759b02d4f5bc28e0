#pragma once
// The state object of one main window, its facade: the mode and navigation, the activities and
// status texts, the action path, the preferences, the transcript mirror and the automatic fetch, and
// the topic states that hold the rest (the open repository's session, its history, its working copy,
// its reflog, its ref comparison, its pull requests, its stashes and the home, operations, accounts, submodules,
// hooks and outside integrations). Built and used on the GUI thread; engine work runs off it through
// EngineCall and comes back to it.

#include "State/AppStateSetup.h"
#include "State/AppStateTypes.h"
#include "State/StateKey.h"
#include "Support/EngineCall.h"
#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Git/GitEnvironment.h"
#include "Git/GitStatusParser.h"
#include "Git/GitTranscript.h"
#include "Git/RepositoryOperationState.h"
#include "History/Reflog.h"
#include "Preferences/AppPreferences.h"
#include "Preferences/AppPreferencesPersistence.h"
#include "Preferences/UserProfiles.h"
#include "Repository/RepositoryRemotes.h"
#include "Repository/RepositoryStaging.h"
#include "Repository/RepositoryTypes.h"
#include "Store/BrindlemoorStore.h"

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

class AccountsState;
class Clock;
class CompareState;
class GitRepositoryService;
class GitRunner;
class HistoryRewriteService;
class HistoryState;
class HomeState;
class HooksState;
class IntegrationsState;
class OperationsState;
class PullRequestsState;
class ReflogState;
class SessionState;
class StartupFindings;
class StashState;
class SubmodulesState;
class WorkingCopyState;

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
    std::shared_ptr<GitRunner> m_runner;
    std::shared_ptr<BrindlemoorStore> m_store;
    QString m_undoPayloadDir;
    std::shared_ptr<UpdateChecks> m_updateManager;
    std::shared_ptr<StartupFindings> m_findings;
    // The topics, made once the collaborators above exist.
    std::unique_ptr<SessionState> m_session;
    std::unique_ptr<HistoryState> m_history;
    std::unique_ptr<WorkingCopyState> m_workingCopy;
    std::unique_ptr<HomeState> m_home;
    std::unique_ptr<AccountsState> m_accounts;
    std::unique_ptr<OperationsState> m_operations;
    std::unique_ptr<StashState> m_stash;
    std::unique_ptr<CompareState> m_compare;
    std::unique_ptr<ReflogState> m_reflog;
    std::unique_ptr<SubmodulesState> m_submodules;
    std::unique_ptr<HooksState> m_hooks;
    std::unique_ptr<PullRequestsState> m_pullRequests;
    std::unique_ptr<IntegrationsState> m_integrations;

public:
    using ActivityItem = brindlemoor::ActivityItem;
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
    [[nodiscard]] const std::shared_ptr<StartupFindings> &startupFindings() const { return m_findings; }
    [[nodiscard]] const std::shared_ptr<Clock> &clock() const { return m_clock; }
    [[nodiscard]] const UserDefaults &userDefaults() const { return m_defaults; }
    [[nodiscard]] const CommandInstaller &commandInstaller() const { return m_setup.installCommand; }

    // --- Topics ---
    [[nodiscard]] SessionState &session() const { return *m_session; }
    [[nodiscard]] HistoryState &history() const { return *m_history; }
    [[nodiscard]] WorkingCopyState &workingCopy() const { return *m_workingCopy; }
    [[nodiscard]] HomeState &home() const { return *m_home; }
    [[nodiscard]] AccountsState &accounts() const { return *m_accounts; }
    [[nodiscard]] OperationsState &operations() const { return *m_operations; }
    [[nodiscard]] StashState &stash() const { return *m_stash; }
    [[nodiscard]] CompareState &compare() const { return *m_compare; }
    [[nodiscard]] ReflogState &reflog() const { return *m_reflog; }
    [[nodiscard]] SubmodulesState &submodules() const { return *m_submodules; }
    [[nodiscard]] HooksState &hooks() const { return *m_hooks; }
    [[nodiscard]] PullRequestsState &pullRequests() const { return *m_pullRequests; }
    [[nodiscard]] IntegrationsState &integrations() const { return *m_integrations; }

    // --- Modes, sections and repository state ---
    AlwaysTracked<std::optional<StoreRecoveryIssue>> storeRecoveryIssue{this, StateKey::storeRecoveryIssue};
    Tracked<AppViewMode> appMode{this, StateKey::appMode, AppViewMode::repositoriesHome};
    Tracked<WorkspaceSection> activeSection{this, StateKey::activeSection, WorkspaceSection::history()};
    Tracked<QStringList> navBackStack{this, StateKey::navBackStack};
    Tracked<QStringList> navForwardStack{this, StateKey::navForwardStack};

    // --- Status, transcript and errors ---
    Tracked<QList<GitTranscriptEntry>> transcriptEntries{this, StateKey::transcriptEntries};
    Tracked<bool> isTranscriptVisible{this, StateKey::isTranscriptVisible, false};
    // The three status texts are stored with credentials redacted, whoever writes them.
    Tracked<QString> statusMessage{this, StateKey::statusMessage, QStringLiteral("Ready")};
    Tracked<std::optional<QString>> lastError{this, StateKey::lastError};
    Tracked<QString> gitVersionString{this, StateKey::gitVersionString};

    // --- Activities ---
    Tracked<QList<ActivityItem>> activeActivities{this, StateKey::activeActivities};
    Tracked<std::optional<QString>> transientStatusMessage{this, StateKey::transientStatusMessage};

    // --- Background tasks ---
    Tracked<TaskHandle> autoFetchTask{this, StateKey::autoFetchTask};
    Tracked<QMap<QString, QString>> loginShellEnvCache{this, StateKey::loginShellEnvCache};
    // The keyring could not keep the secret custom variables' values (no Secret Service): they last
    // as long as this session.
    Tracked<bool> environmentSecretsForSessionOnly{this, StateKey::environmentSecretsForSessionOnly, false};
    Tracked<TaskHandle> transcriptTask{this, StateKey::transcriptTask};

    // Changed only through updatePreferences.
    Tracked<AppPreferences> preferences{this, StateKey::preferences};

    // --- Start-up (AppStateConstruction.cpp) ---
    // Whether the start-up task has run all its steps: the login shell's environment, the git check
    // and the disk index (reused from the first window's findings when it has them) and the home
    // summaries, which every new window refreshes here once.
    [[nodiscard]] bool isStartupComplete() const { return m_startupComplete; }

    // --- Preferences (AppStatePreferences.cpp) ---
    // The only way to change settings: `edit` changes a copy; nothing happens when the copy equals
    // the current record. Otherwise saves, applies what changed and emits preferencesDidChange.
    void updatePreferences(const std::function<void(AppPreferences &)> &edit);
    // The login shell's variables (when the settings ask for them) with the custom ones over them:
    // what git's children and the outside tools get on top of the program's own.
    [[nodiscard]] GitEnvironment userEnvironmentVariables() const;
    // A runner's git, agent socket and variables from `settings`, the login shell's (empty until read)
    // under the custom ones: how every state's runner is set up, and the launch's before any state.
    static void configureRunner(GitRunner &runner, const AppPreferences &settings,
                                const QMap<QString, QString> &loginShell);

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
    // The same for a body that hands git's progress lines to `progress`: the activity shows the
    // latest line after the title, with how far git says it is where it gives a percentage.
    using ProgressReader = std::function<void(const QString &line)>;
    using ProgressActionBody =
        std::function<void(GitRepositoryService &service, const CancellationToken &token, const ProgressReader &progress)>;
    void runProgressAction(const QString &title, bool reloadHistoryAfter, ProgressActionBody body,
                           std::function<void(const ActionOutcome &)> done = {});
    // A reader for any thread that shows each line in the activity, after `title`.
    [[nodiscard]] ProgressReader activityProgress(const QUuid &activity, const QString &title);
    // An action's end for a caller that needs only to know it ended.
    [[nodiscard]] static std::function<void(const ActionOutcome &)> whenEnded(std::function<void()> done);

    // --- Navigation (AppStateNavigation.cpp). `done` runs when the step has ended. ---
    [[nodiscard]] bool canGoBack() const;
    [[nodiscard]] bool canGoForward() const;
    void goBack(std::function<void()> done = {});
    void goForward(std::function<void()> done = {});
    // Also refreshes the home's summaries, except when the home is already shown.
    void showRepositoriesHome(std::function<void()> done = {});
    // Loads the selected account once, the first time the hub shows it.
    void showServicesHub(std::function<void()> done = {});

    // --- Sections (AppStateSections.cpp) ---
    // Every way into a section: shows it and starts what it shows (the history of its branch, the
    // stash to show, the pull requests, the worktrees' summaries, the hooks, the reflog, the submodules and LFS status). A switch clears nothing: each section
    // keeps what it last showed until its own load replaces it.
    void selectSection(const WorkspaceSection &section);

    // The branch whose history the current section shows.
    [[nodiscard]] std::optional<QString> historySectionBranch() const;

private:
    using StoppingActionBody = std::function<std::optional<RepositoryOperationState>(GitRepositoryService &service,
                                                                                      const CancellationToken &token)>;
    // The action path for a body that may leave an operation stopped (the state it answers): such a
    // step never reads " succeeded"; after the refresh the status says `stoppedText` of that state.
    void runActionPath(const QString &title, bool reloadHistoryAfter, StoppingActionBody body,
                       std::function<QString(const RepositoryOperationState &)> stoppedText,
                       std::function<void(const ActionOutcome &)> done);
    using ReportingActionBody = std::function<std::optional<RepositoryOperationState>(
        GitRepositoryService &service, const CancellationToken &token, const ProgressReader &progress)>;
    void runReportingActionPath(const QString &title, bool reloadHistoryAfter, ReportingActionBody body,
                                std::function<QString(const RepositoryOperationState &)> stoppedText,
                                std::function<void(const ActionOutcome &)> done);
    // Makes the rewrite topics of the service open now; called on the worker, as it touches files.
    [[nodiscard]] std::function<HistoryRewriteService()> rewriteServiceFactory() const;

    // The operations' steps that can stop and the working copy's line discards, journaled rewrites,
    // reach the action path and the rewrite services through these.
    friend class OperationsState;
    friend class WorkingCopyState;

signals:
    // After every effective preference change; the window manager copies the record to the other windows.
    void preferencesDidChange();
    void startupFinished();

private:
    void applyAppearancePreference();
    void applyRunnerEnvironmentPreferences();
    // The secret custom variables' values into the keyring, and back from it at construction.
    void storeEnvironmentSecrets();
    void restoreEnvironmentSecrets();
    [[nodiscard]] QString environmentSecretsService() const;
    // The automatic fetch (AppStateAutoFetch.cpp) starts again after every change of its interval.
    void restartAutoFetchTimer();
    // The sleep between two automatic fetches; nothing for `never`.
    [[nodiscard]] static std::optional<std::chrono::milliseconds> autoFetchPeriod(AutoFetchInterval interval);
    // The home's lists when they were read with a database opened ahead.
    [[nodiscard]] std::optional<HomeState::StoredLists> openStore();
    void runStartupTask();
    void startupLoginShellStep();
    void startupGitVersionStep();
    void startupSummariesStep();
    void startupIndexStep();
    void finishStartup();
    void startTranscriptListener();
    void scheduleAutoFetch(const TaskHandle &task, std::chrono::milliseconds period);
    void autoFetchWake(const TaskHandle &task, std::chrono::milliseconds period);

    QHash<QUuid, TaskHandle> m_pendingActivityTasks;
    QHash<QUuid, ActivityItem> m_pendingActivityItems;
    TaskHandle m_transientStatusTask;
    bool m_startupComplete = false;
    // Keyring writes run on the I/O pool one at a time, and one that was overtaken writes nothing.
    struct KeyringWrites;
    std::shared_ptr<KeyringWrites> m_environmentKeyring;
    quint64 m_environmentKeyringGeneration = 0;
};

} // namespace brindlemoor

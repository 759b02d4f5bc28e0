// Construction of a window's state object and the start-up task each new window runs: the login
// shell's environment, the git version check, the home summaries and the disk index.

#include "State/AppState.h"

#include "Git/GitEnvironment.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "State/Accounts/AccountsState.h"
#include "State/Compare/CompareState.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Hooks/HooksState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Operations/OperationsState.h"
#include "State/PullRequests/PullRequestsState.h"
#include "State/Reflog/ReflogState.h"
#include "State/Stash/StashState.h"
#include "State/Session/SessionState.h"
#include "State/Submodules/SubmodulesState.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "State/StartupFindings.h"
#include "Support/Clock.h"
#include "Support/Confirmer.h"
#include "Support/EngineCall.h"
#include "Support/ErrorText.h"
#include "Support/OneShotEvent.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace brindlemoor {

namespace {

// How long the startup's summaries wait at most for the first rows of a repository opened meanwhile.
constexpr std::chrono::milliseconds startupSummariesHoldLimit{1000};

AppStateSetup completed(AppStateSetup setup)
{
    if (setup.storeURL.isEmpty())
        setup.storeURL = BrindlemoorStore::defaultStoreURL();
    if (!setup.clock)
        setup.clock = Clock::system();
    return setup;
}

QString failureText(const std::optional<QString> &error)
{
    return error.value_or(QStringLiteral("The operation was cancelled."));
}

} // namespace

AppState::AppState(AppStateSetup setup, QObject *parent)
    : TrackedObject(parent),
      m_setup(completed(std::move(setup))),
      m_clock(m_setup.clock),
      m_defaults(m_setup.defaults.value_or(UserDefaults::standard())),
      m_preferencesPersistence(m_defaults),
      m_undoPayloadDir(QFileInfo(m_setup.storeURL).absolutePath() + QStringLiteral("/undo-payloads")),
      m_findings(m_setup.sharedFindings ? m_setup.sharedFindings : std::make_shared<StartupFindings>())
{
    // No shown text may carry a token from a remote URL, whoever writes it.
    statusMessage.setNormalizer([](QString &text) { text = ErrorText::redacted(text); });
    const auto redactOptional = [](std::optional<QString> &text) {
        if (text)
            *text = ErrorText::redacted(*text);
    };
    lastError.setNormalizer(redactOptional);
    transientStatusMessage.setNormalizer(redactOptional);

    preferences.initialize(m_preferencesPersistence.load());

    if (m_setup.sharedUpdateManager)
        m_updateManager = m_setup.sharedUpdateManager;
    else if (m_setup.makeUpdateManager)
        m_updateManager = m_setup.makeUpdateManager(m_setup.enableAutoUpdater, preferences.get());

    m_runner = m_setup.runner ? std::exchange(m_setup.runner, nullptr)
                              : std::make_shared<GitRunner>(std::make_shared<GitTranscriptStore>(transcriptStoreCapacity));
    std::optional<HomeState::StoredLists> homeLists = openStore();
    m_session = std::make_unique<SessionState>(*this, m_setup);
    m_history = std::make_unique<HistoryState>(*this, m_defaults);
    m_workingCopy = std::make_unique<WorkingCopyState>(*this, m_defaults);
    m_home = std::make_unique<HomeState>(*this, m_setup.beforeQuickSummary);
    m_accounts = std::make_unique<AccountsState>(*this, ServiceAccountsPersistence(m_defaults));
    m_operations = std::make_unique<OperationsState>(*this);
    m_stash = std::make_unique<StashState>(*this);
    m_submodules = std::make_unique<SubmodulesState>(*this);
    m_hooks = std::make_unique<HooksState>(*this);
    m_compare = std::make_unique<CompareState>(*this);
    m_reflog = std::make_unique<ReflogState>(*this);
    m_pullRequests = std::make_unique<PullRequestsState>(*this, m_setup.hostingEndpoints.value_or(HostingEndpoints()));
    m_integrations = std::make_unique<IntegrationsState>(*this);

    applyAppearancePreference();
    // The login-shell cache is still empty here: the runner gets the custom variables only, and
    // the secret ones' values once the keyring has given them.
    applyRunnerEnvironmentPreferences();
    restoreEnvironmentSecrets();
    restartAutoFetchTimer();
    if (homeLists)
        m_home->showFoldersAndBookmarks(std::move(*homeLists), m_home->beginListsRead());
    else
        m_home->reloadFoldersAndBookmarks();
    startTranscriptListener();

    // After the constructor has returned, so the window can connect to what the task reports.
    QMetaObject::invokeMethod(this, &AppState::runStartupTask, Qt::QueuedConnection);
}

AppState::~AppState()
{
    // The listener's job would otherwise wait on the store's stream for as long as a service keeps
    // the runner alive.
    transcriptTask->cancel();
    // The topics go first, while the collaborators they reach are still there.
    m_integrations.reset();
    m_pullRequests.reset();
    m_reflog.reset();
    m_compare.reset();
    m_hooks.reset();
    m_submodules.reset();
    m_stash.reset();
    m_operations.reset();
    m_accounts.reset();
    m_home.reset();
    m_workingCopy.reset();
    m_history.reset();
    m_session.reset();
}

std::optional<HomeState::StoredLists> AppState::openStore()
{
    const QString &location = m_setup.storeURL;
    if (m_setup.takeStoreOpenedAhead) {
        if (AppStateSetup::StoreOpenedAhead ahead = m_setup.takeStoreOpenedAhead(location); ahead.store) {
            m_store = std::move(ahead.store);
            return std::move(ahead.homeLists);
        }
    }
    using Opened = std::shared_ptr<BrindlemoorStore>;
    const EngineOutcome<Opened> opened = EngineCall::runHere(
        [&](const CancellationToken &) { return std::make_shared<BrindlemoorStore>(location); }, CancellationToken());
    if (opened.value) {
        m_store = *opened.value;
        return std::nullopt;
    }
    const QString firstFailure = failureText(opened.error);
    const EngineOutcome<Opened> temporary = EngineCall::runHere(
        [&](const CancellationToken &) -> Opened {
            return m_setup.openTemporaryStore ? m_setup.openTemporaryStore() : BrindlemoorStore::inMemory();
        },
        CancellationToken());
    if (temporary.value) {
        m_store = *temporary.value;
        storeRecoveryIssue = StoreRecoveryIssue{location, firstFailure};
        return std::nullopt;
    }
    const Alert alert{Alert::Style::critical, QStringLiteral("Brindlemoor cannot start"),
                      QStringLiteral("The database at ") + location + QStringLiteral(" could not be opened (")
                          + firstFailure + QStringLiteral("), ")
                          + QStringLiteral("and no temporary database could be created either (")
                          + failureText(temporary.error) + QStringLiteral(")."),
                      {QStringLiteral("Quit")}};
    if (m_setup.confirmer)
        m_setup.confirmer->present(alert, [](int) {});
    else
        std::fprintf(stderr, "%s: %s\n", qPrintable(alert.message), qPrintable(alert.informativeText));
    if (m_setup.exitProcess)
        m_setup.exitProcess(1);
    else
        std::exit(1);
    throw StartupAborted();
}

void AppState::runStartupTask()
{
    startupLoginShellStep();
}

void AppState::startupLoginShellStep()
{
    if (!preferences->requestLoginShellEnvironment) {
        startupGitVersionStep();
        return;
    }
    m_findings->loginShellEnvironment(this, [this](const StartupFindings::Environment &environment) {
        // The variables that point git at a repository would send every git run of the window to it.
        StartupFindings::Environment usable = environment;
        for (const QString &key : strippedGitEnvKeys())
            usable.remove(key);
        loginShellEnvCache = usable;
        applyRunnerEnvironmentPreferences();
        startupGitVersionStep();
    });
}

void AppState::startupGitVersionStep()
{
    m_findings->gitVersion(this, m_runner, [this](const std::optional<QString> &version) {
        gitVersionString = version.value_or(QStringLiteral("git"));
        startupSummariesStep();
    });
}

void AppState::startupSummariesStep()
{
    // The summaries' git runs (a count of every commit among them) wait for the first rows of a
    // repository the window opens meanwhile: beside git's first page they take the processors it needs.
    const std::shared_ptr<OneShotEvent> firstRows = m_history->firstRowsOfListing();
    if (!firstRows || firstRows->isSet()) {
        m_home->refreshAllRepoSummaries([this] { startupIndexStep(); });
        return;
    }
    EngineCall::start(
        this, [firstRows](const CancellationToken &token) { return firstRows->waitFor(startupSummariesHoldLimit, token); },
        [this](const EngineOutcome<bool> &) { m_home->refreshAllRepoSummaries([this] { startupIndexStep(); }); });
}

void AppState::startupIndexStep()
{
    if (!preferences->autoIndexGitRepositories) {
        finishStartup();
        return;
    }
    if (const std::optional<LocalRepositoryIndex> known = m_findings->diskIndex(preferences->indexerIgnorePaths)) {
        m_home->publishDiskIndex(*known);
        finishStartup();
        return;
    }
    m_home->reindexLocalRepositories([this] { finishStartup(); });
}

void AppState::finishStartup()
{
    m_startupComplete = true;
    emit startupFinished();
}

} // namespace brindlemoor

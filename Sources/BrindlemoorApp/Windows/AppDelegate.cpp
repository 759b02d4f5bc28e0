/*
 * Connects the application's life cycle to its windows: it builds the menu, runs the launch, opens
 * requested repositories and decides whether to quit. Requests that arrive before the launch is
 * complete are queued and handled by launch; later ones are resolved to folders and opened one
 * after another through openInOrder. Work that finishes later reports through callbacks, many of
 * which hold a guarded pointer to the delegate and stop if it is gone. Quitting goes through
 * shouldTerminate, which asks first while Git commands that must not be interrupted are running.
 */
#include "Windows/AppDelegate.h"

#include "MainWindow/MainWindowController.h"

#include "Commands/OnboardingCommands.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "State/Session/LaunchHistoryPage.h"
#include "Support/Confirmer.h"
#include "Support/EngineCall.h"
#include "Support/LoadSteps.h"
#include "Support/RepositoryLocating.h"
#include "Windows/ActiveWindowActionProxy.h"
#include "Windows/BrindlemoorCLIInstaller.h"
#include "Windows/MainMenu.h"
#include "Windows/RepositoryWindow.h"
#include "Windows/WindowManager.h"

#include "Git/GitActivityMonitor.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "System/RepositoryOpenRequest.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabWidget>

namespace brindlemoor {

BrindlemoorAppDelegate::BrindlemoorAppDelegate(WindowManager &windowManager, QObject *parent)
    : QObject(parent), m_windowManager(windowManager), m_proxy(std::make_unique<ActiveWindowActionProxy>(&windowManager))
{
    // Every window, the first included, re-applies the menu's keys when its key bindings change.
    const QPointer<BrindlemoorAppDelegate> self(this);
    connect(&m_windowManager, &WindowManager::didCreateController, this, [self](MainWindowController *controller) {
        AppState *state = controller->state();
        // The first controller is created before there is a menu, so it is skipped here;
        // setupMainMenu catches up by following the controllers that already exist.
        if (self && self->m_menu) {
            self->m_menu->follow(*state);
            self->m_menu->validateAll();
        }
        // Only a change of the bindings themselves re-applies the keys.
        auto bindings = std::make_shared<KeybindingMap>(state->preferences->keybindings);
        // Applied as the change is made, so a rebound item shows its keys at once.
        QObject::connect(state, &AppState::preferencesDidChange, controller, [self, state, bindings] {
            if (*bindings == state->preferences->keybindings)
                return;
            *bindings = state->preferences->keybindings;
            if (self && self->m_menu)
                self->m_menu->reapplyKeyEquivalents();
        });
    });
    connect(&m_windowManager, &WindowManager::didCreateWindow, this,
            [this](RepositoryWindow *window) { setupMainMenu(window); });
    connect(&m_windowManager, &WindowManager::activeControllerChanged, this, [this] {
        if (m_menu)
            m_menu->validateAll();
    });
}

// Defined here, where ActiveWindowActionProxy is a complete type, as deleting it through the
// unique_ptr requires.
BrindlemoorAppDelegate::~BrindlemoorAppDelegate() = default;

AppState *BrindlemoorAppDelegate::state() const
{
    return m_state;
}

// Takes the first source that exists: the active window's state, the window manager's primary
// state, the state of the launch's window, then the defaults. The menu can therefore ask before a
// window exists.
AppPreferences BrindlemoorAppDelegate::currentPreferences() const
{
    if (const MainWindowController *active = m_windowManager.activeController())
        return active->state()->preferences.get();
    if (const AppState *primary = m_windowManager.primaryState())
        return primary->preferences.get();
    if (m_state)
        return m_state->preferences.get();
    return AppPreferences::makeDefault();
}

// Runs for each window created. The menu object and its connections are made once, on the first
// call, and each window then gets its own bar from it.
void BrindlemoorAppDelegate::setupMainMenu(RepositoryWindow *window)
{
    if (!m_menu) {
        // The menu is given a function, not a copy of the preferences, so what it reads is current
        // at the time it asks.
        m_menu = new MainMenu(*m_proxy, [this] { return currentPreferences(); }, this);
        connect(m_menu, &MainMenu::aboutRequested, this, [] {
            QMessageBox::about(QApplication::activeWindow(), QStringLiteral("About Brindlemoor"),
                               QStringLiteral("Brindlemoor %1\nA desktop client for Git.")
                                   .arg(QCoreApplication::applicationVersion()));
        });
        connect(m_menu, &MainMenu::acknowledgementsRequested, this, [this] { showAcknowledgementsAction(); });
        connect(m_menu, &MainMenu::installCommandRequested, this, [this] { installCommandLineToolAction(); });
        connect(m_menu, &MainMenu::quitRequested, this, [this] { requestQuit(); });
        connect(m_menu, &MainMenu::newWindowRequested, &m_windowManager, &WindowManager::newWindowAction);
        connect(m_menu, &MainMenu::newTabRequested, &m_windowManager, &WindowManager::newTabAction);
        connect(m_menu, &MainMenu::closeTabRequested, this, [this] {
            MainWindowController *active = m_windowManager.activeController();
            if (RepositoryWindow *owner = m_windowManager.windowOf(active))
                owner->closeTab(active);
        });
        connect(m_menu, &MainMenu::minimizeRequested, this, [] {
            if (QWidget *active = QApplication::activeWindow())
                active->showMinimized();
        });
        connect(m_menu, &MainMenu::zoomRequested, this, [] {
            if (QWidget *active = QApplication::activeWindow())
                active->isMaximized() ? active->showNormal() : active->showMaximized();
        });
        connect(m_menu, &MainMenu::bringAllToFrontRequested, this, [this] {
            for (RepositoryWindow *each : m_windowManager.windows()) {
                each->showNormal();
                each->raise();
            }
        });
    }
    // The launch's window makes its bar after its first tab's state was made.
    for (MainWindowController *controller : m_windowManager.controllers())
        m_menu->follow(*controller->state());
    m_menu->makeMenuBar(window);
}

// Runs once at start, in a fixed order: state, window, recovery report, then the open requests.
// Setting m_launchComplete in between switches openURLs and openArguments from queueing to opening
// directly.
void BrindlemoorAppDelegate::launch(const QStringList &arguments, const QString &currentDirectory)
{
    // The state first: it starts opening the repository opened first (its review, placing it and
    // its first history page) while the window's controls are built. That is the command line's
    // first path unless outside requests came before it.
    std::unique_ptr<AppState> state = m_windowManager.makeState();
    bool openedAhead = false;
    if (const QStringList paths = RepositoryOpenRequest::commandLinePaths(arguments).paths;
        m_pendingOpenURLs.isEmpty() && !paths.isEmpty()) {
        // A failure is passed over silently here because resolveArguments resolves the same path
        // again below and reports the error; presenting it here as well would show it twice.
        const EngineOutcome<QString> folder = EngineCall::runHere(
            [&](const CancellationToken &) { return RepositoryOpenRequest::resolve(paths.first(), currentDirectory); },
            {});
        if (folder.value) {
            m_windowManager.openAhead(*folder.value, *state);
            openedAhead = true;
        }
    }
    // The launch's history page is taken by that open's review, or by none.
    if (!openedAhead)
        LaunchHistoryPage::discard();
    MainWindowController *first = m_windowManager.makeWindow(WindowManager::Placement::window, std::move(state));
    // The state was moved into the window, so from here on it is reached through the window's
    // controller.
    m_state = first->state();
    presentStoreRecoveryAlertIfNeeded();

    // Taken out of the member before the queue is cleared; these are the requests that arrived
    // before the launch and they are opened ahead of the command line's.
    QList<QUrl> urls = m_pendingOpenURLs;
    m_pendingOpenURLs.clear();
    QList<QUrl> argumentURLs;
    QList<OpenRequest> paths = resolveArguments(arguments, currentDirectory, argumentURLs);
    m_launchComplete = true;

    // Once the launch's opens are handled, the set-up check of git and the identity.
    const QPointer<MainWindowController> firstController(first);
    // Connected before any request is started, because showNothingToOpen can emit the signal
    // before it returns. With the first controller as context, the connection ends if that window
    // is closed in the meantime.
    connect(this, &BrindlemoorAppDelegate::launchRequestsHandled, first, [this, firstController] {
        LaunchHistoryPage::discard();
        // The exchange sets the flag as it tests it, so a second emission does not run the check
        // again.
        if (firstController && !std::exchange(m_onboardingChecked, true))
            OnboardingCommands::runLaunchCheck(firstController->commands());
    });

    // The queued outside requests first, then the command line's paths and its URLs.
    const QPointer<BrindlemoorAppDelegate> self(this);
    // The nesting sets the order: the step for the paths starts when the queued URLs are done, and
    // the step for the argument URLs when the paths are done. The signal comes last, after
    // requests that failed or were declined as well.
    auto afterURLs = [self, paths, argumentURLs] {
        if (!self)
            return;
        self->openInOrder(paths, [self, argumentURLs] {
            if (self)
                self->handleOpenRequests(argumentURLs, [self] {
                    if (self)
                        emit self->launchRequestsHandled();
                });
        });
    };
    // `paths` holds only what could be resolved, so a command line whose single path failed ends
    // on the home screen, after its error was presented.
    if (urls.isEmpty() && paths.isEmpty() && argumentURLs.isEmpty())
        showNothingToOpen(currentDirectory);
    else
        handleOpenRequests(urls, afterURLs);

    // Argument lists that arrived during the launch. The member is emptied before the loop, and
    // with m_launchComplete set openArguments handles them instead of queueing them again.
    for (const auto &[pendingArguments, folder] : std::exchange(m_pendingArguments, {}))
        openArguments(pendingArguments, folder);
}

// Returns the folders that could be resolved, in the order given; a path that fails is reported
// and left out, so one bad path does not stop the rest. With "a" and "b" of which "b" fails, the
// result is "a" alone. URLs are only appended to `urls`, for handleOpenRequests to resolve later.
QList<BrindlemoorAppDelegate::OpenRequest>
BrindlemoorAppDelegate::resolveArguments(const QStringList &arguments, const QString &currentDirectory,
                                         QList<QUrl> &urls)
{
    const CommandLineOpenRequests requests = RepositoryOpenRequest::commandLinePaths(arguments);
    QList<OpenRequest> resolved;
    for (const QString &path : requests.paths) {
        const EngineOutcome<QString> folder = EngineCall::runHere(
            [&](const CancellationToken &) { return RepositoryOpenRequest::resolve(path, currentDirectory); }, {});
        if (folder.value)
            resolved.append(OpenRequest{*folder.value, false});
        else
            m_windowManager.presentOpenError(QStringLiteral("Brindlemoor cannot open “") + path + QStringLiteral("”"),
                                             folder.error.value_or(QString()));
    }
    for (const QString &url : requests.urls)
        urls.append(QUrl(url));
    return resolved;
}

void BrindlemoorAppDelegate::openURLs(const QList<QUrl> &urls)
{
    if (!m_launchComplete) {
        m_pendingOpenURLs.append(urls);
        return;
    }
    handleOpenRequests(urls);
}

// Each argument list is queued together with its directory, because relative paths must be
// resolved against the place the command was started from.
void BrindlemoorAppDelegate::openArguments(const QStringList &arguments, const QString &currentDirectory)
{
    if (!m_launchComplete) {
        m_pendingArguments.append({arguments, currentDirectory});
        return;
    }
    QList<QUrl> urls;
    const QList<OpenRequest> paths = resolveArguments(arguments, currentDirectory, urls);
    const QPointer<BrindlemoorAppDelegate> self(this);
    // The URLs wait until the paths have been worked through, the same order as at launch.
    openInOrder(paths, [self, urls] {
        if (self)
            self->handleOpenRequests(urls);
    });
    if (paths.isEmpty() && urls.isEmpty()) {
        // A second start that asks for nothing brings the application forward.
        if (MainWindowController *active = m_windowManager.activeController())
            if (RepositoryWindow *window = m_windowManager.windowOf(active))
                window->bringForward();
    }
}

// Resolves the whole list first, reporting and skipping failures, and then opens what is left in
// order. With nothing left, `done` is still passed on to openInOrder, so a caller waiting for the
// end is not left hanging.
void BrindlemoorAppDelegate::handleOpenRequests(const QList<QUrl> &urls, std::function<void()> done)
{
    QList<OpenRequest> resolved;
    for (const QUrl &url : urls) {
        const EngineOutcome<QString> folder = EngineCall::runHere(
            [&](const CancellationToken &) { return RepositoryOpenRequest::resolve(url, QDir::homePath()); }, {});
        if (!folder.value) {
            m_windowManager.presentOpenError(QStringLiteral("Brindlemoor cannot open this request"),
                                             folder.error.value_or(QString()));
            continue;
        }
        // Only a URL in the application's own scheme, which another program or a web page can
        // trigger, is marked for confirmation. A local file URL is not. The scheme is compared
        // without regard to case.
        const bool isScheme =
            !url.isLocalFile() && url.scheme().compare(RepositoryOpenRequest::urlScheme, Qt::CaseInsensitive) == 0;
        resolved.append(OpenRequest{*folder.value, isScheme});
    }
    openInOrder(resolved, std::move(done));
}

// Works through the list one request at a time: each step removes the first entry and passes a
// continuation holding the rest. For A and B it opens A, calls itself with B, then with an empty
// list, which finishes `done`. If the delegate is destroyed on the way, the chain stops and `done`
// is not called.
void BrindlemoorAppDelegate::openInOrder(QList<OpenRequest> requests, std::function<void()> done)
{
    if (requests.isEmpty()) {
        LoadSteps::finish(done);
        return;
    }
    const OpenRequest next = requests.takeFirst();
    const QPointer<BrindlemoorAppDelegate> self(this);
    auto goOn = [self, requests, done] {
        if (self)
            self->openInOrder(requests, done);
    };
    auto open = [self, next, goOn] {
        if (!self)
            return;
        self->m_windowManager.openRepository(next.folder, goOn);
    };
    // The question is asked only for a marked request whose folder is not yet known. Declining
    // skips that one request and goes on with the next, so a refusal does not drop those behind
    // it.
    if (next.needsConfirmation && !m_windowManager.isKnownRepository(next.folder)) {
        m_windowManager.confirmExternalOpenRequest(next.folder, [open, goOn](bool confirmed) {
            confirmed ? open() : goOn();
        });
        return;
    }
    open();
}

// Ends on the home screen on each path and emits launchRequestsHandled there, which the set-up
// check waits for. The folder is looked up only when there are no bookmarks yet.
void BrindlemoorAppDelegate::showNothingToOpen(const QString &currentDirectory)
{
    AppState *state = m_state;
    auto showHome = [this, state] {
        if (state) {
            state->appMode = AppViewMode::repositoriesHome;
        }
        emit launchRequestsHandled();
    };
    if (!state || !state->home().bookmarks->isEmpty()) {
        showHome();
        return;
    }
    // A first start from inside a repository lists it on the home screen; it never opens it unasked.
    locateRepository(state, currentDirectory, state->runner(),
                     [state, showHome](const EngineOutcome<RepositoryContext> &outcome) {
                         if (outcome.value && state->store()) {
                             // The worktree's root is listed, not the folder the program was
                             // started in: from /work/tool/src the bookmark is /work/tool with the
                             // name "tool".
                             const QString root = outcome.value->worktreeRoot;
                             const QString name = QFileInfo(root).fileName();
                             const EngineOutcome<std::monostate> added = EngineCall::runHere(
                                 [&](const CancellationToken &) {
                                     state->store()->upsertBookmark(name, QDir::cleanPath(root), std::nullopt);
                                 },
                                 {});
                             if (added.value) {
                                 // The home state is reloaded after the write so that the list
                                 // shows the new bookmark. A failed write leaves the list alone
                                 // and goes to lastError, and the home screen is shown either way.
                                 state->home().reloadFoldersAndBookmarks();
                                 state->statusMessage = QStringLiteral("Added ") + name;
                             } else {
                                 state->lastError = added.error;
                             }
                         }
                         showHome();
                     });
}

void BrindlemoorAppDelegate::presentStoreRecoveryAlertIfNeeded()
{
    if (!m_state || !m_state->storeRecoveryIssue.get())
        return;
    // Copied, because the answer can come later and the handler still needs the database path
    // then.
    const StoreRecoveryIssue issue = *m_state->storeRecoveryIssue.get();
    const QPointer<BrindlemoorAppDelegate> self(this);
    m_windowManager.confirmer()->present(storeRecoveryAlert(issue), [self, issue](int button) {
        // The numbers are positions in the button list of storeRecoveryAlert: 0 continues and
        // needs no action, 1 opens the folder, 2 quits. Reordering the buttons there means
        // changing these tests.
        if (button == 2 && self) {
            self->requestQuit();
        } else if (button == 1) {
            const QFileInfo file(issue.databaseURL);
            // A file manager shows a folder; the database's own folder is the one to look into.
            QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
        }
    });
}

Alert BrindlemoorAppDelegate::storeRecoveryAlert(const StoreRecoveryIssue &issue)
{
    Alert alert;
    alert.style = Alert::Style::critical;
    alert.message = QStringLiteral("Brindlemoor could not open its database");
    alert.informativeText =
        issue.errorDescription + QStringLiteral("\n\n") + issue.databaseURL + QStringLiteral("\n\n") +
        QStringLiteral("Brindlemoor is running with a temporary database for this session: bookmarks, review "
                       "marks and the Undo history are not saved. Your repositories are not affected. Check the "
                       "file (permissions, disk space, or move a damaged file aside) and relaunch.");
    alert.buttons = {QStringLiteral("Continue"), QStringLiteral("Show in File Manager"), QStringLiteral("Quit")};
    // Dismissing the report goes on with the temporary database.
    alert.defaultButton = 0;
    alert.cancelButton = 0;
    return alert;
}

// Calls `answer` at once with true when no unsafe Git command is active, otherwise once the user
// has chosen. Callers must therefore cope with an answer that comes before this returns as well as
// one that comes later. Button 1 is "Quit Anyway"; any other result means no.
void BrindlemoorAppDelegate::shouldTerminate(std::function<void(bool quit)> answer)
{
    const QStringList names = GitActivityMonitor::shared().activeUnsafeCommandNames();
    if (names.isEmpty()) {
        answer(true);
        return;
    }
    m_windowManager.confirmer()->present(quitWarningAlert(names),
                                         [answer = std::move(answer)](int button) { answer(button == 1); });
}

Alert BrindlemoorAppDelegate::quitWarningAlert(const QStringList &names)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    // Two running commands, say rebase and push, give "Git is still working (rebase, push)".
    alert.message = QStringLiteral("Git is still working (") + names.join(QStringLiteral(", ")) + QStringLiteral(")");
    alert.informativeText = QStringLiteral(
        "Quitting now stops Git in the middle of the operation and can leave the repository in an inconsistent "
        "state (for example a stale index.lock or a half-finished rebase). Wait until it finishes, then quit.");
    alert.buttons = {QStringLiteral("Don’t Quit"), QStringLiteral("Quit Anyway")};
    // Only the explicit choice stops git midway.
    alert.defaultButton = 0;
    alert.cancelButton = 0;
    return alert;
}

// Does nothing once quitting has begun, so a further request does not raise the question again.
void BrindlemoorAppDelegate::requestQuit()
{
    if (m_quitting)
        return;
    const QPointer<BrindlemoorAppDelegate> self(this);
    shouldTerminate([self](bool quit) {
        if (self && quit)
            self->quitNow();
    });
}

// The window is already gone when the question is asked, so a refusal opens a new one; otherwise
// the program would go on running with no window to reach it by.
void BrindlemoorAppDelegate::lastWindowClosed()
{
    const QPointer<BrindlemoorAppDelegate> self(this);
    shouldTerminate([self](bool quit) {
        if (!self)
            return;
        if (quit)
            self->quitNow();
        else
            self->m_windowManager.makeWindow(WindowManager::Placement::window);
    });
}

void BrindlemoorAppDelegate::quitNow()
{
    // Set before the call, since quitting may lead back into requestQuit. When quitApplication is
    // set it replaces the real exit.
    m_quitting = true;
    if (quitApplication)
        quitApplication();
    else
        QCoreApplication::quit();
}

// Gives the active controller, or that of a new window when none is active, so the actions below
// also work with every window closed.
MainWindowController *BrindlemoorAppDelegate::targetController()
{
    if (MainWindowController *active = m_windowManager.activeController())
        return active;
    return m_windowManager.makeWindow(WindowManager::Placement::window);
}

// This and the next two actions run their command straight in the target controller, without going
// through the menu's proxy.
void BrindlemoorAppDelegate::cloneMenuAction()
{
    targetController()->run(CommandId::cloneRepository);
}

void BrindlemoorAppDelegate::createRepoMenuAction()
{
    targetController()->run(CommandId::createRepository);
}

void BrindlemoorAppDelegate::showKeyboardShortcutsMenuAction()
{
    targetController()->run(CommandId::keyboardShortcuts);
}

// Only passes the request on as a signal; showing the notices is up to whoever is connected to it.
void BrindlemoorAppDelegate::showAcknowledgementsAction()
{
    emit acknowledgementsRequested();
}

// One installation at a time: the flag rejects a second call, and the menu item is disabled to
// show it. Both are undone in `finished`, so an installer put in through installCommand must call
// it on failure too, or the action stays blocked.
void BrindlemoorAppDelegate::installCommandLineToolAction()
{
    if (m_installingCommand)
        return;
    m_installingCommand = true;
    QAction *item = m_menu ? m_menu->action(MainMenu::installCommandTitle) : nullptr;
    if (item)
        item->setEnabled(false);
    const QPointer<BrindlemoorAppDelegate> self(this);
    // The item is guarded separately from the delegate, as it may be destroyed while the
    // installation is still running.
    const QPointer<QAction> guardedItem(item);
    auto finished = [self, guardedItem](const CLIInstallResult &result) {
        if (!self)
            return;
        self->m_installingCommand = false;
        if (guardedItem)
            guardedItem->setEnabled(true);
        Alert alert;
        alert.style = result.succeeded ? Alert::Style::informational : Alert::Style::warning;
        alert.message = result.succeeded ? QStringLiteral("The brindlemoor command is installed")
                                         : QStringLiteral("The brindlemoor command could not be installed");
        alert.informativeText = result.message;
        alert.buttons = {QStringLiteral("OK")};
        self->m_windowManager.confirmer()->present(alert, [](int) {});
    };
    if (installCommand)
        installCommand(this, std::move(finished));
    else
        BrindlemoorCLIInstaller::install(this, std::move(finished));
}

// Like the commands above, this opens a window if none is active and then selects the section in
// it.
void BrindlemoorAppDelegate::selectSection(const WorkspaceSection &section)
{
    targetController()->selectSection(section);
}

} // namespace brindlemoor

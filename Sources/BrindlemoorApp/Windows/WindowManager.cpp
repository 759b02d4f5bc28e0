#include "Windows/WindowManager.h"

#include "MainWindow/MainWindowController.h"
#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Session/SessionState.h"
#include "State/Submodules/SubmodulesState.h"
#include "Support/Confirmer.h"
#include "Support/EngineCall.h"
#include "Support/LoadSteps.h"
#include "Support/OpeningTrace.h"
#include "Support/RepositoryLocating.h"
#include "Windows/RepositoryWindow.h"

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Git/RepositoryContext.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>

#include <utility>

namespace brindlemoor {

namespace {

// Keeps the height its menu bar is laid out in, for the launch's window to hold before it has one.
class MenuBarHeightKeeper final : public QObject {
public:
    // `kept`: the height the defaults hold now.
    MenuBarHeightKeeper(QMenuBar *bar, UserDefaults defaults, int kept)
        : QObject(bar), m_defaults(std::move(defaults)), m_kept(kept)
    {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            if (const int height = static_cast<QResizeEvent *>(event)->size().height(); height > 0 && height != m_kept) {
                m_kept = height;
                m_defaults.setValue(WindowManager::menuBarHeightName, height);
            }
        return QObject::eventFilter(watched, event);
    }

private:
    UserDefaults m_defaults;
    int m_kept = 0;
};

constexpr QSize defaultWindowSize(1180, 760);

constexpr int cascadeOffset = 28;

// The path with symbolic links resolved where it exists, else only cleaned.
QString resolvedPath(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

bool isInside(const QString &target, const QString &root)
{
    return target == root || target.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

} // namespace

// Where git placed a folder asked about ahead of its open, or the open waiting for the answer.
struct WindowManager::LocatedAhead {
    QString folder;
    std::optional<EngineOutcome<RepositoryContext>> outcome;
    std::function<void(const EngineOutcome<RepositoryContext> &)> waiting;
};

// An open started ahead of its window, and what waits for its end.
struct WindowManager::OpenedAhead {
    QString folder;
    AppState *state = nullptr;
    bool ended = false;
    std::function<void()> waiting;
};

WindowManager::WindowManager(StateFactory factory, Opening opening, std::shared_ptr<Confirmer> confirmer,
                             QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_opening(std::move(opening)), m_confirmer(std::move(confirmer))
{
}

WindowManager::~WindowManager()
{
    for (RepositoryWindow *window : windows()) {
        disconnect(window, nullptr, this, nullptr);
        delete window;
    }
    delete m_frame.data();
}

QList<RepositoryWindow *> WindowManager::windows() const
{
    QList<RepositoryWindow *> list;
    for (const MainWindowController *controller : m_controllers)
        if (RepositoryWindow *window = windowOf(controller); window && !list.contains(window))
            list.append(window);
    return list;
}

RepositoryWindow *WindowManager::windowOf(const MainWindowController *controller) const
{
    for (QWidget *widget = controller ? controller->parentWidget() : nullptr; widget; widget = widget->parentWidget())
        if (auto *window = qobject_cast<RepositoryWindow *>(widget))
            return window;
    return nullptr;
}

MainWindowController *WindowManager::activeController() const
{
    if (auto *window = qobject_cast<RepositoryWindow *>(QApplication::activeWindow()))
        if (MainWindowController *current = window->currentController(); current && m_controllers.contains(current))
            return current;
    if (m_lastActive && m_controllers.contains(m_lastActive.data()))
        return m_lastActive.data();
    return m_controllers.isEmpty() ? nullptr : m_controllers.last();
}

MainWindowController *WindowManager::makeWindow(Placement placement, std::unique_ptr<AppState> state)
{
    MainWindowController *anchorController = activeController();
    RepositoryWindow *anchor = windowOf(anchorController);
    if (!state)
        state = makeState();
    OpeningTrace::mark("window state made");
    AppState *raw = state.get();
    const bool isPrimary = !m_primaryState;

    // The home of a window whose state opens the launch's repository would be replaced at once.
    const bool opensAhead = m_openedAhead && m_openedAhead->state == raw && !m_openedAhead->ended;
    auto *controller = new MainWindowController(
        raw, nullptr, opensAhead ? MainWindowController::Home::heldBack : MainWindowController::Home::shown);
    OpeningTrace::mark("window controller made");
    // Until that open ends no other request takes its tab.
    if (opensAhead)
        m_reserved.insert(controller);
    if (isPrimary)
        m_primaryState = std::move(state);
    else
        state.release()->setParent(controller); // the tab's state goes with its controller
    m_controllers.append(controller);
    m_lastActive = controller;
    connect(raw, &AppState::preferencesDidChange, this, [this, raw] { propagatePreferences(raw); });
    // A submodule opened as a repository of its own takes the road of every other open request.
    connect(&raw->submodules(), &SubmodulesState::openRepositoryRequest, this,
            [this](const QString &folder) { openRepository(folder); });
    // So do the palette's repositories: an open one is focused, an empty tab reused.
    controller->commands().setRepositoryOpener([self = QPointer<WindowManager>(this)](const QString &folder) {
        if (self)
            self->openRepository(folder);
    });

    if (anchor && placement == Placement::tab) {
        anchor->addTab(controller);
        anchor->bringForward();
    } else if (RepositoryWindow *frame = anchor ? nullptr : std::exchange(m_frame, nullptr).data()) {
        adopt(frame, controller);
        frame->addTab(controller);
        frame->bringForward();
    } else {
        auto *window = new RepositoryWindow;
        adopt(window, controller);
        window->addTab(controller);
        if (anchor) {
            window->resize(anchor->size());
            window->move(anchor->pos() + QPoint(cascadeOffset, cascadeOffset));
        } else {
            window->resize(defaultWindowSize);
        }
        window->show();
        window->bringForward();
    }

    if (!isPrimary)
        raw->home().refreshAllRepoSummaries();
    emit didCreateController(controller);
    return controller;
}

std::unique_ptr<AppState> WindowManager::makeState() const
{
    return m_factory(m_primaryState ? m_primaryState->updateManager() : nullptr);
}

void WindowManager::locateAhead(const QString &folder, std::shared_ptr<GitRunner> runner)
{
    if (m_opening.ensureTrusted)
        return;
    auto ahead = std::make_shared<LocatedAhead>();
    ahead->folder = folder;
    m_locatedAhead = ahead;
    locateRepository(this, folder, std::move(runner), [ahead](const EngineOutcome<RepositoryContext> &outcome) {
        if (ahead->waiting)
            ahead->waiting(outcome);
        else
            ahead->outcome = outcome;
    });
}

void WindowManager::openAhead(const QString &folder, AppState &state)
{
    if (m_opening.ensureTrusted || !m_opening.openFolderInState) {
        locateAhead(folder, state.runner());
        return;
    }
    auto ahead = std::make_shared<OpenedAhead>();
    ahead->folder = folder;
    ahead->state = &state;
    m_openedAhead = ahead;
    m_opening.openFolderInState(state, folder, [this, guard = QPointer<WindowManager>(this), ahead] {
        ahead->ended = true;
        // Its window shows the home now unless a repository opened.
        if (MainWindowController *controller = guard ? controllerOf(ahead->state) : nullptr) {
            m_reserved.remove(controller);
            controller->releaseHome();
        }
        if (std::function<void()> waiting = std::exchange(ahead->waiting, {}))
            waiting();
    });
}

MainWindowController *WindowManager::controllerOf(const AppState *state) const
{
    for (MainWindowController *controller : m_controllers)
        if (controller->state() == state)
            return controller;
    return nullptr;
}

void WindowManager::takeOverOpenedAhead(const QString &folder, std::function<void()> done)
{
    const std::shared_ptr<OpenedAhead> ahead = std::exchange(m_openedAhead, nullptr);
    MainWindowController *controller = controllerOf(ahead->state);
    if (!controller) {
        // Its window is gone, and the open with it.
        done();
        return;
    }
    // Until it ends a request for its repository comes to its tab.
    const QString key = QDir::cleanPath(folder);
    m_inFlightRoots.insert(key, controller);
    m_openingAheadFolder = key;
    const QPointer<WindowManager> self(this);
    const QPointer<MainWindowController> opening(controller);
    auto ended = [self, opening, key, folder, done] {
        if (!self) {
            done();
            return;
        }
        self->m_inFlightRoots.remove(key);
        if (self->m_openingAheadFolder == key)
            self->m_openingAheadFolder.clear();
        if (!opening || self->openRootOf(opening)) {
            done();
            return;
        }
        // Nothing opened: only a folder outside any repository is reported, as for any open.
        std::shared_ptr<GitRunner> runner = opening->state()->runner();
        locateRepository(self.data(), folder, runner, [self, folder, done](const EngineOutcome<RepositoryContext> &outcome) {
            if (self && !outcome.value && outcome.error)
                self->presentNotARepository(folder);
            done();
        });
    };
    if (ahead->ended)
        QMetaObject::invokeMethod(this, ended, Qt::QueuedConnection);
    else
        ahead->waiting = ended;
    focus(controller);
    controller->prepareHistoryScreen();
}

void WindowManager::presentNotARepository(const QString &folder)
{
    presentOpenError(QStringLiteral("“") + QFileInfo(folder).fileName() + QStringLiteral("” is not a Git repository"),
                     folder + QStringLiteral("\n\nOpen a folder inside a Git working copy, or create a repository "
                                             "with File ▸ Create New Repository…"));
}

void WindowManager::newWindowAction()
{
    makeWindow(Placement::window);
}

void WindowManager::newTabAction()
{
    makeWindow(Placement::tab);
}

RepositoryWindow *WindowManager::showFirstFrame()
{
    if (m_frame || !m_controllers.isEmpty())
        return m_frame;
    // Its menu bar and connections come with its first tab.
    m_frame = new RepositoryWindow;
    m_frame->resize(defaultWindowSize);
    // The window's later titles hold an em dash, and the first such title has Xlib ask the X server
    // for the atoms of compound text, one round trip each. Set as the window is made, before its
    // first frame, they cost little; after it, the first would wait until the server had handled
    // that frame. The window maps with its own title.
    const QString title = m_frame->windowTitle();
    m_frame->setWindowTitle(title + QStringLiteral(" —"));
    (void)m_frame->winId();
    m_frame->setWindowTitle(title);
    m_frame->show();
    // Asked before the window is mapped, its activation is made as it maps, while the X server has no
    // frame of it to handle yet.
    m_frame->activateWindow();
    return m_frame;
}

void WindowManager::adopt(RepositoryWindow *window, MainWindowController *first)
{
    connect(window, &RepositoryWindow::activated, this, [this](RepositoryWindow *active) {
        if (MainWindowController *current = active->currentController())
            controllerBecameActive(current);
        emit activeControllerChanged();
    });
    connect(window, &RepositoryWindow::tabClosing, this, &WindowManager::controllerClosing);
    const UserDefaults defaults = first->state()->userDefaults();
    const int kept = defaults.value(menuBarHeightName).toInt();
    auto makeMenuBar = [this, window, defaults, kept] {
        emit didCreateWindow(window);
        if (auto *bar = qobject_cast<QMenuBar *>(window->menuWidget()))
            new MenuBarHeightKeeper(bar, defaults, kept);
    };
    // Making the bar, its menus and their layout held the launch's first rows back by most of a
    // millisecond, and their frame does not paint the bar: it is made with the rest of the chrome, in
    // the room it took when it was last laid out. Without a height kept it is made at once.
    if (!first->isChromeHeldBack() || kept <= 0) {
        makeMenuBar();
        return;
    }
    auto *room = new QWidget(window);
    room->setObjectName(QStringLiteral("menuBarRoom"));
    room->setFixedHeight(kept);
    window->setMenuWidget(room);
    auto makeOnce = [made = std::make_shared<bool>(false), makeMenuBar] {
        if (!std::exchange(*made, true))
            makeMenuBar();
    };
    connect(first, &MainWindowController::chromeReleased, window, makeOnce, Qt::SingleShotConnection);
    // A tab closed before its chrome was let go leaves the bar to the window's other tabs.
    connect(window, &RepositoryWindow::tabClosing, window, [first, makeOnce](MainWindowController *closing) {
        if (closing == first)
            makeOnce();
    });
}

MainWindowController *WindowManager::reusableController() const
{
    MainWindowController *active = activeController();
    if (!active || m_reserved.contains(active) || active->state()->session().activeService.get())
        return nullptr;
    return active;
}

void WindowManager::focus(MainWindowController *controller)
{
    if (RepositoryWindow *window = windowOf(controller)) {
        window->setCurrentController(controller);
        window->show();
        window->bringForward();
    }
    m_lastActive = controller;
}

std::optional<QString> WindowManager::openRootOf(const MainWindowController *controller) const
{
    return controller->state()->session().currentWorktreeRoot();
}

void WindowManager::openRepository(const QString &folder, std::function<void()> done)
{
    auto finish = [done] {
        LoadSteps::finish(done);
    };
    if (m_openedAhead && m_openedAhead->folder == folder) {
        takeOverOpenedAhead(folder, finish);
        return;
    }
    std::shared_ptr<GitRunner> runner = m_primaryState ? m_primaryState->runner() : nullptr;
    if (!runner)
        runner = std::make_shared<GitRunner>(std::make_shared<GitTranscriptStore>(500));

    auto resolve = [this, folder, runner, finish](bool trusted) {
        if (!trusted) {
            finish();
            return;
        }
        auto located = [this, folder, finish](const EngineOutcome<RepositoryContext> &outcome) {
            if (!outcome.value) {
                if (outcome.error)
                    presentNotARepository(folder);
                finish();
                return;
            }
            OpeningTrace::mark("repository located");
            routeResolvedRoot(*outcome.value, finish);
        };
        // Asked ahead: its answer is taken as it comes, on a later turn as git's own.
        if (const std::shared_ptr<LocatedAhead> ahead = std::exchange(m_locatedAhead, nullptr);
            ahead && ahead->folder == folder) {
            if (!ahead->outcome)
                ahead->waiting = located;
            else
                QMetaObject::invokeMethod(
                    this, [located, outcome = *ahead->outcome] { located(outcome); }, Qt::QueuedConnection);
            return;
        }
        locateRepository(this, folder, runner, located);
    };
    if (m_opening.ensureTrusted)
        m_opening.ensureTrusted(folder, resolve);
    else
        resolve(true);
}

void WindowManager::openInState(AppState &state, const RepositoryContext &located, std::function<void()> done)
{
    if (m_opening.openLocatedInState)
        m_opening.openLocatedInState(state, located, std::move(done));
    else
        m_opening.openInState(state, QDir::cleanPath(located.worktreeRoot), std::move(done));
}

void WindowManager::routeResolvedRoot(const RepositoryContext &located, std::function<void()> done)
{
    const QString root = QDir::cleanPath(located.worktreeRoot);
    // Asked again while it opens: the tab it opens in comes forward, and it is not opened twice.
    if (auto opening = m_inFlightRoots.constFind(root); opening != m_inFlightRoots.cend()
        || (!m_openingAheadFolder.isEmpty() && isInside(m_openingAheadFolder, root)
            && (opening = m_inFlightRoots.constFind(m_openingAheadFolder)) != m_inFlightRoots.cend())) {
        if (*opening)
            focus(*opening);
        done();
        return;
    }
    for (MainWindowController *controller : std::as_const(m_controllers)) {
        const std::optional<QString> open = openRootOf(controller);
        if (!open || QDir::cleanPath(*open) != root)
            continue;
        focus(controller);
        if (controller->state()->appMode.get() != AppViewMode::repositoryWorkspace && m_opening.openInState)
            openInState(*controller->state(), located, done);
        else
            done();
        return;
    }
    MainWindowController *controller = reusableController();
    if (controller)
        focus(controller);
    else
        controller = makeWindow(Placement::tab);
    if (!m_opening.openInState) {
        done();
        return;
    }
    m_reserved.insert(controller);
    m_inFlightRoots.insert(root, controller);
    const QPointer<WindowManager> self(this);
    const QPointer<MainWindowController> opening(controller);
    openInState(*controller->state(), located, [self, controller, root, done] {
        if (self) {
            self->m_reserved.remove(controller);
            self->m_inFlightRoots.remove(root);
        }
        done();
    });
    // The open's review runs on a worker meanwhile.
    if (opening)
        opening->prepareHistoryScreen();
}

bool WindowManager::isKnownRepository(const QString &folder) const
{
    const QString target = resolvedPath(folder);
    for (const MainWindowController *controller : m_controllers)
        if (const std::optional<QString> root = openRootOf(controller); root && isInside(target, resolvedPath(*root)))
            return true;
    if (!m_primaryState)
        return false;
    for (const RepoBookmark &bookmark : m_primaryState->home().bookmarks.get())
        if (isInside(target, resolvedPath(bookmark.path)))
            return true;
    return false;
}

Alert WindowManager::externalOpenAlert(const QString &folder)
{
    Alert alert = proceedOrCancel(QStringLiteral("Open"), ReturnKey::cancels);
    alert.message = QStringLiteral("Open repository from external link?");
    alert.informativeText = QStringLiteral("An external link asked Brindlemoor to open:\n\n") + folder +
                            QStringLiteral("\n\nOpening a Git repository can run repository-local tools or hooks. "
                                           "Only open folders you trust.");
    return alert;
}

void WindowManager::confirmExternalOpenRequest(const QString &folder, std::function<void(bool)> answered)
{
    m_confirmer->present(externalOpenAlert(folder), [answered = std::move(answered)](int button) { answered(button == 0); });
}

void WindowManager::presentOpenError(const QString &title, const QString &detail)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = title;
    alert.informativeText = detail;
    alert.buttons = {QStringLiteral("OK")};
    m_confirmer->present(alert, [](int) {});
}

void WindowManager::propagatePreferences(AppState *source)
{
    if (m_syncingPreferences || !source)
        return;
    m_syncingPreferences = true;
    const AppPreferences preferences = source->preferences.get();
    QSet<AppState *> visited{source};
    QList<AppState *> targets;
    for (MainWindowController *controller : std::as_const(m_controllers))
        targets.append(controller->state());
    targets.append(m_primaryState.get());
    for (AppState *target : targets) {
        if (!target || visited.contains(target))
            continue;
        visited.insert(target);
        target->updatePreferences([&preferences](AppPreferences &edited) { edited = preferences; });
    }
    m_syncingPreferences = false;
}

void WindowManager::controllerBecameActive(MainWindowController *controller)
{
    if (!m_controllers.contains(controller) || m_lastActive == controller)
        return;
    m_lastActive = controller;
    if (m_controllers.size() < 2)
        return;
    // Another window may have changed the home list or the accounts since this one last showed them.
    AppState *state = controller->state();
    state->home().reloadFoldersAndBookmarks();
    const QList<ServiceAccount> accounts = state->accounts().serviceAccountsPersistence().load();
    if (accounts != state->accounts().serviceAccounts.get())
        state->accounts().serviceAccounts = accounts;
}

void WindowManager::controllerClosing(MainWindowController *controller)
{
    m_controllers.removeAll(controller);
    m_reserved.remove(controller);
    if (m_lastActive == controller)
        m_lastActive = m_controllers.isEmpty() ? nullptr : m_controllers.last();
    AppState *state = controller->state();
    if (state == m_primaryState.get()) {
        // The primary state outlives its window, but nothing of its repository may keep running.
        state->autoFetchTask.get().cancel();
        state->history().historyTask.get().cancel();
        state->session().parentSyncTask.get().cancel();
        state->session().watcher = nullptr;
        state->session().activeService = nullptr;
        state->appMode = AppViewMode::repositoriesHome;
    }
}

} // namespace brindlemoor

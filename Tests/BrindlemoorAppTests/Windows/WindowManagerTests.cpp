// The window manager: new tabs and cascaded windows (their bar measuring its tabs only while it
// shows), the shared update checks and preferences, open routing (an open repository is focused,
// not opened twice; an empty tab is reused; two quick requests open once; a submodule a state asks
// for opens in a tab of its own), what counts as known, the primary state outliving its window, and
// a tabbed window whose every control a reader finds has a name.

#include "WindowsTestSupport.h"

#include "CommitViews/CommitInspectorView.h"
#include "CommitViews/ParentBranchSyncBanner.h"
#include "MainWindow/HistoryScreen.h"
#include "MainWindow/HistoryTable.h"
#include "Models/HistoryListModel.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/OperationBanner.h"
#include "MainWindow/SidebarOutline.h"
#include "MainWindow/WindowToolbar.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Session/SessionState.h"
#include "State/Submodules/SubmodulesState.h"
#include "Windows/RepositoryWindow.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "TestRepository.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QRect>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace brindlemoor {
namespace {

using test::TemporaryDirectory;
using test::TestRepository;

using test::eventually;

TEST(WindowManager, NewTabJoinsTheActiveWindowAndNewWindowIsCascaded)
{
    test::WindowsHarness harness;
    WindowManager &manager = *harness.manager;
    const auto [first, firstWindow] = harness.makeWindow();
    ASSERT_NE(firstWindow, nullptr);
    EXPECT_EQ(manager.primaryState(), first->state());

    manager.newTabAction();
    EXPECT_EQ(manager.windows().size(), 1);
    EXPECT_EQ(firstWindow->controllers().size(), 2);
    EXPECT_EQ(manager.activeController(), firstWindow->currentController());

    manager.newWindowAction();
    ASSERT_EQ(manager.windows().size(), 2);
    RepositoryWindow *second = manager.windows().last();
    EXPECT_NE(second, firstWindow);
    EXPECT_EQ(second->pos(), firstWindow->pos() + QPoint(28, 28));
    EXPECT_EQ(manager.controllers().size(), 3);

    // Every later state borrows the first one's update checks.
    for (const MainWindowController *controller : manager.controllers())
        EXPECT_EQ(controller->state()->updateManager(), first->state()->updateManager());
}

TEST(WindowManager, TheTabBarMeasuresItsTabsOnlyWhileItShowsAndThenAsAPlainBarWould)
{
    test::WindowsHarness harness;
    WindowManager &manager = *harness.manager;
    const auto [first, window] = harness.makeWindow();
    ASSERT_NE(window, nullptr);
    window->resize(1180, 760);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTabBar *bar = window->tabs()->tabBar();
    // One tab: the bar is hidden and has measured nothing.
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(bar->tabRect(0).isEmpty()) << bar->tabRect(0).width();

    const auto expectLaidOutAsAPlainBar = [&] {
        ASSERT_TRUE(eventually([&] { return bar->isVisible() && !bar->tabRect(0).isEmpty(); }));
        QTabBar plain;
        plain.setDocumentMode(true);
        plain.setTabsClosable(true);
        plain.setExpanding(false);
        plain.setElideMode(bar->elideMode());
        plain.setFont(bar->font());
        for (int index = 0; index < bar->count(); ++index)
            plain.addTab(bar->tabText(index));
        plain.resize(bar->size());
        plain.show();
        for (int index = 0; index < bar->count(); ++index) {
            SCOPED_TRACE(index);
            EXPECT_FALSE(bar->tabText(index).isEmpty());
            EXPECT_EQ(bar->tabRect(index).size(), plain.tabRect(index).size());
        }
        // The window gives the bar the height its tabs take.
        EXPECT_TRUE(eventually([&] { return bar->height() >= bar->tabRect(0).height(); })) << bar->height();
    };
    manager.newTabAction();
    expectLaidOutAsAPlainBar();
    // Back to one tab the bar hides; shown again it measures again.
    window->closeTab(window->controllers().last());
    ASSERT_TRUE(eventually([&] { return !bar->isVisible(); }));
    manager.newTabAction();
    manager.newTabAction();
    expectLaidOutAsAPlainBar();
}

TEST(WindowManager, ATabbedWindowNamesEveryControlAReaderFinds)
{
    test::WindowsHarness harness;
    WindowManager &manager = *harness.manager;
    const auto [first, window] = harness.makeWindow();
    ASSERT_NE(window, nullptr);
    for (int tab = 0; tab < 12; ++tab) // more tabs than the bar shows: its scroll buttons appear
        manager.newTabAction();
    window->resize(700, 500);
    window->show();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    const QStringList unnamed = test::unnamedControls(*window);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
}

TEST(WindowManager, TheFirstFrameIsFilledByTheFirstWindowOnly)
{
    test::WindowsHarness harness;
    WindowManager &manager = *harness.manager;
    QList<RepositoryWindow *> adopted; // each gets its menu bar here
    QObject::connect(&manager, &WindowManager::didCreateWindow, [&](RepositoryWindow *window) { adopted.append(window); });
    RepositoryWindow *frame = manager.showFirstFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(harness.madeStates, 0);
    EXPECT_TRUE(adopted.isEmpty()) << "nothing but the empty window before the first paint";

    MainWindowController *first = manager.makeWindow(WindowManager::Placement::window);
    EXPECT_EQ(manager.windowOf(first), frame);
    EXPECT_EQ(adopted, QList<RepositoryWindow *>{frame});
    EXPECT_EQ(manager.windows(), QList<RepositoryWindow *>{frame});
    // Once filled, the frame is an ordinary window: a new window is a window of its own.
    EXPECT_EQ(manager.showFirstFrame(), nullptr);
    MainWindowController *second = manager.makeWindow(WindowManager::Placement::window);
    EXPECT_NE(manager.windowOf(second), frame);
    EXPECT_EQ(manager.windows().size(), 2);
}

TEST(WindowManager, PreferenceChangesReachEveryWindowAndThePrimaryAfterItsWindowClosed)
{
    test::WindowsHarness harness;
    WindowManager &manager = *harness.manager;
    MainWindowController *first = manager.makeWindow(WindowManager::Placement::window);
    AppState *primary = first->state();
    MainWindowController *second = manager.makeWindow(WindowManager::Placement::window);
    MainWindowController *third = manager.makeWindow(WindowManager::Placement::tab);
    ASSERT_TRUE(test::waitForStartup(*second->state()));

    manager.windowOf(first)->close();
    QApplication::processEvents();
    ASSERT_EQ(manager.primaryState(), primary);
    EXPECT_EQ(manager.controllers().size(), 2);

    second->state()->updatePreferences([](AppPreferences &p) { p.tabWidth = 7; });
    EXPECT_EQ(third->state()->preferences->tabWidth, 7);
    EXPECT_EQ(primary->preferences->tabWidth, 7);

    // A window made after the first closed still shares its update checks.
    MainWindowController *fourth = manager.makeWindow(WindowManager::Placement::window);
    EXPECT_EQ(fourth->state()->updateManager(), primary->updateManager());
}

TEST(WindowManager, OpenRoutingReusesFocusesAndCollapsesRequests)
{
    test::WindowsHarness harness;
    WindowManager &manager = *harness.manager;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("src/a.txt"), "a\n", QStringLiteral("first"));
    TestRepository other = TestRepository::init();
    other.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("first"));
    MainWindowController *first = manager.makeWindow(WindowManager::Placement::window);

    // Two quick requests for one repository: the empty first tab takes it, once.
    int finished = 0;
    manager.openRepository(repository.path(), [&] { ++finished; });
    manager.openRepository(repository.path() + QStringLiteral("/src"), [&] { ++finished; });
    ASSERT_TRUE(eventually([&] { return finished == 2; }));
    EXPECT_EQ(harness.openedRoots, QStringList{repository.path()});
    EXPECT_EQ(first->state()->appMode.get(), AppViewMode::repositoryWorkspace);
    EXPECT_EQ(manager.controllers().size(), 1);

    // Another repository gets a new tab, since the active one is taken.
    bool done = false;
    manager.openRepository(other.path(), [&] { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));
    ASSERT_EQ(manager.controllers().size(), 2);
    EXPECT_EQ(manager.windows().size(), 1);

    // The first repository again, from inside: its tab is focused; gone home, it opens there again.
    first->state()->appMode = AppViewMode::repositoriesHome;
    done = false;
    manager.openRepository(repository.path() + QStringLiteral("/src"), [&] { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_EQ(manager.windowOf(first)->currentController(), first);
    EXPECT_EQ(harness.openedRoots.size(), 3);
    EXPECT_EQ(harness.openedRoots.last(), repository.path());

    EXPECT_TRUE(manager.isKnownRepository(repository.path() + QStringLiteral("/src")));
    EXPECT_FALSE(manager.isKnownRepository(QDir::tempPath()));
    // A sibling whose name starts with the repository's is not inside it.
    EXPECT_FALSE(manager.isKnownRepository(repository.path() + QStringLiteral("-other")));
}

TEST(WindowManager, ARepositoryAskedForAgainWhileItOpensBringsItsTabForwardAndOpensOnce)
{
    test::StateHarness states;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    QStringList opened;
    std::function<void()> heldOpen;
    WindowManager::Opening opening;
    opening.openInState = [&](AppState &state, const QString &root, std::function<void()> done) {
        opened.append(root);
        test::showRepository(state, root);
        heldOpen = std::move(done);
    };
    WindowManager manager([&states](const std::shared_ptr<UpdateChecks> &) { return states.make(); }, opening,
                          states.confirmer);
    MainWindowController *first = manager.makeWindow(WindowManager::Placement::window);
    ASSERT_TRUE(test::waitForStartup(*first->state()));

    manager.openRepository(repository.path());
    ASSERT_TRUE(eventually([&] { return bool(heldOpen); }));
    MainWindowController *second = manager.makeWindow(WindowManager::Placement::tab);
    ASSERT_EQ(manager.windowOf(first)->currentController(), second);

    bool askedAgain = false;
    manager.openRepository(repository.path(), [&] { askedAgain = true; });
    ASSERT_TRUE(eventually([&] { return askedAgain; }));
    EXPECT_EQ(manager.windowOf(first)->currentController(), first);
    EXPECT_EQ(opened, QStringList{repository.path()});
    std::exchange(heldOpen, nullptr)();
}

TEST(WindowManager, AFolderOutsideAnyRepositoryIsReportedAndNotOpened)
{
    test::WindowsHarness harness;
    harness.manager->makeWindow(WindowManager::Placement::window);
    const TemporaryDirectory plain(QStringLiteral("plain"));
    bool done = false;
    harness.manager->openRepository(plain.path(), [&] { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_TRUE(harness.openedRoots.isEmpty());
    ASSERT_EQ(harness.states.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.states.confirmer->alerts.first().message,
              QStringLiteral("“") + QFileInfo(plain.path()).fileName() + QStringLiteral("” is not a Git repository"));
}

// What the start asks about ahead: a folder inside a repository, and one outside any.
class WindowManagerAhead : public ::testing::Test {
protected:
    void SetUp() override { repository.commitFile(QStringLiteral("src/a.txt"), "a\n", QStringLiteral("first")); }

    TestRepository repository = TestRepository::init();
    const TemporaryDirectory plain{QStringLiteral("plain")};
    const QString inside = repository.path() + QStringLiteral("/src");
};

// The start asks git where its first folder's repository is while the window is built: the open
// of that folder takes the answer, and an open of another folder asks for its own.
TEST_F(WindowManagerAhead, AnOpenTakesTheAnswerAskedAheadForItsFolder)
{
    struct Case {
        const char *name;
        QString askedAhead;
        QString opened;
        QStringList openedRoots;
    };
    const QList<Case> cases{
        {"the folder asked ahead", inside, inside, {repository.path()}},
        {"another folder asked ahead", plain.path(), inside, {repository.path()}},
        {"no repository there", plain.path(), plain.path(), {}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        test::WindowsHarness harness;
        std::unique_ptr<AppState> state = harness.manager->makeState();
        harness.manager->locateAhead(each.askedAhead, state->runner());
        harness.manager->makeWindow(WindowManager::Placement::window, std::move(state));
        bool done = false;
        harness.manager->openRepository(each.opened, [&] { done = true; });
        ASSERT_TRUE(eventually([&] { return done; }));
        EXPECT_EQ(harness.openedRoots, each.openedRoots);
        EXPECT_EQ(harness.states.confirmer->alerts.size(), each.openedRoots.isEmpty() ? 1 : 0);
    }
}

// The start opens its first folder while the window is built, holding its home back: the request
// for that folder takes the open over in the window's tab, a second request for it while it runs
// opens nothing more, and each request for a folder outside any repository is reported as any
// open's is.
TEST_F(WindowManagerAhead, TheRequestForAFolderOpenedAheadTakesItOver)
{
    struct Case {
        const char *name;
        QString folder;
        std::optional<QString> openedRoot;
        qsizetype alerts;
    };
    const QList<Case> cases{
        {"a folder inside a repository", inside, QDir(repository.path()).canonicalPath(), 0},
        {"no repository there", plain.path(), std::nullopt, 2},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        test::WindowsHarness harness(test::WindowsHarness::Opens::real);
        std::unique_ptr<AppState> state = harness.manager->makeState();
        AppState *opening = state.get();
        harness.manager->openAhead(each.folder, *state);
        MainWindowController *window = harness.manager->makeWindow(WindowManager::Placement::window, std::move(state));
        // Its home would be replaced at once; it shows only if nothing opened.
        EXPECT_TRUE(window->isHomeHeldBack());
        int done = 0;
        harness.manager->openRepository(each.folder, [&] { ++done; });
        harness.manager->openRepository(each.folder, [&] { ++done; });
        ASSERT_TRUE(eventually([&] { return done == 2; }));
        EXPECT_EQ(harness.openedRoots, QStringList{each.folder});
        EXPECT_EQ(harness.manager->controllers().size(), 1);
        const std::optional<QString> root = opening->session().currentWorktreeRoot();
        EXPECT_EQ(root ? std::optional(QDir(*root).canonicalPath()) : std::nullopt, each.openedRoot);
        EXPECT_EQ(harness.states.confirmer->alerts.size(), each.alerts);
        EXPECT_FALSE(window->isHomeHeldBack());
    }
}

// Notes, in the launch's window, whether its toolbar and sidebar were held back from the paint of the
// first history rows, and the history split's sizes in that paint; and whether the toolbar and sidebar
// were let go by the time the inspector, made on the turn after those rows, arrived.
class ChromeOrderProbe final : public QObject {
public:
    explicit ChromeOrderProbe(MainWindowController &window) : m_window(window) { qApp->installEventFilter(this); }
    ~ChromeOrderProbe() override { qApp->removeEventFilter(this); }
    std::optional<bool> heldBackFromRows;
    QList<int> historySplitAtRows;
    std::optional<bool> letGoBeforeInspector;
    // In the rows' paint: whether the toolbar's controls, the sidebar and the menu bar were built, the
    // toolbar's height, and where the rows were.
    std::optional<bool> toolbarBuiltAtRows;
    bool sidebarBuiltAtRows = false;
    bool menuBarBuiltAtRows = false;
    // Whether the history's stopped-operation and parent-branch banners were built for that paint.
    bool bannersBuiltAtRows = false;
    int toolbarHeightAtRows = 0;
    QPoint tableAtRows;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *table = m_window.findChild<HistoryTable *>();
        if (event->type() == QEvent::Paint && !heldBackFromRows && table && watched == table->viewport()
            && table->historyModel()->renderedCommitCount() > 0) {
            heldBackFromRows = noChromeShown();
            historySplitAtRows = m_window.findChild<HistoryScreen *>()->split()->sizes();
            toolbarBuiltAtRows = m_window.toolbar()->areContentsBuilt();
            sidebarBuiltAtRows = m_window.findChild<SidebarOutline *>() != nullptr;
            menuBarBuiltAtRows = qobject_cast<QMenuBar *>(qobject_cast<QMainWindow *>(m_window.window())->menuWidget());
            const auto *history = m_window.findChild<HistoryScreen *>();
            bannersBuiltAtRows = history->findChild<OperationBanner *>() || history->findChild<ParentBranchSyncBanner *>();
            toolbarHeightAtRows = m_window.toolbar()->height();
            tableAtRows = table->mapTo(m_window.window(), QPoint());
        }
        if (event->type() == QEvent::ChildAdded && !letGoBeforeInspector
            && qobject_cast<CommitInspectorView *>(static_cast<QChildEvent *>(event)->child()))
            letGoBeforeInspector = chromeShown();
        return false;
    }

private:
    // How many of the toolbar, the sidebar and the menu bar (where the window has one) are painted, of how
    // many.
    std::pair<int, int> chromePainted() const
    {
        QList<const QWidget *> parts{m_window.toolbar(),
                                     m_window.findChild<QWidget *>(QStringLiteral("sidebarContainer"))};
        if (const auto *main = qobject_cast<QMainWindow *>(m_window.window()); main && main->menuWidget())
            parts.append(main->menuWidget());
        const auto painted =
            std::count_if(parts.cbegin(), parts.cend(), [](const QWidget *part) { return part->updatesEnabled(); });
        return {int(painted), int(parts.size())};
    }
    bool noChromeShown() const { return chromePainted().first == 0; }
    bool chromeShown() const
    {
        const auto [painted, parts] = chromePainted();
        return painted == parts;
    }

    MainWindowController &m_window;
};

// The launch's window paints its first history rows, in the history split's first position, before its
// menu bar, toolbar and sidebar, which are let go on the next turn, ahead of the inspector; an open that
// ends without a repository shows them with the home.
TEST_F(WindowManagerAhead, TheLaunchWindowPaintsItsToolbarAndSidebarRightAfterTheFirstHistoryRows)
{
    for (const QString &folder : {inside, plain.path()}) {
        SCOPED_TRACE(folder.toStdString());
        const bool isRepository = folder == inside;
        test::WindowsHarness harness(test::WindowsHarness::Opens::real);
        BrindlemoorAppDelegate delegate(*harness.manager); // the window's menu bar
        std::unique_ptr<AppState> state = harness.manager->makeState();
        harness.manager->openAhead(folder, *state);
        MainWindowController *window = harness.manager->makeWindow(WindowManager::Placement::window, std::move(state));
        QWidget *menuBar = qobject_cast<QMainWindow *>(window->window())->menuWidget();
        ASSERT_NE(menuBar, nullptr);
        ChromeOrderProbe probe(*window);
        bool done = false;
        harness.manager->openRepository(folder, [&] { done = true; });
        ASSERT_TRUE(eventually([&] { return done; }));
        if (isRepository) {
            ASSERT_TRUE(eventually([&] { return probe.heldBackFromRows && probe.letGoBeforeInspector; }));
            EXPECT_TRUE(*probe.heldBackFromRows) << "the rows' frame painted the toolbar and sidebar";
            EXPECT_TRUE(*probe.letGoBeforeInspector) << "the toolbar and sidebar waited for the time limit";
            // Nothing was saved: the wide window's history column starts at its first width.
            EXPECT_EQ(probe.historySplitAtRows.value(0), MainWindowController::firstHistoryDividerPosition)
                << "the rows were painted before the history split took its first position";
        } else {
            EXPECT_TRUE(window->toolbar()->updatesEnabled()) << "the home showed without its toolbar";
            EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("sidebarContainer"))->updatesEnabled());
            EXPECT_TRUE(menuBar->updatesEnabled()) << "the home showed without its menu bar";
        }
    }
}

// The names of a window's shown Tab stops, in their order.
QStringList tabStopNames(QWidget &window)
{
    QStringList names;
    QWidget *widget = &window;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isVisibleTo(&window))
            names.append(widget->accessibleName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                            : widget->accessibleName());
        widget = widget->nextInFocusChain();
    } while (widget != &window);
    return names;
}

// The launch's window builds its toolbar's controls, its sidebar and its menu bar after the first
// history rows, the toolbar and the menu bar in the room they took when they were last laid out: the
// rows stay where they were painted, the controls take their place in the Tab order, and the first of
// them has the focus. A launch with no heights saved builds the toolbar and the menu bar at once and
// saves their heights.
TEST_F(WindowManagerAhead, TheLaunchWindowBuildsItsToolbarAndSidebarAfterTheFirstHistoryRowsWhereTheyStand)
{
    struct Case {
        const char *name;
        bool launch;
        bool heightSaved;
    };
    const QList<Case> cases{
        {"a window built at once", false, false},
        {"the launch, no height saved", true, false},
        {"the launch, a height saved", true, true},
    };
    std::optional<int> saved;
    std::optional<int> savedMenuBar;
    QStringList builtAtOnce;
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        test::WindowsHarness harness(test::WindowsHarness::Opens::real);
        BrindlemoorAppDelegate delegate(*harness.manager); // the windows' menu bars
        std::unique_ptr<AppState> state = harness.manager->makeState();
        if (each.heightSaved) {
            ASSERT_TRUE(saved && savedMenuBar);
            UserDefaults defaults = state->userDefaults();
            defaults.setValue(MainWindowController::toolbarHeightName, *saved);
            defaults.setValue(WindowManager::menuBarHeightName, *savedMenuBar);
        }
        if (each.launch)
            harness.manager->openAhead(inside, *state);
        MainWindowController *window = harness.manager->makeWindow(WindowManager::Placement::window, std::move(state));
        ChromeOrderProbe probe(*window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
        bool done = false;
        harness.manager->openRepository(inside, [&] { done = true; });
        // The inspector's details show their controls once git has read the commit and its file.
        ASSERT_TRUE(eventually([&] {
            const HistoryState &history = window->state()->history();
            return done && probe.toolbarBuiltAtRows && window->findChild<CommitInspectorView *>()
                   && window->findChild<SidebarOutline *>() && history.selectedCommitDetail->has_value()
                   && history.selectedCommitFileDiff->has_value();
        }));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(*probe.toolbarBuiltAtRows, !each.heightSaved);
        EXPECT_EQ(probe.sidebarBuiltAtRows, !each.launch);
        EXPECT_EQ(probe.menuBarBuiltAtRows, !each.heightSaved);
        const auto *menuBar = qobject_cast<QMenuBar *>(qobject_cast<QMainWindow *>(window->window())->menuWidget());
        ASSERT_NE(menuBar, nullptr);
        EXPECT_EQ(menuBar->actions().size(), 7);
        EXPECT_TRUE(menuBar->updatesEnabled());
        // Nothing is known for them to show before the first rows.
        EXPECT_FALSE(probe.bannersBuiltAtRows);
        const auto *history = window->findChild<HistoryScreen *>();
        EXPECT_TRUE(history->findChild<OperationBanner *>() && history->findChild<ParentBranchSyncBanner *>());
        EXPECT_TRUE(window->toolbar()->areContentsBuilt());
        const int height = window->toolbar()->height();
        EXPECT_EQ(probe.toolbarHeightAtRows, height);
        EXPECT_EQ(window->findChild<HistoryTable *>()->mapTo(window->window(), QPoint()), probe.tableAtRows)
            << "the rows moved as the toolbar and sidebar were built";
        EXPECT_EQ(window->state()->userDefaults().value(WindowManager::menuBarHeightName).toInt(), menuBar->height());
        if (each.launch) {
            EXPECT_EQ(window->state()->userDefaults().value(MainWindowController::toolbarHeightName).toInt(), height);
        }
        saved = height;
        savedMenuBar = menuBar->height();
        // The Tab stops, and the first of them focused as the window was activated.
        QStringList stops = tabStopNames(*window->window());
        const QWidget *focused = window->window()->focusWidget();
        stops.prepend(focused ? focused->accessibleName() : QStringLiteral("no focus"));
        if (builtAtOnce.isEmpty()) {
            builtAtOnce = stops;
        } else {
            EXPECT_EQ(stops, builtAtOnce);
        }
    }
}

// A launch tab closed before its chrome was let go leaves the menu bar to its window's other tabs.
TEST_F(WindowManagerAhead, ALaunchTabClosedBeforeItsChromeLeavesTheMenuBarToItsWindow)
{
    test::WindowsHarness harness(test::WindowsHarness::Opens::real);
    BrindlemoorAppDelegate delegate(*harness.manager); // the window's menu bar
    std::unique_ptr<AppState> state = harness.manager->makeState();
    UserDefaults defaults = state->userDefaults();
    defaults.setValue(WindowManager::menuBarHeightName, 19);
    harness.manager->openAhead(inside, *state);
    MainWindowController *first = harness.manager->makeWindow(WindowManager::Placement::window, std::move(state));
    auto *window = qobject_cast<QMainWindow *>(first->window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(qobject_cast<QMenuBar *>(window->menuWidget()), nullptr) << "the launch's bar waits for its first rows";
    MainWindowController *second = harness.manager->makeWindow(WindowManager::Placement::tab);
    EXPECT_EQ(second->window(), window);
    harness.manager->windowOf(first)->closeTab(first);
    const auto *bar = qobject_cast<QMenuBar *>(window->menuWidget());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions().size(), 7);
    EXPECT_TRUE(eventually([&] { return !harness.manager->controllers().contains(first); }));
}

// The launch's tab joins its window out of sight until it has something to show: the repository's
// workspace, the home when nothing opened, or a command's answer.
TEST_F(WindowManagerAhead, TheLaunchTabShowsOnceItHasSomethingToShow)
{
    struct Case {
        const char *name;
        QString folder;
        bool command;
        QString title;
    };
    const QString name = QFileInfo(repository.path()).fileName();
    const QList<Case> cases{
        {"the workspace", inside, false, QStringLiteral("Brindlemoor — ") + name},
        {"the home", plain.path(), false, QStringLiteral("Brindlemoor — Repositories")},
        {"a command first", inside, true, QStringLiteral("Brindlemoor — ") + name},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        test::WindowsHarness harness(test::WindowsHarness::Opens::real);
        std::unique_ptr<AppState> state = harness.manager->makeState();
        harness.manager->openAhead(each.folder, *state);
        MainWindowController *window = harness.manager->makeWindow(WindowManager::Placement::window, std::move(state));
        QWidget *frame = window->window();
        // No event has been handled yet, so the open has not ended.
        EXPECT_FALSE(window->isVisibleTo(frame));
        if (each.command) {
            window->run(CommandId::focusSearch);
            EXPECT_TRUE(window->isVisibleTo(frame));
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        bool done = false;
        harness.manager->openRepository(each.folder, [&] { done = true; });
        ASSERT_TRUE(eventually([&] { return done && window->isVisible(); }));
        EXPECT_TRUE(frame->updatesEnabled());
        EXPECT_EQ(window->geometry(), window->parentWidget()->rect()) << "the tab is not sized to its window";
        EXPECT_TRUE(eventually([&] { return frame->windowTitle() == each.title; }))
            << frame->windowTitle().toStdString();
    }
}

// A command that reaches the launch's toolbar before its controls are built finds them built.
TEST_F(WindowManagerAhead, TheSearchShortcutBeforeTheLaunchToolbarIsBuiltFocusesItsField)
{
    test::WindowsHarness harness(test::WindowsHarness::Opens::real);
    std::unique_ptr<AppState> state = harness.manager->makeState();
    UserDefaults defaults = state->userDefaults();
    defaults.setValue(MainWindowController::toolbarHeightName, 40);
    harness.manager->openAhead(inside, *state);
    MainWindowController *window = harness.manager->makeWindow(WindowManager::Placement::window, std::move(state));
    ASSERT_FALSE(window->toolbar()->areContentsBuilt());
    window->run(CommandId::focusSearch);
    ASSERT_TRUE(window->toolbar()->areContentsBuilt());
    EXPECT_EQ(window->window()->focusWidget(), window->toolbar()->searchField());
    bool done = false;
    harness.manager->openRepository(inside, [&] { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));
}

// Notes the history split's sizes in the paint of the first history rows and in the inspector's first
// paint.
class HistorySplitProbe final : public QObject {
public:
    explicit HistorySplitProbe(MainWindowController &window) : m_window(window) { qApp->installEventFilter(this); }
    ~HistorySplitProbe() override { qApp->removeEventFilter(this); }
    QList<int> atRows;
    QList<int> atInspector;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const auto *table = m_window.findChild<HistoryTable *>();
        const auto *inspector = m_window.findChild<CommitInspectorView *>();
        if (atRows.isEmpty() && table && watched == table->viewport() && table->historyModel()->renderedCommitCount() > 0)
            atRows = m_window.findChild<HistoryScreen *>()->split()->sizes();
        if (atInspector.isEmpty() && inspector && watched == inspector)
            atInspector = m_window.findChild<HistoryScreen *>()->split()->sizes();
        return false;
    }

private:
    MainWindowController &m_window;
};

// The history divider stays where the first rows were painted when the inspector, made after them,
// takes its place: at its first position, in a wide or a narrow window, and at a saved one.
TEST_F(WindowManagerAhead, TheHistoryDividerStaysWhereTheFirstRowsShowedItAsTheInspectorArrives)
{
    struct Case {
        const char *name;
        QSize windowSize;
        QList<int> saved;
    };
    const QList<Case> cases{
        {"the default window", {}, {}},
        {"a wide window", {1400, 900}, {}},
        {"the smallest window", {1, 1}, {}},
        {"a saved split", {}, {600, 300}},
        {"a saved narrow inspector", {}, {800, 100}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        test::WindowsHarness harness(test::WindowsHarness::Opens::real);
        std::unique_ptr<AppState> state = harness.manager->makeState();
        if (!each.saved.isEmpty()) {
            QSplitter saved;
            saved.addWidget(new QWidget);
            saved.addWidget(new QWidget);
            saved.setSizes(each.saved);
            UserDefaults defaults = state->userDefaults();
            defaults.setValue(HistoryScreen::splitName, saved.saveState());
        }
        harness.manager->openAhead(inside, *state);
        MainWindowController *window = harness.manager->makeWindow(WindowManager::Placement::window, std::move(state));
        if (each.windowSize.isValid())
            window->window()->resize(each.windowSize);
        HistorySplitProbe probe(*window);
        bool done = false;
        harness.manager->openRepository(inside, [&] { done = true; });
        ASSERT_TRUE(eventually([&] { return done && !probe.atRows.isEmpty() && !probe.atInspector.isEmpty(); }));
        // And once the layouts its arrival asked for are done.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<int> settled = window->findChild<HistoryScreen *>()->split()->sizes();
        EXPECT_EQ(probe.atInspector, probe.atRows);
        EXPECT_EQ(settled, probe.atRows);
    }
}

TEST(WindowManager, ASubmoduleOpensAsARepositoryOfItsOwnInANewTab)
{
    test::WindowsHarness harness;
    TestRepository library = TestRepository::init();
    library.commitFile(QStringLiteral("lib.txt"), "lib\n", QStringLiteral("first"));
    TestRepository superproject = TestRepository::init();
    superproject.commitFile(QStringLiteral("app.txt"), "app\n", QStringLiteral("first"));
    superproject.addSubmodule(library, QStringLiteral("lib"));
    MainWindowController *first = harness.manager->makeWindow(WindowManager::Placement::window);
    bool done = false;
    harness.manager->openRepository(superproject.path(), [&] { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));

    done = false;
    first->state()->submodules().openSubmoduleAsRepository(QStringLiteral("lib"), [&] { done = true; });
    const QString submodule = QDir(superproject.filePath(QStringLiteral("lib"))).canonicalPath();
    ASSERT_TRUE(eventually([&] { return done && harness.openedRoots.size() == 2; }));
    EXPECT_EQ(QDir(harness.openedRoots.last()).canonicalPath(), submodule);
    ASSERT_EQ(harness.manager->controllers().size(), 2);
    EXPECT_NE(harness.manager->controllers().last(), first);
}

TEST(WindowManager, BookmarkedRepositoriesAreKnown)
{
    test::WindowsHarness harness;
    TestRepository repository = TestRepository::init();
    MainWindowController *first = harness.manager->makeWindow(WindowManager::Placement::window);
    ASSERT_TRUE(test::waitForStartup(*first->state()));
    first->state()->store()->upsertBookmark(QStringLiteral("repo"), repository.path(), std::nullopt);
    first->state()->home().reloadFoldersAndBookmarks();
    EXPECT_TRUE(harness.manager->isKnownRepository(repository.path() + QStringLiteral("/deep/inside")));
}

TEST(WindowManagerScreens, EmptyWindowAndTwoTabs)
{
    test::WindowsHarness harness;
    const auto [first, window] = harness.makeWindow();
    EXPECT_EQ(test::saveScreens(*window, QStringLiteral("window-empty"), QSize(1180, 760)).size(), 2);
    EXPECT_EQ(test::saveScreens(*window, QStringLiteral("window-empty"), window->minimumSize()).size(), 2);

    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    harness.manager->newTabAction();
    test::showRepository(*window->currentController()->state(), repository.path());
    window->currentController()->state()->session().refreshWorkingCopyAndRefs();
    ASSERT_TRUE(eventually([&] { return window->currentController()->state()->session().status->has_value(); }));
    EXPECT_EQ(window->tabs()->count(), 2);
    // The repository's tab is named after its folder.
    const QString folder = QFileInfo(repository.path()).fileName();
    EXPECT_EQ(window->tabs()->tabText(1), folder);
    // The window is titled after the tab it shows.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brindlemoor — ") + folder);
    EXPECT_EQ(test::saveScreens(*window, QStringLiteral("window-two-tabs"), QSize(1180, 760)).size(), 2);
    window->tabs()->setCurrentIndex(0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brindlemoor — Repositories"));
}

TEST(WindowManagerScreens, EachTabsSearchFieldHasOneScopeButton)
{
    test::WindowsHarness harness;
    const auto [first, window] = harness.makeWindow();
    window->resize(1180, 760);
    window->show();
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    for (int tab = 0; tab < 3; ++tab) {
        if (tab > 0)
            harness.manager->newTabAction();
        MainWindowController *controller = window->currentController();
        test::showRepository(*controller->state(), repository.path());
        ASSERT_TRUE(eventually([&] { return controller->workspaceDetailHost()->findChild<HistoryScreen *>() != nullptr; }));
    }
    ASSERT_EQ(window->controllers().size(), 3);
    for (MainWindowController *controller : window->controllers()) {
        const QList<QAction *> actions = controller->toolbar()->searchField()->actions();
        EXPECT_EQ(std::count_if(actions.cbegin(), actions.cend(),
                                [](const QAction *action) {
                                    return action->objectName() == QStringLiteral("historySearchScopeAction");
                                }),
                  1);
    }
}

TEST(WindowManagerScreens, AtItsMinimumNothingOverlapsOrIsCut)
{
    struct Case {
        QRect available;
        QSize minimum;
    };
    for (const Case &c : {Case{QRect(0, 0, 2560, 1400), QSize(1040, 660)}, Case{QRect(0, 0, 1024, 600), QSize(1024, 600)},
                          Case{QRect(), QSize(1040, 660)}})
        EXPECT_EQ(RepositoryWindow::minimumSizeFor(c.available), c.minimum);

    test::WindowsHarness harness;
    const auto [controller, window] = harness.makeWindow();
    AppState &state = *controller->state();
    TestRepository repository = TestRepository::init();
    const QString longName = QStringLiteral("src/") + QString(90, QLatin1Char('n')) + QStringLiteral(".txt");
    repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
    repository.commitFile(longName, "long\n", QStringLiteral("A commit whose subject runs on well past the column"));
    repository.writeFile(QStringLiteral("a.txt"), "two\n");
    test::showRepository(state, repository.path());
    ASSERT_TRUE(test::showWorkingDiff(state, QStringLiteral("a.txt")));
    HistoryState &history = state.history();
    history.reloadHistory(std::nullopt);
    ASSERT_TRUE(eventually([&] { return !history.historyRows->isEmpty() && !history.isLoadingHistoryPage.get(); }));
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { history.selectCommit(history.historyRows->first(), std::move(done)); }));

    const QSize minimum = RepositoryWindow::minimumSizeFor(QRect(0, 0, 2560, 1400));
    const auto restore = qScopeGuard([] { test::applyScreenAppearance(test::ScreenAppearance::light); });
    for (const auto &[section, name] : {std::pair{WorkspaceSection::history(), "history"},
                                        std::pair{WorkspaceSection::of(WorkspaceSection::Kind::workingCopy), "working-copy"}}) {
        state.activeSection = section;
        for (const test::ScreenAppearance appearance : {test::ScreenAppearance::light, test::ScreenAppearance::dark}) {
            test::applyScreenAppearance(appearance);
            window->resize(minimum);
            window->show();
            for (int turn = 0; turn < 3; ++turn)
                QApplication::processEvents();
            ASSERT_EQ(window->size(), minimum);
            const QStringList faults = test::layoutFaults(*window);
            EXPECT_TRUE(faults.isEmpty()) << name << (appearance == test::ScreenAppearance::dark ? " dark\n" : " light\n")
                                          << faults.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(test::saveScreens(*window, QStringLiteral("window-minimum-") + QString::fromLatin1(name), minimum).size(), 2);
    }
}

} // namespace
} // namespace brindlemoor

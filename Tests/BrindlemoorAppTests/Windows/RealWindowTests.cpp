// The program's own window, made by the window manager with its own screen factory and the delegate's
// menu bar: each section shows its real screen from every place that offers it, the menu's keys work
// in a window whose menus were never opened, and the screens' requests reach the window.

#include "WindowsTestSupport.h"

#include "CommitViews/CommitComposerView.h"
#include "HistoryViews/ReflogWorkspaceView.h"
#include "Hosting/PullRequestsWorkspaceView.h"
#include "MainWindow/HistoryScreen.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/SheetPresenter.h"
#include "MainWindow/SidebarOutline.h"
#include "MainWindow/WorkingCopyScreen.h"
#include "Palette/PaletteCommand.h"
#include "Models/SidebarItemModel.h"
#include "Settings/SettingsWindow.h"
#include "Sheets/BranchPickerSheet.h"
#include "Stash/StashesWorkspaceView.h"
#include "State/AppState.h"
#include "Windows/AppDelegate.h"
#include "Windows/MainMenu.h"
#include "Windows/RepositoryWindow.h"
#include "Workspaces/BranchesReviewView.h"
#include "Workspaces/HooksWorkspaceView.h"
#include "Workspaces/RepositorySettingsView.h"
#include "Workspaces/WorktreesView.h"

#include "ScreenCapture.h"
#include "TestRepository.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::TestRepository;
using Kind = WorkspaceSection::Kind;

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        repository.createBranch(QStringLiteral("topic"));
        delegate = std::make_unique<BrindlemoorAppDelegate>(*harness.manager);
        controller = harness.manager->makeWindow(WindowManager::Placement::window);
        ASSERT_TRUE(test::waitForStartup(*controller->state()));
        window = harness.manager->windowOf(controller);
        window->resize(1100, 720);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        test::showRepository(*controller->state(), repository.path());
        menu = delegate->menu();
    }

    // Ends the window's sheet; the window is active again, as the desktop makes it.
    void endSheet() const
    {
        controller->sheets()->endActiveSheet();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    [[nodiscard]] QWidget *shownScreen() const { return controller->workspaceDetailHost()->currentWidget(); }

    // Presses the keys where the focus is, as a person would: in a later turn of the event loop than
    // the change the press follows.
    void press(const QKeySequence &keys) const
    {
        QApplication::processEvents();
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        const QKeyCombination combination = keys[0];
        QTest::keyClick(focus, combination.key(), combination.keyboardModifiers());
    }

    TestRepository repository = TestRepository::init();
    test::WindowsHarness harness;
    std::unique_ptr<BrindlemoorAppDelegate> delegate;
    MainWindowController *controller = nullptr;
    RepositoryWindow *window = nullptr;
    MainMenu *menu = nullptr;
};

struct SectionPlaces {
    const char *menuTitle;
    const char *paletteTitle;
    const QMetaObject *screen;
    // One control of the screen, by its accessible name.
    const char *control;
};

// No default: a new section does not compile until it says where it is offered and what it shows.
SectionPlaces placesOf(Kind kind)
{
    switch (kind) {
    case Kind::history:
        return {"History", "History & Commit Inspector", &HistoryScreen::staticMetaObject, "History View Options"};
    case Kind::workingCopy:
        return {"Working Copy", "Working Copy", &WorkingCopyScreen::staticMetaObject, "Commit subject"};
    case Kind::stashes:
        return {"Stashes", "Stashes", &StashesWorkspaceView::staticMetaObject, "Bulk Stash Actions"};
    case Kind::pullRequests:
        return {"Pull Requests", "Pull Requests", &PullRequestsWorkspaceView::staticMetaObject, "Pull Requests"};
    case Kind::branchesReview:
        return {"Branches Review", "Branches Review", &BranchesReviewView::staticMetaObject, "Branch Filter"};
    case Kind::worktrees:
        return {"Worktrees", "Worktrees Dashboard", &WorktreesView::staticMetaObject, "Add Worktree"};
    case Kind::hooks:
        return {"Hooks", "Git Hooks", &HooksWorkspaceView::staticMetaObject, "Filter Hooks"};
    case Kind::reflog:
        return {"Reflog", "Reflog", &ReflogWorkspaceView::staticMetaObject, "Reflog Entries"};
    case Kind::settings:
        return {"Repository Settings", "Repository Settings", &RepositorySettingsView::staticMetaObject,
                "Optimize Repository"};
    }
    return {};
}

constexpr Kind allKinds[] = {Kind::history,   Kind::workingCopy, Kind::stashes, Kind::pullRequests, Kind::branchesReview,
                             Kind::worktrees, Kind::hooks,       Kind::reflog,  Kind::settings};

TEST_F(RealWindow, EverySectionShowsItsScreenFromTheSidebarTheViewMenuAndThePalette)
{
    SidebarOutline *outline = controller->sidebarOutline();
    const auto sidebarIndex = [&](Kind kind) {
        SidebarItemModel &model = outline->sidebarModel();
        const QModelIndex workspace = model.index(0, 0);
        for (int row = 0; row < model.rowCount(workspace); ++row) {
            const QModelIndex index = model.index(row, 0, workspace);
            const auto *item = std::get_if<SidebarWorkspaceItem>(&SidebarItemModel::nodeAt(index)->payload);
            if (item && item->section.kind() == kind)
                return index;
        }
        return QModelIndex();
    };
    const auto runPalette = [&](const QString &title) {
        for (const PaletteCommand &command : controller->paletteCommands())
            if (command.title == title) {
                command.action();
                return true;
            }
        return false;
    };
    for (const Kind kind : allKinds) {
        const SectionPlaces places = placesOf(kind);
        const QString control = QString::fromUtf8(places.control);
        const auto shows = [&] {
            QWidget *screen = shownScreen();
            if (!screen || screen->metaObject() != places.screen)
                return false;
            for (const QWidget *child : screen->findChildren<QWidget *>())
                if (child->accessibleName() == control)
                    return true;
            return screen->accessibleName() == control;
        };
        const auto away = [&] {
            controller->selectSection(WorkspaceSection::of(kind == Kind::reflog ? Kind::settings : Kind::reflog));
            ASSERT_TRUE(test::eventually([&] { return !shows(); }));
        };
        const std::string name = places.screen->className();

        away();
        ASSERT_TRUE(test::eventually([&] { return sidebarIndex(kind).isValid(); })) << name;
        outline->setCurrentIndex(sidebarIndex(kind));
        EXPECT_TRUE(test::eventually(shows)) << name << " from the sidebar";

        away();
        menu->action(QString::fromUtf8(places.menuTitle))->trigger();
        EXPECT_TRUE(test::eventually(shows)) << name << " from the View menu";

        away();
        EXPECT_TRUE(runPalette(QString::fromUtf8(places.paletteTitle))) << name;
        EXPECT_TRUE(test::eventually(shows)) << name << " from the palette";
        EXPECT_TRUE(controller->shownScreenTitle().isEmpty()) << name;
    }
}

TEST_F(RealWindow, CleanupButtonOpensTheBranchesReview)
{
    controller->sidebarCleanupButton()->click();
    EXPECT_TRUE(test::eventually([&] { return qobject_cast<BranchesReviewView *>(shownScreen()) != nullptr; }));
    test::saveScreens(*window, QStringLiteral("window-branches-review"), QSize(1100, 720));
}

TEST_F(RealWindow, MenuKeysWorkBeforeTheirMenuWasOpened)
{
    AppState &state = *controller->state();
    ASSERT_TRUE(test::eventually([&] { return state.appMode.get() == AppViewMode::repositoryWorkspace; }));

    // The window has taken in the open repository once its items follow it; no menu was opened.
    ASSERT_TRUE(test::eventually([&] { return menu->action(QStringLiteral("New Branch…"))->isEnabled(); }));
    press(QKeySequence(QStringLiteral("Ctrl+B")));
    ASSERT_TRUE(test::eventually([&] { return controller->sheets()->activeSheet() != nullptr; }));
    EXPECT_EQ(controller->sheets()->activeSheet()->windowTitle(), QStringLiteral("Create New Branch"));
    endSheet();

    press(QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    ASSERT_TRUE(test::eventually([&] { return controller->sheets()->activeSheet() != nullptr; }));
    EXPECT_NE(qobject_cast<BranchPickerSheet *>(controller->sheets()->activeSheet()), nullptr);
    endSheet();

    // Back from the history goes to the home; forward comes back.
    press(QKeySequence(QStringLiteral("Ctrl+[")));
    EXPECT_TRUE(test::eventually([&] { return state.appMode.get() == AppViewMode::repositoriesHome; }));
    press(QKeySequence(QStringLiteral("Ctrl+]")));
    EXPECT_TRUE(test::eventually([&] { return state.appMode.get() == AppViewMode::repositoryWorkspace; }));
}

TEST_F(RealWindow, ComposerSetUpButtonOpensTheSettings)
{
    controller->selectSection(WorkspaceSection::of(Kind::workingCopy));
    ASSERT_TRUE(test::eventually([&] { return qobject_cast<WorkingCopyScreen *>(shownScreen()) != nullptr; }));
    auto *screen = qobject_cast<WorkingCopyScreen *>(shownScreen());
    auto *setUp = screen->composer()->findChild<QToolButton *>(QStringLiteral("aiMessage"));
    ASSERT_NE(setUp, nullptr);
    setUp->click();
    EXPECT_TRUE(test::eventually([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<SettingsWindow *>(top) && top->isVisible())
                return true;
        return false;
    }));
}

} // namespace
} // namespace brindlemoor

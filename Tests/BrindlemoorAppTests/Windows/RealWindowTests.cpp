// The program's own window, made by the window manager with its own screen factory and the delegate's
// menu bar: each section shows its real screen from every place that offers it, the menu's keys work
// in a window whose menus were never opened, and the screens' requests reach the window.

#include "WindowsTestSupport.h"

#include "CommitViews/CommitComposerView.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/SheetPresenter.h"
#include "MainWindow/SidebarOutline.h"
#include "MainWindow/WorkingCopyScreen.h"
#include "Palette/PaletteCommand.h"
#include "Settings/SettingsWindow.h"
#include "Sheets/BranchPickerSheet.h"
#include "State/AppState.h"
#include "Windows/AppDelegate.h"
#include "Windows/MainMenu.h"
#include "Windows/RepositoryWindow.h"
#include "Workspaces/BranchesReviewView.h"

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

TEST_F(RealWindow, BranchesReviewOpensFromEveryPlaceThatOffersIt)
{
    const auto showsReview = [&] { return qobject_cast<BranchesReviewView *>(shownScreen()) != nullptr; };
    const auto backToHistory = [&] {
        controller->selectSection(WorkspaceSection::history());
        ASSERT_TRUE(test::eventually([&] { return !showsReview(); }));
    };

    SidebarOutline *outline = controller->sidebarOutline();
    ASSERT_TRUE(test::eventually([&] { return outline->sidebarModel().indexOf(QStringLiteral("ws:br")).isValid(); }));
    outline->setCurrentIndex(outline->sidebarModel().indexOf(QStringLiteral("ws:br")));
    EXPECT_TRUE(test::eventually(showsReview)) << "from the sidebar";
    backToHistory();

    menu->action(QStringLiteral("Branches Review"))->trigger();
    EXPECT_TRUE(test::eventually(showsReview)) << "from the View menu";
    backToHistory();

    controller->sidebarCleanupButton()->click();
    EXPECT_TRUE(test::eventually(showsReview)) << "from the footer";
    backToHistory();

    for (const PaletteCommand &command : controller->paletteCommands())
        if (command.title == QStringLiteral("Branches Review"))
            command.action();
    EXPECT_TRUE(test::eventually(showsReview)) << "from the palette";
    EXPECT_TRUE(controller->shownScreenTitle().isEmpty());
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

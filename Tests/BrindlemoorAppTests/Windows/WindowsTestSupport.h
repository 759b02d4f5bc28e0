#pragma once
// What the window tests share: a window manager whose state objects live on a private defaults file
// and database, that opens repositories at once and answers its alerts from a script; the
// application's delegate and menu over it; and a state whose update checks read a feed of the
// test's own.

#include "MainWindow/MainWindowController.h"
#include "State/StateTestSupport.h"
#include "Windows/AppDelegate.h"
#include "Windows/MainMenu.h"
#include "Windows/WindowManager.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace brindlemoor::test {

class WindowsHarness final {
public:
    // Recorded: opens are recorded and shown at once. Real: the states open them as the program
    // does, with their review, and may also open a folder git has not placed yet.
    enum class Opens { recorded, real };
    explicit WindowsHarness(Opens opens = Opens::recorded);
    ~WindowsHarness();

    struct MadeWindow {
        MainWindowController *controller = nullptr;
        RepositoryWindow *window = nullptr; // the window it stands in
    };
    // A new window of the manager's own.
    [[nodiscard]] MadeWindow makeWindow() const;

    StateHarness states;
    // Every folder handed to a state's open, in order (for real opens, those opened ahead).
    QStringList openedRoots;
    // How many state objects the factory made.
    int madeStates = 0;
    std::unique_ptr<WindowManager> manager;
};

// The application's delegate over the harness's manager, its first window started and its menu made.
class AppMenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        delegate = std::make_unique<BrindlemoorAppDelegate>(*harness.manager);
        first = harness.manager->makeWindow(WindowManager::Placement::window);
        ASSERT_TRUE(waitForStartup(*first->state()));
        menu = delegate->menu();
        ASSERT_NE(menu, nullptr);
    }

    WindowsHarness harness;
    std::unique_ptr<BrindlemoorAppDelegate> delegate;
    MainWindowController *first = nullptr;
    MainMenu *menu = nullptr;
};

// Made on `harness` with `feedURL` as the update feed, its checks made as version 0.2.0 would make them.
[[nodiscard]] std::unique_ptr<AppState> stateCheckingUpdatesAt(StateHarness &harness, const QString &feedURL);

} // namespace brindlemoor::test

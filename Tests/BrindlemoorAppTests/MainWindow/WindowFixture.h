#pragma once
// A window on a repository of the test's own, for the tests that drive the window's commands: the
// state started on the harness, the repository shown and refreshed, and the window's controller
// answering its questions with the harness's confirmer.

#include "MainWindow/MainWindowController.h"
#include "MainWindow/SidebarOutline.h"
#include "Models/SidebarNodes.h"
#include "State/AppState.h"

#include "State/StateTestSupport.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

#include <memory>

namespace brindlemoor::test {

// The window's sidebar node of that key; a test failure, and an empty node, where it has none.
inline const SidebarNode &sidebarNode(MainWindowController &window, const QString &key)
{
    const SidebarNode *found = SidebarItemModel::nodeAt(window.sidebarOutline()->sidebarModel().indexOf(key));
    EXPECT_NE(found, nullptr) << key.toStdString();
    static const SidebarNode none(QString(), SidebarSectionKind::workspace);
    return found ? *found : none;
}

class WindowFixture : public ::testing::Test {
protected:
    // A window made again on `path`, after the one before it is gone.
    void openWindow(const QString &path)
    {
        window.reset();
        state = harness.started();
        showRepository(*state, path);
        refresh();
        window = std::make_unique<MainWindowController>(state.get());
        window->setConfirmer(harness.confirmer);
    }
    void openWindow() { openWindow(repository.path()); }
    void refresh() { ASSERT_TRUE(refreshes(*state)); }
    // Waits for the action's end and answers its status text.
    [[nodiscard]] QString outcome(const QString &title) { return actionOutcome(*state, title); }

    TestRepository repository = TestRepository::init();
    StateHarness harness;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindowController> window;
};

} // namespace brindlemoor::test

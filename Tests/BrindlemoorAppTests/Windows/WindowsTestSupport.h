#pragma once
// What the window tests share: a window manager whose state objects live on a private defaults file
// and database, that opens repositories at once and answers its alerts from a script; and a state
// whose update checks read a feed of the test's own.

#include "State/StateTestSupport.h"
#include "Windows/WindowManager.h"

#include <QStringList>

#include <memory>

namespace brindlemoor::test {

class WindowsHarness final {
public:
    // Recorded: opens are recorded and shown at once. Real: the states open them as the program
    // does, with their review, and may also open a folder git has not placed yet.
    enum class Opens { recorded, real };
    explicit WindowsHarness(Opens opens = Opens::recorded);
    ~WindowsHarness();

    StateHarness states;
    // Every folder handed to a state's open, in order (for real opens, those opened ahead).
    QStringList openedRoots;
    // How many state objects the factory made.
    int madeStates = 0;
    std::unique_ptr<WindowManager> manager;
};

// Made on `harness` with `feedURL` as the update feed, its checks made as version 0.2.0 would make them.
[[nodiscard]] std::unique_ptr<AppState> stateCheckingUpdatesAt(StateHarness &harness, const QString &feedURL);

} // namespace brindlemoor::test

#include "WindowsTestSupport.h"

#include "MainWindow/MainWindowController.h"

#include <QApplication>

namespace brindlemoor::test {

WindowsHarness::WindowsHarness()
{
    WindowManager::Opening opening;
    opening.openInState = [this](AppState &state, const QString &root, std::function<void()> done) {
        openedRoots.append(root);
        showRepository(state, root);
        done();
    };
    manager = std::make_unique<WindowManager>(
        [this](const std::shared_ptr<UpdateChecks> &shared) {
            ++madeStates;
            AppStateSetup setup = states.setup();
            setup.sharedUpdateManager = shared;
            setup.makeUpdateManager = [](bool, const AppPreferences &) {
                return std::make_shared<RecordingUpdateChecks>();
            };
            return states.make(std::move(setup));
        },
        opening, states.confirmer);
}

WindowsHarness::~WindowsHarness()
{
    manager.reset();
    QApplication::processEvents();
}

} // namespace brindlemoor::test

/*
 * Builds the window manager the window tests run on and, apart from it, a state whose update
 * checks read a given feed. The constructor picks how a repository opens, then gives the manager a
 * factory that makes each state from the shared StateHarness with recording update checks.
 * Teardown runs the other way, manager first, because its windows use those states.
 */
#include "WindowsTestSupport.h"

#include "MainWindow/MainWindowController.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Windows/UpdateManager.h"

#include <QApplication>

namespace brindlemoor::test {

WindowsHarness::WindowsHarness(Opens opens)
{
    WindowManager::Opening opening;
    if (opens == Opens::real) {
        opening.openInState = [](AppState &state, const QString &root, std::function<void()> done) {
            state.session().openRepository(root, true, std::move(done));
        };
        // Only this path records under real opens, so openedRoots stays empty while roots open
        // through openInState alone.
        opening.openFolderInState = [this](AppState &state, const QString &folder, std::function<void()> done) {
            openedRoots.append(folder);
            state.session().openRepository(folder, true, std::move(done));
        };
    } else {
        opening.openInState = [this](AppState &state, const QString &root, std::function<void()> done) {
            openedRoots.append(root);
            // The repository is shown and done has run before the open returns, so nothing is left
            // to wait for.
            showRepository(state, root);
            done();
        };
    }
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
    // Reset by hand so that the events still queued run while states and openedRoots exist.
    manager.reset();
    QApplication::processEvents();
}

WindowsHarness::MadeWindow WindowsHarness::makeWindow() const
{
    MainWindowController *controller = manager->makeWindow(WindowManager::Placement::window);
    return {controller, manager->windowOf(controller)};
}

std::unique_ptr<AppState> stateCheckingUpdatesAt(StateHarness &harness, const QString &feedURL)
{
    // Stored before the state is made, so the preferences handed to the factory can already name
    // the feed.
    harness.storePreferences([&](AppPreferences &preferences) { preferences.customUpdateFeedURL = feedURL; });
    AppStateSetup setup = harness.setup();
    setup.makeUpdateManager = [](bool, const AppPreferences &preferences) {
        return std::make_shared<UpdateManager>(false, preferences, QStringLiteral("0.2.0"));
    };
    return harness.make(std::move(setup));
}

} // namespace brindlemoor::test

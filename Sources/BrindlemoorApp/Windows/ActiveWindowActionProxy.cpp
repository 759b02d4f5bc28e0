/*
 * Routes a menu command to the controller of the active window and sets the item's state from that
 * same controller. Both paths start at target, so an item is judged by the window its command
 * would run in. With no controller, validation enables just the commands marked as making a
 * window, which are the ones forward can still run by opening one.
 */
#include "Windows/ActiveWindowActionProxy.h"

#include "Commands/CommandRegistry.h"
#include "MainWindow/MainWindowController.h"
#include "State/AppState.h"
#include "State/Operations/OperationsState.h"
#include "Theme/MenuText.h"
#include "Windows/WindowManager.h"

#include <QAction>
#include <QThread>

namespace brindlemoor {

ActiveWindowActionProxy::ActiveWindowActionProxy(WindowManager *manager) : m_manager(manager) {}

MainWindowController *ActiveWindowActionProxy::target() const
{
    // Windows live on the GUI thread only.
    if (!m_manager || QThread::currentThread() != m_manager->thread())
        return nullptr;
    return m_manager->activeController();
}

bool ActiveWindowActionProxy::forward(CommandId id, const CommandPayload &payload) const
{
    MainWindowController *controller = target();
    // This is also reached when called off the GUI thread, since target gives null there too.
    if (!controller && m_manager && CommandRegistry::info(id).makesWindow)
        controller = m_manager->makeWindow(WindowManager::Placement::window);
    if (!controller)
        return false;
    controller->run(id, payload);
    return true;
}

void ActiveWindowActionProxy::validateMenuItem(QAction *item, CommandId id) const
{
    MainWindowController *controller = target();
    if (!controller) {
        item->setEnabled(CommandRegistry::info(id).makesWindow);
        return;
    }
    if (id == CommandId::toggleSidebar)
        item->setText(controller->isWorkspaceSidebarCollapsed() ? QStringLiteral("Show Sidebar")
                                                                : QStringLiteral("Hide Sidebar"));
    if (id == CommandId::undoGit) {
        // The item names the step it takes back, so an older step is never undone unseen.
        const OperationsState &operations = controller->state()->operations();
        // Without a recorded undo step the item goes back to its registry title, so the name of a
        // step already taken back does not linger.
        item->setText(operations.latestUndoLabel.get() ? menuTitle(operations.undoStepTitle())
                                                       : CommandRegistry::info(id).title);
    }
    item->setEnabled(CommandRegistry::enabled(id, *controller->state()));
}

} // namespace brindlemoor

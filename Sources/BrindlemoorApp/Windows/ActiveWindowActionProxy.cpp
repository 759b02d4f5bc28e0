#include "Windows/ActiveWindowActionProxy.h"

#include "MainWindow/MainWindowController.h"
#include "State/AppState.h"
#include "Windows/WindowManager.h"

#include <QAction>
#include <QMetaObject>
#include <QThread>

namespace brindlemoor {

namespace {

bool hasSlot(const QObject &object, const QByteArray &action)
{
    return object.metaObject()->indexOfMethod(QMetaObject::normalizedSignature(action + "()")) >= 0;
}

} // namespace

ActiveWindowActionProxy::ActiveWindowActionProxy(WindowManager *manager) : m_manager(manager) {}

MainWindowController *ActiveWindowActionProxy::target() const
{
    // Windows live on the GUI thread only.
    if (!m_manager || QThread::currentThread() != m_manager->thread())
        return nullptr;
    return m_manager->activeController();
}

bool ActiveWindowActionProxy::responds(const QByteArray &action) const
{
    const MainWindowController *controller = target();
    return controller && hasSlot(*controller, action);
}

bool ActiveWindowActionProxy::forward(const QByteArray &action) const
{
    MainWindowController *controller = target();
    if (!controller || !hasSlot(*controller, action))
        return false;
    return QMetaObject::invokeMethod(controller, action.constData(), Qt::DirectConnection);
}

void ActiveWindowActionProxy::validateMenuItem(QAction *item, const QByteArray &action) const
{
    // A command no window has yet stays out of the menu rather than sitting there disabled.
    const bool built = !action.isEmpty() && MainWindowController::staticMetaObject.indexOfMethod(
                                                QMetaObject::normalizedSignature(action + "()")) >= 0;
    item->setVisible(built);
    MainWindowController *controller = target();
    if (action.isEmpty() || !controller || !hasSlot(*controller, action)) {
        item->setEnabled(false);
        return;
    }
    if (action == "toggleWorkspaceSidebarAction") {
        item->setText(controller->isWorkspaceSidebarCollapsed() ? QStringLiteral("Show Sidebar")
                                                                : QStringLiteral("Hide Sidebar"));
        item->setEnabled(controller->state()->appMode.get() == AppViewMode::repositoryWorkspace);
        return;
    }
    item->setEnabled(controller->validateMenuItem(item, action));
}

} // namespace brindlemoor

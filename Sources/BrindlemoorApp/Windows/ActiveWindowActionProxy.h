#pragma once
// The one target of the menu items that act on a window: it forwards each action to the active
// window's controller by the action's slot name, and decides whether such an item is enabled.

#include <QByteArray>
#include <QPointer>

class QAction;

namespace brindlemoor {

class MainWindowController;
class WindowManager;

class ActiveWindowActionProxy final {
public:
    explicit ActiveWindowActionProxy(WindowManager *manager);

    // Whether the active controller has a slot of that name taking no argument.
    [[nodiscard]] bool responds(const QByteArray &action) const;
    // Runs the slot on the active controller; false when there is none or it lacks the slot.
    bool forward(const QByteArray &action) const;
    // Enables (and for the sidebar item retitles) an item whose action is `action`.
    void validateMenuItem(QAction *item, const QByteArray &action) const;

private:
    [[nodiscard]] MainWindowController *target() const;

    QPointer<WindowManager> m_manager;
};

} // namespace brindlemoor

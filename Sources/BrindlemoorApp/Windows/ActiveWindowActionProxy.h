#pragma once
// The one target of the menu items that act on a window: it runs each item's command in the active
// window's controller, and decides from that window's state whether the item is enabled.

#include "Commands/CommandId.h"

#include <QPointer>

class QAction;

namespace brindlemoor {

class MainWindowController;
class WindowManager;

class ActiveWindowActionProxy final {
public:
    explicit ActiveWindowActionProxy(WindowManager *manager);

    // Runs the command in the active controller; a command that makes a window runs in a new one
    // when none is open. False when there is no window to run it in.
    bool forward(CommandId id, const CommandPayload &payload = {}) const;
    // Enables (and for the sidebar item retitles) an item that runs `id`.
    void validateMenuItem(QAction *item, CommandId id) const;

private:
    [[nodiscard]] MainWindowController *target() const;

    QPointer<WindowManager> m_manager;
};

} // namespace brindlemoor

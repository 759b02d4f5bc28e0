#pragma once
// What a command may use of its window: the state, the window's questions, the web-page and repository
// openers and its announcements, and, for what only the window itself can do (its layout, its sheets,
// its settings window), the window behind one small interface.

#include "Commands/CommandId.h"

#include <functional>

class QUrl;

namespace brindlemoor {

class AppState;
class Confirmer;

// The part of a command that the window carries out with its own layout and sheets.
class CommandWindow {
public:
    virtual void perform(CommandId id, const CommandPayload &payload) = 0;
    [[nodiscard]] virtual bool isWorkspaceSidebarCollapsed() const = 0;

protected:
    ~CommandWindow() = default;
};

struct CommandContext {
    AppState &state;
    CommandWindow &window;
    // The window's confirmer at the time it is asked.
    std::function<Confirmer &()> confirmer;
    std::function<void(const QUrl &url)> openURL;
    std::function<void(const QString &folder)> openRepository;
};

} // namespace brindlemoor

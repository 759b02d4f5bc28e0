#pragma once
// The screens a window hosts for its workspace sections ("history", "workingCopy", ...), the home
// ("home") and the hub ("services"). Each screen adds its own branch to buildWorkspaceScreen.

#include <QString>

class QWidget;

namespace brindlemoor {

class AppState;

// The built screen, owned by parent; none for a screen not built yet, and the window shows its title.
[[nodiscard]] QWidget *buildWorkspaceScreen(const QString &screen, AppState &state, QWidget *parent);

} // namespace brindlemoor

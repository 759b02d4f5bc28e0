#pragma once
// The screens a window hosts for its workspace sections ("history", "workingCopy", ...), the home
// ("home") and the hub ("services"). Each screen adds its own branch to buildWorkspaceScreen.

#include <QString>

#include <memory>

class QWidget;

namespace brindlemoor {

class AppState;
class Confirmer;

// The built screen, owned by parent; none for a screen not built yet, and the window shows its title.
// The screen asks its questions through `confirmer`, the window's.
[[nodiscard]] QWidget *buildWorkspaceScreen(const QString &screen, AppState &state,
                                            std::shared_ptr<Confirmer> confirmer, QWidget *parent);
// The stash screen over the window's diff views, its sheet and export reaching the controller above
// `parent` (StashCommands.cpp).
[[nodiscard]] QWidget *buildStashScreen(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent);

} // namespace brindlemoor

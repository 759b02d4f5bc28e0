#pragma once
// The screens a window hosts: the home, the hub and one per workspace section, built by a switch over
// what is hosted, so a section without its screen does not compile.

#include "State/AppStateTypes.h"

#include <compare>
#include <memory>

class QWidget;

namespace brindlemoor {

class AppState;
class Confirmer;

// What a window hosts in one place: the home, the hub, or a section of the repository workspace.
struct HostedScreen {
    AppViewMode mode = AppViewMode::repositoryWorkspace;
    // Read only in the repository workspace.
    WorkspaceSection::Kind section = WorkspaceSection::Kind::history;

    [[nodiscard]] static HostedScreen of(WorkspaceSection::Kind kind) { return {AppViewMode::repositoryWorkspace, kind}; }
    [[nodiscard]] static HostedScreen home() { return {AppViewMode::repositoriesHome, WorkspaceSection::Kind::history}; }
    [[nodiscard]] static HostedScreen servicesHub() { return {AppViewMode::servicesHub, WorkspaceSection::Kind::history}; }
    auto operator<=>(const HostedScreen &) const = default;
};

// The built screen, owned by parent. The screen asks its questions through `confirmer`, the window's.
[[nodiscard]] QWidget *buildWorkspaceScreen(const HostedScreen &screen, AppState &state,
                                            std::shared_ptr<Confirmer> confirmer, QWidget *parent);
// The stash screen over the window's diff views, its sheet and export reaching the controller above
// `parent` (StashCommands.cpp).
[[nodiscard]] QWidget *buildStashScreen(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent);

} // namespace brindlemoor

#pragma once
// What a window presents in its mode and section: the key that tells one presentation from the next,
// the history header, and the plain screen name feedback and diagnostics
// carry (never a repository, branch or path).

#include "Models/SidebarNodes.h"

#include <QString>

namespace brindlemoor {

class AppState;
struct DiagnosticsEnvironment;

// The section's name that keys, feedback and diagnostics carry ("working-copy").
[[nodiscard]] QString sectionKeyName(WorkspaceSection::Kind kind);

// "home", "services", or "workspace:" and the section (with the history's branch ref).
[[nodiscard]] QString presentedSectionKey(const AppState &state);

// The title line of the history: the branch and its upstream, all refs, or HEAD's branch.
[[nodiscard]] QString historyHeaderText(const AppState &state);

// "repositories-home", "services-hub" or "workspace." and the section's name.
[[nodiscard]] QString feedbackViewName(const AppState &state);
// The facts feedback and diagnostics carry, gathered now.
[[nodiscard]] DiagnosticsEnvironment makeDiagnosticsEnvironment(const AppState &state);

} // namespace brindlemoor

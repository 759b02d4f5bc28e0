#pragma once
// The writes of the repository's own workspaces (branches review, worktrees, repository settings):
// each one action of the action path, but the optimisation, which reports on its own. The questions
// they ask before a write come with them as alerts the screens present.

#include "Support/Confirmer.h"

#include <QString>

#include <functional>

namespace brindlemoor {

class AppState;
struct ActionOutcome;
struct BranchInfo;
struct RemoteInfo;

namespace WorkspaceActions {

using Done = std::function<void(const ActionOutcome &)>;

// Asked before an unmerged branch is deleted; "Force Delete" is the first button and Return's.
[[nodiscard]] Alert forceDeleteAlert(const QString &branch);
// Asked before a remote is removed; "Remove Remote" is the default button.
[[nodiscard]] Alert remoteRemovalAlert(const RemoteInfo &remote);

// Deletes with force when the branch is not merged, reloading the history after it.
void deleteBranch(AppState &state, const BranchInfo &branch, Done done = {});
// Archives a branch that is not archived and unarchives one that is.
void toggleArchived(AppState &state, const BranchInfo &branch, Done done = {});

// The name and address as they are; an empty value removes that key from the repository's own settings.
void saveIdentity(AppState &state, const QString &name, const QString &email, Done done = {});
void resetIdentityToGlobal(AppState &state, Done done = {});
// Name and address trimmed of white space and line breaks.
void addRemote(AppState &state, const QString &name, const QString &url, Done done = {});
void setRemoteURL(AppState &state, const QString &name, const QString &url, Done done = {});
void removeRemote(AppState &state, const QString &name, Done done = {});

// Tunes the open repository for speed. The status says "Repository optimized" only when every step
// succeeded; otherwise the last error lists each step that failed and the status says the
// optimisation failed. Nothing happens without an open repository. `done` runs at the end.
void optimizeRepository(AppState &state, std::function<void()> done = {});
// Whether that tuning turns on git's own file-system monitor, which git has only on some platforms.
[[nodiscard]] bool optimizationTurnsOnFileSystemMonitor();

} // namespace WorkspaceActions

} // namespace brindlemoor

#pragma once
// Every command a window offers, by one name: the menus, the palette, the toolbar and the keys name a
// command by its id and the registry runs it; a command that acts on something carries it as payload.

#include "State/AppStateTypes.h"

#include <QString>

#include <optional>

namespace brindlemoor {

enum class CommandId {
    checkForUpdates,
    showSettings,
    addLocalRepository,
    cloneRepository,
    createRepository,
    undoGit,
    focusSearch,
    refresh,
    stageAll,
    newBranch,
    switchBranch,
    mergeBranch,
    rebaseBranch,
    compareRefs,
    fetchAll,
    pull,
    pullRebase,
    push,
    pushWithOptions,
    forcePushWithLease,
    saveStash,
    popStash,
    openInTerminal,
    addWorktree,
    loadMoreHistory,
    continueOperation,
    abortOperation,
    skipOperation,
    toggleSidebar,
    servicesHub,
    repositoriesHome,
    showWorkingCopy,
    showHistory,
    showStashes,
    showPullRequests,
    showBranchesReview,
    showWorktrees,
    showHooks,
    showReflog,
    showRepositorySettings,
    navigateBack,
    navigateForward,
    commandPalette,
    toggleTranscript,
    clearTranscript,
    copyTranscript,
    exportTranscript,
    sendFeedback,
    exportDiagnostics,
    checkGitSetup,
    keyboardShortcuts,
    documentation,
    website,
    privacyPolicy,
    resolveConflict,  // payload: the conflicted path
    switchToBranch,   // payload: the local branch's name
    openRepository,   // payload: the repository's folder; the last id
};
inline constexpr int commandIdCount = int(CommandId::openRepository) + 1;

// What a command acts on, where it acts on something: one path, branch or folder; empty for none.
// The palette's Add Local Repository carries the home folder that receives the repository.
using CommandPayload = QString;

// The section a command shows; none for the other commands.
[[nodiscard]] std::optional<WorkspaceSection::Kind> sectionOf(CommandId id);
// The command that shows a section.
[[nodiscard]] CommandId commandShowing(WorkspaceSection::Kind kind);

} // namespace brindlemoor

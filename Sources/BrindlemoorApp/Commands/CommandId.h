#pragma once
// Every command a window offers, by one name: the menus, the palette, the toolbar and the keys name a
// command by its id and the registry runs it; a command that acts on something carries it as payload.

#include "State/AppStateTypes.h"

#include "Git/GitStatusParser.h"

#include <QList>
#include <QString>
#include <QStringList>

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
    openRepository,   // payload: the repository's folder
    // The context menus' commands on what they were opened on. Those on a revision take the full
    // ref or commit id; those that take a branch, tag or remote name take the name.
    copyText,                  // payload: the text
    checkoutDetached,          // payload: the revision
    createBranchAt,            // payload: the revision
    createTagAt,               // payload: the revision
    exportArchive,             // payload: the revision
    cherryPick,                // payload: the commit id, as for the commands down to resetHard
    revertCommit,
    fixupIntoCommit,
    rewordCommit,
    rebaseInteractively,
    resetSoft,
    resetMixed,
    resetHard,
    fetchRemote,               // payload: the remote
    pushTag,                   // payload: the tag, second: the remote
    deleteTag,                 // payload: the tag
    revealInHistory,           // payload: the full ref name
    checkoutAndTrack,          // payload: the remote branch's full ref, second: the local name
    mergeIntoHead,             // payload: the ref
    rebaseOnto,                // payload: the ref
    deleteRemoteBranch,        // payload: the remote, second: the branch on it
    setBranchPinned,           // payload: the branch, flag: whether it becomes pinned
    setBranchArchived,         // payload: the branch, flag: whether it becomes archived
    pushBranchTo,              // payload: the branch, second: the remote, third: the remote's branch
    publishBranch,             // payload: the branch, second: the remote
    contextForcePushWithLease, // the current branch
    syncCurrentBranch,
    renameBranch,              // payload: the branch
    deleteBranch,              // payload: the branch, flag: unmerged (forced, after asking)
    openWorktree,              // payload: the worktree's folder
    revealFolder,              // payload: the folder
    removeWorktree,            // payload: the worktree's folder
    compareWithHEAD,           // payload: the ref
    compareRef,                // payload: the ref
    openSubmodule,             // payload: the submodule's path, as for the commands down to revealSubmodule
    initializeSubmodule,
    updateSubmodule,
    syncSubmodule,
    revealSubmodule,
    showSubmoduleSettings,
    // The working copy's menu on the files it was opened on.
    openFiles,                 // paths: the existing files, absolute
    revealFiles,               // paths: the existing files, absolute
    showFileHistory,           // payload: the path, revision: none
    showBlame,                 // payload: the path, revision: where to blame it
    stageFiles,                // entries
    unstageFiles,              // entries
    untrackFiles,              // entries
    moveFilesToTrash,          // paths: the existing files, absolute
    openConflictResolver,      // payload: the path; the window that shows the file's screen opens it
    openInMergeTool,           // payload: the path
    resolveUsingOurs,          // paths: relative
    resolveUsingTheirs,        // paths: relative
    discardFiles,              // entries
    stashFiles,                // entries
    ignorePaths,               // paths: the patterns
    excludePaths,              // paths: the patterns
    // The stash screen's menus, on the stashes they were opened on.
    applyStash,                // stashIds: the one stash, as for the commands down to exportStashPatch
    applyStashRestoringIndex,
    popStashEntry,
    createBranchFromStash,
    applyStashFile,            // payload: the path
    exportStashPatch,
    copyStashText,             // payload: the text, second: the control it marks, third: the status text
    copyStashMessages,         // stashIds: the stashes
    copyStashReferences,       // stashIds: the stashes
    dropStashes,               // stashIds: the stashes
    dropAllStashes,
    saveComposedStash,         // the stash composer's changes, with its message
    selectAllStashes,
    clearStashSelection,       // the last id
};
inline constexpr int commandIdCount = int(CommandId::clearStashSelection) + 1;

// What a command acts on, where it acts on something; empty for none. Most act on one name: a path,
// branch, ref, commit id, folder or text. The palette's Add Local Repository carries the home folder
// that receives the repository.
struct CommandPayload {
    CommandPayload() = default;
    // Implicit: a command on one name is run with the name.
    CommandPayload(QString first) : text(std::move(first)) {}
    CommandPayload(QString first, QString secondName, QString thirdName = {})
        : text(std::move(first)), second(std::move(secondName)), third(std::move(thirdName))
    {
    }
    [[nodiscard]] bool isEmpty() const { return text.isEmpty(); }
    QString text;
    QString second;
    QString third;
    bool flag = false;
    QStringList paths;
    QList<WorkingTreeEntry> entries;
    std::optional<QString> revision;
    // The stashes it acts on by their commit ids, in list order: those still there when it runs.
    QStringList stashIds;
    bool operator==(const CommandPayload &) const = default;
};

// The section a command shows; none for the other commands.
[[nodiscard]] std::optional<WorkspaceSection::Kind> sectionOf(CommandId id);
// The command that shows a section.
[[nodiscard]] CommandId commandShowing(WorkspaceSection::Kind kind);

} // namespace brindlemoor

#pragma once
// The bodies of the window's repository commands: each runs one service operation through the
// state's action path, which shows the activity, the status texts and the error.

#include "Repository/RepositoryBranches.h"
#include "Repository/RepositoryPush.h"
#include "Repository/RepositoryStaging.h"
#include "Repository/RepositoryTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

class AppState;

namespace WindowActions {

// Without a remote nothing runs and the status says so.
void fetch(AppState &state);
void pull(AppState &state, bool rebase);
void push(AppState &state);
// On a clean working tree nothing runs and the status says so.
void stash(AppState &state);
// Pops the newest stash, named by its id taken now; nothing without a stash.
void popLatestStash(AppState &state);
// Undoes the newest journaled step; without one the status says the undo failed and why.
void undoLatest(AppState &state);

// The push sheet's choices: a lease or a force by mode, the tags and the upstream when asked.
void pushWithOptions(AppState &state, const std::optional<QString> &remote, const std::optional<QString> &branch,
                     PushForceMode mode, bool pushTags, bool setUpstream);
// The current branch with a lease on its push destination, under the given title.
void forcePushWithLease(AppState &state, const QString &title);
void syncCurrentBranch(AppState &state);
void publishBranch(AppState &state, const QString &branch, const QString &remote);
void pushBranch(AppState &state, const QString &branch, const QString &remote, const QString &remoteBranch);
void createBranch(AppState &state, const QString &name, bool checkout,
                  const std::optional<QString> &startPoint = std::nullopt);
// Moves the current branch to the commit in the mode, as one undoable step; asks nothing.
void resetCurrentBranch(AppState &state, const QString &oid, ResetMode mode);

// What the branch sheets read of the window: the current branch ("HEAD" when detached or unknown),
// whether it has an upstream, and the remotes' names in their order.
[[nodiscard]] QString currentBranchName(const AppState &state);
[[nodiscard]] bool currentBranchHasUpstream(const AppState &state);
[[nodiscard]] QStringList remoteNames(const AppState &state);

// The texts and candidates of a branch picker: never the current or an archived branch, and no
// remote-tracking branch to switch to.
enum class BranchPickerKind { switchBranch, merge, rebase };
struct BranchPickerInputs {
    QString title;
    QString subtitle;
    QString confirmLabel;
    QList<BranchInfo> branches;
};
[[nodiscard]] BranchPickerInputs branchPickerInputs(const AppState &state, BranchPickerKind kind);

// By mode: the home's summaries, the shown (else first) service account, or the repository and
// then the history of the section shown once the refresh has ended.
void refresh(AppState &state);
void stageAll(AppState &state);
void unstageAll(AppState &state);

// Adds a linked worktree for the branch (a new one when asked), then reads the worktrees again.
void addWorktree(AppState &state, const QString &folder, const QString &branch, bool createBranch);

// The sidebar's branch, tag, remote and worktree commands, each one action of the action path.
void switchBranch(AppState &state, const QString &branch);
void checkoutDetached(AppState &state, const QString &revision);
void checkoutAndTrack(AppState &state, const QString &remoteBranch, const QString &localName);
void fetchRemote(AppState &state, const QString &remote);
void setBranchPinned(AppState &state, const QString &branch, bool pinned);
void removeWorktree(AppState &state, const QString &folder);

// The conflicted files' commands: every file takes the whole of one side, or is marked resolved by
// staging it as it stands.
void resolveConflicts(AppState &state, const QStringList &paths, ConflictResolutionSide side);
void markResolved(AppState &state, const QStringList &paths);

// The kind of the operation in progress ("Rebase", "Merge", ...); none without one.
[[nodiscard]] std::optional<QString> operationKindName(const AppState &state);
[[nodiscard]] bool isMergeInProgress(const AppState &state);
// Whether a stopped operation of the shown repository can be continued, skipped or aborted.
[[nodiscard]] bool canControlOperation(const AppState &state);
// Without a stopped operation nothing runs and the status says so.
void continueOperation(AppState &state);
void abortOperation(AppState &state);
void skipOperation(AppState &state);

} // namespace WindowActions

} // namespace brindlemoor

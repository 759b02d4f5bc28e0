/*
 * Turns window commands into calls on the repository service and reads from the state what the
 * branch sheets show. A git command copies its arguments into a lambda and hands that, with a
 * title, to runAction or, where progress is passed on, to runProgressAction. The lambda later gets
 * the service and a cancellation token, so it needs neither the caller's references nor the
 * window. Stash and the adding of a worktree add an end handler, which holds the window weakly
 * because it may be gone by then. Undo, continue, abort, skip and refresh start no action here:
 * they hand over to the states of the sections.
 */
#include "State/WindowActions.h"

#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Repository/RefNames.h"
#include "Rewrite/OperationControl.h"
#include "Rewrite/RewriteContext.h"

#include <QPointer>

#include <atomic>

namespace brindlemoor::WindowActions {

void fetch(AppState &state)
{
    // git fetches nothing without a remote and says nothing; the status line says why instead.
    if (state.session().status.get() && state.session().remotes.get().isEmpty()) {
        // Reached only with a status loaded and no remotes. While the status is unset an empty
        // list proves nothing about the repository, so the fetch is started all the same.
        state.statusMessage = QStringLiteral("No remotes to fetch from");
        return;
    }
    state.runAction(QStringLiteral("Fetch"), true,
                    [](GitRepositoryService &service, const CancellationToken &token) {
                        service.remotes().fetch(true, token);
                    });
}

void pull(AppState &state, bool rebase)
{
    // `rebase` is captured by value, as the body runs after this function may have returned; the
    // same holds for the arguments of the commands below.
    state.runAction(rebase ? QStringLiteral("Pull (Rebase)") : QStringLiteral("Pull"), true,
                    [rebase](GitRepositoryService &service, const CancellationToken &token) {
                        service.remotes().pull(rebase, token);
                    });
}

void push(AppState &state)
{
    state.runAction(QStringLiteral("Push"), true, [](GitRepositoryService &service, const CancellationToken &token) {
        service.pushes().push(false, token);
    });
}

void pushWithOptions(AppState &state, const std::optional<QString> &remote, const std::optional<QString> &branch,
                     PushForceMode mode, bool pushTags, bool setUpstream)
{
    // The title tells the force mode alone: a push with a lease that also sends tags and sets the
    // upstream still reads "Force Push (Lease)".
    const QString title = mode == PushForceMode::forceWithLease ? QStringLiteral("Force Push (Lease)")
                          : mode == PushForceMode::force        ? QStringLiteral("Force Push")
                                                                : QStringLiteral("Push");
    // An unset remote or branch is passed on unset, with no default filled in from the session
    // here. The choice of destination is then the push service's.
    state.runProgressAction(title, true,
                            [remote, branch, mode, pushTags, setUpstream](
                                GitRepositoryService &service, const CancellationToken &token,
                                const AppState::ProgressReader &progress) {
                                service.pushes().push(remote, branch, mode, pushTags, setUpstream, token, progress);
                            });
}

void forcePushWithLease(AppState &state, const QString &title)
{
    // No remote or branch is named in this call, so the destination is settled inside the service
    // when the push runs, not from what the window showed at the click.
    state.runProgressAction(title, true,
                            [](GitRepositoryService &service, const CancellationToken &token,
                               const AppState::ProgressReader &progress) {
                                service.pushes().push(true, token, progress);
                            });
}

void syncCurrentBranch(AppState &state)
{
    // Pull and push are one service call under one title and one token, so a cancel or an error
    // ends the whole sync and is shown as one action, not two.
    state.runProgressAction(QStringLiteral("Sync (Pull + Push)"), true,
                            [](GitRepositoryService &service, const CancellationToken &token,
                               const AppState::ProgressReader &progress) {
                                service.pushes().syncCurrentBranch(false, token, progress);
                            });
}

void publishBranch(AppState &state, const QString &branch, const QString &remote)
{
    // For branch "topic" and remote "origin" the title reads "Publish topic to origin".
    state.runProgressAction(QStringLiteral("Publish ") + branch + QStringLiteral(" to ") + remote, true,
                            [branch, remote](GitRepositoryService &service, const CancellationToken &token,
                                             const AppState::ProgressReader &progress) {
                                service.pushes().publishBranch(branch, remote, token, progress);
                            });
}

void pushBranch(AppState &state, const QString &branch, const QString &remote, const QString &remoteBranch)
{
    // Local and remote names may differ, so both are shown: "topic", "origin" and "review" give
    // "Push topic → origin/review".
    const QString title =
        QStringLiteral("Push ") + branch + QStringLiteral(" \u2192 ") + remote + QLatin1Char('/') + remoteBranch;
    state.runProgressAction(title, true,
                            [branch, remote, remoteBranch](GitRepositoryService &service,
                                                           const CancellationToken &token,
                                                           const AppState::ProgressReader &progress) {
                                service.pushes().pushBranch(branch, remote, remoteBranch, false, token, progress);
                            });
}

void createBranch(AppState &state, const QString &name, bool checkout, const std::optional<QString> &startPoint)
{
    // An unset start point goes to the service as it is; it is not replaced by the current branch
    // here. The title names the new branch but not whether it is also checked out.
    state.runAction(QStringLiteral("Create branch ") + name, true,
                    [name, checkout, startPoint](GitRepositoryService &service, const CancellationToken &token) {
                        (void)service.branches().createBranch(name, startPoint, checkout, token);
                    });
}

void resetCurrentBranch(AppState &state, const QString &oid, ResetMode mode)
{
    // The id is cut for the title only: a 40-character id shows its first 7 characters, while the
    // body resets to the full `oid`, which cannot be ambiguous. The mode is part of the title
    // because it decides what happens to the index and the files.
    state.runAction(QStringLiteral("Reset ") + rawValue(mode) + QStringLiteral(" to ") + oid.left(7), true,
                    [oid, mode](GitRepositoryService &service, const CancellationToken &token) {
                        (void)service.branches().reset(oid, mode, token);
                    });
}

QString currentBranchName(const AppState &state)
{
    const auto &status = state.session().status.get();
    // The status is tested before its branch name is read, since it is unset until one has been
    // loaded. "HEAD" also ends up in the picker's texts, as in "Merge Branch into 'HEAD'", so it
    // must stay fit for display.
    return status && status->branchName ? *status->branchName : QStringLiteral("HEAD");
}

bool currentBranchHasUpstream(const AppState &state)
{
    const auto &status = state.session().status.get();
    // False also stands for a status not loaded yet, so it is no proof that the branch lacks an
    // upstream.
    return status && status->upstreamName.has_value();
}

QStringList remoteNames(const AppState &state)
{
    // A copy of the names as they are now; remotes added or removed later do not reach a sheet
    // that already holds it.
    QStringList names;
    for (const RemoteInfo &remote : state.session().remotes.get())
        names.append(remote.name);
    return names;
}

// Texts first, then candidates: the kind picks the wording, and the same loop filters the branches
// for all three kinds. The result is a snapshot, so a branch that appears after the call is not in
// it.
BranchPickerInputs branchPickerInputs(const AppState &state, BranchPickerKind kind)
{
    const QString current = currentBranchName(state);
    BranchPickerInputs inputs;
    // No default case, so that a compiler can warn when a new kind is added without texts. The
    // braced lists fill BranchPickerInputs in the order its members are declared; reordering its
    // three strings would swap texts without an error.
    switch (kind) {
    case BranchPickerKind::switchBranch:
        inputs = {QStringLiteral("Switch Branch"), QStringLiteral("Current branch: ") + current,
                  QStringLiteral("Switch"), {}};
        break;
    case BranchPickerKind::merge:
        inputs = {QStringLiteral("Merge Branch into '") + current + QLatin1Char('\''),
                  QStringLiteral("Select the branch whose commits you want to merge into ") + current +
                      QLatin1Char('.'),
                  QStringLiteral("Merge"),
                  {}};
        break;
    case BranchPickerKind::rebase:
        inputs = {QStringLiteral("Rebase '") + current + QStringLiteral("' Onto Branch"),
                  QStringLiteral("Select the new base branch to replay ") + current +
                      QStringLiteral(" commits onto (undoable via Ctrl+Alt+Z)."),
                  QStringLiteral("Rebase"),
                  {}};
        break;
    }
    // With main as the current branch, a local topic, the remote-tracking origin/topic and an
    // archived old, a switch offers topic alone, while merge and rebase offer topic and
    // origin/topic. The order of the session's list is kept.
    for (const BranchInfo &branch : state.session().branches.get()) {
        if (branch.isCurrent || branch.isArchived || (kind == BranchPickerKind::switchBranch && branch.isRemote))
            continue;
        inputs.branches.append(branch);
    }
    return inputs;
}

void stash(AppState &state)
{
    // git succeeds without saving anything on a clean tree; that is no stash to report. Whether the
    // tree is clean is git's answer at the push, not the last refresh's.
    const auto saved = std::make_shared<std::atomic_bool>(true);
    const QPointer<AppState> window(&state);
    // `saved` is shared by both lambdas, which outlive this call, and is atomic because the body
    // writes it while the end handler reads it. It starts as true so that a stash that throws
    // before the assignment is not taken for a clean tree.
    state.runAction(
        QStringLiteral("Stash Push"), false,
        [saved](GitRepositoryService &service, const CancellationToken &token) {
            *saved = service.stashes().stashPush(std::nullopt, true, false, token);
        },
        [window, saved](const ActionOutcome &outcome) {
            // All three must hold: the window still exists, git reported no failure, and nothing
            // was saved. After a failed stash the action's own error text is left in place.
            if (window && outcome.succeeded() && !*saved)
                window->statusMessage = QStringLiteral("No local changes to stash");
        });
}

void popLatestStash(AppState &state)
{
    const QList<StashInfo> &stashes = state.session().stashes.get();
    // Guards first() below, which must not be called on an empty list.
    if (stashes.isEmpty())
        return;
    // Copied before the action starts, because positions shift: if another stash is pushed in
    // between, the one at position 0 moves to 1, and a pop by position would take the wrong one.
    // The id keeps naming the stash the user saw as newest.
    const QString oid = stashes.first().oid;
    state.runAction(QStringLiteral("Pop Latest Stash"), false,
                    [oid](GitRepositoryService &service, const CancellationToken &token) {
                        service.stashes().stashPop(oid, token);
                    });
}

void undoLatest(AppState &state)
{
    state.operations().performUndo();
}

void refresh(AppState &state)
{
    // Every mode returns from its own case, so one refresh reads only what the mode in view shows.
    switch (state.appMode.get()) {
    case AppViewMode::repositoriesHome:
        state.home().refreshAllRepoSummaries();
        return;
    case AppViewMode::servicesHub: {
        const QList<ServiceAccount> &accounts = state.accounts().serviceAccounts.get();
        std::optional<QUuid> id = state.accounts().selectedServiceAccountId.get();
        // The first account stands in only when nothing is selected. A selected id that matches no
        // account in the list is not replaced: the loop then ends without a match and nothing is
        // refreshed.
        if (!id && !accounts.isEmpty())
            id = accounts.first().id;
        for (const ServiceAccount &account : accounts) {
            if (id && account.id == *id) {
                state.accounts().refreshServiceAccount(account);
                return;
            }
        }
        return;
    }
    case AppViewMode::repositoryWorkspace: {
        // The refresh may end after the window has closed; the weak pointer is then null and no
        // history is loaded.
        const QPointer<AppState> window(&state);
        state.session().refreshWorkingCopyAndRefs([window] {
            // The history section's ref as it is once the refresh has finished.
            if (window)
                window->history().reloadHistory(window->historySectionBranch());
        });
        return;
    }
    }
}

void stageAll(AppState &state)
{
    state.runAction(QStringLiteral("Stage All"), false,
                    [](GitRepositoryService &service, const CancellationToken &token) {
                        service.staging().stageAll(token);
                    });
}

void unstageAll(AppState &state)
{
    state.runAction(QStringLiteral("Unstage All"), false,
                    [](GitRepositoryService &service, const CancellationToken &token) {
                        service.staging().unstageAll(token);
                    });
}

void addWorktree(AppState &state, const QString &folder, const QString &branch, bool createBranch)
{
    const QPointer<AppState> window(&state);
    state.runAction(
        QStringLiteral("Add Worktree ") + branch, false,
        [folder, branch, createBranch](GitRepositoryService &service, const CancellationToken &token) {
            service.worktrees().addWorktree(folder, branch, createBranch, token);
        },
        [window](const ActionOutcome &) {
            // The outcome is not looked at, so the worktrees are read again after a failed add as
            // well as after a successful one.
            if (window)
                window->session().refreshWorktreeSummaries();
        });
}

void switchBranch(AppState &state, const QString &branch)
{
    // The branch is passed on by name as given; the remote-tracking ones go through
    // checkoutAndTrack, which also takes a local name.
    state.runAction(QStringLiteral("Switch to ") + branch, true,
                    [branch](GitRepositoryService &service, const CancellationToken &token) {
                        (void)service.branches().checkoutBranch(branch, token);
                    });
}

void checkoutDetached(AppState &state, const QString &revision)
{
    // A tag or commit id is named by its first eight characters.
    state.runAction(QStringLiteral("Checkout ") + displayRefName(revision).left(8), true,
                    [revision](GitRepositoryService &service, const CancellationToken &token) {
                        (void)service.branches().checkoutDetached(revision, token);
                    });
}

void checkoutAndTrack(AppState &state, const QString &remoteBranch, const QString &localName)
{
    // The title names the local branch, the one the user ends up on; the remote one is passed only
    // to the service.
    state.runAction(QStringLiteral("Checkout ") + localName, true,
                    [remoteBranch, localName](GitRepositoryService &service, const CancellationToken &token) {
                        (void)service.branches().checkoutRemoteBranch(remoteBranch, localName, token);
                    });
}

void fetchRemote(AppState &state, const QString &remote)
{
    // Unlike fetch, this does not look at the session's remotes, as the caller has already named
    // one.
    state.runAction(QStringLiteral("Fetch ") + remote, true,
                    [remote](GitRepositoryService &service, const CancellationToken &token) {
                        service.remotes().fetchRemote(remote, true, token);
                    });
}

void setBranchPinned(AppState &state, const QString &branch, bool pinned)
{
    state.runAction((pinned ? QStringLiteral("Pin ") : QStringLiteral("Unpin ")) + branch, false,
                    [branch, pinned](GitRepositoryService &service, const CancellationToken &token) {
                        service.branches().setBranchPinned(branch, pinned, token);
                    });
}

void removeWorktree(AppState &state, const QString &folder)
{
    // The summaries are left as the last refresh of them read them.
    state.runAction(
        QStringLiteral("Remove Worktree"), false,
        [folder](GitRepositoryService &service, const CancellationToken &token) {
            service.worktrees().removeWorktree(folder, false, token);
        });
}

void resolveConflicts(AppState &state, const QStringList &paths, ConflictResolutionSide side)
{
    // Returns before the action path, so an empty selection shows no "Resolve using Ours (0)" and
    // calls no git.
    if (paths.isEmpty())
        return;
    // The opening bracket here is closed where the count is added: three paths and our side give
    // "Resolve using Ours (3)".
    const QString title = side == ConflictResolutionSide::ours ? QStringLiteral("Resolve using Ours (")
                                                               : QStringLiteral("Resolve using Theirs (");
    state.runAction(title + QString::number(paths.size()) + QLatin1Char(')'), false,
                    [paths, side](GitRepositoryService &service, const CancellationToken &token) {
                        service.staging().resolveConflict(paths, side, token);
                    });
}

void markResolved(AppState &state, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // One path is named itself, several are counted: "Stage src/a.c" or "Stage 3 items". It says
    // "Stage" because staging is how git is told that a conflict is resolved.
    const QString named = paths.size() == 1 ? paths.first() : QString::number(paths.size()) + QStringLiteral(" items");
    state.runAction(QStringLiteral("Stage ") + named, false,
                    [paths](GitRepositoryService &service, const CancellationToken &token) {
                        service.staging().stageFiles(paths, token);
                    });
}

std::optional<QString> operationKindName(const AppState &state)
{
    const std::optional<RepositoryOperationState> current = state.operations().operationState();
    // An unset result means no operation, so callers can tell that from any name.
    return current ? std::optional<QString>(displayName(current->kind)) : std::nullopt;
}

bool isMergeInProgress(const AppState &state)
{
    const std::optional<RepositoryOperationState> current = state.operations().operationState();
    return current && current->kind == RepositoryOperationKind::merge;
}

bool canControlOperation(const AppState &state)
{
    // A stopped operation alone is not enough: the answer is also false while the home or the
    // services hub is in view, or while no repository service is open.
    return state.appMode.get() == AppViewMode::repositoryWorkspace && state.session().activeService.get() &&
           state.operations().operationState().has_value();
}

void continueOperation(AppState &state)
{
    // Without a stopped operation git has nothing to continue; the status line says so.
    if (!state.operations().operationState()) {
        // The return keeps the call from reaching the operations state, so this text is what the
        // user is left with.
        state.statusMessage = QStringLiteral("No operation in progress to continue");
        return;
    }
    state.operations().continueOperation();
}

void abortOperation(AppState &state)
{
    // Passed on without a test for a stopped operation here, as is the skip below; continue alone
    // has one in this layer.
    state.operations().abortOperation();
}

void skipOperation(AppState &state)
{
    state.operations().skipOperation();
}

} // namespace brindlemoor::WindowActions

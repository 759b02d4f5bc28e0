/*
 * Turns window commands into work for AppState. Fetch, pull, push and the stash commands hand
 * runAction a label, a flag and a lambda that makes one service call with the given cancellation
 * token, while the undo, continue, abort and skip commands forward straight to the state. The
 * queries read the operation out of the current status, and nothing is kept here between calls.
 */
#include "Models/WindowActions.h"

#include "State/AppState.h"

#include "Repository/GitRepositoryService.h"

namespace brindlemoor::WindowActions {

namespace {

// A missing status and a status without an operation both give nullopt, so callers cannot tell
// them apart.
std::optional<RepositoryOperationState> operation(const AppState &state)
{
    const auto &status = state.status.get();
    return status ? status->operation : std::nullopt;
}

} // namespace

void fetch(AppState &state)
{
    state.runAction(QStringLiteral("Fetch"), true,
                    [](GitRepositoryService &service, const CancellationToken &token) {
                        service.remotes().fetch(true, token);
                    });
}

void pull(AppState &state, bool rebase)
{
    // The flag picks both the label and the kind of pull; it is captured by value, so the lambda
    // does not depend on this call's parameter.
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

void stash(AppState &state)
{
    // git succeeds without saving anything on a clean tree; that is no stash to report.
    const auto &status = state.status.get();
    // Without a status the stash still runs, as only a known count of 0 stops it.
    if (status && status->dirtyCount() == 0) {
        state.statusMessage = QStringLiteral("No local changes to stash");
        return;
    }
    state.runAction(QStringLiteral("Stash Push"), false,
                    [](GitRepositoryService &service, const CancellationToken &token) {
                        service.stashes().stashPush(std::nullopt, true, false, token);
                    });
}

void popLatestStash(AppState &state)
{
    const QList<StashInfo> &stashes = state.stashes.get();
    if (stashes.isEmpty())
        return;
    // The lambda gets its own copy of the id, so it still names this stash if the list has changed
    // when it runs.
    const QString oid = stashes.first().oid;
    state.runAction(QStringLiteral("Pop Latest Stash"), false,
                    [oid](GitRepositoryService &service, const CancellationToken &token) {
                        service.stashes().stashPop(oid, token);
                    });
}

void undoLatest(AppState &state)
{
    state.performUndo();
}

std::optional<QString> operationKindName(const AppState &state)
{
    const std::optional<RepositoryOperationState> current = operation(state);
    return current ? std::optional<QString>(displayName(current->kind)) : std::nullopt;
}

bool isMergeInProgress(const AppState &state)
{
    const std::optional<RepositoryOperationState> current = operation(state);
    return current && current->kind == RepositoryOperationKind::merge;
}

void continueOperation(AppState &state)
{
    state.continueOperation();
}

void abortOperation(AppState &state)
{
    state.abortOperation();
}

void skipOperation(AppState &state)
{
    state.skipOperation();
}

} // namespace brindlemoor::WindowActions

#include "Models/WindowActions.h"

#include "State/AppState.h"

#include "Repository/GitRepositoryService.h"
#include "Rewrite/OperationControl.h"
#include "Rewrite/RewriteParts.h"

namespace brindlemoor::WindowActions {

namespace {

std::optional<RepositoryOperationState> operation(const AppState &state)
{
    const auto &status = state.status.get();
    return status ? status->operation : std::nullopt;
}

// The parts of the open service that continue, skip and abort need, captured when the command runs.
std::function<OperationControl()> operationControl(const AppState &state)
{
    std::shared_ptr<const GitRepositoryService> service = state.activeService.get();
    std::shared_ptr<const GitRunner> runner = state.runner();
    std::shared_ptr<BrindlemoorStore> store = state.store();
    const QString payloads = state.undoPayloadDir();
    return [service, runner, store, payloads] {
        return OperationControl(RewriteParts::make(service, runner, store, payloads));
    };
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
    const QString oid = stashes.first().oid;
    state.runAction(QStringLiteral("Pop Latest Stash"), false,
                    [oid](GitRepositoryService &service, const CancellationToken &token) {
                        service.stashes().stashPop(oid, token);
                    });
}

void undoLatest(AppState &state)
{
    const std::optional<QString> label = state.latestUndoLabel.get();
    if (!label)
        return;
    state.runAction(QStringLiteral("Undo ") + *label, true,
                    [](GitRepositoryService &service, const CancellationToken &) { service.undo().undoLatest(); });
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
    const std::optional<QString> kind = operationKindName(state);
    if (!kind)
        return;
    state.runAction(QStringLiteral("Continue ") + *kind, true,
                    [control = operationControl(state)](GitRepositoryService &, const CancellationToken &token) {
                        (void)control().continueOperation(token);
                    });
}

void abortOperation(AppState &state)
{
    const std::optional<QString> kind = operationKindName(state);
    if (!kind)
        return;
    state.runAction(QStringLiteral("Abort ") + *kind, true,
                    [control = operationControl(state)](GitRepositoryService &, const CancellationToken &token) {
                        control().abortOperation(token);
                    });
}

void skipOperation(AppState &state)
{
    const std::optional<QString> kind = operationKindName(state);
    if (!kind || isMergeInProgress(state))
        return;
    state.runAction(QStringLiteral("Skip ") + *kind + QStringLiteral(" Step"), true,
                    [control = operationControl(state)](GitRepositoryService &, const CancellationToken &token) {
                        (void)control().skipOperation(token);
                    });
}

} // namespace brindlemoor::WindowActions

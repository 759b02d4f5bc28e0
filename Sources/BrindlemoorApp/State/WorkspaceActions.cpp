/*
 * Turns the window's branch, remote and identity commands into titled actions: each copies what it
 * needs from its arguments and hands `runAction` a closure that calls the matching part of the
 * repository service. `done` travels along to the action path. Optimizing the repository goes
 * through a direct engine call instead and reports its own result to the window. The alert
 * builders only return a question; no action here asks it, so confirming is up to the caller.
 */
#include "State/WorkspaceActions.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"

#include "Repository/GitRepositoryService.h"
#include "Support/LoadSteps.h"

#include <QPointer>

namespace brindlemoor::WorkspaceActions {

// The wording fits only a branch with `isMerged` false, the case in which `deleteBranch` forces.
// It also promises undo, so it has to stay in step with how the deletion is run.
Alert forceDeleteAlert(const QString &branch)
{
    Alert alert = proceedOrCancel(QStringLiteral("Force Delete"), ReturnKey::proceeds);
    alert.message = QStringLiteral("Force-delete unmerged branch '") + branch + QStringLiteral("'?");
    alert.informativeText = QStringLiteral(
        "This branch has commits that are not merged into HEAD. You can still undo the deletion via Ctrl+Alt+Z.");
    return alert;
}

Alert remoteRemovalAlert(const RemoteInfo &remote)
{
    Alert alert = proceedOrCancel(QStringLiteral("Remove Remote"), ReturnKey::proceeds);
    alert.message = QStringLiteral("Remove remote '") + remote.name + QStringLiteral("'?");
    alert.informativeText = QStringLiteral("This removes the remote configuration (") + remote.fetchURL +
                            QStringLiteral(") from this local repository.");
    return alert;
}

// Forces exactly when the passed info says the branch is unmerged, without asking, so the caller
// has to confirm beforehand.
void deleteBranch(AppState &state, const BranchInfo &branch, Done done)
{
    const QString name = branch.name;
    const bool force = !branch.isMerged;
    state.runAction(
        QStringLiteral("Delete ") + name, true,
        [name, force](GitRepositoryService &service, const CancellationToken &token) {
            (void)service.branches().deleteBranch(name, force, token);
        },
        std::move(done));
}

// The new state is the opposite of the one in `branch`, which is not read again: with `isArchived`
// true the title begins with "Unarchive" and the flag sent is false.
void toggleArchived(AppState &state, const BranchInfo &branch, Done done)
{
    const QString name = branch.name;
    const bool archive = !branch.isArchived;
    state.runAction(
        (archive ? QStringLiteral("Archive ") : QStringLiteral("Unarchive ")) + name, false,
        [name, archive](GitRepositoryService &service, const CancellationToken &token) {
            service.branches().setBranchArchived(name, archive, token);
        },
        std::move(done));
}

// Both values are passed on exactly as given; unlike the remote commands, nothing is trimmed.
void saveIdentity(AppState &state, const QString &name, const QString &email, Done done)
{
    state.runAction(
        QStringLiteral("Save Git Identity"), false,
        [name, email](GitRepositoryService &service, const CancellationToken &token) {
            service.identity().setUserIdentity(name, email, token);
        },
        std::move(done));
}

// Uses the same service call as `saveIdentity`, with null strings in place of both values.
void resetIdentityToGlobal(AppState &state, Done done)
{
    state.runAction(
        QStringLiteral("Reset Identity to Global"), false,
        [](GitRepositoryService &service, const CancellationToken &token) {
            service.identity().setUserIdentity(QString(), QString(), token);
        },
        std::move(done));
}

// Trims before the title is built, so "  origin " is both shown and added as "origin". Text of
// blanks alone becomes empty and is still handed to the service.
void addRemote(AppState &state, const QString &name, const QString &url, Done done)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedURL = url.trimmed();
    state.runAction(
        QStringLiteral("Add remote ") + trimmedName, true,
        [trimmedName, trimmedURL](GitRepositoryService &service, const CancellationToken &token) {
            service.remotes().addRemote(trimmedName, trimmedURL, token);
        },
        std::move(done));
}

// Only the URL is trimmed. The name has to match an existing remote, so it goes through unchanged.
void setRemoteURL(AppState &state, const QString &name, const QString &url, Done done)
{
    const QString trimmedURL = url.trimmed();
    state.runAction(
        QStringLiteral("Update URL for ") + name, false,
        [name, trimmedURL](GitRepositoryService &service, const CancellationToken &token) {
            service.remotes().setRemoteURL(name, trimmedURL, token);
        },
        std::move(done));
}

void removeRemote(AppState &state, const QString &name, Done done)
{
    state.runAction(
        QStringLiteral("Remove remote ") + name, true,
        [name](GitRepositoryService &service, const CancellationToken &token) {
            service.remotes().removeRemote(name, token);
        },
        std::move(done));
}

void optimizeRepository(AppState &state, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = state.session().activeService.get();
    if (!service) {
        LoadSteps::finish(done);
        return;
    }
    // The window may be gone by the time the result arrives; this pointer then reads as null and
    // the report is skipped.
    const QPointer<AppState> window(&state);
    EngineCall::start(
        &state, [service](const CancellationToken &token) { return service->optimizeRepoForSpeed(token); },
        [window, done](EngineOutcome<QStringList> outcome) {
            // A cancelled run reports nothing, yet `done` below still runs.
            if (window && !outcome.cancelled()) {
                // A value lists the steps that failed, and an empty list means success. Without a
                // value the list gets one item, the error text or an empty string, so a failed
                // call can never pass for an empty list.
                const QStringList failures = outcome.value.value_or(QStringList{outcome.error.value_or(QString())});
                if (failures.isEmpty()) {
                    window->statusMessage = QStringLiteral("Repository optimized");
                } else {
                    window->lastError = QStringLiteral("Optimize Repository failed:\n") + failures.join(QLatin1Char('\n'));
                    window->statusMessage = QStringLiteral("Optimize Repository failed");
                }
            }
            LoadSteps::finish(done);
        });
}

// Asks the service class, not an instance, so it can be answered with no repository open.
bool optimizationTurnsOnFileSystemMonitor()
{
    return GitRepositoryService::hasBuiltInFileSystemMonitor();
}

} // namespace brindlemoor::WorkspaceActions

/*
 * Runs single service operations on a commit or revision by passing a title and a closure to the
 * window state's action path. The closures receive the service as an argument and keep no pointer
 * to it, and none passes a completion callback. The proposed archive name is computed apart from
 * them, directly from the state, and runs no action.
 */
#include "State/CommitActions.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Repository/RefNames.h"

#include <QFileInfo>

namespace brindlemoor::CommitActions {

// An id shorter than seven characters comes back whole.
QString sevenCharacterId(const QString &oid)
{
    return oid.left(7);
}

void cherryPick(AppState &state, const QString &oid)
{
    // Titles use the short id, while the service gets the full one. The closure holds its own
    // copy, so it does not depend on the caller's string.
    state.runAction(QStringLiteral("Cherry-pick ") + sevenCharacterId(oid), true,
                    [oid](GitRepositoryService &service, const CancellationToken &token) {
                        (void)service.picks().cherryPick(oid, token);
                    });
}

void revertCommit(AppState &state, const QString &oid)
{
    state.runAction(QStringLiteral("Revert ") + sevenCharacterId(oid), true,
                    [oid](GitRepositoryService &service, const CancellationToken &token) {
                        (void)service.picks().revertCommit(oid, token);
                    });
}

void createTagAt(AppState &state, const QString &name, const QString &revision)
{
    state.runAction(QStringLiteral("Create tag ") + name, true,
                    [name, revision](GitRepositoryService &service, const CancellationToken &token) {
                        (void)service.tags().createTag(name, revision, std::nullopt, token);
                    });
}

void exportArchive(AppState &state, const QString &revision, const QString &destination)
{
    state.runAction(QStringLiteral("Export ZIP (") + revision + QLatin1Char(')'), false,
                    [revision, destination](GitRepositoryService &service, const CancellationToken &token) {
                        service.archive().exportArchive(revision, destination, token);
                    });
}

QString archiveFileName(const AppState &state, const QString &revision)
{
    const std::shared_ptr<GitRepositoryService> &service = state.session().activeService.get();
    // Empty without an open service, and also for a root path ending in a slash; both lead to the
    // "archive" fallback.
    const QString folder = service ? QFileInfo(service->context().worktreeRoot).fileName() : QString();
    QString name = displayRefName(revision);
    // A slash would otherwise read as a folder in the proposed path. Folder "app" and display name
    // "feature/login" give "app-feature-login.zip".
    name.replace(u'/', u'-');
    return (folder.isEmpty() ? QStringLiteral("archive") : folder) + QLatin1Char('-') + name + QStringLiteral(".zip");
}

} // namespace brindlemoor::CommitActions

/*
 * Turns each command on a branch or tag into a titled action that AppState runs with the
 * repository service and a cancellation token. Work on local refs goes through runAction; work
 * that reaches a remote goes through runProgressAction, which also supplies a progress reader. The
 * names are captured by value, so an action does not depend on the caller's strings.
 */
#include "State/RefActions.h"

#include "State/AppState.h"
#include "State/History/HistoryState.h"

#include "Repository/GitRepositoryService.h"

namespace brindlemoor::RefActions {

void renameBranch(AppState &state, const QString &from, const QString &to)
{
    // History gets full ref names, so "a" to "b" is noted as refs/heads/a to refs/heads/b, while
    // the service below takes the short ones. The note is made before the action is handed over.
    state.history().noteRenamedRef(QStringLiteral("refs/heads/") + from, QStringLiteral("refs/heads/") + to);
    state.runAction(QStringLiteral("Rename ") + from + QStringLiteral(" \u2192 ") + to, true,
                    [from, to](GitRepositoryService &service, const CancellationToken &token) {
                        (void)service.branches().renameBranch(from, to, token);
                    });
}

void deleteRemoteBranch(AppState &state, const QString &remote, const QString &branch)
{
    // Remote and branch are joined with a slash for the title only; the service takes them apart.
    state.runProgressAction(QStringLiteral("Delete remote ") + remote + QLatin1Char('/') + branch, true,
                            [remote, branch](GitRepositoryService &service, const CancellationToken &token,
                                             const AppState::ProgressReader &progress) {
                                service.pushes().deleteRemoteBranch(remote, branch, token, progress);
                            });
}

void pushTag(AppState &state, const QString &tag, const QString &remote)
{
    state.runProgressAction(QStringLiteral("Push tag ") + tag, false,
                            [tag, remote](GitRepositoryService &service, const CancellationToken &token,
                                          const AppState::ProgressReader &progress) {
                                service.tags().pushTag(tag, remote, token, progress);
                            });
}

void deleteTag(AppState &state, const QString &tag)
{
    state.runAction(QStringLiteral("Delete tag ") + tag, true,
                    [tag](GitRepositoryService &service, const CancellationToken &token) {
                        (void)service.tags().deleteTag(tag, token);
                    });
}

} // namespace brindlemoor::RefActions

// Actions on conflicted files: what the conflict resolver loads and saves, settling a file with one
// side or as it stands, and the outside merge tool chosen in the preferences.

#include "State/Operations/OperationsState.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Rewrite/HistoryRewriteService.h"
#include "Support/EngineCall.h"

namespace brindlemoor {

// Without a repository `done` is called before this method returns; otherwise it gets the outcome
// of the engine call, so callers must cope with both.
void OperationsState::loadConflict(const QString &path, std::function<void(const EngineOutcome<ConflictLoad> &)> done)
{
    if (!m_app.session().activeService.get()) {
        done({std::nullopt, QStringLiteral("No repository is open.")});
        return;
    }
    // The factory is fetched here and moved into the call; the service itself is built and used on
    // the worker.
    EngineCall::start(
        this,
        [rewrites = m_app.rewriteServiceFactory(), path](const CancellationToken &token) {
            const HistoryRewriteService service = rewrites();
            ConflictLoad load{service.conflicts().conflictVersions(path, token), std::nullopt};
            // Only versions that can be merged as text get a document. For the others `document`
            // stays none, and the caller has just the versions to offer.
            if (load.versions.isTextMergeable())
                load.document = service.conflicts().mergeConflictDocument(load.versions, token);
            return load;
        },
        std::move(done));
}

void OperationsState::saveConflictResolution(const QString &path, const QByteArray &content, std::function<void()> done)
{
    // The same save as the reporting variant; whenEnded() wraps a callback that does not want the
    // outcome.
    saveConflictResolutionReporting(path, content, AppState::whenEnded(std::move(done)));
}

void OperationsState::saveConflictResolutionReporting(const QString &path, const QByteArray &content,
                                                      std::function<void(const ActionOutcome &)> done)
{
    // Path and content are captured by value, since the action can run after the caller's
    // references are gone.
    m_app.runAction(
        QStringLiteral("Resolve ") + path, false,
        [rewrites = m_app.rewriteServiceFactory(), path, content](GitRepositoryService &,
                                                                  const CancellationToken &token) {
            (void)rewrites().conflicts().saveConflictResolution(path, content, token);
        },
        std::move(done));
}

void OperationsState::resolveConflictUsing(const QString &path, ConflictResolutionSide side, std::function<void()> done)
{
    // The title only tells ours from everything else, while the side itself is passed on
    // unchanged. The staging call takes a list, hence the single path in braces.
    m_app.runAction(
        side == ConflictResolutionSide::ours ? QStringLiteral("Resolve using Ours")
                                             : QStringLiteral("Resolve using Theirs"),
        false,
        [path, side](GitRepositoryService &service, const CancellationToken &token) {
            service.staging().resolveConflict({path}, side, token);
        },
        AppState::whenEnded(std::move(done)));
}

// Takes the file as it is in the worktree: in git, staging a conflicted path is what marks it
// resolved.
void OperationsState::markConflictResolved(const QString &path, std::function<void()> done)
{
    m_app.runAction(
        QStringLiteral("Stage ") + path, false,
        [path](GitRepositoryService &service, const CancellationToken &token) {
            service.staging().stageFile(path, token);
        },
        AppState::whenEnded(std::move(done)));
}

QString OperationsState::externalMergeToolDisplayName() const
{
    const QString &tool = m_app.preferences->externalMergeTool;
    // An empty preference and the word "None" both mean that no tool was picked, so the label
    // names git's own mergetool instead. Any other value is shown as it is stored.
    return tool.isEmpty() || tool == QLatin1String("None") ? QStringLiteral("Merge Tool (git mergetool)") : tool;
}

void OperationsState::openInExternalMergeTool(const QString &path, std::function<void()> done)
{
    // The title uses the display name, but the action gets the raw preference, which may be empty
    // or "None"; the label must not be passed as a tool. With nothing picked, the title for a.txt
    // reads "Waiting for Merge Tool (git mergetool) on a.txt". The preference is copied now, so
    // changing it later does not affect an action already asked for.
    m_app.runAction(
        QStringLiteral("Waiting for ") + externalMergeToolDisplayName() + QStringLiteral(" on ") + path, false,
        [rewrites = m_app.rewriteServiceFactory(), path, tool = m_app.preferences->externalMergeTool](
            GitRepositoryService &, const CancellationToken &token) {
            (void)rewrites().mergeTool().runExternalMergeTool(path, tool, token);
        },
        AppState::whenEnded(std::move(done)));
}

} // namespace brindlemoor

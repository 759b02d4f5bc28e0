// Actions on conflicted files: what the conflict resolver loads and saves, settling a file with one
// side or as it stands, and the outside merge tool chosen in the preferences.

#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Rewrite/HistoryRewriteService.h"
#include "Support/EngineCall.h"

namespace brindlemoor {

// With no repository open, done runs before this method returns, with no value and an error text;
// otherwise it runs when the engine call ends. It is called without a check, so it must not be
// empty.
void AppState::loadConflict(const QString &path, std::function<void(const EngineOutcome<ConflictLoad> &)> done)
{
    if (!session().activeService.get()) {
        done({std::nullopt, QStringLiteral("No repository is open.")});
        return;
    }
    EngineCall::start(
        this,
        [rewrites = rewriteServiceFactory(), path](const CancellationToken &token) {
            // The factory is fetched before the job starts but called inside it, so the service
            // lives and ends within the job.
            const HistoryRewriteService service = rewrites();
            ConflictLoad load{service.conflicts().conflictVersions(path, token), std::nullopt};
            // For versions that cannot be merged as text the document stays empty, and the caller
            // gets the versions alone.
            if (load.versions.isTextMergeable())
                load.document = service.conflicts().mergeConflictDocument(load.versions, token);
            return load;
        },
        std::move(done));
}

// The job holds its own path and content, so edits made in the resolver after this call do not
// reach the save already under way.
void AppState::saveConflictResolution(const QString &path, const QByteArray &content, std::function<void()> done)
{
    runAction(
        QStringLiteral("Resolve ") + path, false,
        [rewrites = rewriteServiceFactory(), path, content](GitRepositoryService &, const CancellationToken &token) {
            (void)rewrites().conflicts().saveConflictResolution(path, content, token);
        },
        whenEnded(std::move(done)));
}

void AppState::resolveConflictUsing(const QString &path, ConflictResolutionSide side, std::function<void()> done)
{
    runAction(
        side == ConflictResolutionSide::ours ? QStringLiteral("Resolve using Ours")
                                             : QStringLiteral("Resolve using Theirs"),
        false,
        [path, side](GitRepositoryService &service, const CancellationToken &token) {
            service.staging().resolveConflict({path}, side, token);
        },
        whenEnded(std::move(done)));
}

// To git, staging a conflicted path is what settles it. The text is not examined here first, so
// conflict markers still in the file do not stop the request.
void AppState::markConflictResolved(const QString &path, std::function<void()> done)
{
    runAction(
        QStringLiteral("Stage ") + path, false,
        [path](GitRepositoryService &service, const CancellationToken &token) {
            service.staging().stageFile(path, token);
        },
        whenEnded(std::move(done)));
}

// This label is for display only: an empty preference and "None" share the generic text, while
// openInExternalMergeTool hands the raw preference to the job.
QString AppState::externalMergeToolDisplayName() const
{
    const QString &tool = preferences->externalMergeTool;
    return tool.isEmpty() || tool == QLatin1String("None") ? QStringLiteral("Merge Tool (git mergetool)") : tool;
}

void AppState::openInExternalMergeTool(const QString &path, std::function<void()> done)
{
    // The tool is copied at the start, so changing the preference while the job waits does not
    // affect this run.
    runAction(
        QStringLiteral("Waiting for ") + externalMergeToolDisplayName() + QStringLiteral(" on ") + path, false,
        [rewrites = rewriteServiceFactory(), path, tool = preferences->externalMergeTool](
            GitRepositoryService &, const CancellationToken &token) {
            (void)rewrites().mergeTool().runExternalMergeTool(path, tool, token);
        },
        whenEnded(std::move(done)));
}

void AppState::requestConflictResolver(const QString &path)
{
    // Without a presenter installed the request is silently dropped.
    if (const PresentConflictCallback &present = onPresentConflictResolver.get())
        present(path);
}

} // namespace brindlemoor

// The diff settings of a window: the options every diff request is made with, the stored layout,
// and the reload of the commit file the inspector shows when the merge-commit mode changes.

#include "State/AppState.h"

#include "Repository/GitRepositoryService.h"
#include "State/StoredViewSettings.h"
#include "Support/EngineCall.h"

namespace brindlemoor {

DiffOptions AppState::diffOptions() const
{
    return DiffOptions{diffContextSize, diffWhitespaceMode, preferences->mergeCommitDiffMode};
}

void AppState::setDiffLayoutMode(DiffLayoutMode mode)
{
    if (mode == diffLayoutMode.get())
        return;
    diffLayoutMode = mode;
    StoredViewSettings::storeDiffLayoutMode(m_defaults, mode);
    fire(onDiffDidChange);
}

void AppState::reloadCommitFileDiff()
{
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    const std::optional<CommitDetail> &commit = selectedCommitDetail.get();
    const std::optional<QString> path = selectedCommitFilePath.get();
    if (!service || !commit || !path)
        return;
    const QString oid = commit->oid;
    const std::optional<QString> oldPath = selectedCommitFileOldPath.get();
    const DiffOptions options = diffOptions();
    // A newer commit selection moves the generation on; another file of the same commit changes the path.
    const quint64 ticket = commitDetailGeneration.get();
    EngineCall::start(
        this,
        [service, oid, path, oldPath, options](const CancellationToken &token) {
            return service->reads().diffCommitFile(oid, *path, oldPath, options, GitRepositoryService::diffHardCapBytes,
                                                   token);
        },
        [this](EngineOutcome<DiffDocument> outcome) {
            if (outcome.error) {
                lastError = outcome.error;
                fire(onStatusBarDidChange);
                return;
            }
            if (!outcome.value)
                return;
            selectedCommitFileDiff = std::move(outcome.value);
            fire(onCommitInspectorDidChange);
        },
        EngineCallOptions::currentWhile([this, service, ticket, path] {
            return activeService.get() == service && commitDetailGeneration.get() == ticket
                && selectedCommitFilePath.get() == path;
        }));
}

} // namespace brindlemoor

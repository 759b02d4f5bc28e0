// The diff settings of a window: the options every diff request is made with, the stored layout,
// and the reload of the commit file the inspector shows when the merge-commit mode changes.

#include "State/AppState.h"

#include "State/StoredViewSettings.h"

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
    // The file's own load drops what a newer selection has overtaken.
    if (const std::optional<QString> path = selectedCommitFilePath.get())
        selectCommitFile(*path, selectedCommitFileOldPath.get());
}

} // namespace brindlemoor

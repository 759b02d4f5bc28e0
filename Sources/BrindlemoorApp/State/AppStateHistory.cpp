// The history listing's shared state: starting a new listing from the current settings, the branch
// the history section shows, and the branch-cleanup count.

#include "State/AppState.h"

#include <algorithm>

namespace brindlemoor {

void AppState::reloadHistory(const std::optional<QString> &ref)
{
    historyTask->cancel();
    if (!activeService.get())
        return;
    // In place, so observers hear of it even when the list was already empty.
    historyRows.mutate([](QList<CommitGraphRow> &rows) { rows.clear(); });
    historyReachedEnd = false;
    historyLoadedCount = 0;
    historyPageCursor = std::nullopt;
    historyPageLayout = CommitGraphLayoutEngine();
    // The settings of this moment; changing one later affects only listings started afterwards.
    historyPageContext = HistoryPageContext{ref, ref ? false : historyAllBranches.get(),
                                            HistorySearchQuery::parse(historySearchQuery, historySearchScope),
                                            historyFirstParentOnly, historySortByDate};
    fire(onHistoryDidChange);
}

std::optional<QString> AppState::historySectionBranch() const
{
    return activeSection->branchRef();
}

qint64 AppState::cleanupBranchCount() const
{
    return std::count_if(branches->cbegin(), branches->cend(), [](const BranchInfo &branch) {
        return !branch.isRemote && !branch.isArchived && (branch.isMerged || branch.isStale);
    });
}

void AppState::requestFileHistory(const QString &path, const std::optional<QString> &revision)
{
    if (onPresentFileHistory.get())
        onPresentFileHistory.get()(path, revision);
}

void AppState::requestBlame(const QString &path, const std::optional<QString> &revision)
{
    if (onPresentBlame.get())
        onPresentBlame.get()(path, revision);
}

} // namespace brindlemoor

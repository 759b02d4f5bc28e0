// The section switch: the one place that changes the workspace section, and what each section
// loads when it is chosen. The loads are the topics' own: each drops what a newer one overtakes.

#include "State/AppState.h"

#include "State/History/HistoryState.h"
#include "State/Hooks/HooksState.h"
#include "State/PullRequests/PullRequestsState.h"
#include "State/Reflog/ReflogState.h"
#include "State/Session/SessionState.h"
#include "State/Stash/StashState.h"
#include "State/Submodules/SubmodulesState.h"

#include <algorithm>

namespace brindlemoor {

namespace {

// The stashes section shows the first stash when none is chosen, and the detail of the one chosen
// when it is not loaded yet; several chosen stashes, or one already shown, load nothing.
void showStashOfSection(StashState &topic, const QList<StashInfo> &stashes)
{
    const QSet<QString> &selected = topic.selectedStashOIDs.get();
    if (selected.isEmpty()) {
        if (!stashes.isEmpty())
            topic.updateStashSelection({stashes.first().oid});
        return;
    }
    if (selected.size() != 1 || topic.selectedStashDetail->has_value())
        return;
    const QString &oid = *selected.cbegin();
    const auto listed =
        std::find_if(stashes.cbegin(), stashes.cend(), [&](const StashInfo &stash) { return stash.oid == oid; });
    if (listed != stashes.cend())
        topic.selectStash(*listed);
}

} // namespace

void AppState::selectSection(const WorkspaceSection &section)
{
    activeSection = section;
    // Each load runs off the GUI thread and lands later; none is awaited or cancelled by a later switch.
    switch (section.kind()) {
    case WorkspaceSection::Kind::history:
        history().reloadHistory(section.branchRef());
        break;
    case WorkspaceSection::Kind::workingCopy:
        // The working copy shows what the refresh cycle keeps up to date; its screen observes that.
        break;
    case WorkspaceSection::Kind::stashes:
        showStashOfSection(stash(), session().stashes.get());
        break;
    case WorkspaceSection::Kind::pullRequests:
        pullRequests().loadPullRequests();
        break;
    case WorkspaceSection::Kind::branchesReview:
        break;
    case WorkspaceSection::Kind::worktrees:
        session().refreshWorktreeSummaries();
        break;
    case WorkspaceSection::Kind::hooks:
        hooks().refreshHooks();
        break;
    case WorkspaceSection::Kind::reflog:
        reflog().loadReflog();
        break;
    case WorkspaceSection::Kind::settings:
        submodules().refreshSubmodulesAndLFS();
        break;
    }
}

} // namespace brindlemoor

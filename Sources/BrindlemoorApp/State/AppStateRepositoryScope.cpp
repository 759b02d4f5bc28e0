// What the facade itself keeps of the open repository: the stash selection, which a refresh repairs
// when the stashes it names are gone, and the reset of its repository-scoped values on an open.

#include "State/AppState.h"

#include "Repository/GitRepositoryService.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"

#include <algorithm>

namespace brindlemoor {

// Clearing the values is not enough: a detail load of the previous repository may still be
// running. The new generation makes its result stale and the cancel stops its work. The loading
// flag is reset by hand, because a dropped delivery does not do it.
void AppState::resetRepositoryScopedState()
{
    stashFilterQuery = QString();
    selectedStashOIDs = QSet<QString>();
    selectedStash = std::nullopt;
    selectedStashDetail = std::nullopt;
    isLoadingStashDetail = false;
    pullRequests = QList<PullRequestItem>();
    bump(stashLoadGeneration);
    m_stashDetailTask.cancel();
}

// Called with the list and selection from before the refresh, once the session holds the new list.
// Called before that, it would find the old stashes still there and repair nothing.
void AppState::repairStashSelection(const QList<StashInfo> &previous, const QSet<QString> &previousSelection)
{
    const QList<StashInfo> &current = session().stashes.get();
    QSet<QString> kept;
    for (const QString &oid : previousSelection) {
        if (std::any_of(current.cbegin(), current.cend(), [&](const StashInfo &stash) { return stash.oid == oid; }))
            kept.insert(oid);
    }
    if (kept.isEmpty() && !previousSelection.isEmpty() && activeSection->kind() == WorkspaceSection::Kind::stashes
        && !current.isEmpty()) {
        // The selected stashes are gone (dropped or popped): select the one now at the first one's place.
        const auto first = std::find_if(previous.cbegin(), previous.cend(), [&](const StashInfo &stash) {
            return previousSelection.contains(stash.oid);
        });
        // If the only selected stash was first of three, position 0 selects the one that moved up.
        // If it was last, position 2 is cut to 1, the new last one. A selection that was not in
        // the old list either falls back to 0.
        const qsizetype position = first == previous.cend() ? 0 : std::distance(previous.cbegin(), first);
        selectStashes({current.at(std::min(position, current.size() - 1)).oid});
        return;
    }
    selectedStashOIDs = kept;
    if (kept.size() == 1) {
        const QString oid = *kept.cbegin();
        // The search cannot fail: the id got into kept by being found in this list.
        const StashInfo stash =
            *std::find_if(current.cbegin(), current.cend(), [&](const StashInfo &item) { return item.oid == oid; });
        selectedStash = stash;
        const std::optional<StashDetail> &detail = selectedStashDetail.get();
        // Avoids a second git read when the refresh left the selected stash in place: the loaded
        // detail stays and only its list entry is brought up to date.
        if (detail && detail->stash.oid == stash.oid) {
            if (!(detail->stash == stash))
                selectedStashDetail.mutate([&](std::optional<StashDetail> &value) { value->stash = stash; });
        } else if (!isLoadingStashDetail.get()) {
            loadStashDetail(stash);
        }
        return;
    }
    // Reached with no stash or several left, where no single detail applies. A running load is
    // both made stale and cancelled.
    bump(stashLoadGeneration);
    m_stashDetailTask.cancel();
    selectedStash = std::nullopt;
    selectedStashDetail = std::nullopt;
    isLoadingStashDetail = false;
}

// Also the way out of the repair when all selected stashes are gone, so a stash chosen there loads
// its detail just as one the user picks.
void AppState::selectStashes(const QSet<QString> &oids)
{
    selectedStashOIDs = oids;
    const QList<StashInfo> &current = session().stashes.get();
    const auto found = oids.size() == 1 ? std::find_if(current.cbegin(), current.cend(),
                                                       [&](const StashInfo &stash) { return oids.contains(stash.oid); })
                                        : current.cend();
    // Covers an empty set, several ids and an id that the list no longer has.
    if (found == current.cend()) {
        bump(stashLoadGeneration);
        m_stashDetailTask.cancel();
        selectedStash = std::nullopt;
        selectedStashDetail = std::nullopt;
        isLoadingStashDetail = false;
        return;
    }
    selectedStash = *found;
    loadStashDetail(*found);
}

void AppState::loadStashDetail(const StashInfo &stash)
{
    const std::shared_ptr<GitRepositoryService> service = session().activeService.get();
    if (!service)
        return;
    const quint64 generation = bump(stashLoadGeneration);
    // The detail of the stash selected before stops its git child now.
    m_stashDetailTask.cancel();
    // A fresh handle is needed, because the token of the one just cancelled would stop the new
    // read too.
    m_stashDetailTask = TaskHandle::start();
    selectedStashDetail = std::nullopt;
    isLoadingStashDetail = true;
    EngineCall::start(
        this, [service, stash](const CancellationToken &token) { return service->stashes().stashDetail(stash, GitRepositoryService::diffHardCapBytes, token); },
        [this](EngineOutcome<StashDetail> outcome) {
            isLoadingStashDetail = false;
            if (outcome.value)
                selectedStashDetail = std::move(*outcome.value);
            else if (outcome.error)
                lastError = outcome.error;
        },
        [&] {
            // Two guards work together: the token ends the git work of an overtaken load, and the
            // generation and service tests drop a result that was already finished.
            EngineCallOptions options = EngineCallOptions::currentWhile([this, service, generation] {
                return session().activeService.get() == service && stashLoadGeneration.get() == generation;
            });
            options.token = m_stashDetailTask.token();
            return options;
        }());
}

} // namespace brindlemoor

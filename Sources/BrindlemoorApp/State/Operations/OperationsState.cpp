// The stash selection of the open repository with its detail load, which a refresh repairs when the
// stashes it names are gone, and what the operations forget when another repository opens.

#include "State/Operations/OperationsState.h"

#include "Repository/GitRepositoryService.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include <QMetaMethod>

#include <algorithm>

namespace brindlemoor {

OperationsState::OperationsState(AppState &app) : m_app(app) {}

OperationsState::~OperationsState()
{
    m_stashDetailTask.cancel();
}

void OperationsState::resetForNewRepository()
{
    stashFilterQuery = QString();
    selectedStashOIDs = QSet<QString>();
    clearStashDetail();
}

void OperationsState::clearStashDetail()
{
    m_stashDetailTask.cancel();
    stashLoadGeneration.mutate([](quint64 &value) { return ++value; });
    selectedStash = std::nullopt;
    selectedStashDetail = std::nullopt;
    isLoadingStashDetail = false;
}

void OperationsState::repairStashSelection(const QList<StashInfo> &previous, const QSet<QString> &previousSelection)
{
    const QList<StashInfo> &current = m_app.session().stashes.get();
    QSet<QString> kept;
    for (const QString &oid : previousSelection) {
        if (std::any_of(current.cbegin(), current.cend(), [&](const StashInfo &stash) { return stash.oid == oid; }))
            kept.insert(oid);
    }
    if (kept.isEmpty() && !previousSelection.isEmpty()
        && m_app.activeSection->kind() == WorkspaceSection::Kind::stashes && !current.isEmpty()) {
        // The selected stashes are gone (dropped or popped): select the one now at the first one's place.
        const auto first = std::find_if(previous.cbegin(), previous.cend(), [&](const StashInfo &stash) {
            return previousSelection.contains(stash.oid);
        });
        const qsizetype position = first == previous.cend() ? 0 : std::distance(previous.cbegin(), first);
        updateStashSelection({current.at(std::min(position, current.size() - 1)).oid});
        return;
    }
    selectedStashOIDs = kept;
    if (kept.size() == 1) {
        const QString oid = *kept.cbegin();
        const StashInfo stash =
            *std::find_if(current.cbegin(), current.cend(), [&](const StashInfo &item) { return item.oid == oid; });
        selectedStash = stash;
        const std::optional<StashDetail> &detail = selectedStashDetail.get();
        if (detail && detail->stash.oid == stash.oid) {
            if (!(detail->stash == stash))
                selectedStashDetail.mutate([&](std::optional<StashDetail> &value) { value->stash = stash; });
        } else if (!isLoadingStashDetail.get()) {
            selectStash(stash);
        }
        return;
    }
    clearStashDetail();
}

void OperationsState::updateStashSelection(const QSet<QString> &oids)
{
    selectedStashOIDs = oids;
    const QList<StashInfo> &current = m_app.session().stashes.get();
    const auto found = oids.size() == 1 ? std::find_if(current.cbegin(), current.cend(),
                                                       [&](const StashInfo &stash) { return oids.contains(stash.oid); })
                                        : current.cend();
    if (found == current.cend()) {
        clearStashDetail();
        return;
    }
    const std::optional<StashDetail> &detail = selectedStashDetail.get();
    if (selectedStash.get() && selectedStash.get()->oid == found->oid && detail && detail->stash.oid == found->oid) {
        selectedStash = *found;
        return;
    }
    selectStash(*found);
}

void OperationsState::selectStash(const StashInfo &stash)
{
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service)
        return;
    const quint64 generation = stashLoadGeneration.mutate([](quint64 &value) { return ++value; });
    // The load this one supersedes stops its git child now rather than running to its end.
    m_stashDetailTask.cancel();
    m_stashDetailTask = TaskHandle::start();
    selectedStashOIDs = QSet<QString>{stash.oid};
    selectedStash = stash;
    // The stash shown already stays on screen while it is read again.
    if (const std::optional<StashDetail> &shown = selectedStashDetail.get(); !shown || shown->stash.oid != stash.oid) {
        selectedStashDetail = std::nullopt;
        isLoadingStashDetail = true;
    }
    EngineCallOptions options = EngineCallOptions::currentWhile([this, service, generation] {
        return m_app.session().activeService.get() == service && stashLoadGeneration.get() == generation;
    });
    options.token = m_stashDetailTask.token();
    EngineCall::start(
        this,
        [service, stash](const CancellationToken &token) {
            return service->stashes().stashDetail(stash, GitRepositoryService::diffHardCapBytes, token);
        },
        [this](EngineOutcome<StashDetail> outcome) {
            isLoadingStashDetail = false;
            if (outcome.value)
                selectedStashDetail = std::move(*outcome.value);
            else if (outcome.error)
                m_app.lastError = outcome.error;
        },
        std::move(options));
}

void OperationsState::requestConflictResolver(const QString &path)
{
    emit conflictResolverRequested(path);
}

bool OperationsState::canPresentConflictResolver() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&OperationsState::conflictResolverRequested));
}

} // namespace brindlemoor

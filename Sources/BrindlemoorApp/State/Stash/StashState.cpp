// The stash selection of the open repository with its detail load, which a refresh repairs when the
// stashes it names are gone, and the screen's actions on single stashes.

#include "State/Stash/StashState.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"

#include "Git/GitCommandResult.h"
#include "Repository/GitRepositoryService.h"
#include "Support/LoadSteps.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace brindlemoor {

StashState::StashState(AppState &app) : m_app(app) {}

// A detail load still running is told to stop here, since its completion writes to members of this
// object.
StashState::~StashState()
{
    m_stashDetailTask.cancel();
}

// A blank or whitespace-only query keeps the whole list. Otherwise one matching field is enough,
// and the list order stays as it was.
QList<StashInfo> StashState::filtered(const QList<StashInfo> &stashes, const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return stashes;
    QList<StashInfo> kept;
    for (const StashInfo &stash : stashes) {
        const auto has = [&](const QString &text) { return text.contains(trimmed, Qt::CaseInsensitive); };
        const std::optional<QString> branch = stash.parsedBranchName();
        // The branch is tested last and only when one could be parsed from the stash, so a stash
        // without one can still match by its other three fields.
        if (has(stash.refName) || has(stash.message) || has(stash.oid) || (branch && has(*branch)))
            kept.append(stash);
    }
    return kept;
}

QList<StashInfo> StashState::filteredStashes() const
{
    return filtered(m_app.session().stashes.get(), stashFilterQuery.get());
}

// Walks the stash list and not the id set, because a QSet has no order. An id that is no longer
// listed simply drops out of the result.
QList<StashInfo> StashState::selectedStashesInOrder() const
{
    QList<StashInfo> selected;
    for (const StashInfo &stash : m_app.session().stashes.get()) {
        if (selectedStashOIDs->contains(stash.oid))
            selected.append(stash);
    }
    return selected;
}

QString StashState::patchFileName(const StashInfo &stash)
{
    QString name = stash.refName;
    // For stash@{2} the brace becomes a dash (stash@-2}), then the closing brace and the @ go,
    // which leaves stash-2 with no character that is awkward in a file name.
    name.replace(QLatin1Char('{'), QLatin1Char('-')).remove(QLatin1Char('}')).remove(QLatin1Char('@'));
    return name + QLatin1Char('-') + stash.shortOID() + QStringLiteral(".patch");
}

QString StashState::proposedBranchName(const StashInfo &stash)
{
    const std::optional<QString> branch = stash.parsedBranchName();
    // git writes "(no branch)" in place of a name when the stash was made on a detached HEAD. It
    // is no usable branch name, so such a stash falls through to its short id. A stash made on
    // main proposes main-stash.
    if (branch && *branch != QLatin1String("(no branch)"))
        return *branch + QStringLiteral("-stash");
    return QStringLiteral("stash-") + stash.shortOID();
}

void StashState::resetForNewRepository()
{
    stashFilterQuery = QString();
    selectedStashOIDs = QSet<QString>();
    clearStashDetail();
}

void StashState::clearStashDetail()
{
    m_stashDetailTask.cancel();
    // Raising the generation makes the currency check in selectStash fail for a load already under
    // way, so an outcome that arrives in spite of the cancellation is out of date.
    LoadSteps::bump(stashLoadGeneration);
    selectedStash = std::nullopt;
    selectedStashDetail = std::nullopt;
    // The load dropped above no longer gets to lower the flag itself. selectedStashOIDs is left
    // alone on purpose: a selection of several stashes shows no detail but stays selected.
    isLoadingStashDetail = false;
}

// Matches by oid, because the number in stash@{n} shifts when another stash is dropped. The old
// list serves only to find the place of a selection that vanished. Ends in one of three ways: a
// neighbour selected, the one survivor shown, or no detail shown.
void StashState::repairStashSelection(const QList<StashInfo> &previous, const QSet<QString> &previousSelection)
{
    const QList<StashInfo> &current = m_app.session().stashes.get();
    QSet<QString> kept;
    for (const QString &oid : previousSelection) {
        if (std::any_of(current.cbegin(), current.cend(), [&](const StashInfo &stash) { return stash.oid == oid; }))
            kept.insert(oid);
    }
    // The replacement is picked only when there was a selection, nothing of it is left, the stash
    // section is open and the list still has entries. In another section the selection just
    // becomes empty, so no detail is loaded for a screen that is not showing.
    if (kept.isEmpty() && !previousSelection.isEmpty()
        && m_app.activeSection->kind() == WorkspaceSection::Kind::stashes && !current.isEmpty()) {
        // The selected stashes are gone (dropped or popped): select the one now at the first one's place.
        const auto first = std::find_if(previous.cbegin(), previous.cend(), [&](const StashInfo &stash) {
            return previousSelection.contains(stash.oid);
        });
        // The old position is capped at the last entry. With A, B, C listed and C dropped, the
        // position is 2 and the new size 2, so min(2, 1) selects B. Had B been dropped instead,
        // position 1 would now hold C. An old list without the selected ids counts as position 0.
        const qsizetype position = first == previous.cend() ? 0 : std::distance(previous.cbegin(), first);
        updateStashSelection({current.at(std::min(position, current.size() - 1)).oid});
        return;
    }
    selectedStashOIDs = kept;
    if (kept.size() == 1) {
        const QString oid = *kept.cbegin();
        // The search cannot miss, so its result is dereferenced unchecked: kept took in only ids
        // found in this same list.
        const StashInfo stash =
            *std::find_if(current.cbegin(), current.cend(), [&](const StashInfo &item) { return item.oid == oid; });
        selectedStash = stash;
        const std::optional<StashDetail> &detail = selectedStashDetail.get();
        // The detail on screen belongs to this stash already, so it is not read again. Only its
        // copy of the list entry is replaced when that differs, for example when stash@{2} has
        // become stash@{1} under the same oid.
        if (detail && detail->stash.oid == stash.oid) {
            if (!(detail->stash == stash))
                selectedStashDetail.mutate([&](std::optional<StashDetail> &value) { value->stash = stash; });
        } else if (!isLoadingStashDetail.get()) {
            // Without a matching detail a load is started, unless one is already marked as
            // running; restarting that on each refresh would keep putting off its result.
            selectStash(stash);
        }
        return;
    }
    // Reached with no stash or several kept. The ids stored above stay; only the single shown
    // stash and its detail go.
    clearStashDetail();
}

// Stores the ids as given, then decides whether there is one stash to show. Selecting the stash
// already shown costs no load.
void StashState::updateStashSelection(const QSet<QString> &oids)
{
    selectedStashOIDs = oids;
    const QList<StashInfo> &current = m_app.session().stashes.get();
    // Only a single id is looked up. None or several take the end iterator directly, so the test
    // below treats them like an id that is not listed.
    const auto found = oids.size() == 1 ? std::find_if(current.cbegin(), current.cend(),
                                                       [&](const StashInfo &stash) { return oids.contains(stash.oid); })
                                        : current.cend();
    if (found == current.cend()) {
        clearStashDetail();
        return;
    }
    const std::optional<StashDetail> &detail = selectedStashDetail.get();
    // Both the selected stash and the loaded detail must carry this oid. While the detail is still
    // empty the test fails and the stash is loaded again.
    if (selectedStash.get() && selectedStash.get()->oid == found->oid && detail && detail->stash.oid == found->oid) {
        selectedStash = *found;
        return;
    }
    selectStash(*found);
}

void StashState::selectStash(const StashInfo &stash)
{
    // Returns before anything is touched, so without a repository the former selection stays as it
    // was.
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service)
        return;
    // This number identifies the load: any later selection or clearing raises the generation and
    // thereby outdates it.
    const quint64 generation = LoadSteps::bump(stashLoadGeneration);
    // The load this one supersedes stops its git child now rather than running to its end.
    LoadSteps::supersede(m_stashDetailTask);
    selectedStashOIDs = QSet<QString>{stash.oid};
    selectedStash = stash;
    // The stash shown already stays on screen while it is read again.
    if (const std::optional<StashDetail> &shown = selectedStashDetail.get(); !shown || shown->stash.oid != stash.oid) {
        // Another stash's detail must not stand under the new selection, so it goes at once and
        // the loading flag takes its place. A reload of the stash already shown skips both.
        selectedStashDetail = std::nullopt;
        isLoadingStashDetail = true;
    }
    // The service check rejects a result after another repository was opened, the generation check
    // one after a newer selection in the same repository.
    EngineCallOptions options = EngineCallOptions::currentWhile([this, service, generation] {
        return m_app.session().activeService.get() == service && stashLoadGeneration.get() == generation;
    });
    // Taken after the superseding above, so that it is the new load's token and not the one just
    // cancelled.
    options.token = m_stashDetailTask.token();
    EngineCall::start(
        this,
        [service, stash](const CancellationToken &token) {
            return service->stashes().stashDetail(stash, GitRepositoryService::diffHardCapBytes, token);
        },
        [this](EngineOutcome<StashDetail> outcome) {
            // Lowered for success and failure alike. After a failed reload the detail shown before
            // stays beside the error.
            isLoadingStashDetail = false;
            if (outcome.value)
                selectedStashDetail = std::move(*outcome.value);
            else if (outcome.error)
                m_app.lastError = outcome.error;
        },
        std::move(options));
}

void StashState::saveStash(const std::optional<QString> &message, bool includeUntracked, bool keepIndex,
                           std::function<void()> done)
{
    m_app.runAction(
        QStringLiteral("Save Stash"), false,
        [message, includeUntracked, keepIndex](GitRepositoryService &service, const CancellationToken &token) {
            service.stashes().stashPush(message, includeUntracked, keepIndex, token);
        },
        [this, done = std::move(done)](const ActionOutcome &) {
            // Also after a failure: the newest stash there is shows.
            const QList<StashInfo> &stashes = m_app.session().stashes.get();
            // git lists the newest stash first, so the first entry is the one to show. With an
            // empty list the selection is left untouched.
            if (!stashes.isEmpty())
                updateStashSelection({stashes.first().oid});
            LoadSteps::finish(done);
        });
}

void StashState::applyStash(const StashInfo &stash, bool restoreIndex, std::function<void()> done)
{
    QString title = QStringLiteral("Apply ") + stash.refName;
    if (restoreIndex)
        title += QStringLiteral(" (--index)");
    m_app.runAction(
        title, false,
        [oid = stash.oid, restoreIndex](GitRepositoryService &service, const CancellationToken &token) {
            // The stash is named by its oid, as in pop and branch: a stash@{n} noted when the
            // action was asked for may mean another stash by the time it runs.
            service.stashes().stashApply(oid, restoreIndex, token);
        },
        AppState::whenEnded(std::move(done)));
}

void StashState::popStash(const StashInfo &stash, std::function<void()> done)
{
    m_app.runAction(
        QStringLiteral("Pop ") + stash.refName, false,
        [oid = stash.oid](GitRepositoryService &service, const CancellationToken &token) {
            service.stashes().stashPop(oid, token);
        },
        AppState::whenEnded(std::move(done)));
}

void StashState::createBranch(const QString &name, const StashInfo &stash, std::function<void()> done)
{
    m_app.runAction(
        QStringLiteral("Create branch ") + name + QStringLiteral(" from ") + stash.refName, true,
        [name, oid = stash.oid](GitRepositoryService &service, const CancellationToken &token) {
            service.stashes().stashBranch(name, oid, token);
        },
        AppState::whenEnded(std::move(done)));
}

// Neither the filter nor the selection narrows this: the command names no stash, so those hidden
// by the filter go too.
void StashState::clearAllStashes(std::function<void()> done)
{
    m_app.runAction(
        QStringLiteral("Drop all stashes"), false,
        [](GitRepositoryService &service, const CancellationToken &token) { service.stashes().stashClear(token); },
        AppState::whenEnded(std::move(done)));
}

// Runs outside the action path and without currency options, so selecting another stash does not
// stop it. The captured service pointer keeps the service alive until the patch is read.
void StashState::exportPatch(const StashInfo &stash, const QString &path, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service) {
        // The callback runs here too, so a caller waiting for the end is not left hanging.
        LoadSteps::finish(done);
        return;
    }
    EngineCall::start(
        this,
        [service, oid = stash.oid, path](const CancellationToken &token) {
            const QByteArray patch = service->stashes().stashPatchData(oid, patchExportLimitBytes, token);
            // Written aside and moved into place: a failed write leaves no half patch behind.
            QSaveFile file(path);
            // The three steps stop at the first failure, so the file is committed only after every
            // byte was taken. Opening without the text flag keeps the line endings of the patch as
            // git produced them.
            if (!file.open(QIODevice::WriteOnly) || file.write(patch) != patch.size() || !file.commit())
                throw GitError::operationFailed(QStringLiteral("Could not write “") + QFileInfo(path).fileName() +
                                                QStringLiteral("”: ") + file.errorString());
        },
        [this, refName = stash.refName, path, done = std::move(done)](const EngineOutcome<std::monostate> &outcome) {
            // An outcome with neither value nor error reports nothing, but the callback below
            // still runs.
            if (outcome.value) {
                m_app.statusMessage =
                    QStringLiteral("Exported ") + refName + QStringLiteral(" to ") + QFileInfo(path).fileName();
            } else if (outcome.error) {
                m_app.lastError = outcome.error;
                m_app.statusMessage = QStringLiteral("Failed to export patch");
            }
            LoadSteps::finish(done);
        });
}

} // namespace brindlemoor

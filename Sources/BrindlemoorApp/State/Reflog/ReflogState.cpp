// The reflog load and its selection. A load publishes only while it is the newest under the same open
// repository; an overtaken one is cancelled and changes nothing, not even the loading flag, which the
// newer load owns.

#include "State/Reflog/ReflogState.h"

#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"
#include "Support/LoadSteps.h"

#include "Repository/GitRepositoryService.h"

#include <algorithm>

namespace brindlemoor {

ReflogState::ReflogState(AppState &app) : m_app(app) {}

ReflogState::~ReflogState()
{
    // A window that closes mid-load has no use for the rows, so the read is stopped along with the
    // object that its callbacks capture as `this`.
    m_reflogTask.cancel();
}

void ReflogState::loadReflog(std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service) {
        LoadSteps::finish(done);
        return;
    }
    // The ticket must be taken before the check below captures it. If a load holds ticket 4 and
    // another starts, the generation becomes 5 and the first load's check turns false.
    const quint64 ticket = LoadSteps::bump(reflogLoadGeneration);
    LoadSteps::supersede(m_reflogTask);
    isLoadingReflog = true;

    // Both halves are needed: the service pointer tells repositories apart, the ticket tells two
    // loads of one repository apart.
    EngineCallOptions options = EngineCallOptions::currentWhile([this, service, ticket] {
        return m_app.session().activeService.get() == service && reflogLoadGeneration.get() == ticket;
    });
    options.token = m_reflogTask.token();
    options.whenDropped = [done] { LoadSteps::finish(done); };
    EngineCall::start(
        this,
        [service](const CancellationToken &token) {
            return service->history().reflog(QStringLiteral("HEAD"), entryLimit, token);
        },
        [this, done](EngineOutcome<QList<ReflogEntry>> outcome) {
            // Returns before the loading flag is touched, since a newer load may already have set
            // it for itself.
            if (outcome.cancelled()) {
                LoadSteps::finish(done);
                return;
            }
            isLoadingReflog = false;
            // A failed read keeps the previous entries, the selection and `hasLoadedReflog` as
            // they were; the error goes to the window's `lastError`.
            if (outcome.error) {
                m_app.lastError = outcome.error;
                LoadSteps::finish(done);
                return;
            }
            // The entries must be stored before settleSelection runs, because it searches
            // `reflogEntries` and not the outcome.
            reflogEntries = std::move(*outcome.value);
            hasLoadedReflog = true;
            settleSelection(done);
        },
        std::move(options));
}

void ReflogState::settleSelection(std::function<void()> done)
{
    const QList<ReflogEntry> &entries = reflogEntries.get();
    if (const std::optional<QString> &selector = selectedReflogSelector.get()) {
        const auto entry = std::find_if(entries.cbegin(), entries.cend(),
                                        [&](const ReflogEntry &candidate) { return candidate.selector == *selector; });
        const std::optional<CommitGraphRow> &shown = m_app.history().selectedCommit.get();
        // Finding the selector is not enough. With HEAD@{0} selected on commit A, a new commit B
        // makes HEAD@{0} name B while the inspector still shows A; the ids differ, so the newest
        // entry is selected instead.
        if (entry != entries.cend() && shown && shown->commit.oid() == entry->oid) {
            LoadSteps::finish(done);
            return;
        }
    }
    // This must come before `entries.first()`, which needs a non-empty list.
    if (entries.isEmpty()) {
        selectedReflogSelector = std::nullopt;
        LoadSteps::finish(done);
        return;
    }
    selectReflogEntry(entries.first(), std::move(done));
}

void ReflogState::selectReflogEntry(const ReflogEntry &entry, std::function<void()> done)
{
    selectedReflogSelector = entry.selector;
    // The flag that inspectCommit reports is ignored, so `done` runs whether or not the commit
    // could be shown.
    m_app.history().inspectCommit(entry.oid, [done](bool) { LoadSteps::finish(done); });
}

void ReflogState::resetForNewRepository()
{
    m_reflogTask.cancel();
    // Raising the generation makes the ticket of a load in flight stale even while the active
    // service is still the same pointer.
    reflogLoadGeneration.mutate([](quint64 &value) { ++value; });
    reflogEntries = QList<ReflogEntry>();
    hasLoadedReflog = false;
    selectedReflogSelector = std::nullopt;
    isLoadingReflog = false;
}

} // namespace brindlemoor

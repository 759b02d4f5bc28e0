// The history listing: starting a new listing from the current settings, the pages that stream into
// it one after another (the graph's lanes and the paging position carried from page to page, the
// selection brought back after a new listing), the branch the history section shows, and the
// branch-cleanup count.

#include "State/AppState.h"

#include "Repository/GitRepositoryService.h"
#include "State/FirstRowsSignal.h"
#include "Support/ErrorText.h"
#include "Support/StreamPump.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <variant>

namespace brindlemoor {

namespace {

// What the page's reader hands the GUI thread: the stream's own events, then its failure or its end.
struct HistoryPageFailed {
    QString description;
};
struct HistoryPageEnded {};
using HistoryPageEvent = std::variant<HistoryStreamRows, HistoryStreamFinished, HistoryPageFailed, HistoryPageEnded>;

// One page as it was asked for, with what its task keeps while it runs.
struct HistoryPageRun {
    std::shared_ptr<GitRepositoryService> service;
    HistoryPageContext context;
    qint64 skip = 0;
    bool isInitial = true;
    std::optional<QString> previousSelectedOID;
    QUuid activity;
    TaskHandle task;
    bool selectionStarted = false;
    // Set once the page stopped applying events: it ended, failed or was overtaken.
    bool stopped = false;
    bool activityEnded = false;
    // Ids already listed, for a further page only; made when its first batch arrives.
    std::optional<QSet<QString>> knownOIDs;
};

void call(const AppState::Callback &callback)
{
    if (callback)
        callback();
}

void clearSelection(AppState &state)
{
    // A detail still loading for the commit that was selected must not come back after this.
    state.commitDetailGeneration.mutate([](quint64 &generation) { ++generation; });
    state.selectedCommit = std::nullopt;
    state.selectedCommitDetail = std::nullopt;
    call(state.onCommitInspectorDidChange);
}

// After a first page: the commit selected before the reload stays when it is still listed; when it
// is gone the first commit takes its place, and with nothing listed the selection is cleared.
void restoreSelection(AppState &state, const HistoryPageRun &run)
{
    const std::optional<CommitGraphRow> &selected = state.selectedCommit.get();
    const QList<CommitGraphRow> &rows = state.historyRows.get();
    if (run.previousSelectedOID) {
        if (!selected || selected->commit.oid() != *run.previousSelectedOID)
            return;
        const bool listed = std::any_of(rows.cbegin(), rows.cend(), [&](const CommitGraphRow &row) {
            return row.commit.oid() == *run.previousSelectedOID;
        });
        if (listed)
            return;
        if (rows.isEmpty())
            clearSelection(state);
        else
            state.selectCommit(rows.first());
        return;
    }
    if (!selected && rows.isEmpty())
        clearSelection(state);
}

void endPageActivity(AppState &state, HistoryPageRun &run)
{
    if (run.activityEnded)
        return;
    run.activityEnded = true;
    state.endActivity(run.activity, std::nullopt);
}

// Whether the page may still change the list: not overtaken by a reload, another repository or
// another listing.
bool pageIsCurrent(const AppState &state, const HistoryPageRun &run)
{
    return !run.task.isCancelled() && state.activeService.get() == run.service &&
           state.historyPageContext.get() == run.context;
}

void applyRows(AppState &state, HistoryPageRun &run, std::vector<CommitGraphRow> batch)
{
    std::vector<CommitGraphRow> used;
    if (run.isInitial) {
        used = std::move(batch);
    } else {
        if (!run.knownOIDs) {
            run.knownOIDs.emplace();
            run.knownOIDs->reserve(state.historyRows->size() + qsizetype(batch.size()));
            for (const CommitGraphRow &row : state.historyRows.get())
                run.knownOIDs->insert(row.commit.oid());
        }
        used.reserve(batch.size());
        for (CommitGraphRow &row : batch) {
            if (run.knownOIDs->contains(row.commit.oid()))
                continue;
            run.knownOIDs->insert(row.commit.oid());
            used.push_back(std::move(row));
        }
    }
    const bool selectFirst = run.isInitial && !run.selectionStarted && !run.previousSelectedOID &&
                             !state.selectedCommit->has_value() && !used.empty();
    std::optional<CommitGraphRow> first;
    if (selectFirst)
        first = used.front();
    state.historyRows.mutate([&](QList<CommitGraphRow> &rows) {
        for (CommitGraphRow &row : used)
            rows.append(std::move(row));
    });
    call(state.onHistoryDidChange);
    if (first) {
        run.selectionStarted = true;
        // Its own turn, as a separate task, so the list is drawn before the inspector loads.
        const QPointer<AppState> guard(&state);
        QMetaObject::invokeMethod(
            &state,
            [guard, row = std::move(*first)] {
                if (guard)
                    guard->selectCommit(row);
            },
            Qt::QueuedConnection);
    }
}

void applyPageEvent(AppState &state, HistoryPageRun &run, HistoryPageEvent &event)
{
    if (auto *failed = std::get_if<HistoryPageFailed>(&event)) {
        run.stopped = true;
        if (state.activeService.get() == run.service) {
            state.isLoadingHistoryPage = false;
            state.lastError = failed->description;
            call(state.onStatusBarDidChange);
            call(state.onHistoryDidChange);
        }
        endPageActivity(state, run);
        return;
    }
    const bool ended = std::holds_alternative<HistoryPageEnded>(event);
    if (!pageIsCurrent(state, run)) {
        // Overtaken: nothing more changes, git is stopped, and the activity still ends.
        run.stopped = true;
        run.task.cancel();
        endPageActivity(state, run);
        return;
    }
    if (auto *rows = std::get_if<HistoryStreamRows>(&event)) {
        applyRows(state, run, std::move(rows->rows));
        return;
    }
    if (auto *finished = std::get_if<HistoryStreamFinished>(&event)) {
        const HistoryPageResult &result = finished->result;
        state.historyPageLayout = result.layout;
        state.historyLoadedCount = run.skip + result.rowCount;
        state.historyPageCursor = result.cursor;
        state.historyReachedEnd = result.reachedEnd;
        return;
    }
    if (ended) {
        run.stopped = true;
        state.isLoadingHistoryPage = false;
        call(state.onHistoryDidChange);
        if (run.isInitial)
            restoreSelection(state, run);
        endPageActivity(state, run);
    }
}

// The page reader's next event: the stream's own, then the page's failure or end, then nothing.
std::optional<HistoryPageEvent> readPageEvent(HistoryPageStream &stream, bool &readerDone,
                                              const CancellationToken &token)
{
    if (readerDone)
        return std::nullopt;
    try {
        if (std::optional<HistoryStreamEvent> event = stream.next(token)) {
            if (auto *rows = std::get_if<HistoryStreamRows>(&*event))
                return HistoryPageEvent(std::move(*rows));
            return HistoryPageEvent(std::get<HistoryStreamFinished>(std::move(*event)));
        }
    } catch (const CancelledError &) {
    } catch (...) {
        readerDone = true;
        if (std::optional<QString> text = ErrorText::of(std::current_exception()))
            return HistoryPageEvent(HistoryPageFailed{*text});
        return HistoryPageEvent(HistoryPageEnded{});
    }
    readerDone = true;
    return HistoryPageEvent(HistoryPageEnded{});
}

} // namespace

void AppState::reloadHistory(const std::optional<QString> &ref)
{
    historyTask->cancel();
    m_historyFirstRows = nullptr;
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service)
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
    std::optional<QString> previous;
    if (selectedCommit->has_value())
        previous = selectedCommit.get()->commit.oid();
    startHistoryPage(service, *historyPageContext.get(), previous, true);
}

void AppState::loadMoreHistory()
{
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service || !historyPageContext->has_value() || historyReachedEnd || isLoadingHistoryPage)
        return;
    startHistoryPage(service, *historyPageContext.get(), std::nullopt, false);
}

void AppState::startHistoryPage(const std::shared_ptr<GitRepositoryService> &service,
                                const HistoryPageContext &context, const std::optional<QString> &previousSelectedOID,
                                bool isInitial)
{
    isLoadingHistoryPage = true;
    auto run = std::make_shared<HistoryPageRun>();
    run->service = service;
    run->context = context;
    run->skip = historyLoadedCount;
    run->isInitial = isInitial;
    run->previousSelectedOID = previousSelectedOID;
    run->activity = beginActivity(isInitial ? QStringLiteral("Loading history…") : QStringLiteral("Loading more commits…"),
                                  std::nullopt, 200);
    run->task = TaskHandle::start();
    historyTask = run->task;

    std::shared_ptr<HistoryPageStream> stream = service->history().streamHistoryPage(
        context.ref, context.allRefs, context.search, context.firstParentOnly, context.sortByDate, run->skip,
        isInitial ? std::nullopt : historyPageCursor.get(), static_cast<qint64>(preferences->historyCommitLimit),
        historyPageLayout.get());
    // The reader never stops before the page's end or failure, so the GUI side always hears how the
    // page ended; a cancelled task stops git through the token and is then only told to end.
    auto readerDone = std::make_shared<bool>(false);
    const CancellationToken token = run->task.token();
    std::shared_ptr<FirstRowsSignal> firstRows;
    if (isInitial) {
        firstRows = std::make_shared<FirstRowsSignal>();
        m_historyFirstRows = firstRows;
    }
    StreamPump<HistoryPageEvent>::start(
        this, CancellationToken(),
        [stream, readerDone, token, firstRows](const CancellationToken &) -> std::optional<HistoryPageEvent> {
            std::optional<HistoryPageEvent> event = readPageEvent(*stream, *readerDone, token);
            if (firstRows)
                firstRows->set();
            return event;
        },
        [this, run](QList<HistoryPageEvent> events) {
            for (HistoryPageEvent &event : events) {
                if (run->stopped)
                    break;
                applyPageEvent(*this, *run, event);
            }
        });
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

// The history listing and the commit inspector's loads. A new listing streams its pages one after
// another (the graph's lanes and the paging position carried from page to page, the selection
// brought back after a new listing); each inspector load publishes only while it is still the
// newest of its kind under the same open repository, and a newer one cancels it.

#include "State/History/HistoryState.h"

#include "Platform/AllocatorTuning.h"
#include "Repository/GitRepositoryService.h"
#include "Repository/RefNames.h"
#include "Text/SyntaxHighlighter.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/StoredViewSettings.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "Support/EngineCall.h"
#include "Support/ErrorText.h"
#include "Support/OneShotEvent.h"
#include "Support/OpeningTrace.h"
#include "Support/StreamPump.h"
#include "Support/LoadSteps.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

namespace brindlemoor {

namespace {

// How long what waits for a listing's first rows waits for their paint once they reached the GUI
// thread.
constexpr std::chrono::milliseconds firstRowsPaintLimit{100};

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
};

// A commit's detail and root tree, read together when it is selected.
struct CommitSelectionReads {
    CommitDetail detail;
    QList<GitTreeEntry> rootEntries;
};

// A load that is dropped as stale still ends for whoever waits on it.
EngineCallOptions currentWhile(const TaskHandle &task, std::function<bool()> isCurrent,
                               const std::function<void()> &done)
{
    EngineCallOptions options = EngineCallOptions::currentWhile(std::move(isCurrent));
    options.token = task.token();
    options.whenDropped = [done] { LoadSteps::finish(done); };
    return options;
}

const std::shared_ptr<GitRepositoryService> &openService(const AppState &app)
{
    return app.session().activeService.get();
}

void clearSelection(HistoryState &state)
{
    // A detail still loading for the commit that was selected must not come back after this.
    LoadSteps::bump(state.commitDetailGeneration);
    state.selectedCommit = std::nullopt;
    state.selectedCommitDetail = std::nullopt;
}

// After a first page: the commit selected before the reload stays when it is still listed; when it
// is gone the first commit takes its place, and with nothing listed the selection is cleared.
void restoreSelection(HistoryState &state, const HistoryPageRun &run)
{
    const std::optional<CommitGraphRow> &selected = state.selectedCommit.get();
    const QList<CommitGraphRow> &rows = state.historyRows.get();
    if (run.previousSelectedOID) {
        if (!selected || selected->commit.oid() != *run.previousSelectedOID)
            return;
        const auto listed = std::find_if(rows.cbegin(), rows.cend(), [&](const CommitGraphRow &row) {
            return row.commit.oid() == *run.previousSelectedOID;
        });
        if (listed != rows.cend()) {
            // The refs at the commit may have changed (a branch renamed or created there): the
            // inspector shows them as they are listed now.
            const QStringList refs = listed->commit.decorations();
            if (refs != selected->commit.decorations()) {
                state.selectedCommit = *listed;
                state.selectedCommitDetail.mutate([&](std::optional<CommitDetail> &detail) {
                    if (detail && detail->oid == *run.previousSelectedOID)
                        detail->decorations = refs;
                });
            }
            return;
        }
        if (rows.isEmpty())
            clearSelection(state);
        else
            state.selectCommit(rows.first());
        return;
    }
    if (!selected && rows.isEmpty())
        clearSelection(state);
}

void endPageActivity(AppState &app, HistoryPageRun &run)
{
    if (run.activityEnded)
        return;
    run.activityEnded = true;
    app.endActivity(run.activity, std::nullopt);
}

// Whether the page may still change the list: not overtaken by a reload, another repository or
// another listing.
bool pageIsCurrent(const HistoryState &state, const AppState &app, const HistoryPageRun &run)
{
    return !run.task.isCancelled() && openService(app) == run.service && state.historyPageContext.get() == run.context;
}

void applyRows(HistoryState &state, HistoryPageRun &run, std::vector<CommitGraphRow> batch)
{
    std::vector<CommitGraphRow> used;
    if (run.isInitial) {
        used = std::move(batch);
    } else {
        state.dropListedRows(batch);
        used = std::move(batch);
    }
    const bool selectFirst = run.isInitial && !run.selectionStarted && !run.previousSelectedOID &&
                             !state.selectedCommit->has_value() && !used.empty();
    std::optional<CommitGraphRow> first;
    if (selectFirst)
        first = used.front();
    state.historyRows.mutate([&](QList<CommitGraphRow> &rows) {
        // The rows stay for the window's life: the list grows by a quarter, where doubling would
        // leave up to half of it unused on a long history.
        const qsizetype needed = rows.size() + qsizetype(used.size());
        if (needed > rows.capacity())
            rows.reserve(std::max(needed, rows.size() + rows.size() / 4));
        for (CommitGraphRow &row : used)
            rows.append(std::move(row));
    });
    if (first) {
        run.selectionStarted = true;
        // Its own turn, as a separate task, so the list is drawn before the inspector loads.
        const QPointer<HistoryState> guard(&state);
        QMetaObject::invokeMethod(
            &state,
            [guard, row = std::move(*first)] {
                // A commit chosen meanwhile (by the user, or shown by its id) stays.
                if (guard && !guard->selectedCommit->has_value())
                    guard->selectCommit(row);
            },
            Qt::QueuedConnection);
    }
}

void applyPageEvent(HistoryState &state, AppState &app, HistoryPageRun &run, HistoryPageEvent &event)
{
    // Asked first: a page a newer listing overtook (and cancelled) neither fails nor ends the newer one.
    if (!pageIsCurrent(state, app, run)) {
        // Overtaken: nothing more changes, git is stopped, and the activity still ends.
        run.stopped = true;
        run.task.cancel();
        endPageActivity(app, run);
        return;
    }
    if (auto *failed = std::get_if<HistoryPageFailed>(&event)) {
        run.stopped = true;
        state.isLoadingHistoryPage = false;
        app.lastError = failed->description;
        endPageActivity(app, run);
        return;
    }
    const bool ended = std::holds_alternative<HistoryPageEnded>(event);
    if (auto *rows = std::get_if<HistoryStreamRows>(&event)) {
        applyRows(state, run, std::move(rows->rows));
        return;
    }
    if (auto *finished = std::get_if<HistoryStreamFinished>(&event)) {
        const HistoryPageResult &result = finished->result;
        state.historyPageLayout = result.layout;
        state.keepListingAuthors(result.authors);
        state.historyLoadedCount = run.skip + result.rowCount;
        state.historyPageCursor = result.cursor;
        state.historyReachedEnd = result.reachedEnd;
        return;
    }
    if (ended) {
        run.stopped = true;
        state.isLoadingHistoryPage = false;
        if (run.isInitial)
            restoreSelection(state, run);
        if (state.historyReachedEnd)
            state.listingReachedEnd();
        if (!run.isInitial)
            // A further page's reading and layout on the workers, and the list's growth, leave freed
            // memory the allocator keeps for reuse; over a long scroll that outgrows the rows.
            EngineCall::startUpkeep(EngineCall::UpkeepPool::background,
                                    [](const CancellationToken &) { returnFreedMemory(); });
        endPageActivity(app, run);
    }
}

// The page reader's next event: the stream's own, then the page's failure or end, then nothing. A
// cancellation ends the page quietly.
HistoryPageEvent pageEvent(HistoryStreamEvent &&event)
{
    if (auto *rows = std::get_if<HistoryStreamRows>(&event))
        return HistoryPageEvent(std::move(*rows));
    return HistoryPageEvent(std::get<HistoryStreamFinished>(std::move(event)));
}

std::optional<HistoryPageEvent> readPageEvent(HistoryPageStream &stream, bool &readerDone,
                                              const CancellationToken &token)
{
    if (readerDone)
        return std::nullopt;
    EngineOutcome<std::optional<HistoryStreamEvent>> read =
        EngineCall::runHere([&](const CancellationToken &t) { return stream.next(t); }, token);
    if (read.value && *read.value)
        return pageEvent(std::move(**read.value));
    readerDone = true;
    if (read.error)
        return HistoryPageEvent(HistoryPageFailed{*read.error});
    return HistoryPageEvent(HistoryPageEnded{});
}

} // namespace

HistoryState::HistoryState(AppState &app, UserDefaults defaults)
    : m_app(app), m_defaults(std::move(defaults))
{
    readStoredSettings();
}

HistoryState::~HistoryState()
{
    historyTask->cancel();
    m_detailTask.cancel();
    m_fileDiffTask.cancel();
    m_treeTask.cancel();
    m_inspectTask.cancel();
    m_fileDiffOfHistoryTask.cancel();
    m_blameTask.cancel();
    m_fileHistoryTask.cancel();
}

void HistoryState::readStoredSettings()
{
    using namespace StoredViewSettings;
    const auto readFlag = [this](Tracked<bool> &setting, const QString &key) {
        if (const std::optional<bool> stored = storedFlag(m_defaults, key))
            setting.initialize(*stored);
        setting.setWriteBack([this, key](const bool &value) { m_defaults.setValue(key, value); });
    };
    readFlag(historyShowGraph, showGraphKey);
    readFlag(historyFirstParentOnly, firstParentOnlyKey);
    readFlag(historyAllBranches, allBranchesKey);
    readFlag(historySortByDate, sortByDateKey);
    if (const std::optional<HistoryGroupBy> stored = storedGroupBy(m_defaults))
        historyGroupBy.initialize(*stored);
    historyGroupBy.setWriteBack(
        [this](const HistoryGroupBy &value) { m_defaults.setValue(groupByKey, rawValue(value)); });
    readFlag(historyCompactRows, compactRowsKey);
}

void HistoryState::reloadHistory(const std::optional<QString> &ref)
{
    OpeningTrace::mark("history: listing starts");
    historyTask->cancel();
    std::shared_ptr<OneShotEvent> expected = std::exchange(m_expectedFirstRows, nullptr);
    // What waited for the overtaken listing's rows waits no more.
    if (const std::shared_ptr<OneShotEvent> overtaken = std::exchange(m_firstRows, nullptr);
        overtaken && overtaken != expected)
        overtaken->set();
    // Its held rows meet the cancelled run when its moment passes, which ends its activity.
    m_releaseAfterFirstRows = {};
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    if (!service) {
        if (expected)
            expected->set();
        return;
    }
    // In place, so observers hear of it even when the list was already empty.
    historyRows.mutate([](QList<CommitGraphRow> &rows) { rows.clear(); });
    m_listedCommits.reset();
    m_listingAuthors = nullptr;
    historyReachedEnd = false;
    historyLoadedCount = 0;
    historyPageCursor = std::nullopt;
    historyPageLayout = CommitGraphLayoutEngine();
    // The settings of this moment; changing one later affects only listings started afterwards.
    historyPageContext = HistoryPageContext{ref, ref ? false : historyAllBranches.get(),
                                            HistorySearchQuery::parse(historySearchQuery, historySearchScope),
                                            historyFirstParentOnly, historySortByDate};
    std::optional<QString> previous;
    if (selectedCommit->has_value())
        previous = selectedCommit.get()->commit.oid();
    startHistoryPage(service, *historyPageContext.get(), previous, true, std::move(expected));
}

void HistoryState::expectListing()
{
    if (!m_expectedFirstRows || m_expectedFirstRows->isSet())
        m_expectedFirstRows = std::make_shared<OneShotEvent>();
}

void HistoryState::dropExpectedListing()
{
    if (const std::shared_ptr<OneShotEvent> expected = std::exchange(m_expectedFirstRows, nullptr))
        expected->set();
}

HistoryPageContext HistoryState::openingPageContext() const
{
    // The open lists HEAD's history in the history section, after its reset has cleared the search.
    return HistoryPageContext{std::nullopt, historyAllBranches.get(),
                              HistorySearchQuery::parse(QString(), historySearchScope), historyFirstParentOnly,
                              historySortByDate};
}

HistoryPageContext HistoryState::openingPageContext(const UserDefaults &defaults)
{
    using namespace StoredViewSettings;
    return HistoryPageContext{std::nullopt, storedFlag(defaults, allBranchesKey).value_or(defaultAllBranches),
                              HistorySearchQuery::parse(QString(), defaultSearchScope),
                              storedFlag(defaults, firstParentOnlyKey).value_or(defaultFirstParentOnly),
                              storedFlag(defaults, sortByDateKey).value_or(defaultSortByDate)};
}

void HistoryState::holdOpeningPage(const QString &worktreeRoot, const HistoryPageContext &context,
                                   qint64 commitLimit, std::shared_ptr<HistoryPageStream> stream)
{
    m_openingPage = OpeningPage{worktreeRoot, context, commitLimit, std::move(stream)};
}

void HistoryState::loadMoreHistory()
{
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    if (!service || !historyPageContext->has_value() || historyReachedEnd || isLoadingHistoryPage)
        return;
    startHistoryPage(service, *historyPageContext.get(), std::nullopt, false);
}

void HistoryState::startHistoryPage(const std::shared_ptr<GitRepositoryService> &service,
                                    const HistoryPageContext &context,
                                    const std::optional<QString> &previousSelectedOID, bool isInitial,
                                    std::shared_ptr<OneShotEvent> firstRows)
{
    isLoadingHistoryPage = true;
    auto run = std::make_shared<HistoryPageRun>();
    run->service = service;
    run->context = context;
    run->skip = historyLoadedCount;
    run->isInitial = isInitial;
    run->previousSelectedOID = previousSelectedOID;
    run->activity = m_app.beginActivity(
        isInitial ? QStringLiteral("Loading history…") : QStringLiteral("Loading more commits…"), std::nullopt, 200);
    run->task = TaskHandle::start();
    historyTask = run->task;

    const auto commitLimit = static_cast<qint64>(m_app.preferences->historyCommitLimit);
    std::shared_ptr<HistoryPageStream> stream;
    if (const std::optional<OpeningPage> opening = std::exchange(m_openingPage, std::nullopt);
        opening && isInitial && run->skip == 0 && opening->worktreeRoot == service->context().worktreeRoot
        && opening->context == context && opening->commitLimit == commitLimit)
        stream = opening->stream;
    const bool begunBefore = stream != nullptr;
    if (!stream)
        stream = service->history().streamHistoryPage(context.ref, context.allRefs, context.search,
                                                      context.firstParentOnly, context.sortByDate, run->skip,
                                                      isInitial ? std::nullopt : historyPageCursor.get(), commitLimit,
                                                      historyPageLayout.get(), m_listingAuthors);
    // The reader never stops before the page's end or failure, so the GUI side always hears how the
    // page ended; a cancelled task stops git through the token and is then only told to end.
    auto readerDone = std::make_shared<bool>(false);
    const CancellationToken token = run->task.token();
    if (isInitial) {
        if (!firstRows)
            firstRows = std::make_shared<OneShotEvent>();
        m_firstRows = firstRows;
    } else {
        firstRows = nullptr;
    }
    auto deliver = [this, run, firstRows, paintAwaited = std::make_shared<bool>(false),
                    held = std::make_shared<std::optional<QList<HistoryPageEvent>>>()](QList<HistoryPageEvent> events) {
        // Once the first rows are listed, what follows waits for their paint: a page git began
        // before the window was built arrives as a backlog that would otherwise hold it back.
        if (*held) {
            (*held)->append(std::move(events));
            return;
        }
        qsizetype applied = 0;
        bool listed = false;
        while (applied < events.size() && !run->stopped) {
            applyPageEvent(*this, m_app, *run, events[applied++]);
            if (firstRows && !*paintAwaited && m_firstRows == firstRows && !historyRows->isEmpty()) {
                listed = true;
                break;
            }
        }
        if (!firstRows || *paintAwaited)
            return;
        // What waits for the first rows waits for their paint: a window that paints nothing
        // (hidden, or showing another screen) lets it go a moment later. A listing that ended
        // without rows, or that a newer one overtook, holds nothing back.
        if (listed) {
            OpeningTrace::mark("history: first rows listed");
            *paintAwaited = true;
            *held = QList<HistoryPageEvent>(std::make_move_iterator(events.begin() + applied),
                                            std::make_move_iterator(events.end()));
            auto release = [this, run, held] {
                if (!*held)
                    return;
                QList<HistoryPageEvent> rest = std::move(**held);
                held->reset();
                for (HistoryPageEvent &event : rest) {
                    if (run->stopped)
                        break;
                    applyPageEvent(*this, m_app, *run, event);
                }
            };
            m_releaseAfterFirstRows = release;
            QTimer::singleShot(firstRowsPaintLimit, this, [firstRows, release] {
                firstRows->set();
                release();
            });
        } else if (run->stopped || m_firstRows != firstRows) {
            firstRows->set();
        }
    };
    // A page begun before the service existed may hold its first rows already: they are listed now,
    // so the workspace's first paint shows them rather than painting once without them.
    if (begunBefore) {
        QList<HistoryPageEvent> arrived;
        while (std::optional<HistoryStreamEvent> event = stream->tryNext())
            arrived.append(pageEvent(std::move(*event)));
        if (!arrived.isEmpty())
            deliver(std::move(arrived));
    }
    StreamPump<HistoryPageEvent>::start(
        this, CancellationToken(),
        [stream, readerDone, token](const CancellationToken &) -> std::optional<HistoryPageEvent> {
            return readPageEvent(*stream, *readerDone, token);
        },
        std::move(deliver));
}

void HistoryState::listingReachedEnd()
{
    m_listedCommits.reset();
    m_listingAuthors = nullptr;
    if (historyRows->capacity() > historyRows->size())
        historyRows.mutate([](QList<CommitGraphRow> &rows) { rows.squeeze(); });
}

void HistoryState::historyRowsPainted()
{
    // What waits for the rows goes once the paint under way has reached the screen: the refresh's git
    // runs started inside it take the processors the rest of the window's paint and its flush need.
    if (m_firstRows && !m_firstRows->isSet()) {
        OpeningTrace::mark("history: first rows painted");
        QMetaObject::invokeMethod(
            this, [firstRows = m_firstRows] { firstRows->set(); }, Qt::QueuedConnection);
    }
    // After the paint under way, not inside it.
    if (std::function<void()> release = std::exchange(m_releaseAfterFirstRows, {}))
        QMetaObject::invokeMethod(this, std::move(release), Qt::QueuedConnection);
}

void HistoryState::selectCommit(const CommitGraphRow &row, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    if (!service) {
        LoadSteps::finish(done);
        return;
    }
    const quint64 ticket = LoadSteps::bump(commitDetailGeneration);
    const TaskHandle task = LoadSteps::supersede(m_detailTask);
    // What the previous commit's file diff, folder listing or preview would still show is not this
    // commit's.
    m_fileDiffTask.cancel();
    LoadSteps::bump(commitFileDiffGeneration);
    m_treeTask.cancel();
    LoadSteps::bump(treeLoadGeneration);
    selectedCommit = row;
    selectedCommitFilePath = std::nullopt;
    selectedCommitFileOldPath = std::nullopt;
    selectedCommitFileDiff = std::nullopt;
    commitTreePath = QString();
    selectedBlobPath = std::nullopt;
    selectedBlobText = std::nullopt;
    // The previous detail and tree stay on screen until the new ones arrive.
    const QString oid = row.commit.oid();
    const auto isCurrent = [this, service, ticket] {
        return openService(m_app) == service && commitDetailGeneration.get() == ticket;
    };
    // The listing's first rows are painted first: these reads' git runs would take the processors
    // that paint needs. Only the listing's own choice of its first row comes before that paint.
    std::shared_ptr<OneShotEvent> firstRows = m_firstRows && !m_firstRows->isSet() ? m_firstRows : nullptr;
    EngineCall::start(
        this,
        [service, oid, firstRows = std::move(firstRows)](const CancellationToken &token) {
            if (firstRows)
                (void)firstRows->waitFor(firstRowsPaintLimit, token);
            CommitSelectionReads reads;
            EngineCall::readTogether(
                token, [&](const CancellationToken &t) { reads.detail = service->reads().commitDetail(oid, t); },
                [&](const CancellationToken &t) { reads.rootEntries = service->reads().listTree(oid, QString(), t); });
            return reads;
        },
        [this, done](EngineOutcome<CommitSelectionReads> outcome) {
            if (outcome.error)
                m_app.lastError = outcome.error;
            if (!outcome.value) {
                LoadSteps::finish(done);
                return;
            }
            selectedCommitDetail = outcome.value->detail;
            commitTreeEntries = std::move(outcome.value->rootEntries);
            const QList<CommitFileStat> &files = selectedCommitDetail.get()->files;
            if (files.isEmpty()) {
                LoadSteps::finish(done);
                return;
            }
            selectCommitFile(files.first().path, files.first().oldPath, done);
        },
        currentWhile(task, isCurrent, done));
}

void HistoryState::selectCommitFile(const QString &path, const std::optional<QString> &oldPath,
                                    std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    if (!service || !selectedCommit->has_value()) {
        LoadSteps::finish(done);
        return;
    }
    const QString oid = selectedCommit.get()->commit.oid();
    // A reload of the same file with newer options is a newer load too: only the newest one shows.
    const quint64 ticket = LoadSteps::bump(commitFileDiffGeneration);
    const TaskHandle task = LoadSteps::supersede(m_fileDiffTask);
    selectedCommitFilePath = path;
    selectedCommitFileOldPath = oldPath;
    const DiffOptions options = m_app.workingCopy().diffOptions();
    EngineCall::start(
        this,
        [service, oid, path, oldPath, options](const CancellationToken &token) {
            return service->reads().diffCommitFile(oid, path, oldPath, options, GitRepositoryService::diffHardCapBytes,
                                                   token);
        },
        [this, oid, path, done](EngineOutcome<DiffDocument> outcome) {
            if (outcome.error)
                m_app.lastError = outcome.error;
            else if (outcome.value && selectedCommit->has_value() && selectedCommit.get()->commit.oid() == oid
                     && selectedCommitFilePath.get() == path)
                selectedCommitFileDiff = std::move(outcome.value);
            LoadSteps::finish(done);
        },
        currentWhile(
            task,
            [this, service, ticket] { return openService(m_app) == service && commitFileDiffGeneration.get() == ticket; },
            done));
}

void HistoryState::navigateCommitTree(const QString &subpath, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    if (!service || !selectedCommit->has_value()) {
        LoadSteps::finish(done);
        return;
    }
    const QString oid = selectedCommit.get()->commit.oid();
    const quint64 ticket = LoadSteps::bump(treeLoadGeneration);
    const TaskHandle task = LoadSteps::supersede(m_treeTask);
    selectedBlobPath = std::nullopt;
    selectedBlobText = std::nullopt;
    EngineCall::start(
        this,
        [service, oid, subpath](const CancellationToken &token) { return service->reads().listTree(oid, subpath, token); },
        [this, oid, subpath, done](EngineOutcome<QList<GitTreeEntry>> outcome) {
            // The folder and its listing change together, so a failed listing leaves the folder shown.
            if (outcome.error) {
                m_app.lastError = outcome.error;
            } else if (outcome.value && selectedCommit->has_value() && selectedCommit.get()->commit.oid() == oid) {
                commitTreePath = subpath;
                commitTreeEntries = std::move(*outcome.value);
            }
            LoadSteps::finish(done);
        },
        currentWhile(
            task, [this, service, ticket] { return openService(m_app) == service && treeLoadGeneration.get() == ticket; },
            done));
}

void HistoryState::previewTreeBlob(const GitTreeEntry &entry, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    if (!service || entry.isDirectory()) {
        LoadSteps::finish(done);
        return;
    }
    if (entry.type != QLatin1String("blob")) {
        // A submodule's commit, or another object a tree can name: nothing in this repository to read.
        selectedBlobPath = entry.path;
        selectedBlobText = QStringLiteral("Submodule / ") + entry.type + QStringLiteral(" entry (") + entry.oid
            + QLatin1Char(')');
        LoadSteps::finish(done);
        return;
    }
    const quint64 ticket = LoadSteps::bump(treeLoadGeneration);
    const TaskHandle task = LoadSteps::supersede(m_treeTask);
    selectedBlobPath = entry.path;
    const QString oid = entry.oid;
    EngineCall::start(
        this,
        [service, oid](const CancellationToken &token) {
            return service->reads().readBlobText(oid, blobPreviewLimitBytes, token);
        },
        [this, done](EngineOutcome<QString> outcome) {
            if (outcome.error)
                m_app.lastError = outcome.error;
            else if (outcome.value)
                selectedBlobText = std::move(*outcome.value);
            LoadSteps::finish(done);
        },
        currentWhile(
            task, [this, service, ticket] { return openService(m_app) == service && treeLoadGeneration.get() == ticket; },
            done));
}

void HistoryState::reloadCommitFileDiff()
{
    // The file's own load drops what a newer selection has overtaken.
    if (const std::optional<QString> path = selectedCommitFilePath.get())
        selectCommitFile(*path, selectedCommitFileOldPath.get());
}

void HistoryState::inspectCommit(const QString &oid, std::function<void(bool selected)> done)
{
    const auto answer = [done](bool selected) {
        if (done)
            done(selected);
    };
    // A newer request replaces this one, whatever this one would still have shown.
    const quint64 ticket = LoadSteps::bump(inspectCommitGeneration);
    const TaskHandle task = LoadSteps::supersede(m_inspectTask);
    if (oid.isEmpty()) {
        m_app.statusMessage = QStringLiteral("No commit id given");
        answer(false);
        return;
    }
    // Every loaded row is asked: the first one that merely begins with a short id may not be the
    // commit meant.
    const CommitGraphRow *match = nullptr;
    int matches = 0;
    for (const CommitGraphRow &row : historyRows.get()) {
        const QString rowOID = row.commit.oid();
        if (rowOID == oid) {
            match = &row;
            matches = 1;
            break;
        }
        if (rowOID.startsWith(oid)) {
            match = &row;
            ++matches;
        }
    }
    if (matches > 1) {
        m_app.statusMessage = QStringLiteral("Commit ") + oid + QStringLiteral(" is ambiguous");
        answer(false);
        return;
    }
    if (match) {
        selectCommit(*match, [answer] { answer(true); });
        return;
    }
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    if (!service) {
        answer(false);
        return;
    }
    EngineCallOptions options = EngineCallOptions::currentWhile([this, service, ticket] {
        return openService(m_app) == service && inspectCommitGeneration.get() == ticket;
    });
    options.token = task.token();
    options.whenDropped = [answer] { answer(false); };
    EngineCall::start(
        this,
        [service, oid](const CancellationToken &token) { return service->history().commitRecord(oid, token); },
        [this, oid, answer](EngineOutcome<std::optional<CommitRecord>> outcome) {
            if (outcome.error)
                m_app.lastError = outcome.error;
            if (!outcome.value) {
                answer(false);
                return;
            }
            if (!*outcome.value) {
                m_app.statusMessage = QStringLiteral("Commit ") + oid.left(8) + QStringLiteral(" not found");
                answer(false);
                return;
            }
            // Not in the loaded rows: the commit alone, on the first lane.
            CommitGraphLayoutEngine layout;
            selectCommit(layout.append(**outcome.value, QStringList()), [answer] { answer(true); });
        },
        std::move(options));
}

void HistoryState::revealCommitInHistory(const QString &oid, std::function<void()> done)
{
    inspectorTab = CommitInspectorTab::changeset;
    // The switch starts the listing empty, so the commit is looked up by its id even when it is on
    // the first page.
    if (!m_app.activeSection->isHistory())
        m_app.selectSection(WorkspaceSection::history());
    inspectCommit(oid, [done](bool) { LoadSteps::finish(done); });
}

void HistoryState::fileDiff(const QString &oid, const QString &path, const std::optional<QString> &oldPath,
                            std::function<void(std::optional<DiffDocument>)> done)
{
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    if (!service) {
        done(std::nullopt);
        return;
    }
    const TaskHandle task = LoadSteps::supersede(m_fileDiffOfHistoryTask);
    EngineCallOptions options = EngineCallOptions::currentWhile([this, service] { return openService(m_app) == service; });
    options.token = task.token();
    options.whenDropped = [done] { done(std::nullopt); };
    EngineCall::start(
        this,
        [service, oid, path, oldPath, diffOptions = m_app.workingCopy().diffOptions()](const CancellationToken &token) {
            return service->reads().diffCommitFile(oid, path, oldPath, diffOptions,
                                                   GitRepositoryService::diffHardCapBytes, token);
        },
        [this, done](EngineOutcome<DiffDocument> outcome) {
            if (outcome.error)
                m_app.lastError = outcome.error;
            done(std::move(outcome.value));
        },
        std::move(options));
}

namespace {

// A sheet's load: what it read, or its failure, goes to the sheet alone; another repository's
// answer never reaches it.
template <class Value, class Work>
void startSheetLoad(HistoryState &state, const AppState &app, TaskHandle &slot,
                    const std::shared_ptr<GitRepositoryService> &service, Work work,
                    std::function<void(EngineOutcome<Value>)> done)
{
    const TaskHandle task = LoadSteps::supersede(slot);
    EngineCallOptions options =
        EngineCallOptions::currentWhile([&app, service] { return openService(app) == service; });
    options.token = task.token();
    options.whenDropped = [done] { done(EngineOutcome<Value>{}); };
    EngineCall::start(
        &state, [service, work = std::move(work)](const CancellationToken &token) { return work(*service, token); },
        [done](EngineOutcome<Value> outcome) { done(std::move(outcome)); }, std::move(options));
}

} // namespace

void HistoryState::loadBlame(const QString &path, const std::optional<QString> &revision, bool ignoreWhitespace,
                             std::function<void(EngineOutcome<BlameDocument>)> done)
{
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    if (!service) {
        done(EngineOutcome<BlameDocument>{std::nullopt, QStringLiteral("No repository open")});
        return;
    }
    startSheetLoad<BlameDocument>(
        *this, m_app, m_blameTask, service,
        [path, revision, ignoreWhitespace](const GitRepositoryService &repository, const CancellationToken &token) {
            return repository.history().blame(path, revision, ignoreWhitespace, true, token);
        },
        std::move(done));
}

void HistoryState::tokenizeLines(QStringList lines, QString fileExtension, qint64 maxLength,
                                 std::function<void(EngineOutcome<QList<QList<SyntaxTokenSpan>>>)> done)
{
    const TaskHandle task = LoadSteps::supersede(m_tokenizeTask);
    EngineCall::start(
        this,
        [lines = std::move(lines), fileExtension = std::move(fileExtension), maxLength](const CancellationToken &) {
            return FastNativeSyntaxHighlighter::tokenizeDocument(lines, fileExtension, maxLength);
        },
        std::move(done), EngineCallOptions::cancelledBy(task.token()));
}

namespace {

void startFileHistory(HistoryState &state, const AppState &app, TaskHandle &slot, const QString &path,
                      const std::optional<QString> &revision, std::optional<qint64> maxCount,
                      std::function<void(EngineOutcome<QList<FileHistoryEntry>>)> done, qsizetype firstCount = 0,
                      std::function<void(QList<FileHistoryEntry>)> firstRows = {})
{
    const std::shared_ptr<GitRepositoryService> service = openService(app);
    if (!service) {
        done(EngineOutcome<QList<FileHistoryEntry>>{QList<FileHistoryEntry>(), std::nullopt});
        return;
    }
    const bool early = bool(firstRows);
    // Queued before the whole answer, so it always comes first; a superseded load's never comes.
    auto handOver = [guard = QPointer<HistoryState>(&state), &app, service,
                     firstRows = std::move(firstRows)](const CancellationToken &token) {
        return [guard, &app, service, token, firstRows](const QList<FileHistoryEntry> &entries) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, &app, service, token, firstRows, entries] {
                    if (guard && !token.isCancelled() && openService(app) == service)
                        firstRows(entries);
                },
                Qt::QueuedConnection);
        };
    };
    startSheetLoad<QList<FileHistoryEntry>>(
        state, app, slot, service,
        [path, revision = revision.value_or(QStringLiteral("HEAD")), maxCount, firstCount, handOver = std::move(handOver),
         early](const GitRepositoryService &repository, const CancellationToken &token) {
            FileHistoryFirstEntries first;
            if (early)
                first = {firstCount, handOver(token)};
            return repository.history().fileHistory(path, revision, maxCount, token, first);
        },
        std::move(done));
}

} // namespace

void HistoryState::loadFileHistory(const QString &path, const std::optional<QString> &revision,
                                   std::function<void(EngineOutcome<QList<FileHistoryEntry>>)> done)
{
    startFileHistory(*this, m_app, m_fileHistoryTask, path, revision, std::nullopt, std::move(done));
}

void HistoryState::loadFileHistoryPage(const QString &path, const std::optional<QString> &revision, qint64 maxCount,
                                       std::function<void(EngineOutcome<QList<FileHistoryEntry>>)> done,
                                       qsizetype firstCount, std::function<void(QList<FileHistoryEntry>)> firstRows)
{
    startFileHistory(*this, m_app, m_fileHistoryPageTask, path, revision, maxCount, std::move(done), firstCount,
                     std::move(firstRows));
}

void HistoryState::noteRenamedRef(const QString &from, const QString &to)
{
    m_renamedRefs.insert(from, to);
}

void HistoryState::settleSectionRef()
{
    const std::optional<QString> ref = m_app.activeSection->branchRef();
    if (!ref || m_app.activeSection->kind() != WorkspaceSection::Kind::history)
        return;
    const auto listed = [this](const QString &name) {
        const QList<BranchInfo> &branches = m_app.session().branches.get();
        const QList<TagInfo> &tags = m_app.session().tags.get();
        return std::any_of(branches.cbegin(), branches.cend(), [&](const BranchInfo &b) { return b.fullRefName == name; }) ||
               std::any_of(tags.cbegin(), tags.cend(), [&](const TagInfo &t) { return tagFullRefName(t) == name; });
    };
    const bool isListedKind = ref->startsWith(headsRefPrefix) || ref->startsWith(remotesRefPrefix) ||
                              ref->startsWith(tagsRefPrefix);
    if (!isListedKind || listed(*ref)) {
        m_renamedRefs.remove(*ref);
        return;
    }
    const std::optional<QString> renamed =
        m_renamedRefs.contains(*ref) ? std::optional(m_renamedRefs.take(*ref)) : std::nullopt;
    if (renamed && listed(*renamed)) {
        m_app.selectSection(WorkspaceSection::history(*renamed));
        return;
    }
    m_app.selectSection(WorkspaceSection::history());
    m_app.statusMessage = QStringLiteral("\u201C") + displayRefName(*ref) +
                          QStringLiteral("\u201D no longer exists; showing the history of HEAD.");
}

void HistoryState::endFileHistoryLoads()
{
    m_fileHistoryPageTask.cancel();
    m_fileHistoryTask.cancel();
}

void HistoryState::requestFileHistory(const QString &path, const std::optional<QString> &revision)
{
    emit fileHistoryRequested(path, revision);
}

void HistoryState::requestBlame(const QString &path, const std::optional<QString> &revision)
{
    emit blameRequested(path, revision);
}

void HistoryState::resetForNewRepository()
{
    selectedCommit = std::nullopt;
    selectedCommitDetail = std::nullopt;
    selectedCommitFilePath = std::nullopt;
    selectedCommitFileDiff = std::nullopt;
    selectedCommitFileOldPath = std::nullopt;
    historySearchQuery = QString();
    m_detailTask.cancel();
    m_fileDiffTask.cancel();
    // The sheets' loads end with the repository they read.
    m_fileDiffOfHistoryTask.cancel();
    m_blameTask.cancel();
    m_fileHistoryTask.cancel();
    m_treeTask.cancel();
    m_inspectTask.cancel();
    LoadSteps::bump(commitDetailGeneration);
    LoadSteps::bump(inspectCommitGeneration);
    LoadSteps::bump(commitFileDiffGeneration);
    LoadSteps::bump(treeLoadGeneration);
}

} // namespace brindlemoor

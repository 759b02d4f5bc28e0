// The home's data: folders and bookmarks from the store and their changes, the summaries of the
// bookmarked repositories (at most six read at once), kept under the standardised path they are
// removed by, and the disk index of local repositories.

#include "State/Home/HomeState.h"

#include "Git/GitRunner.h"
#include "Platform/FilePaths.h"
#include "Repository/GitRepositoryService.h"
#include "State/AppState.h"
#include "State/StartupFindings.h"
#include "Store/BrindlemoorStore.h"
#include "Support/Clock.h"
#include "Support/EngineCall.h"
#include "Support/LoadSteps.h"

#include <QUuid>

#include <utility>

namespace brindlemoor {

namespace {

constexpr int summaryConcurrency = 6;
// A summary still running after this long gives its slot to the next folder: one held up by its
// repository (until the untrusted reads' own limit) holds no other back.
constexpr std::chrono::milliseconds summarySlotPatience{2000};
constexpr int diskIndexDepth = 4;

// Shared by one summary's patience timer and its completion, so that only one of the two passes
// the slot on.
struct SummarySlot {
    TaskHandle patience = TaskHandle::start(); // ends when the summary does
    bool handedOn = false; // its patience ran out and the next folder started in its place
};

} // namespace

// One refresh of one kind. The engine calls in flight own it, while m_summaryRuns and startNext
// refer to it weakly, so it goes away with its last call. The counters keep completed <= next <=
// folders.size(), and next - completed is the number of calls still running.
struct HomeState::SummaryRun {
    TaskHandle task = TaskHandle::start();
    QStringList folders;
    SummaryKind kind = SummaryKind::bookmarks;
    // Index of the next folder to start, and so also the count of folders started.
    qsizetype next = 0;
    // Counts the calls that have ended, with or without a summary; comparing it with `next` shows
    // when the run is over.
    qsizetype completed = 0;
    std::optional<QUuid> activity;
    std::function<void(const RepoSummaryStatus &)> apply;
    // This run's own and those of the runs it superseded.
    QList<std::function<void()>> done;
    // Reads the folder at `next` without a check of its own, so a caller first makes sure that
    // `next` is below the folder count.
    std::function<void()> startNext;
};

HomeState::HomeState(AppState &app, BeforeQuickSummary beforeQuickSummary)
    : m_app(app), m_beforeQuickSummary(std::move(beforeQuickSummary))
{
}

// Cancels the disk index and the summary runs still alive; an expired weak pointer means that the
// run has already ended.
HomeState::~HomeState()
{
    indexerTask->cancel();
    for (const std::weak_ptr<SummaryRun> &slot : m_summaryRuns) {
        if (const std::shared_ptr<SummaryRun> run = slot.lock())
            run->task.cancel();
    }
}

void HomeState::reloadFoldersAndBookmarks()
{
    // The ticket is taken before the read, so a background read begun earlier cannot overwrite
    // these lists: once ticket 5 is out, the lists read under ticket 4 are dropped whenever they
    // arrive.
    const quint64 ticket = beginListsRead();
    showFoldersAndBookmarks(readFoldersAndBookmarks(*m_app.store()), ticket);
}

HomeState::StoredLists HomeState::readFoldersAndBookmarks(BrindlemoorStore &store)
{
    // Uses no member of the home, so it can run off the GUI thread. Each list has its own call: a
    // failure to read one still lets the other through.
    StoredLists lists;
    lists.folders =
        EngineCall::runHere([&](const CancellationToken &) { return store.listFolders(); }, CancellationToken())
            .value.value_or(QList<RepoGroupFolder>());
    lists.bookmarks =
        EngineCall::runHere([&](const CancellationToken &) { return store.listBookmarks(); }, CancellationToken())
            .value.value_or(QList<RepoBookmark>());
    return lists;
}

void HomeState::showFoldersAndBookmarks(StoredLists lists, quint64 ticket)
{
    if (ticket != m_listsGeneration)
        return;
    folders = std::move(lists.folders);
    bookmarks = std::move(lists.bookmarks);
}

// Common path of the list changes: makes the change, then reads both lists back instead of
// patching them in memory, so the home shows what the store holds. False means that the change
// failed, with its error in lastError and no reload.
bool HomeState::changeHomeLists(const std::function<void(BrindlemoorStore &)> &change)
{
    const EngineOutcome<std::monostate> changed =
        EngineCall::runHere([&](const CancellationToken &) { change(*m_app.store()); }, CancellationToken());
    if (!changed.value) {
        m_app.lastError = changed.error;
        return false;
    }
    reloadFoldersAndBookmarks();
    return true;
}

void HomeState::createFolder(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    if (changeHomeLists([&](BrindlemoorStore &store) { (void)store.createFolder(trimmed); }))
        m_app.statusMessage = QStringLiteral("Created folder '") + trimmed + QLatin1Char('\'');
}

void HomeState::deleteFolder(const QString &id)
{
    changeHomeLists([&](BrindlemoorStore &store) {
        // The store goes first: if it throws, the filter keeps its folder. After a deletion the
        // filter has to be cleared, or the home would stay filtered by an id whose folder is gone.
        store.deleteFolder(id);
        if (selectedFolderFilterId.get() == id)
            selectedFolderFilterId = std::nullopt;
    });
}

void HomeState::assignBookmark(const QString &path, const std::optional<QString> &folderId)
{
    changeHomeLists([&](BrindlemoorStore &store) { store.assignBookmark(standardizedPath(path), folderId); });
}

void HomeState::removeBookmark(const QString &path)
{
    changeHomeLists([&](BrindlemoorStore &store) {
        const QString key = standardizedPath(path);
        store.removeBookmark(key);
        // The summary goes only after the store has removed the bookmark, under the same
        // standardised key that refreshAllRepoSummaries inserts with.
        if (repoSummaries->contains(key))
            repoSummaries.mutate([&](QMap<QString, RepoSummaryStatus> &summaries) { summaries.remove(key); });
    });
}

void HomeState::refreshAllRepoSummaries(std::function<void()> done)
{
    QStringList paths;
    for (const RepoBookmark &bookmark : bookmarks.get())
        paths.append(bookmark.path);
    // Added or replaced, never removed: a folder that yields nothing keeps its previous summary.
    refreshSummaries(
        SummaryKind::bookmarks, paths, QStringLiteral("Refreshing repositories…"),
        [this](const RepoSummaryStatus &summary) {
            // Starts from the map as it is now, not as it was when the run began, so summaries
            // that arrived in between are kept.
            QMap<QString, RepoSummaryStatus> summaries = repoSummaries.get();
            summaries.insert(standardizedPath(summary.path), summary);
            repoSummaries = std::move(summaries);
        },
        std::move(done));
}

void HomeState::refreshSummaries(SummaryKind kind, const QStringList &repositoryFolders,
                                 const std::optional<QString> &activityTitle,
                                 std::function<void(const RepoSummaryStatus &)> apply, std::function<void()> done)
{
    QList<std::function<void()>> waiting;
    // The enum value is the index: bookmarks 0, worktrees 1. A further kind would need both
    // m_summaryRuns and m_summaryTickets to grow.
    std::weak_ptr<SummaryRun> &slot = m_summaryRuns[int(kind)];
    if (const std::shared_ptr<SummaryRun> older = slot.lock()) {
        older->task.cancel();
        // Takes the callbacks out of the older run, so its own end finds an empty list and calls
        // none of them a second time.
        waiting = std::exchange(older->done, {});
    }
    if (done)
        waiting.append(std::move(done));
    slot.reset();
    // With no folder there is no call whose end could report, so the callbacks, those taken from
    // the older run included, run at once.
    if (repositoryFolders.isEmpty()) {
        for (const std::function<void()> &finished : std::as_const(waiting))
            finished();
        return;
    }
    auto run = std::make_shared<SummaryRun>();
    slot = run;
    run->folders = repositoryFolders;
    run->kind = kind;
    run->apply = std::move(apply);
    run->done = std::move(waiting);
    if (activityTitle)
        run->activity = m_app.beginActivity(*activityTitle, 0.0, 200);
    const std::shared_ptr<const GitRunner> runner = m_app.runner();
    // Each finished summary starts the next folder, so at most six run at any moment but for those
    // past their patience. The calls in flight hold the run; the run holds itself only weakly.
    run->startNext = [this, weakRun = std::weak_ptr<SummaryRun>(run), runner] {
        const std::shared_ptr<SummaryRun> current = weakRun.lock();
        if (!current)
            return;
        const QString folder = current->folders.at(current->next++);
        // Standardised, so two spellings of one folder share a ticket. If one run reads a folder
        // under ticket 1 and a later run under ticket 2, a late answer to the first finds 2 and is
        // not applied.
        const quint64 ticket = ++m_summaryTickets[int(current->kind)][standardizedPath(folder)];
        auto place = std::make_shared<SummarySlot>();
        m_app.clock()->sleep(summarySlotPatience, place->patience.token(), this, [weakRun, place] {
            const std::shared_ptr<SummaryRun> held = weakRun.lock();
            if (!held || held->task.isCancelled() || held->next >= held->folders.size())
                return;
            // Set before the next folder starts, so that this summary's own end starts no further
            // one. With 8 folders, 0 to 5 start at once; if all six still run when 0 is out of
            // patience, 6 starts here and the later end of 0 starts nothing.
            place->handedOn = true;
            held->startNext();
        });
        // The work takes copies of what it needs and not `this`, because it runs on another
        // thread.
        EngineCall::start(
            this,
            [folder, runner, before = m_beforeQuickSummary](const CancellationToken &token) {
                if (before)
                    before(folder);
                return GitRepositoryService::quickSummary(folder, *runner, token);
            },
            [this, run = current, place, folder, ticket](const EngineOutcome<std::optional<RepoSummaryStatus>> &outcome) {
                // Stops the timer, which could otherwise start a folder for a slot that this end
                // is about to pass on itself.
                place->patience.cancel();
                // Failed and empty summaries count as well, or the run would never end. With 3 of
                // 8 folders done the progress is 0.375.
                ++run->completed;
                const bool cancelled = run->task.isCancelled();
                if (run->activity && !cancelled)
                    m_app.updateActivity(*run->activity, std::nullopt,
                                         double(run->completed) / double(run->folders.size()));
                const bool newest = m_summaryTickets[int(run->kind)].value(standardizedPath(folder)) == ticket;
                if (outcome.value && *outcome.value && newest)
                    run->apply(**outcome.value);
                if (!cancelled && !place->handedOn && run->next < run->folders.size())
                    run->startNext();
                // A cancelled run ends once the calls it had started have.
                if (run->completed < run->next || (!cancelled && run->next < run->folders.size()))
                    return;
                // Reached by the last call to end. After a cancellation with 6 of 8 folders
                // started, that is when `completed` gets to 6, so the activity of a cancelled run
                // ends too.
                if (run->activity)
                    m_app.endActivity(*run->activity, std::nullopt);
                for (const std::function<void()> &finished : std::exchange(run->done, {}))
                    finished();
            },
            EngineCallOptions::cancelledBy(current->task.token()));
    };
    // Fills the slots, or starts all the folders when there are fewer than six. From here on the
    // started calls keep the run alive.
    for (int started = 0; started < summaryConcurrency && run->next < run->folders.size(); ++started)
        run->startNext();
}

void HomeState::reindexLocalRepositories(std::function<void()> done)
{
    indexerTask->cancel();
    isIndexingLocalRepos = true;
    const QUuid activity = m_app.beginActivity(QStringLiteral("Indexing repositories…"), std::nullopt, 250);
    const TaskHandle task = TaskHandle::start();
    indexerTask = task;
    // One copy serves both the worker and rememberDiskIndex, so the index is remembered with the
    // paths it was built with even if the preferences change meanwhile.
    const QStringList ignorePaths = m_app.preferences->indexerIgnorePaths;
    EngineCall::start(
        this,
        [ignorePaths](const CancellationToken &token) {
            return SystemEnvironmentHelper::indexLocalRepositories(ignorePaths, diskIndexDepth, token);
        },
        // A superseded run publishes nothing; the newest one clears the flag.
        [this, activity, ignorePaths, done](const EngineOutcome<LocalRepositoryIndex> &outcome) {
            if (outcome.value) {
                m_app.startupFindings()->rememberDiskIndex(ignorePaths, *outcome.value);
                publishDiskIndex(*outcome.value);
            }
            // Ends this run's own activity whether or not an index came back, so a superseded run
            // leaves none behind.
            m_app.endActivity(activity, std::nullopt);
            LoadSteps::finish(done);
        },
        EngineCallOptions::cancelledBy(task.token()));
}

void HomeState::publishDiskIndex(const LocalRepositoryIndex &index)
{
    // The flag falls last, so whoever reacts to it finds the new list and count in place.
    indexedLocalRepositories = index.repositories;
    indexedDirectoryCount = index.scannedDirectories;
    isIndexingLocalRepos = false;
}

} // namespace brindlemoor

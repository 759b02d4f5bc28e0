// The open repository of a window. Opening: the trust review, the service open that a newer open
// supersedes, the install in place of the previous service, the bookmark, the reset of everything
// that belonged to the previous repository, and the first refresh and history listing. The refresh:
// the reads of the open repository at once, dropped when a newer cycle or another repository took
// over (a failure too), then published with the undo label and the review marks and the repair of
// the selections that the new lists may have invalidated; then the commit count, which over a long
// history takes longer than all of them. The watcher turns each debounced change batch into one
// refresh, unless a shown refresh began its reads after the batch's newest change (an action's own
// writes, which the action's refresh reads); it runs only while the window shows the repository's
// workspace, walks and watches the tree on its own thread, and a refresh whose reads began before
// it watched is caught up with.

#include "State/Session/SessionState.h"
#include "State/Home/HomeState.h"

#include "Git/GitRunner.h"
#include "History/HistoryLogStreamer.h"
#include "Platform/FilePaths.h"
#include "Repository/GitRepositoryService.h"
#include "Repository/RefNames.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Hooks/HooksState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Operations/OperationsState.h"
#include "State/Stash/StashState.h"
#include "State/PullRequests/PullRequestsState.h"
#include "State/Reflog/ReflogState.h"
#include "State/Session/RepositoryServiceUsers.h"
#include "State/Session/LaunchHistoryPage.h"
#include "State/Session/RepositoryTrustReview.h"
#include "State/Submodules/SubmodulesState.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "Support/ArrivalOrder.h"
#include "Support/EngineCall.h"
#include "Support/OneShotEvent.h"
#include "Support/OpeningTrace.h"
#include "Support/LoadSteps.h"
#include "Watcher/FSEventsWatcher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace brindlemoor {

namespace {

constexpr int openingActivityDelayMs = 150;
constexpr qint64 commitGraphThreshold = 20000;
constexpr double commitGraphMaxAgeSeconds = 604800;
// How long the opening's refresh waits for the first history rows at most: they usually come within
// tens of milliseconds, a few hundred for a page of thousands of refs (whose refresh reads and lists
// them all beside it), and a log that is slow to start must not hold the status back for long.
constexpr std::chrono::milliseconds openingHoldLimit{600};
constexpr double watcherDebounceSeconds = 0.25;
constexpr double watcherMaxWaitSeconds = 1.5;
// The two sides of the watcher's start: its watches, and a refresh's reads.
constexpr ArrivalOrder::Side watchesSide = ArrivalOrder::Side::left;
constexpr ArrivalOrder::Side readsSide = ArrivalOrder::Side::right;

QString lastComponent(const QString &path)
{
    return QFileInfo(standardizedPath(path)).fileName();
}

// What the store holds once an opened repository is bookmarked.
struct RecordedOpen {
    HomeState::StoredLists homeLists;
    QSet<QString> reviewedContentHashes;
};

struct RefreshReads {
    RepositoryStatusSnapshot status;
    QList<WorktreeInfo> worktrees;
    QList<BranchInfo> branches;
    QList<TagInfo> tags;
    QList<StashInfo> stashes;
    QList<RemoteInfo> remotes;
    QList<SubmoduleInfo> submodules;
    UserIdentity identity;
    std::optional<QString> latestUndoLabel;
    QSet<QString> reviewedContentHashes;
    // When the reads began, on the clock of the watcher that was running then.
    std::shared_ptr<FSEventsWatcher> clock;
    std::optional<WatcherQueue::Clock::time_point> began;
};

RefreshReads readRepository(const GitRepositoryService &service, const BrindlemoorStore &store,
                            const CancellationToken &token)
{
    RefreshReads reads;
    EngineCall::readTogether(
        token, [&](const CancellationToken &t) { reads.status = service.status().status(false, t); },
        [&](const CancellationToken &t) { reads.worktrees = service.worktrees().listWorktrees(t); },
        [&](const CancellationToken &t) { reads.branches = service.branches().listBranches(t); },
        [&](const CancellationToken &t) { reads.tags = service.tags().listTags(t); },
        [&](const CancellationToken &t) { reads.stashes = service.stashes().listStashes(t); },
        [&](const CancellationToken &t) { reads.remotes = service.remotes().listRemotes(t); },
        [&](const CancellationToken &t) { reads.submodules = service.reads().listSubmodules(t); },
        [&](const CancellationToken &t) { reads.identity = service.identity().readUserIdentity(t); });
    // Neither read fails the refresh: no label, no marks.
    if (const auto record = EngineCall::runHere([&](const CancellationToken &) { return service.undo().latestRecord(); },
                                                token)
                                .value;
        record && *record)
        reads.latestUndoLabel = (*record)->label;
    reads.reviewedContentHashes =
        EngineCall::runHere(
            [&](const CancellationToken &) { return store.reviewedContentHashes(service.context().commonGitDir); }, token)
            .value.value_or(QSet<QString>());
    return reads;
}

// Whether the new reads change what the sidebar lists: a list, or the number of changed files.
bool listsChanged(const SessionState &session, const RefreshReads &reads)
{
    return session.worktrees.get() != reads.worktrees || session.branches.get() != reads.branches ||
           session.tags.get() != reads.tags || session.stashes.get() != reads.stashes ||
           session.remotes.get() != reads.remotes || session.submodules.get() != reads.submodules ||
           !session.status.get() || session.status->value().dirtyCount() != reads.status.dirtyCount();
}

} // namespace

SessionState::SessionState(AppState &app, const AppStateSetup &setup)
    : m_app(app),
      m_confirmer(setup.confirmer),
      m_beforeServiceOpen(setup.beforeServiceOpen),
      m_beforeRefreshReads(setup.beforeRefreshReads),
      m_makeWatcherQueue(setup.makeWatcherQueue)
{
    followModeWithWatcher();
}

SessionState::~SessionState()
{
    m_reviewTask.cancel();
    m_openTask.cancel();
    m_openedRepositoryTask.cancel();
    m_refreshTask.cancel();
    parentSyncTask->cancel();
    stopWatcher();
    RepositoryServiceUsers::release(std::move(m_retainedService));
}

bool SessionState::isSameFolder(const QString &a, const QString &b)
{
    return standardizedPath(a) == standardizedPath(b);
}

std::optional<QString> SessionState::currentWorktreeRoot() const
{
    const std::shared_ptr<GitRepositoryService> &service = activeService.get();
    return service ? std::optional(service->context().worktreeRoot) : std::nullopt;
}

std::optional<QString> SessionState::currentCommonGitDir() const
{
    const std::shared_ptr<GitRepositoryService> &service = activeService.get();
    return service ? std::optional(service->context().commonGitDir) : std::nullopt;
}

qint64 SessionState::cleanupBranchCount() const
{
    return std::count_if(branches->cbegin(), branches->cend(), [](const BranchInfo &branch) {
        return !branch.isRemote && !branch.isArchived && (branch.isMerged || branch.isStale);
    });
}

QString SessionState::resolveRefText(const QString &text) const
{
    return brindlemoor::resolveRefText(text, branches.get(), tags.get());
}

QString SessionState::unambiguousRefText(const QString &fullRef) const
{
    return brindlemoor::unambiguousRefText(fullRef, branches.get(), tags.get());
}

// --- Opening ---

void SessionState::ensureRepositoryTrusted(const QString &folder, std::function<void(bool)> answered)
{
    RepositoryTrustReview::ensureRepositoryTrusted(this, folder, m_app.runner(), m_app.userDefaults(), m_confirmer,
                                                   std::move(answered));
}

// The first history page, started on the review's thread once git has placed the repository and
// read by the window only once the review has passed.
struct SessionState::OpeningPage {
    HistoryPageContext context;
    qint64 commitLimit = 0;
    QString worktreeRoot;
    std::shared_ptr<HistoryPageStream> stream;
    // Opened on the review's thread as soon as the review passed without asking; closed, not just
    // dropped, when the open does not take it.
    std::shared_ptr<GitRepositoryService> service;

    OpeningPage() = default;
    OpeningPage(const OpeningPage &) = delete;
    OpeningPage &operator=(const OpeningPage &) = delete;
    ~OpeningPage() { RepositoryServiceUsers::discard(std::move(service)); }
};

void SessionState::openRepository(const QString &folder, bool recordHistory, std::function<void()> done,
                                  const std::optional<RepositoryContext> &located)
{
    // An open that was refused, overtaken or failed started no listing: nothing may wait for its rows.
    auto finish = [done, history = QPointer<HistoryState>(&m_app.history())] {
        if (history)
            history->dropExpectedListing();
        LoadSteps::finish(done);
    };
    OpeningTrace::mark("open: review starts");
    const quint64 request = ++m_openRequests;
    m_app.history().expectListing();
    // The review of the folder asked for before stops its git children now.
    LoadSteps::supersede(m_reviewTask);
    // The page's git run goes beside the review's own, with the overrides that keep everything the
    // repository configures from running before it is trusted.
    auto page = std::make_shared<OpeningPage>();
    page->context = m_app.history().openingPageContext();
    page->commitLimit = static_cast<qint64>(m_app.preferences->historyCommitLimit);
    auto startPage = [page, runner = std::shared_ptr<const GitRunner>(
                                RepositoryTrustReview::untrustedReadRunner(*m_app.runner()))](
                         const RepositoryContext &context) {
        HistoryPageRequest first = LaunchHistoryPage::openingRequest(page->context, page->commitLimit);
        page->worktreeRoot = context.worktreeRoot;
        // The launch may have started this very page before the window existed.
        page->stream = LaunchHistoryPage::take(context, first, *runner);
        if (!page->stream) {
            page->stream = CommitLogStreamer::streamHistoryPage(context, runner, std::move(first));
            OpeningTrace::mark("open: history page started");
        }
    };
    // The service opens on the review's thread: the window's GUI thread is mostly still busy building
    // the window when the review passes.
    auto openService = [page, folder, runner = m_app.runner(), store = m_app.store(), undoDir = m_app.undoPayloadDir(),
                        beforeOpen = m_beforeServiceOpen,
                        token = m_reviewTask.token()](const RepositoryContext &reviewed) {
        // One that opened all the same is closed by the page when the open does not take it.
        if (token.isCancelled())
            return;
        if (beforeOpen)
            beforeOpen(folder);
        try {
            page->service = GitRepositoryService::open(reviewed, runner, store, undoDir);
            OpeningTrace::mark("open: service opened beside the review");
        } catch (...) {
            // The open asked for on the GUI thread tries again and reports what fails.
        }
    };
    RepositoryTrustReview::reviewRepository(
        this, folder, m_app.runner(), m_app.userDefaults(), m_confirmer,
        [this, guard = QPointer<SessionState>(this), folder, recordHistory, request, finish,
         page](bool trusted, const std::optional<RepositoryContext> &reviewed) {
            if (!guard || !trusted || request != m_openRequests) {
                finish();
                return;
            }
            OpeningTrace::mark("open: review answered");
            // A review that asked may have waited long for its answer: the listing starts afresh.
            if (!reviewed)
                page->stream.reset();
            openTrustedRepository(folder, reviewed, recordHistory, finish, page);
        },
        located, std::move(startPage), m_reviewTask.token(), std::move(openService));
}

void SessionState::openTrustedRepository(const QString &folder, const std::optional<RepositoryContext> &reviewed,
                                         bool recordHistory, std::function<void()> finish,
                                         const std::shared_ptr<OpeningPage> &openingPage)
{
    const quint64 generation = LoadSteps::bump(openGeneration);
    LoadSteps::supersede(m_openTask);
    const std::shared_ptr<GitRepositoryService> previous = activeService.get();
    const std::optional<QString> previousRoot =
        previous ? std::optional<QString>(previous->context().worktreeRoot) : std::nullopt;
    const AppViewMode previousMode = m_app.appMode;
    const QUuid activity = m_app.beginActivity(QStringLiteral("Opening ") + lastComponent(folder) + QChar(0x2026),
                                               std::nullopt, openingActivityDelayMs);
    auto installOutcome = [this, generation, previousRoot, previousMode, recordHistory, activity, finish,
                           openingPage](EngineOutcome<std::shared_ptr<GitRepositoryService>> outcome) {
        const bool newest = openGeneration.get() == generation;
        if (!outcome.value) {
            if (newest && outcome.error) {
                m_app.lastError = outcome.error;
                m_app.statusMessage = QStringLiteral("Failed to open repository");
            }
            m_app.endActivity(activity, std::nullopt);
            finish();
            return;
        }
        if (!newest) {
            RepositoryServiceUsers::discard(std::move(*outcome.value));
            m_app.endActivity(activity, std::nullopt);
            finish();
            return;
        }
        OpeningTrace::mark("open: service opened");
        // The open is done once its refresh and its bookmark are.
        const auto pendingParts = std::make_shared<int>(2);
        const auto partDone = [pendingParts, finish] {
            if (--*pendingParts == 0)
                finish();
        };
        installOpenedService(std::move(*outcome.value), previousRoot, previousMode, recordHistory, partDone);
        OpeningTrace::mark("open: service installed");
        // The first page's git run starts alone: the refresh's dozen runs beside it took the
        // processors it needs and held its first rows back several times over. The refresh's
        // reads start once the listing's first rows are painted, or it ended, or a moment has
        // passed, so the commit-graph upkeep that follows the refresh starts after that paint too.
        // Both start before the window builds the workspace, which need not hold git back. The watcher
        // walks the tree on its own thread meanwhile, and starts before the mode changes, so that
        // entering the workspace finds it running.
        const std::optional<QString> listedBranch = m_app.activeSection->branchRef();
        HistoryState &history = m_app.history();
        if (openingPage && openingPage->stream)
            history.holdOpeningPage(openingPage->worktreeRoot, openingPage->context, openingPage->commitLimit,
                                    std::exchange(openingPage->stream, nullptr));
        history.reloadHistory(listedBranch);
        startWatcher(activeService.get()->context());
        refresh(
            [this, guard = QPointer<SessionState>(this), listedBranch, activity, partDone] {
                if (!guard) {
                    partDone();
                    return;
                }
                // Another branch's history chosen meanwhile is the one to list.
                if (const std::optional<QString> branch = m_app.activeSection->branchRef(); branch != listedBranch)
                    m_app.history().reloadHistory(branch);
                if (const std::shared_ptr<GitRepositoryService> service = activeService.get()) {
                    // The refresh has just counted HEAD's commits; the upkeep takes that count.
                    const std::optional<qint64> counted =
                        isTotalCommitCountKnown.get() ? std::optional(totalCommitCount.get()) : std::nullopt;
                    EngineCall::startUpkeep(EngineCall::UpkeepPool::background,
                                            [service, counted](const CancellationToken &) {
                                                (void)service->history().ensureCommitGraphIfBeneficial(
                                                    commitGraphThreshold, commitGraphMaxAgeSeconds, {}, counted);
                                            });
                }
                m_app.endActivity(activity, std::nullopt);
                partDone();
            },
            history.firstRowsOfListing());
        OpeningTrace::mark("open: history and refresh started");
        m_app.appMode = AppViewMode::repositoryWorkspace;
        OpeningTrace::mark("open: workspace shown");
    };
    // A service the review's thread opened is installed at once, without another trip to a worker.
    if (std::shared_ptr<GitRepositoryService> opened = openingPage ? std::exchange(openingPage->service, nullptr) : nullptr) {
        installOutcome({std::move(opened), std::nullopt});
        return;
    }
    EngineCall::start(
        this,
        // The token goes to the open only: a service that opened all the same is still handed over,
        // so that it is closed rather than dropped.
        [folder, reviewed, runner = m_app.runner(), store = m_app.store(), undoDir = m_app.undoPayloadDir(),
         beforeOpen = m_beforeServiceOpen, token = m_openTask.token()](const CancellationToken &) {
            if (beforeOpen)
                beforeOpen(folder);
            // The review has just asked git where the repository is; asking again costs a run.
            if (reviewed)
                return GitRepositoryService::open(*reviewed, runner, store, undoDir);
            return GitRepositoryService::open(folder, runner, store, undoDir, token);
        },
        std::move(installOutcome));
}

void SessionState::installOpenedService(std::shared_ptr<GitRepositoryService> service,
                                        const std::optional<QString> &previousRoot, AppViewMode previousMode,
                                        bool recordHistory, std::function<void()> recorded)
{
    const RepositoryContext context = service->context();
    if (recordHistory) {
        m_app.navForwardStack = QStringList();
        if (previousRoot && previousMode == AppViewMode::repositoryWorkspace
            && !isSameFolder(*previousRoot, context.worktreeRoot))
            m_app.navBackStack.mutate([&](QStringList &stack) { stack.append(*previousRoot); });
    }

    const std::shared_ptr<GitRepositoryService> previous = activeService.get();
    // What still runs for the previous repository (its actions) ends; its git children with it.
    LoadSteps::supersede(m_openedRepositoryTask);
    RepositoryServiceUsers::retain(*service);
    activeService = service;
    // Let go of after the new one is retained: a previous service of the same repository shares its
    // reader with the new one, which therefore keeps running.
    if (previous && previous != service && previous != m_retainedService)
        RepositoryServiceUsers::discard(previous);
    RepositoryServiceUsers::release(std::exchange(m_retainedService, service));

    // The bookmark and the review marks are the store's, which the GUI thread does not wait on: the
    // history's first rows do not need them. A bookmark or marks that cannot be read change nothing
    // about the open.
    const quint64 listsTicket = m_app.home().beginListsRead();
    EngineCall::start(
        this,
        [store = m_app.store(), context](const CancellationToken &) {
            (void)EngineCall::runHere(
                [&](const CancellationToken &) {
                    (void)store->upsertBookmark(QFileInfo(context.worktreeRoot).fileName(), context.worktreeRoot,
                                                std::nullopt);
                },
                CancellationToken());
            RecordedOpen recordedOpen;
            recordedOpen.homeLists = HomeState::readFoldersAndBookmarks(*store);
            recordedOpen.reviewedContentHashes =
                EngineCall::runHere(
                    [&](const CancellationToken &) { return store->reviewedContentHashes(context.commonGitDir); },
                    CancellationToken())
                    .value.value_or(QSet<QString>());
            return recordedOpen;
        },
        [this, service, listsTicket, recorded = std::move(recorded)](EngineOutcome<RecordedOpen> outcome) {
            if (outcome.value) {
                m_app.home().showFoldersAndBookmarks(std::move(outcome.value->homeLists), listsTicket);
                if (activeService.get() == service)
                    m_app.workingCopy().reviewedContentHashes = std::move(outcome.value->reviewedContentHashes);
            }
            if (recorded)
                recorded();
        });

    resetForNewRepository();

    m_app.statusMessage = QStringLiteral("Opened ") + QFileInfo(context.worktreeRoot).fileName();
    m_app.activeSection = WorkspaceSection::history();
}

void SessionState::resetForNewRepository()
{
    m_app.workingCopy().resetForNewRepository();
    m_app.history().resetForNewRepository();
    m_app.reflog().resetForNewRepository();
    m_app.stash().resetForNewRepository();
    m_app.submodules().resetForNewRepository();
    m_app.hooks().resetForNewRepository();
    m_app.pullRequests().resetForNewRepository();
    m_app.integrations().resetForNewRepository();
    isTotalCommitCountKnown = false;
    parentBranchSync = std::nullopt;
    dismissedParentSyncBranch = std::nullopt;
    parentSyncCacheKey = std::nullopt;
    parentSyncTask->cancel();
    m_app.lastError = std::nullopt;
}

// --- Refresh ---

void SessionState::refreshWorkingCopyAndRefs(std::function<void()> done)
{
    refresh(std::move(done), nullptr);
}

void SessionState::refresh(std::function<void()> done, std::shared_ptr<OneShotEvent> heldUntil)
{
    const auto finish = [done] {
        LoadSteps::finish(done);
    };
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service) {
        finish();
        return;
    }
    const QUuid activity = m_app.beginActivity(QStringLiteral("Refreshing repository…"), std::nullopt, 250);
    const quint64 ticket = service->statusGeneration().nextGeneration();
    // The cycle this one supersedes stops its reads; what they would show is older than what this
    // one reads.
    LoadSteps::supersede(m_refreshTask);
    const TaskHandle task = m_refreshTask;
    // A newer cycle or another repository owns what is shown now, its errors included.
    const auto current = [this, service, ticket] {
        return activeService.get() == service && service->statusGeneration().isLatest(ticket);
    };
    // The cycle ends once its count has landed too, and once its diff is reloaded.
    const auto pendingParts = std::make_shared<int>(1);
    const auto partDone = [this, pendingParts, activity, finish] {
        if (--*pendingParts > 0)
            return;
        m_app.endActivity(activity, std::nullopt);
        finish();
    };
    ++m_refreshReadsInFlight;
    EngineCall::start(
        this,
        [service, store = m_app.store(), ticket, beforeReads = m_beforeRefreshReads, heldUntil,
         watcherStart = m_watcherStart, clock = watcher.get()](const CancellationToken &token) {
            if (heldUntil)
                (void)heldUntil->waitFor(openingHoldLimit, token);
            OpeningTrace::mark("refresh: reads start");
            if (beforeReads)
                beforeReads(ticket);
            if (watcherStart)
                (void)watcherStart->arrive(readsSide);
            const std::optional<WatcherQueue::Clock::time_point> began =
                clock ? std::optional(clock->now()) : std::nullopt;
            RefreshReads reads = readRepository(*service, *store, token);
            reads.clock = clock;
            reads.began = began;
            return reads;
        },
        [this, service, ticket, task, current, pendingParts, partDone](EngineOutcome<RefreshReads> outcome) {
            // Queued after this delivery, so a catch-up it starts does not make this one stale.
            QMetaObject::invokeMethod(this, &SessionState::refreshReadsDidLand, Qt::QueuedConnection);
            const bool isCurrent = current();
            if (!isCurrent || !outcome.value) {
                if (isCurrent && outcome.error)
                    m_app.lastError = outcome.error;
                partDone();
                return;
            }
            RefreshReads &reads = *outcome.value;
            if (reads.began && reads.clock == watcher.get())
                m_shownReadsBegan = std::max(m_shownReadsBegan.value_or(*reads.began), *reads.began);
            const bool listedChanges = listsChanged(*this, reads);
            const QList<StashInfo> previousStashes = stashes.get();
            const QSet<QString> previousStashSelection = m_app.stash().selectedStashOIDs.get();
            status = std::move(reads.status);
            worktrees = std::move(reads.worktrees);
            branches = std::move(reads.branches);
            tags = std::move(reads.tags);
            stashes = std::move(reads.stashes);
            remotes = std::move(reads.remotes);
            m_app.pullRequests().detectedRemote = m_app.pullRequests().hostingService().detect(remotes.get());
            submodules = std::move(reads.submodules);
            userIdentity = reads.identity;
            m_app.operations().latestUndoLabel = reads.latestUndoLabel;
            m_app.workingCopy().reviewedContentHashes = std::move(reads.reviewedContentHashes);
            scheduleParentBranchSyncCheck(service, branches.get());
            m_app.stash().repairStashSelection(previousStashes, previousStashSelection);
            m_app.history().settleSectionRef();
            const WorkspaceSection::Kind section = m_app.activeSection->kind();
            if (section == WorkspaceSection::Kind::reflog)
                m_app.reflog().loadReflog();
            if (section == WorkspaceSection::Kind::hooks || !m_app.hooks().hooksSnapshot.get())
                m_app.hooks().refreshHooks();
            if (section == WorkspaceSection::Kind::settings || (listedChanges && !submodules->isEmpty()))
                m_app.submodules().refreshSubmoduleEntries();
            // Over a long history the count takes longer than every other read: it starts once the
            // status is shown, so it neither holds the status back nor competes with it for the disk
            // and the processors. A count of an unchanged HEAD comes from the cache.
            ++*pendingParts;
            EngineCall::start(
                this,
                [service](const CancellationToken &token) {
                    return service->status().commitCount(QStringLiteral("HEAD"), token);
                },
                [this, current, partDone](EngineOutcome<qint64> counted) {
                    if (current()) {
                        if (counted.value) {
                            totalCommitCount = *counted.value;
                            isTotalCommitCountKnown = true;
                        }
                        else if (counted.error)
                            m_app.lastError = counted.error;
                    }
                    partDone();
                },
                EngineCallOptions::cancelledBy(task.token()));
            // The diff load yields, so it carries the cycle's service and ticket and is dropped once
            // a newer cycle has taken over.
            if (m_app.activeSection->kind() == WorkspaceSection::Kind::workingCopy) {
                m_app.workingCopy().repairSelection(service, ticket, partDone);
                return;
            }
            partDone();
        },
        EngineCallOptions::cancelledBy(task.token()));
}

void SessionState::refreshAll(std::function<void()> done)
{
    refreshWorkingCopyAndRefs([this, guard = QPointer<SessionState>(this), done] {
        if (guard)
            m_app.history().reloadHistory(m_app.activeSection->branchRef());
        LoadSteps::finish(done);
    });
}

void SessionState::scheduleParentBranchSyncCheck(const std::shared_ptr<GitRepositoryService> &service,
                                                 const QList<BranchInfo> &branchList)
{
    static const QStringList parentNames{QStringLiteral("develop"), QStringLiteral("main"), QStringLiteral("master")};
    const auto localNamed = [&](const QString &name) -> const BranchInfo * {
        for (const BranchInfo &branch : branchList) {
            if (!branch.isRemote && branch.name == name)
                return &branch;
        }
        return nullptr;
    };
    const auto current = std::find_if(branchList.cbegin(), branchList.cend(),
                                      [](const BranchInfo &branch) { return !branch.isRemote && branch.isCurrent; });
    const BranchInfo *parent = nullptr;
    if (current != branchList.cend() && !parentNames.contains(current->name)) {
        for (const QString &name : parentNames) {
            if ((parent = localNamed(name)))
                break;
        }
    }
    if (!parent) {
        parentBranchSync = std::nullopt;
        parentSyncCacheKey = std::nullopt;
        return;
    }
    const QString key = QStringList{service->context().worktreeRoot, current->name, current->targetOID, parent->name,
                                    parent->targetOID}
                            .join(QLatin1Char('|'));
    if (parentSyncCacheKey.get() == key)
        return;
    parentSyncCacheKey = key;
    parentSyncTask->cancel();
    const TaskHandle task = TaskHandle::start();
    parentSyncTask = task;
    EngineCall::start(
        this,
        [service, branchList](const CancellationToken &token) {
            return service->remotes().checkParentBranchSync(branchList, token);
        },
        [this](EngineOutcome<std::optional<ParentBranchSyncInfo>> outcome) {
            if (outcome.value)
                parentBranchSync = *outcome.value;
        },
        [&] {
            EngineCallOptions options = EngineCallOptions::cancelledBy(task.token());
            options.isCurrent = [this, service, key, task] {
                return !task.isCancelled() && activeService.get() == service && parentSyncCacheKey.get() == key;
            };
            return options;
        }());
}

// --- Watcher ---

void SessionState::startWatcher(const RepositoryContext &context)
{
    stopWatcher();
    // A new watcher keeps its own clock.
    m_shownReadsBegan.reset();
    QPointer<SessionState> guard(this);
    const auto told = std::make_shared<std::weak_ptr<FSEventsWatcher>>();
    std::shared_ptr<FSEventsWatcher> started = FSEventsWatcher::create(
        context.worktreeRoot, context.gitDir, context.commonGitDir, watcherDebounceSeconds, watcherMaxWaitSeconds,
        [guard, told] {
            // On the watcher's own thread: only hands the batch's newest change to the GUI thread.
            const std::shared_ptr<FSEventsWatcher> self = told->lock();
            if (!self)
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, newest = self->newestChangeTime()] {
                    if (guard)
                        guard->watcherSawChanges(newest);
                },
                Qt::QueuedConnection);
        },
        m_makeWatcherQueue ? m_makeWatcherQueue() : nullptr);
    *told = started;
    const auto race = std::make_shared<ArrivalOrder>();
    m_watcherStart = race;
    started->startInBackground([guard, race] {
        // Decided here, as the watches are complete: reads that begin later miss nothing.
        if (race->arrive(watchesSide))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, race] {
                if (guard)
                    guard->watcherDidStart(race);
            },
            Qt::QueuedConnection);
    });
    watcher = std::move(started);
}

void SessionState::stopWatcher()
{
    m_watcherStart.reset();
    m_watcherCatchUpDue = false;
    m_changeAwaitingReads.reset();
    if (const std::shared_ptr<FSEventsWatcher> &current = watcher.get())
        current->stop();
}

void SessionState::watcherDidStart(const std::shared_ptr<ArrivalOrder> &race)
{
    if (race != m_watcherStart)
        return; // stopped or replaced meanwhile
    // A refresh under way is not cut short: its results are shown, and the catch-up follows them.
    if (m_refreshReadsInFlight > 0) {
        m_watcherCatchUpDue = true;
        return;
    }
    refreshWorkingCopyAndRefs();
}

void SessionState::watcherSawChanges(WatcherQueue::Clock::time_point newestChange)
{
    if (m_refreshReadsInFlight > 0) {
        m_changeAwaitingReads = std::max(m_changeAwaitingReads.value_or(newestChange), newestChange);
        return;
    }
    if (!shownReadsHaveSeen(newestChange))
        refreshWorkingCopyAndRefs();
}

bool SessionState::shownReadsHaveSeen(WatcherQueue::Clock::time_point change) const
{
    return m_shownReadsBegan && change < *m_shownReadsBegan;
}

void SessionState::refreshReadsDidLand()
{
    --m_refreshReadsInFlight;
    if (m_refreshReadsInFlight > 0)
        return;
    const bool catchUp = std::exchange(m_watcherCatchUpDue, false);
    const std::optional<WatcherQueue::Clock::time_point> change = std::exchange(m_changeAwaitingReads, std::nullopt);
    if (catchUp || (change && !shownReadsHaveSeen(*change)))
        refreshWorkingCopyAndRefs();
}

void SessionState::followModeWithWatcher()
{
    connect(&m_app, &TrackedObject::changed, this, [this](int key) {
        if (key != static_cast<int>(StateKey::appMode))
            return;
        const std::shared_ptr<FSEventsWatcher> &current = watcher.get();
        if (m_app.appMode.get() != AppViewMode::repositoryWorkspace) {
            stopWatcher();
            return;
        }
        // Only a watcher stopped on leaving starts again; opening starts the first one itself.
        const std::shared_ptr<GitRepositoryService> service = activeService.get();
        if (!service || !current || !current->isStopRequested())
            return;
        // Back in the workspace: watch again and catch up with what changed while away.
        startWatcher(service->context());
        refreshWorkingCopyAndRefs();
    });
}

void SessionState::refreshWorktreeSummaries(std::function<void()> done)
{
    QStringList paths;
    for (const WorktreeInfo &worktree : worktrees.get()) {
        if (!worktree.isBare)
            paths.append(worktree.path);
    }
    m_app.home().refreshSummaries(
        HomeState::SummaryKind::worktrees, paths, QStringLiteral("Checking worktrees…"),
        [this](const RepoSummaryStatus &summary) {
            worktreeSummaries.mutate(
                [&](QMap<QString, RepoSummaryStatus> &summaries) { summaries.insert(summary.path, summary); });
        },
        std::move(done));
}

} // namespace brindlemoor

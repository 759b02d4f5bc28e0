// Opening a repository in the window: the trust review, the service open that a newer open
// supersedes, the install in place of the previous service, the bookmark, the reset of everything
// that belonged to the previous repository, and the first refresh and history listing.

#include "State/AppState.h"

#include "Concurrency/ThreadPool.h"
#include "Platform/FilePaths.h"
#include "Repository/GitRepositoryService.h"
#include "State/RepositoryServiceUsers.h"
#include "State/RepositoryTrustReview.h"
#include "Support/EngineCall.h"

#include <QFileInfo>
#include <QPointer>

#include <utility>

namespace brindlemoor {

namespace {

constexpr int openingActivityDelayMs = 150;
constexpr qint64 commitGraphThreshold = 20000;
constexpr double commitGraphMaxAgeSeconds = 604800;

QString lastComponent(const QString &path)
{
    return QFileInfo(standardizedPath(path)).fileName();
}

} // namespace

bool AppState::isSameFolder(const QString &a, const QString &b)
{
    return standardizedPath(a) == standardizedPath(b);
}

void AppState::ensureRepositoryTrusted(const QString &folder, std::function<void(bool)> answered)
{
    RepositoryTrustReview::ensureRepositoryTrusted(this, folder, m_runner, m_defaults, m_setup.confirmer,
                                                   std::move(answered));
}

void AppState::openRepository(const QString &folder, bool recordHistory, std::function<void()> done)
{
    auto finish = [done] {
        if (done)
            done();
    };
    const quint64 request = ++m_openRequests;
    RepositoryTrustReview::reviewRepository(
        this, folder, m_runner, m_defaults, m_setup.confirmer,
        [this, guard = QPointer<AppState>(this), folder, recordHistory, request,
         finish](bool trusted, const std::optional<RepositoryContext> &reviewed) {
            if (!guard || !trusted || request != m_openRequests) {
                finish();
                return;
            }
            openTrustedRepository(folder, reviewed, recordHistory, finish);
        });
}

void AppState::openTrustedRepository(const QString &folder, const std::optional<RepositoryContext> &reviewed,
                                     bool recordHistory, std::function<void()> finish)
{
    const quint64 generation = bump(openGeneration);
    const std::shared_ptr<GitRepositoryService> previous = activeService.get();
    const std::optional<QString> previousRoot =
        previous ? std::optional<QString>(previous->context().worktreeRoot) : std::nullopt;
    const AppViewMode previousMode = appMode;
    const QUuid activity = beginActivity(QStringLiteral("Opening ") + lastComponent(folder) + QChar(0x2026),
                                         std::nullopt, openingActivityDelayMs);
    EngineCall::start(
        this,
        [folder, reviewed, runner = m_runner, store = m_store, undoDir = m_undoPayloadDir,
         beforeOpen = m_setup.beforeServiceOpen](const CancellationToken &token) {
            if (beforeOpen)
                beforeOpen(folder);
            // The review has just asked git where the repository is; asking again costs a run.
            if (reviewed)
                return GitRepositoryService::open(*reviewed, runner, store, undoDir);
            return GitRepositoryService::open(folder, runner, store, undoDir, token);
        },
        [this, generation, previousRoot, previousMode, recordHistory, activity,
         finish](EngineOutcome<std::shared_ptr<GitRepositoryService>> outcome) {
            const bool newest = openGeneration.get() == generation;
            if (!outcome.value) {
                if (newest && outcome.error) {
                    lastError = outcome.error;
                    statusMessage = QStringLiteral("Failed to open repository");
                    fire(onStatusBarDidChange);
                }
                endActivity(activity, std::nullopt);
                finish();
                return;
            }
            if (!newest) {
                RepositoryServiceUsers::discard(std::move(*outcome.value));
                endActivity(activity, std::nullopt);
                finish();
                return;
            }
            installOpenedService(std::move(*outcome.value), previousRoot, previousMode, recordHistory);
            // The first page's git run starts alone: the refresh's dozen runs beside it took the
            // processors it needs and held its first rows back several times over. The refresh's
            // reads start once the listing has its first rows, or ended, or a moment has passed. Both
            // start before the window builds the workspace, which need not hold git back. The watcher
            // walks the tree on its own thread meanwhile, and starts before the mode changes, so that
            // entering the workspace finds it running.
            const std::optional<QString> listedBranch = activeSection->branchRef();
            reloadHistory(listedBranch);
            startWatcher(activeService.get()->context());
            refreshWorkingCopyAndRefs([this, guard = QPointer<AppState>(this), listedBranch, activity, finish] {
                if (!guard) {
                    finish();
                    return;
                }
                // Another branch's history chosen meanwhile is the one to list.
                if (const std::optional<QString> branch = activeSection->branchRef(); branch != listedBranch)
                    reloadHistory(branch);
                if (const std::shared_ptr<GitRepositoryService> service = activeService.get()) {
                    ThreadPool::background().submit([service] {
                        try {
                            (void)service->history().ensureCommitGraphIfBeneficial(commitGraphThreshold,
                                                                                   commitGraphMaxAgeSeconds);
                        } catch (const std::exception &) {
                        }
                    });
                }
                endActivity(activity, std::nullopt);
                finish();
            }, m_historyFirstRows);
            appMode = AppViewMode::repositoryWorkspace;
            fire(onModeDidChange);
        });
}

void AppState::installOpenedService(std::shared_ptr<GitRepositoryService> service,
                                    const std::optional<QString> &previousRoot, AppViewMode previousMode,
                                    bool recordHistory)
{
    const RepositoryContext context = service->context();
    if (recordHistory) {
        navForwardStack = QStringList();
        if (previousRoot && previousMode == AppViewMode::repositoryWorkspace
            && !isSameFolder(*previousRoot, context.worktreeRoot))
            navBackStack.mutate([&](QStringList &stack) { stack.append(*previousRoot); });
    }

    const std::shared_ptr<GitRepositoryService> previous = activeService.get();
    RepositoryServiceUsers::retain(*service);
    activeService = service;
    // Let go of after the new one is retained: a previous service of the same repository shares its
    // reader with the new one, which therefore keeps running.
    if (previous && previous != service && previous != m_retainedService)
        RepositoryServiceUsers::discard(previous);
    RepositoryServiceUsers::release(std::exchange(m_retainedService, service));

    try {
        (void)m_store->upsertBookmark(QFileInfo(context.worktreeRoot).fileName(), context.worktreeRoot,
                                      std::nullopt);
    } catch (const std::exception &) {
    }
    reloadFoldersAndBookmarks();
    QSet<QString> marks;
    try {
        marks = m_store->reviewedContentHashes(context.commonGitDir);
    } catch (const std::exception &) {
    }
    reviewedContentHashes = std::move(marks);

    resetRepositoryScopedState();

    statusMessage = QStringLiteral("Opened ") + QFileInfo(context.worktreeRoot).fileName();
    activeSection = WorkspaceSection::history();
}

void AppState::resetRepositoryScopedState()
{
    selectedEntry = std::nullopt;
    selectedCommit = std::nullopt;
    selectedCommitDetail = std::nullopt;
    selectedCommitFilePath = std::nullopt;
    selectedCommitFileDiff = std::nullopt;
    selectedCommitFileOldPath = std::nullopt;
    reflogEntries = QList<ReflogEntry>();
    hasLoadedReflog = false;
    isLoadingReflog = false;
    selectedReflogSelector = std::nullopt;
    bump(reflogLoadGeneration);
    isTotalCommitCountKnown = false;
    currentDiff = std::nullopt;
    currentDiffExpectedIndexOID = std::nullopt;
    stashFilterQuery = QString();
    selectedStashOIDs = QSet<QString>();
    selectedStash = std::nullopt;
    selectedStashDetail = std::nullopt;
    isLoadingStashDetail = false;
    selectedHookError = std::nullopt;
    isEditingHook = false;
    bump(hooksLoadGeneration);
    bump(hookContentGeneration);
    parentBranchSync = std::nullopt;
    dismissedParentSyncBranch = std::nullopt;
    parentSyncCacheKey = std::nullopt;
    parentSyncTask->cancel();
    pullRequests = QList<PullRequestItem>();
    isLoadingPRs = false;
    prErrorMessage = std::nullopt;
    pullRequestsNextPageURL = std::nullopt;
    isLoadingMorePRs = false;
    isLoadingLFSStatus = false;
    bump(p2LoadGeneration);
    historySearchQuery = QString();
    bump(diffLoadGeneration);
    bump(commitDetailGeneration);
    bump(treeLoadGeneration);
    bump(stashLoadGeneration);
    bump(prLoadGeneration);
    lastError = std::nullopt;
}

} // namespace brindlemoor

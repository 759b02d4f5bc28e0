/*
 * Starts git's first history page for a folder named on the command line and keeps it in a
 * process-wide slot until an open asks for it. `start` checks the arguments, sets up a runner from
 * the preferences, starts the page and the folder's review, then stores page and runner. The two
 * are collected separately, by `take` and takeRunner, and each can be had once. `take` hands the
 * stream over only if context, request and git setup equal those it was started with; `discard`
 * empties the slot.
 */
#include "State/Session/LaunchHistoryPage.h"

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Git/RepositoryContext.h"
#include "Platform/UserDefaults.h"
#include "Preferences/AppPreferencesPersistence.h"
#include "Repository/RepositoryHistory.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/RepositoryTrustReview.h"
#include "Support/OpeningTrace.h"
#include "System/RepositoryOpenRequest.h"

#include <QFileInfo>

#include <mutex>
#include <optional>
#include <utility>

namespace brindlemoor::LaunchHistoryPage {

namespace {

// Context, request and reader are kept beside the stream so that `take` can compare them with what
// the open asks for.
struct Started {
    RepositoryContext context;
    HistoryPageRequest request;
    std::shared_ptr<const GitRunner> reader;
    std::shared_ptr<HistoryPageStream> stream;
};

// The mutex guards both members. They are emptied independently: taking the runner leaves the page
// in place, and the other way round.
struct Slot {
    std::mutex mutex;
    std::optional<Started> page;
    std::shared_ptr<GitRunner> runner;
};

Slot &slot()
{
    static Slot instance;
    return instance;
}

// Whether the two would start the same git with the same arguments and environment, and record it
// in the same transcript.
bool sameGit(const GitRunner &a, const GitRunner &b)
{
    return a.gitExecutableURL() == b.gitExecutableURL() && a.leadingArguments() == b.leadingArguments()
        && a.makeEnvironment(true, false) == b.makeEnvironment(true, false) && a.transcript() == b.transcript();
}

} // namespace

// Any field set differently for the launch and the open would make the requests unequal in `take`
// and waste the page, so both should build theirs here.
HistoryPageRequest openingRequest(const HistoryPageContext &listing, qint64 commitLimit)
{
    HistoryPageRequest first;
    first.ref = listing.ref;
    first.allRefs = listing.allRefs;
    first.search = listing.search;
    first.firstParentOnly = listing.firstParentOnly;
    first.sortByDate = listing.sortByDate;
    first.maxCount = commitLimit;
    first.batchSize = RepositoryHistory::historyBatchSize;
    return first;
}

bool start(const QStringList &arguments, const QString &currentDirectory, const UserDefaults &defaults,
           CommitLogStreamer::FirstRowsTap firstRows)
{
    // The application object has not yet removed its own options, so a leading dash or a second
    // argument rules out an early start.
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1Char('-')))
        return false;
    const QStringList paths = RepositoryOpenRequest::commandLinePaths(arguments).paths;
    if (paths.isEmpty())
        return false;
    QString folder;
    try {
        folder = RepositoryOpenRequest::resolve(paths.first(), currentDirectory);
    } catch (...) {
        return false; // the launch reports it
    }
    // The review takes an existing folder for its own root first; this is that guess.
    if (!QFileInfo(folder).isDir())
        return false;
    const AppPreferences preferences = AppPreferencesPersistence(defaults).load();
    auto runner = std::make_shared<GitRunner>(std::make_shared<GitTranscriptStore>(AppState::transcriptStoreCapacity));
    AppState::configureRunner(*runner, preferences, {});

    Started page;
    // Guesses the plain layout with .git inside the folder. For /work/app that is /work/app/.git;
    // for a subfolder such as /work/app/src the context resolved later has another root, and
    // `take` refuses the page.
    page.context = RepositoryContext(folder, folder + QStringLiteral("/.git"), folder + QStringLiteral("/.git"));
    page.request = openingRequest(HistoryState::openingPageContext(defaults),
                                  static_cast<qint64>(preferences.historyCommitLimit));
    // The page reads through a runner derived for untrusted folders, while the plain `runner` is
    // the one stored for takeRunner.
    page.reader = RepositoryTrustReview::untrustedReadRunner(*runner);
    page.stream = CommitLogStreamer::streamHistoryPage(page.context, page.reader, page.request, std::move(firstRows));
    OpeningTrace::mark("launch: history page started");
    RepositoryTrustReview::reviewAhead(folder, runner);

    // The lock is taken only now, so no git start or preference load happens while it is held.
    Slot &launch = slot();
    const std::lock_guard lock(launch.mutex);
    launch.page = std::move(page);
    launch.runner = std::move(runner);
    return true;
}

std::shared_ptr<GitRunner> takeRunner()
{
    Slot &launch = slot();
    const std::lock_guard lock(launch.mutex);
    // The exchange leaves null behind, so a second caller gets nothing.
    return std::exchange(launch.runner, nullptr);
}

std::shared_ptr<HistoryPageStream> take(const RepositoryContext &context, const HistoryPageRequest &request,
                                        const GitRunner &runner)
{
    // Declared outside the locked block so that a refused page is destroyed, and its stream let
    // go, after the mutex is released.
    std::optional<Started> page;
    {
        Slot &launch = slot();
        const std::lock_guard lock(launch.mutex);
        page = std::exchange(launch.page, std::nullopt);
    }
    // An empty slot must be tested first, since the other comparisons read through `page`.
    if (!page || page->context != context || page->request != request || !sameGit(*page->reader, runner))
        return nullptr; // a page that does not match stops as it goes
    OpeningTrace::mark("open: took the launch's history page");
    return std::move(page->stream);
}

void discard()
{
    // The review started beside the page is a separate job that the slot does not hold, so it has
    // to be stopped by its own call.
    RepositoryTrustReview::discardAhead();
    // Must stay above the lock: locals are destroyed in reverse order, so the mutex is released
    // before the page goes.
    std::optional<Started> page;
    Slot &launch = slot();
    const std::lock_guard lock(launch.mutex);
    page = std::exchange(launch.page, std::nullopt);
    launch.runner.reset();
}

} // namespace brindlemoor::LaunchHistoryPage

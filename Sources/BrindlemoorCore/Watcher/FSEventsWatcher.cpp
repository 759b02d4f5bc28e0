/*
 * Turns file events from a worktree and its git directories into one debounced change callback.
 * Batches from the event stream are posted to a queue, filtered by path, and each relevant batch
 * moves the callback's deadline. The stream, the pending callback and its times are handled on
 * that queue, while the stop flag is also set from outside it so that a running folder walk can
 * notice it. Stream and watcher hold each other once started, so the owner has to call stop to let
 * the watcher go.
 */
#include "Watcher/FSEventsWatcher.h"

#include "Platform/FileEventStream.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"

#include <algorithm>
#include <cstdlib>

namespace brindlemoor {

namespace {

// Symbolic links resolved where the folder exists; otherwise only "." and ".." are removed.
QString canonicalFolderPath(const QString &path)
{
    const QByteArray bytes = encodePathBytes(standardizedPath(path));
    // Given a null buffer, realpath allocates the result itself, and it must be freed here.
    if (char *resolved = ::realpath(bytes.constData(), nullptr)) {
        QString result = decodePathBytes(resolved);
        std::free(resolved);
        return result;
    }
    return standardizedPath(path);
}

// The slash keeps prefix tests on whole folder names: /repo/ does not match /repo-old/file.
QString withTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Git directory and common git directory are the same unless the worktree is a linked one, and
// each folder should be watched once.
QStringList distinct(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths) {
        if (!result.contains(path))
            result.append(path);
    }
    return result;
}

// The character after the folder name must be a slash, so refs matches refs/heads but not
// refs-old.
bool isOrIsBelow(const QString &rest, QLatin1StringView folder)
{
    return rest == folder || (rest.startsWith(folder) && rest.size() > folder.size() && rest[folder.size()] == u'/');
}

// Takes a path relative to the git directory. The exclusions must come first, because the undo
// refs would otherwise pass the general rule for refs. A path that matches no rule is not
// relevant.
bool isRelevantInsideGitDirectory(const QString &rest)
{
    if (rest.startsWith(QLatin1StringView("fsmonitor--daemon/")) || rest.startsWith(QLatin1StringView("objects/")))
        return false;
    if (rest.startsWith(QLatin1StringView("logs/")) || rest.startsWith(QLatin1StringView("refs/brindlemoor-undo/"))
        || rest == QLatin1StringView("COMMIT_EDITMSG") || rest == QLatin1StringView("ORIG_HEAD"))
        return false;
    static const QSet<QString> stateFiles = {
        QStringLiteral("HEAD"),       QStringLiteral("index"),       QStringLiteral("packed-refs"),
        QStringLiteral("MERGE_HEAD"), QStringLiteral("REBASE_HEAD"), QStringLiteral("CHERRY_PICK_HEAD"),
        QStringLiteral("REVERT_HEAD"), QStringLiteral("config"),
        // git reads it for every status, so an edit outside the application changes what is shown
        QStringLiteral("info/exclude"),
    };
    if (stateFiles.contains(rest))
        return true;
    if (rest.startsWith(QLatin1StringView("refs/")))
        return true;
    for (const char *folder : {"reftable", "rebase-merge", "rebase-apply", "sequencer"}) {
        if (isOrIsBelow(rest, QLatin1StringView(folder)))
            return true;
    }
    return rest.startsWith(QLatin1StringView("worktrees/"));
}

// Whether anything below this folder of a git directory could pass the rules above.
bool gitDirectoryFolderMayHoldRelevant(const QString &rest)
{
    // An empty path is the git directory itself, which holds HEAD and the index.
    if (rest.isEmpty())
        return true;
    if (isOrIsBelow(rest, QLatin1StringView("refs")))
        return !isOrIsBelow(rest, QLatin1StringView("refs/brindlemoor-undo"));
    for (const char *folder : {"reftable", "rebase-merge", "rebase-apply", "sequencer", "worktrees"}) {
        if (isOrIsBelow(rest, QLatin1StringView(folder)))
            return true;
    }
    // Watched only for info/exclude, so folders further below are not needed. A state file added
    // in another subfolder above needs its folder allowed here too, or its events never arrive.
    return rest == QLatin1StringView("info");
}

} // namespace

// The watcher calls shared_from_this when starting and stopping, so it has to be owned by a shared
// pointer from the beginning.
std::shared_ptr<FSEventsWatcher> FSEventsWatcher::create(const QString &worktreeRoot, const QString &gitDir,
                                                         const std::optional<QString> &commonGitDir,
                                                         double debounceInterval, double maxWaitInterval,
                                                         std::function<void()> onChange,
                                                         std::shared_ptr<WatcherQueue> queue)
{
    return std::make_shared<FSEventsWatcher>(Passkey(), worktreeRoot, gitDir, commonGitDir, debounceInterval,
                                             maxWaitInterval, std::move(onChange), std::move(queue));
}

// Later initialisers read the canonical paths, so the header must declare those members first. The
// maximum wait is raised to at least the debounce interval: 0.5 and 0.2 give 0.5 for both.
FSEventsWatcher::FSEventsWatcher(Passkey, const QString &worktreeRoot, const QString &gitDir,
                                 const std::optional<QString> &commonGitDir, double debounceInterval,
                                 double maxWaitInterval, std::function<void()> onChange,
                                 std::shared_ptr<WatcherQueue> queue)
    : m_worktreePath(canonicalFolderPath(worktreeRoot))
    , m_gitDirPath(canonicalFolderPath(gitDir))
    , m_commonGitDirPath(commonGitDir ? canonicalFolderPath(*commonGitDir) : m_gitDirPath)
    , m_watchPaths(distinct({m_worktreePath, m_gitDirPath, m_commonGitDirPath}))
    , m_debounceInterval(debounceInterval)
    , m_maxWaitInterval(std::max(debounceInterval, maxWaitInterval))
    , m_onChange(std::move(onChange))
    , m_queue(queue ? std::move(queue) : std::make_shared<ThreadWatcherQueue>(QString::fromLatin1(queueLabel)))
    , m_gitDirectoryPrefixes({withTrailingSlash(m_gitDirPath), withTrailingSlash(m_commonGitDirPath),
                              withTrailingSlash(m_worktreePath) + QStringLiteral(".git/")})
    , m_worktreePrefix(withTrailingSlash(m_worktreePath))
{
}

// A started watcher is held by its stream, so only an idle one gets here: nothing to stop.
FSEventsWatcher::~FSEventsWatcher() = default;

// Matched against whole folder names at any depth below the worktree root, with case taken into
// account.
const QSet<QString> &FSEventsWatcher::noisyDirectoryNames()
{
    static const QSet<QString> names = {
        QStringLiteral("node_modules"), QStringLiteral(".build"),  QStringLiteral("DerivedData"),
        QStringLiteral("target"),       QStringLiteral(".next"),   QStringLiteral("dist"),
        QStringLiteral("Pods"),         QStringLiteral(".swiftpm"), QStringLiteral("venv"),
        QStringLiteral(".venv"),        QStringLiteral("__pycache__"),
    };
    return names;
}

void FSEventsWatcher::start()
{
    // Cleared before the walk begins, because the folder rule skips every folder while the flag is
    // set.
    m_stopRequested = false;
    m_queue->sync([&] { startOnQueue(); });
}

// Returns before the stream exists. onStarted runs on the queue, and only if the stream came up
// and no stop was asked for meanwhile.
void FSEventsWatcher::startInBackground(std::function<void()> onStarted)
{
    m_stopRequested = false;
    m_queue->async([self = shared_from_this(), onStarted = std::move(onStarted)] {
        if (self->m_stopRequested.load())
            return;
        self->startOnQueue();
        if (onStarted && self->m_stream && !self->m_stopRequested.load())
            onStarted();
    });
}

void FSEventsWatcher::startOnQueue()
{
    // A second start while the stream is running changes nothing.
    if (m_stream || m_watchPaths.isEmpty())
        return;
    m_isStopped = false;
    const std::shared_ptr<FSEventsWatcher> self = shared_from_this();
    // The stream holds the watcher, so a started watcher outlives its owner's reference. Once a stop
    // is asked for, the rest of the walk is skipped: the stream is about to go.
    m_stream = FileEventStream::start(
        m_watchPaths,
        [this](const QString &folder) {
            return m_stopRequested.load() ? FileEventStream::FolderRule::skip : folderRule(folder);
        },
        [self](FileEventStream::Batch batch) {
            // Handed over to the queue, so the filter and the debounce state are not touched from
            // the stream's own context.
            self->m_queue->async([self, batch = std::move(batch)] {
                self->handlePaths(batch.paths, batch.mustRescan);
            });
        });
}

void FSEventsWatcher::stop()
{
    // Set before waiting for the queue, so a folder walk running there gives up early instead of
    // holding up the stop.
    m_stopRequested = true;
    // Releasing the stream may drop the last other reference.
    const std::shared_ptr<FSEventsWatcher> self = shared_from_this();
    m_queue->sync([&] {
        m_isStopped = true;
        // The queued callback shares this flag. It must be set before the pointer is released,
        // since resetting alone would leave the callback free to run.
        if (m_pendingWorkItem) {
            *m_pendingWorkItem = true;
            m_pendingWorkItem.reset();
        }
        m_firstPendingEventTime.reset();
        m_stream.reset();
    });
}

bool FSEventsWatcher::isWatching() const
{
    bool watching = false;
    m_queue->sync([&] { watching = m_stream != nullptr; });
    return watching;
}

// Feeds paths through the same filter as stream events. The weak reference means a queued call
// does not keep the watcher alive and does nothing once it is gone.
void FSEventsWatcher::ingest(const QStringList &paths)
{
    m_queue->async([weak = weak_from_this(), paths] {
        if (const std::shared_ptr<FSEventsWatcher> self = weak.lock())
            self->handlePaths(paths, false);
    });
}

void FSEventsWatcher::handlePaths(const QStringList &paths, bool mustRescan)
{
    // A batch posted before the stop may still be waiting in the queue and is dropped here.
    if (m_isStopped)
        return;
    // Lost events may have been anything, so they count as a change.
    if (mustRescan || std::any_of(paths.begin(), paths.end(), [&](const QString &path) { return isRelevantPath(path); }))
        scheduleCallback();
}

// Each event replaces the pending callback with a later one, but never beyond the maximum wait
// after the first event. With 0.5 and 2 seconds and an event every 0.3 seconds from 0, the event
// at 1.8 would move the callback to 2.3, yet it stays at 2.0.
void FSEventsWatcher::scheduleCallback()
{
    if (m_pendingWorkItem)
        *m_pendingWorkItem = true;
    const WatcherQueue::Clock::time_point now = m_queue->now();
    if (!m_firstPendingEventTime)
        m_firstPendingEventTime = now;
    m_newestPendingEventTime = now;
    const WatcherQueue::Clock::time_point first = *m_firstPendingEventTime;
    const auto seconds = [](double value) {
        return std::chrono::duration_cast<WatcherQueue::Clock::duration>(std::chrono::duration<double>(value));
    };
    const WatcherQueue::Clock::time_point deadline =
        std::min(now + seconds(m_debounceInterval), first + seconds(m_maxWaitInterval));

    // Every scheduled callback gets its own flag. A replaced one stays in the queue, finds its
    // flag set when its time comes, and returns.
    auto cancelled = std::make_shared<bool>(false);
    m_pendingWorkItem = cancelled;
    m_queue->asyncAt(deadline, [weak = weak_from_this(), cancelled] {
        if (*cancelled)
            return;
        const std::shared_ptr<FSEventsWatcher> self = weak.lock();
        if (!self || self->m_isStopped)
            return;
        // Cleared before the callback, so an event handled after it starts a new burst with its
        // own maximum wait.
        self->m_firstPendingEventTime.reset();
        self->m_pendingWorkItem.reset();
        self->m_onChange();
    });
}

std::optional<QString> FSEventsWatcher::pathInsideGitDirectory(const QString &path) const
{
    // The first match wins, and the worktree's own git directory comes before the common one. In a
    // linked worktree this yields HEAD instead of worktrees/name/HEAD, so the rules for state
    // files apply.
    for (const QString &prefix : m_gitDirectoryPrefixes) {
        if (path.startsWith(prefix))
            return path.mid(prefix.size());
    }
    return std::nullopt;
}

// Lock files and recovery folders are ruled out wherever they lie. Then git directories follow
// their own list of relevant names, while in the worktree everything counts except what is in
// noisy folders.
bool FSEventsWatcher::isRelevantPath(const QString &path) const
{
    if (path.endsWith(QLatin1StringView(".lock")))
        return false;
    if (path.contains(QLatin1StringView("/.brindlemoor-recovery/")))
        return false;
    if (const std::optional<QString> rest = pathInsideGitDirectory(path))
        return isRelevantInsideGitDirectory(*rest);
    return !isInsideNoisyDirectory(path);
}

bool FSEventsWatcher::isInsideNoisyDirectory(const QString &path) const
{
    if (!path.startsWith(m_worktreePrefix))
        return false;
    const QStringList components = path.mid(m_worktreePrefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Anything under an embedded .git counts as relevant, as in node_modules/lib/.git/HEAD.
    if (components.contains(QLatin1StringView(".git")))
        return false;
    const QSet<QString> &noisy = noisyDirectoryNames();
    return std::any_of(components.begin(), components.end(), [&](const QString &name) { return noisy.contains(name); });
}

// Must agree with isRelevantPath: a folder skipped here gives no events, whatever the path filter
// would say about its files.
FileEventStream::FolderRule FSEventsWatcher::folderRule(const QString &folder) const
{
    using Rule = FileEventStream::FolderRule;
    const QString asPrefix = withTrailingSlash(folder);
    if (asPrefix.contains(QLatin1StringView("/.brindlemoor-recovery/")))
        return Rule::skip;
    if (std::optional<QString> rest = pathInsideGitDirectory(asPrefix)) {
        // Removes the slash added above, so refs/ becomes refs. For the git directory itself the
        // rest is already empty and stays so.
        rest->chop(1);
        return gitDirectoryFolderMayHoldRelevant(*rest) ? Rule::watch : Rule::skip;
    }
    // An embedded repository's git directory counts even inside a noisy folder, so noisy folders are
    // looked through for one without being watched.
    return isInsideNoisyDirectory(folder) ? Rule::lookBelow : Rule::watch;
}

} // namespace brindlemoor

/*
 * Tests the watcher that reports changes in a worktree and its git directories. Paths go through a
 * relevance check; a relevant one opens or prolongs a burst, and one callback follows when things
 * go quiet or the maximum wait is over. The rules and the timing are tested with made-up paths
 * handed to ingest and a queue whose clock the test moves by hand, so nothing there depends on
 * real time. The later tests start the watcher on a real repository and wait for callbacks from
 * its own thread.
 */
#include "Watcher/FSEventsWatcher.h"

#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <condition_variable>
#include <initializer_list>
#include <map>
#include <mutex>
#include <vector>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

namespace {

// A queue that runs only when the test moves its clock, so the debounce is checked to the millisecond.
class ManualWatcherQueue final : public WatcherQueue {
public:
    // Locked like the other members, because a started watcher can post reports to this queue from
    // another thread.
    [[nodiscard]] Clock::time_point now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    // Even a job for right now is only stored. It runs at the next advance, for which a step of
    // zero is enough.
    void async(Job job) override { asyncAt(now(), std::move(job)); }
    // The map is sorted by due time and keeps jobs with equal times in the order they were added,
    // so jobs posted for the same moment run first in, first out.
    void asyncAt(Clock::time_point when, Job job) override
    {
        std::lock_guard lock(m_mutex);
        m_jobs.emplace(when, std::move(job));
    }
    // Runs the job at once on the calling thread, ahead of anything still queued.
    void sync(const Job &job) override { job(); }

    // Runs every job due within `step`, the clock standing at each job's time while it runs.
    void advance(Clock::duration step)
    {
        Clock::time_point target;
        {
            std::lock_guard lock(m_mutex);
            target = m_now + step;
        }
        // Takes one job per round and looks again, so a job that is posted by a running job and
        // falls due before the target still runs in the same call.
        for (;;) {
            Job job;
            {
                std::lock_guard lock(m_mutex);
                if (m_jobs.empty() || m_jobs.begin()->first > target)
                    break;
                // The clock never goes back: a job whose time has already passed runs at the
                // present time.
                m_now = std::max(m_now, m_jobs.begin()->first);
                job = std::move(m_jobs.begin()->second);
                m_jobs.erase(m_jobs.begin());
            }
            // Runs without the lock, since the job may well call now() or asyncAt(), which take
            // the same non-recursive mutex.
            job();
        }
        std::lock_guard lock(m_mutex);
        // Ends at the target even if the last job was due earlier or there was none, so
        // consecutive steps add up exactly.
        m_now = target;
    }

private:
    mutable std::mutex m_mutex;
    // The starting value has no meaning for the tests; those that check times subtract an origin
    // read at the start.
    Clock::time_point m_now = Clock::time_point(1h);
    std::multimap<Clock::time_point, Job> m_jobs;
};

// Makes a watcher for questions about paths alone. None of its users starts it, so the paths need
// not exist, and its queue never runs anything.
std::shared_ptr<FSEventsWatcher> syntheticWatcher(const QString &worktree, const QString &gitDir,
                                                  const std::optional<QString> &common = std::nullopt)
{
    return FSEventsWatcher::create(worktree, gitDir, common, 0.25, 1.5, [] {},
                                   std::make_shared<ManualWatcherQueue>());
}

// Counts callbacks of a watcher on its own thread; waits with deadlines of seconds.
class CallbackCounter {
public:
    // The returned function points back at this counter, so the counter must outlive every watcher
    // that holds it. The tests declare it first for that reason.
    std::function<void()> callback()
    {
        return [this] {
            {
                std::lock_guard lock(m_mutex);
                ++m_count;
            }
            // Notifies after the lock is released, so the woken thread does not run straight into
            // a held mutex.
            m_changed.notify_all();
        };
    }
    // Waits until the count exceeds the given one and returns false on timeout. A callback that
    // came before the call counts as well, so none is missed between an edit and the wait. With a
    // short timeout it serves to show that nothing happened.
    bool waitForMoreThan(int count, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_count > count; });
    }
    [[nodiscard]] int count() const
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// A watcher of the repository, started, that calls `counter` back from its own thread.
std::shared_ptr<FSEventsWatcher> startedWatcher(const TestRepository &repository, CallbackCounter &counter)
{
    // Passes no queue, so the watcher uses its own thread. The short intervals, 50 ms of quiet and
    // at most 500 ms in all, keep the real-time tests quick.
    const auto watcher = FSEventsWatcher::create(repository.path(), repository.gitDir(), std::nullopt, 0.05, 0.5,
                                                 counter.callback());
    watcher->start();
    return watcher;
}

struct PathCase {
    const char *path;
    bool relevant;
};

// Adds the path to each failure, as the line number is the same for the whole table.
void expectRelevance(const FSEventsWatcher &watcher, std::initializer_list<PathCase> cases)
{
    for (const PathCase &c : cases)
        EXPECT_EQ(watcher.isRelevantPath(QString::fromUtf8(c.path)), c.relevant) << c.path;
}

} // namespace

// Inside the git directory only known state files count, so objects, logs, hooks and the engine's
// own undo refs are ignored. In the worktree it is the reverse: everything counts except lock
// files, noisy folders and the recovery folder.
TEST(FSEventsWatcherTest, DecidesRelevanceInTheMainWorktree)
{
    const auto watcher = syntheticWatcher(QStringLiteral("/w/repo"), QStringLiteral("/w/repo/.git"));
    // Some pairs differ in little: info/exclude counts because it changes which files are
    // untracked, info/attributes does not. A .git inside node_modules counts despite the noisy
    // folder around it, and a path outside the worktree is never judged by the noisy names.
    expectRelevance(*watcher, {
        {"/w/repo/.git/index.lock", false},
        {"/w/repo/Cargo.lock", false},
        {"/w/repo/web/yarn.lock", false},
        {"/w/repo/.git/HEAD", true},
        {"/w/repo/.git/index", true},
        {"/w/repo/.git/packed-refs", true},
        {"/w/repo/.git/config", true},
        {"/w/repo/.git/MERGE_HEAD", true},
        {"/w/repo/.git/CHERRY_PICK_HEAD", true},
        {"/w/repo/.git/refs/heads/main", true},
        {"/w/repo/.git/refs/brindlemoor-undo/1", false},
        {"/w/repo/.git/reftable/tables.list", true},
        {"/w/repo/.git/rebase-merge", true},
        {"/w/repo/.git/rebase-apply/next", true},
        {"/w/repo/.git/sequencer/todo", true},
        {"/w/repo/.git/worktrees/other/HEAD", true},
        {"/w/repo/.git/objects/ab/cdef", false},
        {"/w/repo/.git/logs/HEAD", false},
        {"/w/repo/.git/logs/refs/heads/main", false},
        {"/w/repo/.git/ORIG_HEAD", false},
        {"/w/repo/.git/COMMIT_EDITMSG", false},
        {"/w/repo/.git/fsmonitor--daemon/cookies/1", false},
        {"/w/repo/.git/hooks/pre-commit", false},
        {"/w/repo/.git/description", false},
        {"/w/repo/.git/info/exclude", true},
        {"/w/repo/.git/info/attributes", false},
        {"/w/repo/src/main.c", true},
        {"/w/repo/build/out.o", true},
        {"/w/repo/node_modules/pkg/index.js", false},
        {"/w/repo/web/app/node_modules/a/b/c.js", false},
        {"/w/repo/target/debug/app", false},
        {"/w/repo/dist", false},
        {"/w/repo/py/__pycache__/m.pyc", false},
        {"/w/repo/node_modules/dep/.git/HEAD", true},
        {"/w/repo/.brindlemoor-recovery/copy.txt", false},
        {"/w/elsewhere/node_modules/x", true},
    });
}

// A linked worktree has its own git directory for HEAD and index, while branches and the exclude
// file lie in the common one. With the worktree folder that makes three places to watch, and a
// path may lie in two of them at once.
TEST(FSEventsWatcherTest, DecidesRelevanceInALinkedWorktree)
{
    const auto watcher = syntheticWatcher(QStringLiteral("/w/linked"), QStringLiteral("/w/repo/.git/worktrees/linked"),
                                          QStringLiteral("/w/repo/.git"));
    EXPECT_EQ(watcher->watchPaths().size(), 3);
    expectRelevance(*watcher, {
        {"/w/repo/.git/worktrees/linked/HEAD", true},
        {"/w/repo/.git/worktrees/linked/index", true},
        {"/w/repo/.git/worktrees/linked/index.lock", false},
        // Matched through the worktree's own git directory first, where logs never count.
        {"/w/repo/.git/worktrees/linked/logs/HEAD", false},
        {"/w/repo/.git/worktrees/other/HEAD", true},
        {"/w/repo/.git/refs/heads/feature", true},
        {"/w/repo/.git/info/exclude", true},
        {"/w/repo/.git/objects/pack/p.pack", false},
        {"/w/repo/.git/HEAD", true},
        {"/w/linked/.git", true},
        {"/w/linked/src/a.c", true},
        {"/w/linked/node_modules/a.js", false},
    });
}

// Covers the test for noisy folders and the rule that decides how the walk treats each folder.
TEST(FSEventsWatcherTest, NoisyDirectoriesAndWatchedFolders)
{
    const auto watcher = syntheticWatcher(QStringLiteral("/w/repo"), QStringLiteral("/w/repo/.git"));
    EXPECT_EQ(FSEventsWatcher::noisyDirectoryNames().size(), 11);
    EXPECT_TRUE(watcher->isInsideNoisyDirectory(QStringLiteral("/w/repo/node_modules")));
    EXPECT_TRUE(watcher->isInsideNoisyDirectory(QStringLiteral("/w/repo/a/.venv/lib/x.py")));
    // A .git below the noisy folder ends the noise, since it marks a repository of its own.
    EXPECT_FALSE(watcher->isInsideNoisyDirectory(QStringLiteral("/w/repo/x/node_modules/.git/y")));
    EXPECT_FALSE(watcher->isInsideNoisyDirectory(QStringLiteral("/w/repo/build/x")));
    EXPECT_FALSE(watcher->isInsideNoisyDirectory(QStringLiteral("/w/other/node_modules/x")));
    // This path shares its first letters with the worktree but is not inside it. A comparison
    // without the closing slash would get it wrong.
    EXPECT_FALSE(watcher->isInsideNoisyDirectory(QStringLiteral("/w/repository/node_modules/x")));

    using Rule = FileEventStream::FolderRule;
    // Noisy folders get lookBelow instead of skip, because a repository may be embedded further
    // down, as in node_modules/dep/.git. Folders such as objects or logs hold nothing that counts
    // and are skipped with all they contain.
    const struct {
        const char *path;
        Rule rule;
    } folders[] = {
        {"/w/repo", Rule::watch},
        {"/w/repo/src", Rule::watch},
        {"/w/repo/node_modules", Rule::lookBelow},
        {"/w/repo/a/dist/b", Rule::lookBelow},
        {"/w/repo/node_modules/dep/.git", Rule::watch},
        {"/w/repo/node_modules/dep/.git/refs/heads", Rule::watch},
        {"/w/repo/node_modules/dep/src", Rule::lookBelow},
        {"/w/repo/.brindlemoor-recovery", Rule::skip},
        {"/w/repo/.git", Rule::watch},
        {"/w/repo/.git/refs", Rule::watch},
        {"/w/repo/.git/refs/heads/team", Rule::watch},
        {"/w/repo/.git/refs/brindlemoor-undo", Rule::skip},
        {"/w/repo/.git/info", Rule::watch},
        {"/w/repo/.git/rebase-merge", Rule::watch},
        {"/w/repo/.git/worktrees/other/logs", Rule::watch},
        {"/w/repo/.git/objects", Rule::skip},
        {"/w/repo/.git/objects/pack", Rule::skip},
        {"/w/repo/.git/logs", Rule::skip},
        {"/w/repo/.git/modules", Rule::skip},
        {"/w/repo/.git/lfs", Rule::skip},
    };
    for (const auto &c : folders)
        EXPECT_EQ(watcher->folderRule(QString::fromUtf8(c.path)), c.rule) << c.path;
}

// The system reports real paths, so the watcher must resolve links before it compares anything.
// The same folder given under two names must be watched only once.
TEST(FSEventsWatcherTest, PathsAreMadeCanonicalAndWatchedOnce)
{
    TestRepository repository = TestRepository::init();
    const QString link = repository.path() + QStringLiteral("-link");
    ASSERT_TRUE(QFile::link(repository.path(), link));
    const QString realRoot = QFileInfo(repository.path()).canonicalFilePath();

    // Mixes a symbolic link, "." and "..", and a trailing slash in one pair of arguments.
    const auto viaLink = syntheticWatcher(link + QStringLiteral("/./sub/.."), link + QStringLiteral("/.git/"));
    EXPECT_EQ(viaLink->worktreePath(), realRoot);
    EXPECT_EQ(viaLink->gitDirPath(), realRoot + QStringLiteral("/.git"));
    // With no common directory given, the git directory stands in for it. Only two paths are left
    // to watch.
    EXPECT_EQ(viaLink->commonGitDirPath(), viaLink->gitDirPath());
    EXPECT_EQ(viaLink->watchPaths().size(), 2);

    // Here the common directory is given, but through the link. It resolves to the git directory
    // already in the list and must not add a third entry.
    const auto sameCommon = syntheticWatcher(repository.path(), repository.path() + QStringLiteral("/.git"),
                                             link + QStringLiteral("/.git"));
    EXPECT_EQ(sameCommon->watchPaths().size(), 2);
    EXPECT_TRUE(sameCommon->watchPaths().contains(realRoot + QStringLiteral("/.git")));
    // The link lies beside the repository, not in it, so the test removes it itself.
    QFile::remove(link);
}

// Each case lists event times and the expected callback times in milliseconds. A callback is due
// at the last event plus the debounce or at the burst's first event plus the maximum, whichever is
// earlier.
TEST(FSEventsWatcherTest, DebounceWaitsForQuietButNoLongerThanTheMaximum)
{
    struct Case {
        const char *name;
        double debounce;
        double maxWait;
        std::vector<int> eventsMs;
        std::vector<int> callbacksMs;
    };
    // Ten events end at 900, so 900 + 250 = 1150, well before 1500. Steady events every 200 ms
    // never leave 250 ms of quiet: the maximum fires at 1500, the event at 1600 opens a new burst,
    // and 1600 + 1500 = 3100 comes before 3000 + 250. A maximum of 0.1 is raised to 0.5, so the
    // callback comes at 500 although the event at 300 would have put it off to 800.
    const Case cases[] = {
        {"isolated event", 0.25, 1.5, {0}, {250}},
        {"ten events 0.1 s apart", 0.25, 1.5, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900}, {1150}},
        {"steady events hit the maximum, then a new burst starts",
         0.25,
         1.5,
         {0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000, 2200, 2400, 2600, 2800, 3000},
         {1500, 3100}},
        {"maximum below the debounce is raised to it", 0.5, 0.1, {0, 300}, {500}},
        {"two separate bursts", 0.25, 1.5, {0, 1000}, {250, 1250}},
    };
    for (const Case &c : cases) {
        auto queue = std::make_shared<ManualWatcherQueue>();
        const auto origin = queue->now();
        std::vector<int> callbacks;
        const auto watcher = FSEventsWatcher::create(
            QStringLiteral("/w/repo"), QStringLiteral("/w/repo/.git"), std::nullopt, c.debounce, c.maxWait,
            [&] {
                // While a job runs, the queue's clock stands at the time the job was due, so this
                // notes the exact moment of the callback.
                callbacks.push_back(int(std::chrono::duration_cast<std::chrono::milliseconds>(queue->now() - origin).count()));
            },
            queue);
        EXPECT_EQ(watcher->maxWaitInterval(), std::max(c.debounce, c.maxWait)) << c.name;
        int at = 0;
        for (int eventMs : c.eventsMs) {
            // Moves the clock by the gap since the previous event. Callbacks that fall due in the
            // gap happen before the next event arrives.
            queue->advance(std::chrono::milliseconds(eventMs - at));
            at = eventMs;
            // The lock file alone would be ignored. One relevant path makes the whole batch count.
            watcher->ingest({QStringLiteral("/w/repo/.git/index.lock"), QStringLiteral("/w/repo/file.txt")});
            // Lets work that was queued for this very moment run before the clock moves on, so the
            // event is timed at its own millisecond.
            queue->advance(0ms);
        }
        queue->advance(10s);
        EXPECT_EQ(callbacks, c.callbacksMs) << c.name;
    }
}

// Three ways to get no callback: nothing relevant in the batch, a watcher that was stopped, and a
// watcher whose owner let it go during a burst.
TEST(FSEventsWatcherTest, IrrelevantBatchesStoppedWatchersAndGoneWatchersNeverCallBack)
{
    auto queue = std::make_shared<ManualWatcherQueue>();
    int callbacks = 0;
    auto watcher = FSEventsWatcher::create(QStringLiteral("/w/repo"), QStringLiteral("/w/repo/.git"), std::nullopt,
                                           0.25, 1.5, [&] { ++callbacks; }, queue);
    watcher->ingest({QStringLiteral("/w/repo/.git/index.lock"), QStringLiteral("/w/repo/.git/objects/ab/cd"),
                     QStringLiteral("/w/repo/node_modules/x.js")});
    queue->advance(5s);
    EXPECT_EQ(callbacks, 0);

    // The watcher was never started, yet stopping it still closes it to later events.
    watcher->stop();
    watcher->ingest({QStringLiteral("/w/repo/file.txt")});
    queue->advance(5s);
    EXPECT_EQ(callbacks, 0);

    auto other = FSEventsWatcher::create(QStringLiteral("/w/repo"), QStringLiteral("/w/repo/.git"), std::nullopt,
                                         0.25, 1.5, [&] { ++callbacks; }, queue);
    other->ingest({QStringLiteral("/w/repo/file.txt")});
    // A burst is open at this point. Whatever the queue still holds for it must neither keep the
    // watcher alive nor call into it.
    other.reset();
    queue->advance(5s);
    EXPECT_EQ(callbacks, 0);
}

// Stops in the middle of a burst and starts again later. The old burst must leave nothing behind,
// neither its callback nor its start time.
TEST(FSEventsWatcherTest, StopDropsThePendingCallbackAndStartBeginsAFreshBurst)
{
    TestRepository repository = TestRepository::init();
    auto queue = std::make_shared<ManualWatcherQueue>();
    const auto origin = queue->now();
    std::vector<int> callbacks;
    const auto watcher = FSEventsWatcher::create(
        repository.path(), repository.gitDir(), std::nullopt, 0.25, 1.5,
        [&] { callbacks.push_back(int(std::chrono::duration_cast<std::chrono::milliseconds>(queue->now() - origin).count())); },
        queue);
    // Built from the watcher's own worktree path, which is already canonical; the repository's
    // path may contain a link.
    const QString file = watcher->worktreePath() + QStringLiteral("/file.txt");

    watcher->ingest({file});
    queue->advance(100ms);
    // The callback was due at 250 ms and the clock stands at 100, so it is still pending when the
    // stop comes.
    watcher->stop();
    queue->advance(5s); // 5100 ms
    EXPECT_TRUE(callbacks.empty());

    watcher->start();
    EXPECT_TRUE(watcher->isWatching());
    watcher->start(); // already started: nothing happens
    watcher->ingest({file});
    // The event arrives at 5100 ms, so the callback is due at 5350. Had the first event at 0 been
    // kept, its maximum of 1500 ms would be long past and the callback would come at once.
    queue->advance(5s);
    // Timed from this event alone: the stopped burst's first event is forgotten.
    EXPECT_EQ(callbacks, std::vector<int>{5350});
    watcher->stop();
    EXPECT_FALSE(watcher->isWatching());
    queue->advance(1s); // drop the stream's queued reports, which hold the watcher
}

// Runs the same sequence twice, with and without a stop between the request to start and the
// moment the queue gets to it.
TEST(FSEventsWatcherTest, ABackgroundStartWatchesOnTheQueueUnlessAStopCameFirst)
{
    TestRepository repository = TestRepository::init();
    for (const bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst);
        auto queue = std::make_shared<ManualWatcherQueue>();
        int changes = 0;
        const auto watcher = FSEventsWatcher::create(repository.path(), repository.gitDir(), std::nullopt, 0.25,
                                                     1.5, [&] { ++changes; }, queue);
        int started = 0;
        watcher->startInBackground([&] { ++started; });
        EXPECT_FALSE(watcher->isWatching()); // the walk waits for the queue
        EXPECT_FALSE(watcher->isStopRequested());
        if (stopFirst) {
            // The start is still waiting in the queue. The stop leaves a mark that the queued job
            // must find, so that it neither begins to watch nor reports that it has started.
            watcher->stop();
            EXPECT_TRUE(watcher->isStopRequested());
        }
        // A zero step is enough, as the start was queued for the present moment.
        queue->advance(0s);
        EXPECT_EQ(watcher->isWatching(), !stopFirst);
        EXPECT_EQ(started, stopFirst ? 0 : 1);
        // Also tried after the early stop, where the watcher must turn the event away.
        watcher->ingest({watcher->worktreePath() + QStringLiteral("/a.txt")});
        queue->advance(1s);
        EXPECT_EQ(changes, stopFirst ? 0 : 1);
        watcher->stop();
        EXPECT_TRUE(watcher->isStopRequested());
        queue->advance(1s); // drop the stream's queued reports, which hold the watcher
    }
}

// Runs on a real repository with real file events. An edit in the worktree and a commit must each
// bring a callback.
TEST(FSEventsWatcherTest, WorktreeEditsAndCommitsCallBack)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    CallbackCounter counter;
    const auto watcher = startedWatcher(repository, counter);
    ASSERT_TRUE(watcher->isWatching());

    repository.writeFile(QStringLiteral("src/deep/new.txt"), "new\n");
    EXPECT_TRUE(counter.waitForMoreThan(0));
    std::this_thread::sleep_for(300ms); // let the edit's burst end
    // Taken after the edit's burst is over, so that only the commit can raise the count further. A
    // late callback from the edit would otherwise pass for it.
    const int afterEdit = counter.count();
    repository.commitAll(QStringLiteral("second"));
    EXPECT_TRUE(counter.waitForMoreThan(afterEdit));
    watcher->stop();
}

// Writes to many ignored places and expects silence, then to one that counts.
TEST(FSEventsWatcherTest, GitNoiseAndNoisyFoldersStayQuietButTheExcludeFileCounts)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    CallbackCounter counter;
    const auto watcher = startedWatcher(repository, counter);

    repository.writeFile(QStringLiteral("node_modules/pkg/index.js"), "x");
    repository.writeFile(QStringLiteral("target/debug/app"), "x");
    repository.writeFile(QStringLiteral("Cargo.lock"), "x");
    repository.writeFile(QStringLiteral(".git/objects/ab/cdef"), "x");
    repository.writeFile(QStringLiteral(".git/logs/HEAD"), "x");
    repository.writeFile(QStringLiteral(".git/ORIG_HEAD"), "x");
    repository.writeFile(QStringLiteral(".git/index.lock"), "x");
    repository.removeFile(QStringLiteral(".git/index.lock"));
    // 700 ms is longer than the maximum wait of 500 ms, so a burst started by any of these writes
    // would have called back by now.
    EXPECT_FALSE(counter.waitForMoreThan(0, 700ms));

    // Besides the rule for the exclude file, this proves that the watcher was at work all along
    // and the silence above was not that of a dead watcher.
    repository.writeFile(QStringLiteral(".git/info/exclude"), "*.log\n");
    EXPECT_TRUE(counter.waitForMoreThan(0));
    watcher->stop();
}

// Commits in a linked worktree without touching its files. The branch that moves lies in the main
// repository's git directory, which is why that is passed as the common one.
TEST(FSEventsWatcherTest, LinkedWorktreeSeesItsOwnCommits)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    TestRepository linked = repository.addWorktree(QStringLiteral("feature"));
    CallbackCounter counter;
    const auto watcher = FSEventsWatcher::create(linked.path(), linked.gitDir(), repository.gitDir(), 0.05, 0.5,
                                                 counter.callback());
    ASSERT_EQ(watcher->watchPaths().size(), 3);
    watcher->start();
    // Only git's own files change: the index, HEAD's branch and its log.
    linked.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                QStringLiteral("-m"), QStringLiteral("empty")});
    EXPECT_TRUE(counter.waitForMoreThan(0));
    watcher->stop();
}

// A started watcher keeps itself alive until it is stopped, even when its owner lets go, and its
// callback may stop and start it again.
TEST(FSEventsWatcherTest, StartedWatcherOutlivesItsOwnerAndMayRestartFromItsCallback)
{
    TestRepository repository = TestRepository::init();
    CallbackCounter counter;
    // Holds the watcher weakly. A shared pointer inside the callback would make the watcher own
    // itself, and it could never be freed.
    auto holder = std::make_shared<std::weak_ptr<FSEventsWatcher>>();
    auto watcher = FSEventsWatcher::create(repository.path(), repository.gitDir(), std::nullopt, 0.05, 0.5,
                                           [holder, callback = counter.callback()] {
                                               if (const auto self = holder->lock()) {
                                                   // Runs on the watcher's own thread. A stop that
                                                   // waited for the running callback to end would wait
                                                   // for itself.
                                                   self->stop();
                                                   self->start();
                                               }
                                               callback();
                                           });
    *holder = watcher;
    watcher->start();
    watcher.reset();
    ASSERT_FALSE(holder->expired());

    repository.writeFile(QStringLiteral("one.txt"), "1");
    EXPECT_TRUE(counter.waitForMoreThan(0));
    // Leaves time for the first edit's burst to end, so that the next callback can only come from
    // the second edit and shows that the restart took effect.
    std::this_thread::sleep_for(200ms);
    const int afterFirst = counter.count();
    repository.writeFile(QStringLiteral("two.txt"), "2");
    EXPECT_TRUE(counter.waitForMoreThan(afterFirst));

    // The pointer from lock() lives only for this statement. When it is gone, the watcher must be
    // too, which shows that stop gave up its hold on itself at once.
    holder->lock()->stop();
    EXPECT_TRUE(holder->expired());
}

// Noisy folders are not watched themselves, but the walk still looks below them for repositories.
// This one lies two levels down and exists before the start, so the walk has to find it.
TEST(FSEventsWatcherTest, AnEmbeddedRepositoryInsideANoisyFolderStillCallsBack)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const QString embedded = repository.filePath(QStringLiteral("node_modules/@scope/dep"));
    ASSERT_TRUE(QDir().mkpath(embedded));
    runGit(embedded, {QStringLiteral("init"), QStringLiteral("--quiet")});
    CallbackCounter counter;
    const auto watcher = startedWatcher(repository, counter);

    // Only the embedded repository's own HEAD changes.
    runGit(embedded, {QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/heads/other")});
    EXPECT_TRUE(counter.waitForMoreThan(0));
    watcher->stop();
}

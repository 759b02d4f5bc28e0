/*
 * Checks that changes below a root folder are reported by path, whether the stream holds watches
 * on folders or polls them. A stream hands batches to a Collector, which gathers them under a lock
 * and wakes the waiting test. To show that something was not reported, a test first waits for a
 * file written later and only then looks for the unwanted path. The collector is declared before
 * the stream in each test, because the stream's handler points into it and must be gone first.
 */
#include "Platform/FileEventStream.h"

#include "Support/FakeExecutable.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

namespace {

// Only an upper bound: a wait ends as soon as its condition holds, so the full time is spent only
// when an expected report fails to arrive.
constexpr auto kEventDeadline = 10s;

// Gathers what a stream reports; waits with generous deadlines, since the kernel decides the timing.
class Collector {
public:
    // The returned handler captures this, so the collector must stay in place and outlive the
    // stream using it. It takes the lock because reports may arrive while the test thread is
    // reading.
    FileEventStream::Handler handler()
    {
        return [this](FileEventStream::Batch batch) {
            std::lock_guard lock(m_mutex);
            m_paths.append(batch.paths);
            if (batch.mustRescan)
                ++m_rescans;
            m_changed.notify_all();
        };
    }

    // Looks at everything gathered so far, so a report that came in before the call counts too.
    // Paths are never removed, which means a second wait for the same path returns at once and
    // proves nothing new.
    bool waitForPath(const QString &path)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kEventDeadline, [&] { return m_paths.contains(path); });
    }

    // Like waitForPath, this also succeeds when the rescan was asked for before the call.
    bool waitForRescan()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kEventDeadline, [&] { return m_rescans > 0; });
    }

    // Does not wait. A false result means something only after a later change is known to have
    // arrived.
    [[nodiscard]] bool saw(const QString &path) const
    {
        std::lock_guard lock(m_mutex);
        return m_paths.contains(path);
    }

    // The added slash limits the match to entries inside the folder: for "skip", neither "skip"
    // itself nor "skipper/a" counts.
    [[nodiscard]] bool sawAnythingBelow(const QString &folder) const
    {
        std::lock_guard lock(m_mutex);
        const QString prefix = folder + QLatin1Char('/');
        return std::any_of(m_paths.begin(), m_paths.end(), [&](const QString &path) { return path.startsWith(prefix); });
    }

private:
    // Mutable so that the const queries can lock it. It guards both the paths and the rescan
    // count.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_paths;
    int m_rescans = 0;
};

FileEventStream::FolderFilter everything()
{
    return [](const QString &) { return FileEventStream::FolderRule::watch; };
}

// A stream over `root` that watches at most `watchLimit` folders and polls every 50 ms past that.
std::unique_ptr<FileEventStream> streamWatchingAtMost(const TemporaryDirectory &root, Collector &collector,
                                                      std::size_t watchLimit)
{
    FileEventStream::Options options;
    options.watchLimit = watchLimit;
    options.pollInterval = 50ms;
    return FileEventStream::start({root.path()}, everything(), collector.handler(), options);
}

} // namespace

TEST(FileEventStreamTest, NewFoldersAreWatchedAndWhatTheyHeldEarlyIsReported)
{
    TemporaryDirectory root;
    Collector collector;
    auto stream = FileEventStream::start({root.path()}, everything(), collector.handler());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->watchedFolderCount(), 1u);

    // Filled at once: the deeper folders and the file usually exist before any watch below root does.
    writeWholeFile(root.filePath(QStringLiteral("a/b/c/early.txt")), "early");
    EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("a/b/c/early.txt"))));
    writeWholeFile(root.filePath(QStringLiteral("a/b/c/late.txt")), "late");
    EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("a/b/c/late.txt"))));
    // Root, a, b and c. The late file was reported from the deepest folder, so by now the watches
    // reach all the way down.
    EXPECT_EQ(stream->watchedFolderCount(), 4u);
    EXPECT_FALSE(stream->isPolling());
}

TEST(FileEventStreamTest, MovedFoldersAreFollowedInsideAndForgottenOutside)
{
    TemporaryDirectory root;
    TemporaryDirectory outside;
    QDir().mkpath(root.filePath(QStringLiteral("old/sub")));
    Collector collector;
    auto stream = FileEventStream::start({root.path()}, everything(), collector.handler());
    ASSERT_TRUE(stream);
    // Root, old and old/sub: folders that exist at the start are counted before any event arrives.
    EXPECT_EQ(stream->watchedFolderCount(), 3u);

    ASSERT_TRUE(QDir().rename(root.filePath(QStringLiteral("old")), root.filePath(QStringLiteral("new"))));
    writeWholeFile(root.filePath(QStringLiteral("new/sub/file.txt")), "x");
    EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("new/sub/file.txt"))));
    // After the rename a change in the subfolder must carry the new path, so the names of deeper
    // folders have to be updated along with the renamed one.
    EXPECT_FALSE(collector.saw(root.filePath(QStringLiteral("old/sub/file.txt"))));

    const QString movedOut = outside.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(root.filePath(QStringLiteral("new")), movedOut));
    writeWholeFile(movedOut + QStringLiteral("/sub/gone.txt"), "x");
    // Events come in order: once the sentinel is in, a report of the moved-out file would be too.
    writeWholeFile(root.filePath(QStringLiteral("sentinel")), "x");
    EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("sentinel"))));
    EXPECT_FALSE(collector.sawAnythingBelow(movedOut));
    EXPECT_FALSE(collector.saw(root.filePath(QStringLiteral("new/sub/gone.txt"))));
    // Only root is left; the watches on the moved folder and its subfolder were given up together.
    EXPECT_EQ(stream->watchedFolderCount(), 1u);
}

TEST(FileEventStreamTest, FilteredFoldersAreNeverWatched)
{
    TemporaryDirectory root;
    QDir().mkpath(root.filePath(QStringLiteral("skip/inner")));
    QDir().mkpath(root.filePath(QStringLiteral("keep")));
    Collector collector;
    auto stream = FileEventStream::start(
        {root.path()},
        [](const QString &folder) {
            // Matches just the folder named "skip", not what lies inside it. "skip/inner" would
            // pass this rule, so it stays out only because the stream does not descend into a
            // skipped folder.
            return folder.endsWith(QStringLiteral("/skip")) ? FileEventStream::FolderRule::skip
                                                            : FileEventStream::FolderRule::watch;
        },
        collector.handler());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->watchedFolderCount(), 2u); // root and keep

    writeWholeFile(root.filePath(QStringLiteral("skip/inner/a.txt")), "x");
    // A new tree holding a filtered folder: its own entry is reported, nothing below it.
    writeWholeFile(root.filePath(QStringLiteral("later/skip/b.txt")), "x");
    // Written last, so that its report comes after anything the stream might have said about the
    // two filtered trees.
    writeWholeFile(root.filePath(QStringLiteral("keep/sentinel")), "x");
    EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("keep/sentinel"))));
    EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("later/skip"))));
    EXPECT_FALSE(collector.sawAnythingBelow(root.filePath(QStringLiteral("skip"))));
    EXPECT_FALSE(collector.sawAnythingBelow(root.filePath(QStringLiteral("later/skip"))));
}

TEST(FileEventStreamTest, WantedFoldersBelowUnwatchedOnesAreFoundWhetherWatchedOrPolled)
{
    // Folders named "skip" and everything below them go unwatched, except below a ".keep".
    const auto rules = [](const QString &folder) {
        // Tested before the other rule because a path such as "skip/deep/.keep/inner" contains
        // both names, and the wanted folder has to win.
        if (folder.contains(QStringLiteral("/.keep")))
            return FileEventStream::FolderRule::watch;
        // Uses contains, not endsWith, so that folders further down, such as "skip/deep", are also
        // only looked through.
        return folder.contains(QStringLiteral("/skip")) ? FileEventStream::FolderRule::lookBelow
                                                         : FileEventStream::FolderRule::watch;
    };
    for (const bool polled : {false, true}) {
        SCOPED_TRACE(polled ? "polled" : "watched");
        TemporaryDirectory root;
        QDir().mkpath(root.filePath(QStringLiteral("skip/deep/.keep/inner")));
        QDir().mkpath(root.filePath(QStringLiteral("skip/other")));
        Collector collector;
        FileEventStream::Options options;
        // A limit of 1 is too small for the three folders wanted here and forces polling. The
        // other run passes 0 and still gets its three watches, so 0 does not mean that nothing may
        // be watched.
        options.watchLimit = polled ? 1 : 0;
        options.pollInterval = 50ms;
        auto stream = FileEventStream::start({root.path()}, rules, collector.handler(), options);
        ASSERT_TRUE(stream);
        ASSERT_EQ(stream->isPolling(), polled);
        if (!polled) {
            // "skip", "skip/deep" and "skip/other" are searched for wanted folders but hold no
            // watch themselves.
            EXPECT_EQ(stream->watchedFolderCount(), 3u); // root, .keep and inner
        }

        writeWholeFile(root.filePath(QStringLiteral("skip/deep/unseen.txt")), "x");
        writeWholeFile(root.filePath(QStringLiteral("skip/other/unseen.txt")), "x");
        writeWholeFile(root.filePath(QStringLiteral("skip/deep/.keep/inner/seen.txt")), "x");
        EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("skip/deep/.keep/inner/seen.txt"))));
        // Written only after the unseen files, so once it is reported they had their chance to
        // show up as well.
        writeWholeFile(root.filePath(QStringLiteral("sentinel")), "x");
        EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("sentinel"))));
        EXPECT_FALSE(collector.saw(root.filePath(QStringLiteral("skip/deep/unseen.txt"))));
        EXPECT_FALSE(collector.sawAnythingBelow(root.filePath(QStringLiteral("skip/other"))));

        // A tree moved in later is looked through as it arrives (built elsewhere, so that no part of
        // it can appear after the look).
        TemporaryDirectory staging;
        QDir().mkpath(staging.filePath(QStringLiteral("later/skip/.keep")));
        // The rename makes the complete tree appear in one step, so ".keep" is already there when
        // the stream first looks below "later".
        ASSERT_TRUE(QDir().rename(staging.filePath(QStringLiteral("later")), root.filePath(QStringLiteral("later"))));
        writeWholeFile(root.filePath(QStringLiteral("later/skip/.keep/seen.txt")), "x");
        EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("later/skip/.keep/seen.txt"))));
    }
}

TEST(FileEventStreamTest, NoStreamWithoutAnExistingRoot)
{
    TemporaryDirectory root;
    Collector collector;
    // Both a missing path and, below, a plain file give an empty pointer instead of a stream that
    // reports nothing.
    EXPECT_FALSE(FileEventStream::start({root.filePath(QStringLiteral("missing"))}, everything(), collector.handler()));
    writeWholeFile(root.filePath(QStringLiteral("file")), "x");
    EXPECT_FALSE(FileEventStream::start({root.filePath(QStringLiteral("file"))}, everything(), collector.handler()));
}

TEST(FileEventStreamTest, WatchLimitAtStartFallsBackToPollingThatSeesEveryKindOfChange)
{
    TemporaryDirectory root;
    writeWholeFile(root.filePath(QStringLiteral("a/same-size.txt")), "aaaa");
    writeWholeFile(root.filePath(QStringLiteral("b/doomed.txt")), "x");
    Collector collector;
    // Root, a and b would need three watches. With a limit of 2 the stream polls from the start
    // and keeps no partial set, hence the count of 0 below.
    auto stream = streamWatchingAtMost(root, collector, 2);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->isPolling());
    EXPECT_EQ(stream->watchedFolderCount(), 0u);

    // Same size, written straight after the walk that saw the old content: only the stat times differ,
    // possibly not at all within one clock tick.
    writeWholeFile(root.filePath(QStringLiteral("a/same-size.txt")), "bbbb");
    EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("a/same-size.txt"))));
    // Two new levels at once: the poll has to go into folders it has not met before and report the
    // file inside.
    writeWholeFile(root.filePath(QStringLiteral("c/d/new.txt")), "x");
    EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("c/d/new.txt"))));
    // A deleted file can no longer be found by walking, so it has to be noticed by comparison with
    // an earlier state.
    ASSERT_TRUE(QFile::remove(root.filePath(QStringLiteral("b/doomed.txt"))));
    EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("b/doomed.txt"))));
}

TEST(FileEventStreamTest, WatchLimitReachedLaterReportsAChangeAndKeepsPolling)
{
    TemporaryDirectory root;
    Collector collector;
    // The limit of 1 is just enough for the root, so the stream begins with a watch and has no
    // spare one for a new folder.
    auto stream = streamWatchingAtMost(root, collector, 1);
    ASSERT_TRUE(stream);
    EXPECT_FALSE(stream->isPolling());

    QDir().mkpath(root.filePath(QStringLiteral("over")));
    // The step from watching to polling is announced as a request to rescan, which tells the
    // receiver not to rely on single paths for that moment.
    EXPECT_TRUE(collector.waitForRescan());
    EXPECT_TRUE(stream->isPolling());
    // Written only after the switch, so its report must come from polling.
    writeWholeFile(root.filePath(QStringLiteral("over/file.txt")), "x");
    EXPECT_TRUE(collector.waitForPath(root.filePath(QStringLiteral("over/file.txt"))));
}

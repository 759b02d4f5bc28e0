// What staging one chosen line runs, counted by a git that logs its runs: the action's guard and one
// apply, one refresh and one diff reload, nothing twice; the watcher's batch for the action's own
// index write starts no second refresh.

#include "State/StateTestSupport.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Repository/GitRepositoryService.h"
#include "Watcher/FSEventsWatcher.h"
#include "Watcher/WatcherQueue.h"

#include "FakeExecutable.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestRepository.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace brindlemoor {
namespace {

using test::eventually;

// The watcher's own thread, counting the debounced callbacks the watcher schedules (one per change
// it finds relevant) and those that have run.
class CountingQueue final : public WatcherQueue {
public:
    [[nodiscard]] Clock::time_point now() const override { return m_inner.now(); }
    void async(Job job) override { m_inner.async(std::move(job)); }
    void asyncAt(Clock::time_point when, Job job) override
    {
        ++scheduled;
        m_inner.asyncAt(when, [this, job = std::move(job)] {
            job();
            ++ran;
        });
    }
    void sync(const Job &job) override { m_inner.sync(job); }

    std::atomic<int> scheduled{0};
    std::atomic<int> ran{0};

private:
    ThreadWatcherQueue m_inner{QStringLiteral("counting")};
};

// The runs logged since the last call, one line of arguments each, from the command on: the "-c"
// settings before it are left out.
QStringList takeRuns(const QString &log)
{
    QFile file(log);
    QStringList runs;
    if (file.open(QIODevice::ReadOnly)) {
        for (QByteArray line : file.readAll().split('\n')) {
            while (line.startsWith("-c ")) {
                const qsizetype end = line.indexOf(' ', 3);
                line = end < 0 ? QByteArray() : line.mid(end + 1);
            }
            if (!line.isEmpty())
                runs.append(QString::fromUtf8(line));
        }
    }
    file.remove();
    return runs;
}

TEST(LineStagingRuns, OneLineRunsTheActionOneRefreshAndOneDiffReloadAndNothingTwice)
{
    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("f.txt"), "one\ntwo\nthree\n", QStringLiteral("f"));
    repository.writeFile(QStringLiteral("f.txt"), "one\nTWO\nthree\nfour\n");
    const test::TemporaryDirectory bin(QStringLiteral("git"));
    const QString log = bin.filePath(QStringLiteral("runs"));
    const QString git = test::writeFakeExecutable(
        bin.path(), QStringLiteral("git"),
        "printf '%s\\n' \"$*\" >> '" + log.toUtf8() + "'\nexec '" + test::gitExecutablePath().toUtf8() + "' \"$@\"");

    const auto queue = std::make_shared<CountingQueue>();
    // Armed for the action's refresh: its reads begin only once the watcher has seen the index
    // change, so the batch that tells of it is one those reads cover.
    std::atomic<int> armedAt{-1};
    std::atomic<quint64> actionRefresh{0};
    AppStateSetup setup = harness.setup();
    setup.makeWatcherQueue = [queue] { return queue; };
    setup.beforeRefreshReads = [&](quint64 ticket) {
        quint64 none = 0;
        if (armedAt.load() >= 0)
            actionRefresh.compare_exchange_strong(none, ticket);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (armedAt.load() >= 0 && queue->scheduled.load() <= armedAt.load() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    const std::unique_ptr<AppState> state = harness.make(std::move(setup));
    state->runner()->updateRuntimeConfiguration(git, std::nullopt, {});
    ASSERT_TRUE(test::finishes([&](auto done) { state->session().openRepository(repository.path(), true, done); }));
    ASSERT_TRUE(eventually([&] { return state->session().watcher.get() && state->session().watcher.get()->isWatching(); }));
    state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);
    ASSERT_TRUE(test::refreshes(*state));
    ASSERT_EQ(state->session().status.get()->entries.size(), 1);
    const WorkingTreeEntry entry = state->session().status.get()->entries.first();
    ASSERT_TRUE(test::finishes([&](auto done) { state->workingCopy().loadDiff(entry, false, done); }));
    const DiffDocument &document = *state->workingCopy().currentDiff.get();
    qint64 four = -1;
    for (qint64 line = 0; line < document.lineCount(); ++line) {
        if (document.rawBytes(line) == "+four")
            four = line;
    }
    ASSERT_GE(four, 0);
    ASSERT_TRUE(eventually([&] { return queue->ran.load() == queue->scheduled.load(); }));
    QCoreApplication::processEvents();
    (void)takeRuns(log);

    armedAt = queue->scheduled.load();
    std::optional<ActionOutcome> outcome;
    state->workingCopy().stageOrUnstageLines(document.lines[four].hunkIndex, {four},
                                             [&](const ActionOutcome &o) { outcome = o; });
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->succeeded()) << state->lastError.get().value_or(QString()).toStdString();
    EXPECT_EQ(repository.git({QStringLiteral("show"), QStringLiteral(":f.txt")}), "one\ntwo\nthree\nfour\n");
    const QStringList runs = takeRuns(log);
    const QString all = runs.join(QLatin1Char('\n'));

    const auto count = [&](const QString &start) {
        return std::count_if(runs.cbegin(), runs.cend(), [&](const QString &run) { return run.startsWith(start); });
    };
    // The guard reads the index entry, and so does the reloaded diff: the only line that comes twice.
    EXPECT_EQ(count(QStringLiteral("ls-files --stage -z -- f.txt")), 2) << all.toStdString();
    EXPECT_EQ(count(QStringLiteral("apply --cached --unidiff-zero --whitespace=nowarn")), 1) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("--check"))) << all.toStdString();
    EXPECT_EQ(count(QStringLiteral("status")), 1) << all.toStdString();
    EXPECT_EQ(count(QStringLiteral("diff")), 1) << all.toStdString();
    QStringList once = runs;
    once.removeDuplicates();
    EXPECT_EQ(once.size(), runs.size() - 1) << all.toStdString();

    // The watcher tells of the index write; the refresh that followed the action had seen it.
    ASSERT_TRUE(eventually([&] {
        return queue->scheduled.load() > armedAt.load() && queue->ran.load() == queue->scheduled.load();
    }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->session().activeService.get()->statusGeneration().isLatest(actionRefresh));
    EXPECT_TRUE(takeRuns(log).isEmpty());
}

} // namespace
} // namespace brindlemoor

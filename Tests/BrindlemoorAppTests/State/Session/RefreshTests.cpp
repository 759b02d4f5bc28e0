// The refresh cycle on real repositories: a slower, older cycle never overwrites a newer one's
// results or errors, what the lists-changed test tells the sidebar, the repair of the stash and
// working-copy selections, the parent-branch check, and the watcher that refreshes on outside edits
// only while the workspace is shown.

#include "State/StateTestSupport.h"
#include "State/Stash/StashState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Repository/GitRepositoryService.h"
#include "Watcher/FSEventsWatcher.h"
#include "Watcher/WatcherQueue.h"

#include "TestRepository.h"

#include <QScopeGuard>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace brindlemoor {
namespace {

using test::eventually;

bool refreshed(AppState &state)
{
    return test::refreshes(state);
}

// A watcher's own thread whose first job, the watcher's start, waits until the test lets it go.
class HeldStartQueue final : public WatcherQueue {
public:
    // Both semaphores are held by reference and used on the queue's thread, so whoever makes the
    // queue must keep them alive longer than it; the last test declares them before the state for
    // this reason.
    HeldStartQueue(QSemaphore &reached, QSemaphore &release) : m_reached(reached), m_release(release) {}
    [[nodiscard]] Clock::time_point now() const override { return m_inner.now(); }
    void async(Job job) override
    {
        // The exchange returns the old value, so the first call sees false and goes on to the held
        // path, while later calls see true and are passed straight through. Being atomic, it lets
        // just one caller be first even if two threads call at once.
        if (m_held.exchange(true)) {
            m_inner.async(std::move(job));
            return;
        }
        // The wait sits inside the job, not in this function, so the caller returns at once and it
        // is the inner queue's thread that blocks.
        m_inner.async([this, job = std::move(job)] {
            // Signalled before the wait, so the test can tell that the start has been reached
            // while it is still held back.
            m_reached.release();
            m_release.acquire();
            job();
        });
    }
    void asyncAt(Clock::time_point when, Job job) override { m_inner.asyncAt(when, std::move(job)); }
    void sync(const Job &job) override { m_inner.sync(job); }

private:
    QSemaphore &m_reached;
    QSemaphore &m_release;
    std::atomic<bool> m_held{false};
    // Declared last and therefore destroyed first, while the semaphore references that the held
    // job reaches through this are still there.
    ThreadWatcherQueue m_inner{QStringLiteral("held-start")};
};

bool hasLocalBranch(const AppState &state, const QString &name)
{
    return std::any_of(state.session().branches->cbegin(), state.session().branches->cend(),
                       [&](const BranchInfo &branch) { return branch.name == name; });
}

class AppStateRefresh : public ::testing::Test {
protected:
    // Two commits give the tests a known count of 2 and two tracked files, so a later write to
    // a.txt or b.txt is a modification and not a new untracked file.
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second"));
    }
    // Takes the setup by value, so a test may pass a copy or move its own in. It asks for no
    // refresh itself; the tests that use it run one before they read the session's lists.
    std::unique_ptr<AppState> shown(AppStateSetup setup)
    {
        auto state = harness.make(std::move(setup));
        test::showRepository(*state, repository.path());
        return state;
    }

    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
};

TEST_F(AppStateRefresh, AnOlderSlowerCycleNeitherPublishesNorReportsItsFailure)
{
    // The older cycle first reads successfully but too late, then in the second round throws. The
    // flag is streamed into the expectations to tell the rounds apart.
    for (const bool olderFails : {false, true}) {
        // The hook captures this and the held ticket by reference, so both are declared before the
        // state and outlive it.
        QSemaphore releaseOlder;
        std::atomic<quint64> heldTicket{0};
        AppStateSetup setup = harness.setup();
        setup.beforeRefreshReads = [&](quint64 ticket) {
            if (ticket != heldTicket)
                return;
            // Blocks the thread doing the reads. This works because that is not the test's own
            // thread, which has to go on, finish the newer cycle and release this one.
            releaseOlder.acquire();
            // Thrown after the wait, so the failure arrives when the newer cycle has already
            // published its results.
            if (olderFails)
                throw std::runtime_error("the older read failed");
        };
        const auto state = shown(setup);
        ASSERT_TRUE(refreshed(*state));
        // Asking for the next generation uses one up, so the cycle started below gets the one
        // after it. If the call returns 5, ticket 6 is held and the newer cycle, with a later
        // ticket, passes the hook. Nothing else may take a ticket between this line and the older
        // refresh.
        heldTicket = state->session().activeService.get()->statusGeneration().nextGeneration() + 1;

        bool olderDone = false;
        state->session().refreshWorkingCopyAndRefs([&] { olderDone = true; });
        ASSERT_TRUE(refreshed(*state));
        // What the older cycle would read now is newer than what is shown; it must still not show.
        repository.createBranch(QStringLiteral("later"));
        releaseOlder.release();
        // The completion callback is expected even from a cycle that was superseded or failed.
        // Waiting for it also keeps the captured flag alive until the callback has run.
        ASSERT_TRUE(eventually([&] { return olderDone; }));

        EXPECT_FALSE(hasLocalBranch(*state, QStringLiteral("later"))) << olderFails;
        EXPECT_FALSE(state->lastError->has_value()) << olderFails;
        EXPECT_TRUE(state->activeActivities->isEmpty());
        // The next round creates the same branch again and needs it to be unlisted at the start,
        // so it is removed here.
        repository.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("later")});
    }
}

TEST_F(AppStateRefresh, TheNewestFailingCycleReportsOnlyToTheStatusBar)
{
    // Stays false for the first refresh, so there are good lists on screen for the failing cycle
    // to leave alone.
    std::atomic<bool> fail{false};
    AppStateSetup setup = harness.setup();
    setup.beforeRefreshReads = [&](quint64) {
        if (fail)
            throw std::runtime_error("branches could not be listed");
    };
    const auto state = shown(setup);
    ASSERT_TRUE(refreshed(*state));
    const QList<BranchInfo> before = state->session().branches;
    int statusBar = 0;
    test::countStatusBarChanges(*state, statusBar);
    QSignalSpy sessionChanges(&state->session(), &TrackedObject::changed);
    fail = true;
    // True here means that the cycle ended, not that it succeeded: the hook has thrown and the
    // helper is still expected to return true.
    ASSERT_TRUE(refreshed(*state));
    EXPECT_EQ(state->lastError.get(), QStringLiteral("branches could not be listed"));
    EXPECT_EQ(state->session().branches.get(), before);
    // A failing cycle must not even announce these values, which is stricter than the values being
    // equal afterwards.
    for (const SessionKey key : {SessionKey::status, SessionKey::worktrees, SessionKey::branches, SessionKey::tags,
                                 SessionKey::stashes, SessionKey::remotes, SessionKey::submodules})
        EXPECT_EQ(test::changeCount(sessionChanges, key), 0) << int(key);
    EXPECT_GE(statusBar, 1);
}

TEST_F(AppStateRefresh, TheCommitCountFollowsTheStatusAndTheCycleEndsWithIt)
{
    const auto state = shown(harness.setup());
    ASSERT_TRUE(refreshed(*state));
    ASSERT_EQ(state->session().totalCommitCount.get(), 2);
    repository.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("third"));
    // The commit raises the count to 3 and the edit changes the status, so one cycle has to
    // announce both and their order can be compared.
    repository.writeFile(QStringLiteral("a.txt"), "changed\n");
    QSignalSpy spy(&state->session(), &TrackedObject::changed);
    int statusBarAfterCount = 0;
    test::countChanges(state->session(), SessionKey::totalCommitCount, statusBarAfterCount);
    // Records the count at the moment the callback runs. If the cycle reported its end before the
    // count was in, this would hold 2 even though 3 appeared shortly after.
    std::optional<qint64> countWhenDone;
    state->session().refreshWorkingCopyAndRefs([&] { countWhenDone = state->session().totalCommitCount.get(); });
    ASSERT_TRUE(eventually([&] { return countWhenDone.has_value(); }));
    EXPECT_EQ(*countWhenDone, 3);
    EXPECT_GE(statusBarAfterCount, 1) << "the title shows the new count";
    const QList<SessionKey> keys = test::changedKeys<SessionKey>(spy);
    ASSERT_TRUE(keys.contains(SessionKey::status) && keys.contains(SessionKey::totalCommitCount));
    // Compares the first announcement of each key: the status must go out without waiting for the
    // count.
    EXPECT_LT(keys.indexOf(SessionKey::status), keys.indexOf(SessionKey::totalCommitCount));
    EXPECT_TRUE(state->activeActivities->isEmpty());
}

TEST_F(AppStateRefresh, OnlyListChangesReachTheSidebar)
{
    const auto state = shown(harness.setup());
    repository.writeFile(QStringLiteral("a.txt"), "changed\n");
    repository.writeFile(QStringLiteral("b.txt"), "changed\n");
    ASSERT_TRUE(refreshed(*state));
    QSignalSpy spy(&state->session(), &TrackedObject::changed);
    // What the sidebar lists besides the count of changed files.
    const auto sidebar = [&spy] {
        int changes = 0;
        for (const SessionKey key : {SessionKey::worktrees, SessionKey::branches, SessionKey::tags,
                                     SessionKey::stashes, SessionKey::remotes, SessionKey::submodules})
            changes += test::changeCount(spy, key);
        return changes;
    };

    ASSERT_TRUE(refreshed(*state));
    EXPECT_EQ(sidebar(), 0);
    EXPECT_EQ(test::changeCount(spy, SessionKey::status), 0) << "nothing new";

    // Staging alters the entry of a.txt, so the status is announced, but the number of changed
    // files stays at two and the sidebar has nothing new to list.
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    ASSERT_TRUE(refreshed(*state));
    EXPECT_EQ(sidebar(), 0) << "two changed files before and after";
    EXPECT_EQ(test::changeCount(spy, SessionKey::status), 1);

    repository.createBranch(QStringLiteral("topic"));
    ASSERT_TRUE(refreshed(*state));
    EXPECT_EQ(sidebar(), 1);
    EXPECT_EQ(test::changeCount(spy, SessionKey::status), 1) << "a new branch changes no file";
}

TEST_F(AppStateRefresh, StashSelectionFollowsDroppedStashes)
{
    struct Case {
        const char *name;
        int stashCount;
        QList<int> selected; // positions before the drop
        int dropped;
        std::optional<int> expected; // position after the drop
    };
    // Position 0 is the newest stash, and a drop moves the older ones up by one. Dropping 1 of
    // five brings the former 2 to position 1, which becomes selected; dropping the last of three
    // leaves 1 as the nearest. With 0 and 2 selected, dropping 2 just shrinks the selection to 0.
    const QList<Case> cases{
        {"second of five", 5, {1}, 1, 1},
        {"the last", 3, {2}, 2, 1},
        {"the only one", 1, {0}, 0, std::nullopt},
        {"one of two selected", 3, {0, 2}, 2, 0},
    };
    for (const Case &c : cases) {
        // Every case gets its own repository, so its stash list starts empty and the positions in
        // the table hold.
        test::TestRepository repo = test::TestRepository::init();
        repo.commitFile(QStringLiteral("s.txt"), "0\n", QStringLiteral("base"));
        for (int i = 0; i < c.stashCount; ++i) {
            // The content starts at 1 because the committed file holds 0; writing 0 would leave
            // nothing to stash. Each push puts the file back to the committed content.
            repo.writeFile(QStringLiteral("s.txt"), QByteArray::number(i + 1) + "\n");
            repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-m"),
                      QStringLiteral("stash %1").arg(i)});
        }
        const auto state = harness.make();
        test::showRepository(*state, repo.path());
        ASSERT_TRUE(refreshed(*state));
        state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::stashes);
        // Positions are turned into object ids before the drop, because the same position may name
        // another stash afterwards.
        QSet<QString> selection;
        for (const int position : c.selected)
            selection.insert(state->session().stashes->at(position).oid);
        state->stash().selectedStashOIDs = selection;

        repo.git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("stash@{%1}").arg(c.dropped)});
        ASSERT_TRUE(refreshed(*state));

        if (!c.expected) {
            EXPECT_TRUE(state->stash().selectedStashOIDs->isEmpty()) << c.name;
            EXPECT_FALSE(state->stash().selectedStash->has_value()) << c.name;
            continue;
        }
        // Looked up in the list as it stands after the drop, by the new position.
        const StashInfo expected = state->session().stashes->at(*c.expected);
        EXPECT_EQ(state->stash().selectedStashOIDs.get(), QSet<QString>{expected.oid}) << c.name;
        EXPECT_EQ(state->stash().selectedStash.get(), expected) << c.name;
        // The detail is loaded separately and may come after the refresh has ended, so it is
        // waited for.
        EXPECT_TRUE(eventually([&] { return state->stash().selectedStashDetail->has_value(); })) << c.name;
        EXPECT_EQ(state->stash().selectedStashDetail.get()->stash, expected) << c.name;
    }
}

TEST_F(AppStateRefresh, WorkingCopySelectionFollowsItsFile)
{
    struct Case {
        const char *name;
        QStringList change;
        bool selectedStaged;
        std::optional<bool> expectedStaged; // absent: deselected
    };
    // The first case selects the unstaged side and add moves it to the staged one; the second is
    // staged beforehand and reset moves it back. Commit and checkout leave a.txt without changes,
    // so there is no entry left to select.
    const QList<Case> cases{
        {"staged completely", {QStringLiteral("add"), QStringLiteral("a.txt")}, false, true},
        {"unstaged again", {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("a.txt")}, true, false},
        {"committed", {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("c")}, false, std::nullopt},
        {"discarded", {QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("a.txt")}, false,
         std::nullopt},
    };
    const auto state = shown(harness.setup());
    state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);
    int round = 0;
    for (const Case &c : cases) {
        // The number makes the content differ in every round. The third case commits "edited 3",
        // which the hard reset then keeps; writing the same text again would give the fourth case
        // no change to discard.
        repository.writeFile(QStringLiteral("a.txt"), "edited " + QByteArray::number(++round) + "\n");
        if (c.selectedStaged)
            repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        ASSERT_TRUE(refreshed(*state));
        ASSERT_EQ(state->session().status.get()->entries.size(), 1);
        state->workingCopy().selectedEntry = state->session().status.get()->entries.first();
        state->workingCopy().selectedEntryIsStaged = c.selectedStaged;
        // Emptied before counting starts, so a diff found after the refresh was loaded by that
        // refresh.
        state->workingCopy().currentDiff = std::nullopt;
        int diffCalls = 0;
        const QMetaObject::Connection counting = test::countChanges(state->workingCopy(), WorkingCopyKey::currentDiff, diffCalls);

        repository.gitAtNextDate(c.change);
        ASSERT_TRUE(refreshed(*state));

        if (!c.expectedStaged) {
            EXPECT_FALSE(state->workingCopy().selectedEntry->has_value()) << c.name;
            EXPECT_FALSE(state->workingCopy().currentDiff->has_value()) << c.name;
        } else {
            ASSERT_TRUE(state->workingCopy().selectedEntry->has_value()) << c.name;
            EXPECT_EQ(state->workingCopy().selectedEntryIsStaged.get(), *c.expectedStaged) << c.name;
            // Read without waiting: the diff has to be there by the time the refresh reports its
            // end.
            EXPECT_TRUE(state->workingCopy().currentDiff->has_value()) << c.name;
        }
        // Exactly one announcement is expected in each case, including those where the file is
        // deselected and the diff was empty already.
        EXPECT_EQ(diffCalls, 1) << c.name;
        // The counter belongs to this round while the state lives on, so the connection must go
        // before the next round or it would write to a dead variable.
        QObject::disconnect(counting);
        repository.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard")});
    }
}

TEST_F(AppStateRefresh, ParentBranchCheckRunsOnlyWhenBranchTipsMove)
{
    // All three branches start at the same commit, then develop gains one, which leaves work
    // exactly 1 behind it. The forced rename gives the first branch the name main whatever it was
    // called at init.
    repository.createBranch(QStringLiteral("develop"));
    repository.git({QStringLiteral("branch"), QStringLiteral("-M"), QStringLiteral("main")});
    repository.createBranch(QStringLiteral("work"));
    repository.checkout(QStringLiteral("develop"));
    repository.commitFile(QStringLiteral("d.txt"), "d\n", QStringLiteral("on develop"));
    repository.checkout(QStringLiteral("work"));
    const auto state = shown(harness.setup());

    ASSERT_TRUE(refreshed(*state));
    ASSERT_TRUE(eventually([&] { return state->session().parentBranchSync->has_value(); }));
    EXPECT_EQ(state->session().parentBranchSync.get()->parentBranch, QStringLiteral("develop"));
    EXPECT_EQ(state->session().parentBranchSync.get()->behindCount, 1);
    // The task handle identifies the check that ran; finding the same one after another refresh
    // shows that no second check replaced it.
    const TaskHandle firstCheck = state->session().parentSyncTask;
    ASSERT_TRUE(refreshed(*state));
    EXPECT_EQ(state->session().parentSyncTask.get(), firstCheck) << "unchanged tips start no check";

    repository.checkout(QStringLiteral("main"));
    ASSERT_TRUE(refreshed(*state));
    EXPECT_FALSE(state->session().parentBranchSync->has_value());
    // The remembered key has to go with the result, as main is shown with no parent branch to
    // compare with.
    EXPECT_FALSE(state->session().parentSyncCacheKey->has_value());
}

TEST_F(AppStateRefresh, WatcherRefreshesOnOutsideEditsOnlyInTheWorkspace)
{
    const auto state = harness.make();
    ASSERT_TRUE(test::finishes([&](auto done) { state->session().openRepository(repository.path(), true, done); }));
    // A status that has not been read yet counts as having no entry, so this can be polled at any
    // time.
    const auto hasEntry = [&](const QString &path) {
        const auto &status = state->session().status.get();
        return status && std::any_of(status->entries.cbegin(), status->entries.cend(),
                                     [&](const WorkingTreeEntry &entry) { return entry.path == path; });
    };
    // The test asks for no refresh from here on, so the file can show up only through the watcher.
    repository.writeFile(QStringLiteral("outside.txt"), "x\n");
    EXPECT_TRUE(eventually([&] { return hasEntry(QStringLiteral("outside.txt")); }, 10000));

    state->showRepositoriesHome();
    const std::shared_ptr<FSEventsWatcher> watcher = state->session().watcher;
    EXPECT_FALSE(watcher->isWatching());

    // Back in the workspace the window catches up with what changed meanwhile, and watches again.
    repository.writeFile(QStringLiteral("away.txt"), "x\n");
    state->appMode = AppViewMode::repositoryWorkspace;
    EXPECT_TRUE(eventually([&] { return hasEntry(QStringLiteral("away.txt")); }, 10000));
    // Taken from the session again and not from the pointer kept above, so the check holds whether
    // the watcher was restarted or replaced.
    ASSERT_TRUE(state->session().watcher.get());
    EXPECT_TRUE(state->session().watcher.get()->isWatching());
    repository.writeFile(QStringLiteral("again.txt"), "x\n");
    EXPECT_TRUE(eventually([&] { return hasEntry(QStringLiteral("again.txt")); }, 10000));
}

TEST_F(AppStateRefresh, AnEditWhileTheWatcherStillStartsIsShownOnceItWatches)
{
    QSemaphore reached;
    QSemaphore release;
    AppStateSetup setup = harness.setup();
    setup.makeWatcherQueue = [&] { return std::make_shared<HeldStartQueue>(reached, release); };
    const auto state = harness.make(std::move(setup));
    // Before the state goes, whatever fails: its watcher's stop waits for the start.
    const auto releaseAtEnd = qScopeGuard([&] { release.release(); });
    // The opening's refresh has read the working copy before any folder is watched.
    ASSERT_TRUE(test::finishes([&](auto done) { state->session().openRepository(repository.path(), true, done); }));
    // Waits up to ten seconds for the watcher's thread to arrive at its start, so that the file
    // below is surely written before watching begins.
    ASSERT_TRUE(reached.tryAcquire(1, 10000));
    // The workspace is already shown although the start is still blocked: opening a repository
    // does not wait for the watcher.
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoryWorkspace);
    repository.writeFile(QStringLiteral("during-start.txt"), "x\n");
    const auto shown = [&] {
        const auto &status = state->session().status.get();
        return status && std::any_of(status->entries.cbegin(), status->entries.cend(), [](const WorkingTreeEntry &entry) {
                   return entry.path == QStringLiteral("during-start.txt");
               });
    };
    EXPECT_FALSE(shown());
    release.release();
    // The edit came before the watch and the test requests no refresh, so the working copy has to
    // be read again once the watcher is up.
    EXPECT_TRUE(eventually(shown, 10000));
    EXPECT_TRUE(state->session().watcher.get()->isWatching());
}

} // namespace
} // namespace brindlemoor

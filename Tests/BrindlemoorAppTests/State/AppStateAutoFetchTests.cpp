// The automatic fetch against a local bare remote, with the period measured on a clock moved by hand.

#include "State/StateTestSupport.h"
#include "State/Session/SessionState.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace brindlemoor {
namespace {

using test::eventually;

bool hasBranch(const AppState &state, const QString &name)
{
    return std::any_of(state.session().branches->cbegin(), state.session().branches->cend(),
                       [&](const BranchInfo &branch) { return branch.name == name; });
}

bool autoFetchBegun(const AppState &state)
{
    for (const ActivityItem &item : state.pendingActivityItems()) {
        if (item.title == QStringLiteral("Auto-fetching…"))
            return true;
    }
    return false;
}

class AppStateAutoFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        remote = std::make_unique<test::TestRepository>(repository.addBareRemote());
        harness.storePreferences([](AppPreferences &p) { p.autoFetchInterval = AutoFetchInterval::fiveMinutes; });
        state = harness.make();
        test::showRepository(*state, repository.path());
        refresh();
    }
    void refresh()
    {
        ASSERT_TRUE(test::refreshes(*state));
    }
    // A branch that only the remote has, so that only a fetch brings it here.
    void pushNewBranchToRemote(const QString &name)
    {
        test::runGit(remote->path(), {QStringLiteral("branch"), name, QStringLiteral("HEAD")});
    }

    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    std::unique_ptr<test::TestRepository> remote;
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateAutoFetch, FetchesOnePeriodAfterTheStartThenRefreshes)
{
    ASSERT_FALSE(state->session().remotes->isEmpty());
    pushNewBranchToRemote(QStringLiteral("feature"));
    harness.clock->advance(5min - 1s);
    EXPECT_FALSE(autoFetchBegun(*state));
    harness.clock->advance(1s);
    EXPECT_TRUE(autoFetchBegun(*state));
    // The refresh ends once its commit count has landed too, after the lists are shown.
    ASSERT_TRUE(eventually([&] {
        return hasBranch(*state, QStringLiteral("origin/feature")) && state->pendingActivityItems().isEmpty();
    }));
    EXPECT_FALSE(state->lastError->has_value());

    // And again one period later.
    pushNewBranchToRemote(QStringLiteral("second"));
    ASSERT_TRUE(eventually([&] { return harness.clock->pendingSleeps() == 1; }));
    harness.clock->advance(5min);
    ASSERT_TRUE(eventually([&] { return hasBranch(*state, QStringLiteral("origin/second")); }));
}

TEST_F(AppStateAutoFetch, ARestartCountsTheNewPeriodFromTheChange)
{
    state->updatePreferences([](AppPreferences &p) { p.autoFetchInterval = AutoFetchInterval::sixtyMinutes; });
    harness.clock->advance(10min);
    state->updatePreferences([](AppPreferences &p) { p.autoFetchInterval = AutoFetchInterval::fifteenMinutes; });
    harness.clock->advance(15min - 1s);
    EXPECT_FALSE(autoFetchBegun(*state));
    harness.clock->advance(1s);
    EXPECT_TRUE(autoFetchBegun(*state));
}

TEST_F(AppStateAutoFetch, NeverStopsTheTimerAndSwitchingBackStartsANewOne)
{
    state->updatePreferences([](AppPreferences &p) { p.autoFetchInterval = AutoFetchInterval::never; });
    EXPECT_TRUE(state->autoFetchTask->isCancelled());
    EXPECT_EQ(harness.clock->pendingSleeps(), 0);
    harness.clock->advance(2h);
    EXPECT_FALSE(autoFetchBegun(*state));

    state->updatePreferences([](AppPreferences &p) { p.autoFetchInterval = AutoFetchInterval::fiveMinutes; });
    harness.clock->advance(5min);
    EXPECT_TRUE(autoFetchBegun(*state));
}

TEST_F(AppStateAutoFetch, SleepsOnWhereThereIsNothingToFetch)
{
    struct Case {
        const char *name;
        std::function<void(AppState &)> arrange;
    };
    const Case cases[] = {
        {"home shown", [](AppState &s) { s.appMode = AppViewMode::repositoriesHome; }},
        {"services hub shown", [](AppState &s) { s.appMode = AppViewMode::servicesHub; }},
        {"no remotes", [](AppState &s) { s.session().remotes = {}; }},
        {"no repository", [](AppState &s) { s.session().activeService = nullptr; }},
    };
    for (const Case &c : cases) {
        test::showRepository(*state, repository.path());
        refresh();
        c.arrange(*state);
        harness.clock->advance(5min);
        EXPECT_FALSE(autoFetchBegun(*state)) << c.name;
        EXPECT_EQ(harness.clock->pendingSleeps(), 1) << c.name << ": the timer sleeps on";
    }
}

TEST_F(AppStateAutoFetch, AFailingFetchShowsNothingAndStillRefreshes)
{
    repository.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                    harness.folder().filePath(QStringLiteral("gone.git"))});
    repository.writeFile(QStringLiteral("new.txt"), "new\n");
    harness.clock->advance(5min);
    ASSERT_TRUE(eventually([&] {
        return state->session().status->has_value() && state->session().status.get()->entries.size() == 1
            && state->pendingActivityItems().isEmpty();
    }));
    EXPECT_FALSE(state->lastError->has_value());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
    EXPECT_TRUE(state->pendingActivityItems().isEmpty());
    EXPECT_TRUE(state->activeActivities->isEmpty());
}

TEST_F(AppStateAutoFetch, AClosedWindowsTimerEnds)
{
    state.reset();
    EXPECT_EQ(harness.clock->pendingSleeps(), 0);
    harness.clock->advance(1h);
}

} // namespace
} // namespace brindlemoor

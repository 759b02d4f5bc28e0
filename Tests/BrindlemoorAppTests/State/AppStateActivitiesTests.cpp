// Activities and status messages on a clock moved by hand: delays, the completion message's life,
// progress clamping and the error texts of dismissal and large files.

#include "State/StateTestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace brindlemoor {
namespace {

class AppStateActivities : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = harness.make();
        test::countStatusBarChanges(*state, statusBarCalls);
    }
    // An undelayed activity that ends at once with a completion message.
    void finish(const QString &title, const QString &message)
    {
        state->endActivity(state->beginActivity(title, std::nullopt, 0), message);
    }
    [[nodiscard]] QStringList visibleTitles() const
    {
        QStringList titles;
        for (const ActivityItem &item : state->activeActivities.get())
            titles.append(item.title);
        return titles;
    }

    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    int statusBarCalls = 0;
};

TEST_F(AppStateActivities, DelayedActivityEndedEarlyIsNeverShown)
{
    const QUuid id = state->beginActivity(QStringLiteral("Opening repo…"), std::nullopt, 150);
    harness.clock->advance(100ms);
    state->endActivity(id, std::nullopt);
    harness.clock->advance(1s);
    EXPECT_TRUE(state->activeActivities->isEmpty());
    EXPECT_TRUE(state->pendingActivityItems().isEmpty());
    EXPECT_TRUE(state->pendingActivityTasks().isEmpty());
    EXPECT_EQ(statusBarCalls, 0);
}

TEST_F(AppStateActivities, DelayedActivityShowsWhenItOutlastsItsDelay)
{
    const QDateTime begun = harness.clock->now();
    const QUuid id = state->beginActivity(QStringLiteral("Refreshing repository…"), std::nullopt, 250);
    state->updateActivity(id, QStringLiteral("Still refreshing…"), 0.5);
    EXPECT_EQ(statusBarCalls, 0) << "a pending activity changes silently";
    harness.clock->advance(249ms);
    EXPECT_TRUE(state->activeActivities->isEmpty());
    harness.clock->advance(1ms);
    ASSERT_EQ(state->activeActivities->size(), 1);
    const ActivityItem shown = state->activeActivities->first();
    EXPECT_EQ(shown.title, QStringLiteral("Still refreshing…"));
    EXPECT_EQ(shown.progress, 0.5);
    EXPECT_EQ(shown.startedAt, begun);
    EXPECT_EQ(statusBarCalls, 1);
    state->endActivity(id, std::nullopt);
    EXPECT_TRUE(state->activeActivities->isEmpty());
    EXPECT_EQ(statusBarCalls, 2);
}

TEST_F(AppStateActivities, UndelayedActivityIsVisibleAtOnceAndProgressIsClamped)
{
    const QUuid id = state->beginActivity(QStringLiteral("Cloning repository…"), std::nullopt, 0);
    EXPECT_EQ(visibleTitles(), QStringList{QStringLiteral("Cloning repository…")});
    EXPECT_EQ(statusBarCalls, 1);
    const std::pair<double, double> clamps[] = {{1.7, 1.0}, {-0.2, 0.0}, {0.25, 0.25}};
    for (const auto &[given, stored] : clamps) {
        state->updateActivity(id, std::nullopt, given);
        EXPECT_EQ(state->activeActivities->first().progress, stored) << given;
    }
    EXPECT_EQ(state->activeActivities->first().title, QStringLiteral("Cloning repository…"));
    state->updateActivity(QUuid::createUuid(), QStringLiteral("nobody"), 1.0);
    EXPECT_EQ(statusBarCalls, 4);
}

TEST_F(AppStateActivities, CompletionMessageLivesTwoPointSixSecondsAfterTheLastEnd)
{
    const QUuid first = state->beginActivity(QStringLiteral("One…"), std::nullopt, 0);
    const QUuid second = state->beginActivity(QStringLiteral("Two…"), std::nullopt, 0);
    state->endActivity(first, QStringLiteral("One succeeded"));
    harness.clock->advance(1s);
    state->endActivity(second, QStringLiteral("Two succeeded"));
    EXPECT_EQ(state->transientStatusMessage.get(), QStringLiteral("Two succeeded"));
    harness.clock->advance(1600ms);
    EXPECT_EQ(state->transientStatusMessage.get(), QStringLiteral("Two succeeded"));
    const int callsBeforeClear = statusBarCalls;
    harness.clock->advance(1000ms);
    EXPECT_FALSE(state->transientStatusMessage->has_value());
    EXPECT_EQ(statusBarCalls, callsBeforeClear + 1);
}

TEST_F(AppStateActivities, BeginningAnyActivityWithdrawsTheCompletionMessage)
{
    finish(QStringLiteral("Stage…"), QStringLiteral("Stage succeeded"));
    const int calls = statusBarCalls;
    state->beginActivity(QStringLiteral("Refreshing repository…"), std::nullopt, 250);
    EXPECT_FALSE(state->transientStatusMessage->has_value());
    EXPECT_TRUE(state->transientStatusTask().isCancelled());
    EXPECT_EQ(statusBarCalls, calls);
}

TEST_F(AppStateActivities, AShownErrorIsNeverCoveredByACompletionMessage)
{
    state->lastError = QStringLiteral("Merge failed badly");
    const TaskHandle taskBefore = state->transientStatusTask();
    finish(QStringLiteral("Fetch…"), QStringLiteral("Fetch succeeded"));
    EXPECT_FALSE(state->transientStatusMessage->has_value());
    EXPECT_EQ(state->transientStatusTask(), taskBefore);
}

TEST_F(AppStateActivities, ClearingLeavesAMessageThatReplacedItsOwn)
{
    finish(QStringLiteral("Push…"), QStringLiteral("Push succeeded"));
    state->transientStatusMessage = QStringLiteral("Copied 3 commands to the clipboard");
    harness.clock->advance(3s);
    EXPECT_EQ(state->transientStatusMessage.get(), QStringLiteral("Copied 3 commands to the clipboard"));
}

TEST_F(AppStateActivities, ErrorTexts)
{
    state->dismissLastError();
    EXPECT_EQ(statusBarCalls, 0);

    state->reportUnrecoverableLargeFiles({});
    EXPECT_FALSE(state->lastError->has_value());
    state->reportUnrecoverableLargeFiles({QStringLiteral("media/big.mov"), QStringLiteral("dump.bin")});
    EXPECT_EQ(state->lastError.get(),
              QStringLiteral("Undo cannot restore media/big.mov, dump.bin: larger than 256.0 MB, so its content was "
                             "not journaled."));
    EXPECT_EQ(statusBarCalls, 1);

    state->dismissLastError();
    EXPECT_FALSE(state->lastError->has_value());
    EXPECT_EQ(statusBarCalls, 2);
}

TEST_F(AppStateActivities, ClosedWindowLeavesNoSleepBehind)
{
    state->beginActivity(QStringLiteral("Indexing repositories…"), std::nullopt, 250);
    finish(QStringLiteral("Push…"), QStringLiteral("Push succeeded"));
    state.reset();
    EXPECT_EQ(harness.clock->pendingSleeps(), 0);
    harness.clock->advance(1min);
}

} // namespace
} // namespace brindlemoor

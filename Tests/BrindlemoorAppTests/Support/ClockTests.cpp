// The system clock's sleeps on the Qt event loop: they fire once, and a cancelled or orphaned sleep
// leaves nothing behind.

#include "Support/Clock.h"
#include "Support/TaskHandle.h"

#include "State/StateTestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace brindlemoor {
namespace {

using test::eventually;

TEST(SystemClock, SleepFiresOnceAndACancelledOneNever)
{
    QObject context;
    const std::shared_ptr<Clock> clock = Clock::system();
    int fired = 0;
    int cancelledFired = 0;
    const TaskHandle cancelled = TaskHandle::start();
    clock->sleep(30s, cancelled.token(), &context, [&] { ++cancelledFired; });
    clock->sleep(5ms, {}, &context, [&] { ++fired; });
    ASSERT_TRUE(eventually([&] { return fired == 1; }));

    cancelled.cancel();
    // The timer of a cancelled sleep is gone at once, so nothing is left to fire.
    ASSERT_TRUE(eventually([&] { return context.children().isEmpty(); }));
    EXPECT_EQ(cancelledFired, 0);
    EXPECT_EQ(fired, 1);
}

TEST(SystemClock, SleepEndsWithItsContext)
{
    bool fired = false;
    auto context = std::make_unique<QObject>();
    Clock::system()->sleep(1ms, {}, context.get(), [&] { fired = true; });
    context.reset();
    QObject probe;
    bool probeFired = false;
    Clock::system()->sleep(20ms, {}, &probe, [&] { probeFired = true; });
    ASSERT_TRUE(eventually([&] { return probeFired; }));
    EXPECT_FALSE(fired);
}

} // namespace
} // namespace brindlemoor

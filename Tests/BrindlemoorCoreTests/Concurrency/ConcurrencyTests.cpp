#include "Concurrency/CancellationToken.h"
#include "Concurrency/Channel.h"
#include "Concurrency/FifoMutex.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/ThreadPool.h"

#include "Support/Eventually.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

namespace {

// Runs `wait` on a thread of its own; the future says whether the wait ended in a cancellation.
std::future<bool> endsCancelled(std::function<void()> wait)
{
    return std::async(std::launch::async, [wait = std::move(wait)] {
        try {
            wait();
            return false;
        } catch (const CancelledError &) {
            return true;
        }
    });
}

// Sends 1 and 2, then ends the stream with an error.
void sendTwoThenFail(Channel<int> &channel)
{
    channel.send(1);
    channel.send(2);
    channel.close(std::make_exception_ptr(std::runtime_error("broken")));
}

} // namespace

TEST(FifoMutexTest, AdmitsWaitersInArrivalOrder)
{
    FifoMutex mutex;
    mutex.lock();
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::thread> threads;
    for (int i = 1; i <= 3; ++i) {
        threads.emplace_back([&, i] {
            FifoLockGuard guard(mutex);
            std::lock_guard lock(orderMutex);
            order.push_back(i);
        });
        ASSERT_TRUE(eventually([&] { return mutex.waiterCount() == i; }));
    }
    mutex.unlock();
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(mutex.isLocked());
}

TEST(FifoMutexTest, CancelledWaiterLeavesNoTicketBehind)
{
    FifoMutex mutex;
    mutex.lock();
    CancellationSource source;
    auto cancelled = endsCancelled([&] { mutex.lock(source.token()); });
    ASSERT_TRUE(eventually([&] { return mutex.waiterCount() == 1; }));
    auto next = std::async(std::launch::async, [&] {
        FifoLockGuard guard(mutex);
        return true;
    });
    ASSERT_TRUE(eventually([&] { return mutex.waiterCount() == 2; }));
    source.cancel();
    EXPECT_TRUE(cancelled.get());
    EXPECT_EQ(mutex.waiterCount(), 1);
    mutex.unlock();
    EXPECT_TRUE(next.get());
    EXPECT_FALSE(mutex.isLocked());
}

TEST(ChannelTest, CancellationReachesBlockedConsumer)
{
    Channel<int> channel;
    CancellationSource source;
    auto consumer = endsCancelled([&] { channel.next(source.token()); });
    std::this_thread::sleep_for(20ms);
    source.cancel();
    ASSERT_EQ(consumer.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(consumer.get());
}

TEST(ChannelTest, DeliversValuesThenTheProducersError)
{
    Channel<int> channel;
    sendTwoThenFail(channel);
    EXPECT_EQ(channel.next(), 1);
    EXPECT_EQ(channel.next(), 2);
    EXPECT_THROW(channel.next(), std::runtime_error);
    EXPECT_EQ(channel.next(), std::nullopt);
}

TEST(ChannelTest, TryNextTakesOnlyWhatWaitsAndLeavesTheEndAndTheErrorToNext)
{
    Channel<int> channel;
    EXPECT_EQ(channel.tryNext(), std::nullopt);
    sendTwoThenFail(channel);
    EXPECT_EQ(channel.tryNext(), 1);
    EXPECT_EQ(channel.tryNext(), 2);
    EXPECT_EQ(channel.tryNext(), std::nullopt);
    EXPECT_THROW(channel.next(), std::runtime_error);
}

TEST(ChannelTest, BoundedChannelHoldsProducerBackAndConsumerCancelReleasesIt)
{
    Channel<int> channel(2);
    std::atomic<int> sent{0};
    std::atomic<bool> hookRan{false};
    channel.setOnCancel([&] { hookRan = true; });
    auto producer = std::async(std::launch::async, [&] {
        for (int i = 0; i < 100; ++i) {
            if (!channel.send(i))
                return false;
            ++sent;
        }
        return true;
    });
    ASSERT_TRUE(eventually([&] { return sent == 2; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(sent, 2); // waiting for room
    EXPECT_EQ(channel.next(), 0);
    ASSERT_TRUE(eventually([&] { return sent == 3; }));
    channel.cancel();
    ASSERT_EQ(producer.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(producer.get());
    EXPECT_TRUE(hookRan);
}

TEST(TaskGroupTest, FirstFailureCancelsTheRestAndIsRethrown)
{
    std::atomic<bool> siblingSawCancel{false};
    std::atomic<bool> siblingStarted{false};
    const auto start = std::chrono::steady_clock::now();
    TaskGroup group;
    group.spawn([&](const CancellationToken &token) {
        siblingStarted = true;
        try {
            cancellableSleep(10s, token);
        } catch (const CancelledError &) {
            siblingSawCancel = true;
            throw;
        }
    });
    group.spawn([&](const CancellationToken &) {
        // Fails only once the sibling is asleep, so the sibling is there to see the cancellation.
        (void)eventually([&] { return siblingStarted.load(); });
        throw std::runtime_error("first failure");
    });
    try {
        group.wait();
        FAIL() << "expected the failure";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "first failure");
    }
    EXPECT_TRUE(siblingSawCancel);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(TaskGroupTest, ParentCancellationEndsTheGroupWithCancelledError)
{
    CancellationSource parent;
    TaskGroup group(parent.token());
    group.spawn([](const CancellationToken &token) { cancellableSleep(10s, token); });
    std::this_thread::sleep_for(10ms);
    parent.cancel();
    EXPECT_THROW(group.wait(), CancelledError);
}

TEST(TaskGroupTest, NestedWaitsDoNotStarveASmallPool)
{
    // Every level waits for jobs it queued itself; on a pool bounded to two threads this would hang.
    std::atomic<int> leaves{0};
    std::function<void(int, const CancellationToken &)> level = [&](int depth, const CancellationToken &token) {
        if (depth == 0) {
            std::this_thread::sleep_for(5ms);
            ++leaves;
            return;
        }
        TaskGroup group(token);
        for (int i = 0; i < 4; ++i)
            group.spawn([&, depth](const CancellationToken &inner) { level(depth - 1, inner); });
        group.wait();
    };
    auto done = std::async(std::launch::async, [&] {
        TaskGroup root;
        root.spawn([&](const CancellationToken &token) { level(3, token); });
        root.wait();
    });
    ASSERT_EQ(done.wait_for(30s), std::future_status::ready);
    done.get();
    EXPECT_EQ(leaves, 64);
}

// Several threads queue at once, and jobs queue more from inside: each job runs once, and on one
// worker each queuing thread's jobs run in the order it queued them, whether or not the queuing
// thread gives way to the worker it woke.
TEST(ThreadPoolTest, QueuedJobsRunOnceAndInOrderWhateverTheWake)
{
    constexpr int submitters = 4;
    constexpr int perSubmitter = 300;
    for (const auto wake : {ThreadPool::Wake::queue, ThreadPool::Wake::yieldToWorker}) {
        for (const std::size_t threads : {std::size_t(1), std::size_t(4)}) {
            SCOPED_TRACE(testing::Message() << "yields " << (wake == ThreadPool::Wake::yieldToWorker) << ", threads " << threads);
            // Idle workers stay far longer than the wait below: a worker that is never woken would
            // otherwise time out, and the job would start on a new thread.
            ThreadPool pool("order", threads, 10min, wake);
            std::mutex mutex;
            std::vector<std::vector<int>> ran(submitters + 1);
            std::atomic<int> finished{0};
            const auto record = [&](int submitter, int step) {
                {
                    std::lock_guard lock(mutex);
                    ran[submitter].push_back(step);
                }
                ++finished;
            };
            std::vector<std::thread> queuing;
            for (int submitter = 0; submitter < submitters; ++submitter) {
                queuing.emplace_back([&, submitter] {
                    for (int step = 0; step < perSubmitter; ++step) {
                        pool.submit([&, submitter, step] {
                            record(submitter, step);
                            // Every tenth job queues one more, as a job's continuation does.
                            if (step % 10 == 0)
                                pool.submit([&, step] { record(submitters, step); });
                        });
                        // Now and then the worker catches up and goes idle, so the next job wakes it.
                        if (step % 50 == 0)
                            std::this_thread::sleep_for(1ms);
                    }
                });
            }
            for (std::thread &thread : queuing)
                thread.join();
            const int expected = submitters * perSubmitter + submitters * (perSubmitter / 10);
            ASSERT_TRUE(pool.waitUntilIdle(30s));
            EXPECT_EQ(finished.load(), expected);
            std::lock_guard lock(mutex);
            for (int submitter = 0; submitter < submitters; ++submitter) {
                std::vector<int> steps = ran[submitter];
                ASSERT_EQ(steps.size(), std::size_t(perSubmitter));
                if (threads == 1) {
                    EXPECT_TRUE(std::is_sorted(steps.cbegin(), steps.cend()));
                } else {
                    std::sort(steps.begin(), steps.end());
                    EXPECT_EQ(std::adjacent_find(steps.cbegin(), steps.cend()), steps.cend());
                }
            }
            EXPECT_EQ(ran[submitters].size(), std::size_t(submitters * (perSubmitter / 10)));
        }
    }
}

TEST(ThreadPoolTest, AsyncReturnsResultsAndExceptions)
{
    ThreadPool pool("test", 2, 100ms);
    auto value = pool.async([] { return 42; });
    auto failure = pool.async([]() -> int { throw std::runtime_error("x"); });
    EXPECT_EQ(value.get(), 42);
    EXPECT_THROW(failure.get(), std::runtime_error);
}

TEST(CancellationTest, SleepEndsEarlyWhenCancelled)
{
    CancellationSource source;
    auto sleeper = endsCancelled([&] { cancellableSleep(10s, source.token()); });
    std::this_thread::sleep_for(10ms);
    source.cancel();
    ASSERT_EQ(sleeper.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(sleeper.get());
}

TEST(CancellationTest, LinkedSourceFollowsItsParent)
{
    CancellationSource parent;
    CancellationSource child(parent.token());
    EXPECT_FALSE(child.isCancelled());
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
}

// What a job holds may queue work on the same pool as it goes away, as a service handed back with
// its last reference queues its own close.
TEST(ThreadPoolTest, WhatAJobHoldsGoesAwayOutsideThePoolsLock)
{
    struct QueuesWhenDestroyed {
        QueuesWhenDestroyed(ThreadPool &target, std::atomic<bool> &flag) : pool(target), ran(flag) {}
        ~QueuesWhenDestroyed() { pool.submit([&ran = ran] { ran = true; }); }
        ThreadPool &pool;
        std::atomic<bool> &ran;
    };
    auto *pool = new ThreadPool("holds", 2, 30s);
    std::atomic<bool> ran{false};
    pool->submit([held = std::make_shared<QueuesWhenDestroyed>(*pool, ran)] {});

    const bool queuedJobRan = eventually([&] { return ran.load(); });
    EXPECT_TRUE(queuedJobRan);
    // A pool whose worker waits on its own lock can never be destroyed.
    if (queuedJobRan)
        delete pool;
}

TEST(ThreadPoolTest, WaitUntilIdleWaitsForRunningAndQueuedJobs)
{
    ThreadPool pool("rest", 1, 30s);
    EXPECT_TRUE(pool.waitUntilIdle(0ms)); // nothing ever ran

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> finished{0};
    pool.submit([released, &finished] {
        released.wait();
        ++finished;
    });
    pool.submit([&finished] { ++finished; }); // queued behind the first on the pool's one thread
    EXPECT_FALSE(pool.waitUntilIdle(50ms));

    std::thread releaser([&release] {
        std::this_thread::sleep_for(20ms);
        release.set_value();
    });
    EXPECT_TRUE(pool.waitUntilIdle(10s));
    EXPECT_EQ(finished.load(), 2);
    releaser.join();
}

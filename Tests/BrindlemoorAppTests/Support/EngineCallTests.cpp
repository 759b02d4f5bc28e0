// Engine calls and streams between the I/O pool and the GUI thread: where they run, what a failure
// and a cancellation deliver, and what is dropped.

#include "Git/GitCommandResult.h"
#include "Support/EngineCall.h"
#include "Support/StreamPump.h"

#include "State/StateTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace brindlemoor {
namespace {

using test::eventually;

TEST(EngineCall, RunsOffTheGuiThreadAndDeliversOnIt)
{
    QObject receiver;
    std::atomic<QThread *> workThread = nullptr;
    QThread *deliveryThread = nullptr;
    std::optional<int> value;
    EngineCall::start(
        &receiver,
        [&](const CancellationToken &) {
            workThread = QThread::currentThread();
            return 42;
        },
        [&](const EngineOutcome<int> &outcome) {
            deliveryThread = QThread::currentThread();
            value = outcome.value;
        });
    ASSERT_TRUE(eventually([&] { return value.has_value(); }));
    EXPECT_EQ(*value, 42);
    EXPECT_NE(workThread.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(deliveryThread, QCoreApplication::instance()->thread());
}

TEST(EngineCall, FailureTextIsRedactedAndCancellationIsNoError)
{
    struct Case {
        const char *name;
        std::function<void(const CancellationToken &)> work;
        bool cancelBeforeDelivery;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"engine failure",
         [](const CancellationToken &) {
             throw GitError::operationFailed(QStringLiteral("could not read https://alice:s3cret@example.com/r.git"));
         },
         false, QStringLiteral("could not read https://***@example.com/r.git")},
        {"cancellation thrown", [](const CancellationToken &) { throw CancelledError(); }, false, std::nullopt},
        {"success after the token was cancelled", [](const CancellationToken &) {}, true, std::nullopt},
    };
    for (const Case &c : cases) {
        QObject receiver;
        CancellationSource source;
        std::optional<EngineOutcome<std::monostate>> delivered;
        EngineCall::start(&receiver, c.work, [&](EngineOutcome<std::monostate> outcome) { delivered = outcome; },
                          EngineCallOptions::cancelledBy(source.token()));
        if (c.cancelBeforeDelivery)
            source.cancel();
        ASSERT_TRUE(eventually([&] { return delivered.has_value(); })) << c.name;
        EXPECT_EQ(delivered->error, c.error) << c.name;
        EXPECT_EQ(delivered->cancelled(), !c.error) << c.name;
    }
}

// Set when the delivery closure is destroyed: then its queued call has been handled or dropped.
struct Sentinel {
    std::atomic<bool> *destroyed;
    ~Sentinel() { *destroyed = true; }
};

TEST(EngineCall, DropsDeliveryToAGoneReceiverAndToAStaleLoad)
{
    for (const bool stale : {false, true}) {
        auto receiver = std::make_unique<QObject>();
        std::atomic<bool> release = false;
        std::atomic<bool> sentinelGone = false;
        bool delivered = false;
        bool dropped = false;
        auto sentinel = std::make_shared<Sentinel>(&sentinelGone);
        EngineCallOptions options;
        if (stale) {
            options.isCurrent = [] { return false; };
            options.whenDropped = [&] { dropped = true; };
        }
        EngineCall::start(
            receiver.get(),
            [&](const CancellationToken &) {
                while (!release)
                    std::this_thread::yield();
            },
            [&, sentinel](const EngineOutcome<std::monostate> &) { delivered = true; }, options);
        sentinel.reset();
        if (!stale)
            receiver.reset();
        release = true;
        ASSERT_TRUE(eventually([&] { return sentinelGone.load(); }));
        EXPECT_FALSE(delivered) << (stale ? "stale" : "receiver gone");
        EXPECT_EQ(dropped, stale);
    }
}

TEST(StreamPump, HandsABurstOverAsOneBatch)
{
    QObject receiver;
    std::atomic<int> produced = 0;
    std::atomic<bool> ended = false;
    QList<QList<int>> batches;
    CancellationSource source;
    StreamPump<int>::start(
        &receiver, source.token(),
        [&](const CancellationToken &) -> std::optional<int> {
            if (produced == 50) {
                ended = true;
                return std::nullopt;
            }
            return produced++;
        },
        [&](QList<int> batch) { batches.append(batch); });
    // The GUI thread takes nothing until the producer is through, so everything waits in one batch.
    const QDeadlineTimer deadline(30000);
    while (!ended && !deadline.hasExpired())
        std::this_thread::yield();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(eventually([&] { return !batches.isEmpty(); }));
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches.first().size(), 50);
    EXPECT_EQ(batches.first().last(), 49);
}

} // namespace
} // namespace brindlemoor

#include "Git/CommonDirCoordinator.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Git/RepositoryContext.h"

#include "Support/Eventually.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

namespace {

std::shared_ptr<const GitRunner> coordinatorRunner()
{
    return std::make_shared<const GitRunner>(std::make_shared<GitTranscriptStore>(500));
}

// Counts bodies running at once and remembers the most seen.
struct Overlap {
    std::atomic<int> active{0};
    std::atomic<int> most{0};
    void enter()
    {
        const int now = ++active;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --active; }
};

} // namespace

TEST(CommonDirCoordinatorTest, MutationWaitersRunOneAtATimeInTheOrderTheyAsked)
{
    TemporaryDirectory folder;
    CommonDirCoordinator coordinator(folder.path(), coordinatorRunner());
    std::mutex orderMutex;
    std::vector<int> order;
    Overlap overlap;

    std::vector<std::future<int>> waiters;
    {
        CommonDirCoordinator::MutationLock held = coordinator.lockMutation();
        EXPECT_TRUE(coordinator.isMutationActive());
        for (int i = 0; i < 3; ++i) {
            waiters.push_back(std::async(std::launch::async, [&, i] {
                return coordinator.withSerializedMutation([&, i] {
                    overlap.enter();
                    std::this_thread::sleep_for(20ms);
                    {
                        std::lock_guard lock(orderMutex);
                        order.push_back(i);
                    }
                    overlap.leave();
                    return i * 10;
                });
            }));
            ASSERT_TRUE(eventually([&] { return coordinator.mutationWaiterCount() == i + 1; }));
        }
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(waiters[static_cast<size_t>(i)].get(), i * 10);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(overlap.most.load(), 1);
    EXPECT_FALSE(coordinator.isMutationActive());
}

TEST(CommonDirCoordinatorTest, AFailingBodyReleasesTheSlotToTheNextWaiter)
{
    TemporaryDirectory folder;
    CommonDirCoordinator coordinator(folder.path(), coordinatorRunner());
    std::promise<void> waiterQueued;
    std::future<void> failing = std::async(std::launch::async, [&] {
        coordinator.withSerializedMutation([&] {
            waiterQueued.get_future().wait();
            throw std::runtime_error("body failed");
        });
    });
    ASSERT_TRUE(eventually([&] { return coordinator.isMutationActive(); }));
    std::future<bool> next = std::async(std::launch::async, [&] {
        return coordinator.withSerializedMutation([] { return true; });
    });
    ASSERT_TRUE(eventually([&] { return coordinator.mutationWaiterCount() == 1; }));
    waiterQueued.set_value();

    EXPECT_THROW(failing.get(), std::runtime_error);
    ASSERT_EQ(next.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(next.get());
    EXPECT_FALSE(coordinator.isMutationActive());
}

TEST(CommonDirCoordinatorTest, AFetchAndAMutationOverlapWhileTwoFetchesDoNot)
{
    TemporaryDirectory folder;
    CommonDirCoordinator coordinator(folder.path(), coordinatorRunner());
    std::atomic<bool> fetchRunning{false};
    std::atomic<bool> mutationSawFetch{false};
    std::atomic<bool> mutationDone{false};
    Overlap fetches;

    // A fetch lasts until the mutation has run (or the deadline passes), however slowly the
    // threads are scheduled.
    auto fetchBody = [&] {
        fetches.enter();
        fetchRunning = true;
        (void)eventually([&] { return mutationDone.load(); });
        fetches.leave();
    };
    std::future<void> firstFetch =
        std::async(std::launch::async, [&] { coordinator.withSerializedFetch(fetchBody); });
    ASSERT_TRUE(eventually([&] { return fetchRunning.load(); }));
    std::future<void> secondFetch =
        std::async(std::launch::async, [&] { coordinator.withSerializedFetch(fetchBody); });
    coordinator.withSerializedMutation([&] { mutationSawFetch = fetches.active.load() > 0; });
    mutationDone = true;

    firstFetch.get();
    secondFetch.get();
    EXPECT_TRUE(mutationSawFetch.load());
    EXPECT_EQ(fetches.most.load(), 1);
}

TEST(CommonDirCoordinatorTest, ReleasingTheSlotInsideAMutationLetsAWaiterFinishFirst)
{
    TemporaryDirectory folder;
    CommonDirCoordinator coordinator(folder.path(), coordinatorRunner());
    std::atomic<bool> waiterStarted{false};
    std::atomic<bool> waiterFinished{false};
    std::future<void> waiter;

    const QString result = coordinator.withSerializedMutation([&] {
        waiter = std::async(std::launch::async, [&] {
            coordinator.withSerializedMutation([&] {
                waiterStarted = true;
                std::this_thread::sleep_for(50ms);
                waiterFinished = true;
            });
        });
        EXPECT_TRUE(eventually([&] { return coordinator.mutationWaiterCount() == 1; }));
        EXPECT_FALSE(waiterStarted.load());

        const QString inner = coordinator.withMutationLockReleased([&] {
            EXPECT_TRUE(eventually([&] { return waiterStarted.load(); }));
            return QStringLiteral("inner");
        });
        EXPECT_TRUE(waiterFinished.load());
        EXPECT_TRUE(coordinator.isMutationActive());
        return inner;
    });
    waiter.get();
    EXPECT_EQ(result, QStringLiteral("inner"));
    EXPECT_FALSE(coordinator.isMutationActive());
}

TEST(CommonDirCoordinatorTest, ReleasingTheSlotTakesItBackWhenTheBodyThrows)
{
    TemporaryDirectory folder;
    CommonDirCoordinator coordinator(folder.path(), coordinatorRunner());
    coordinator.withSerializedMutation([&] {
        EXPECT_THROW(coordinator.withMutationLockReleased([&] {
            EXPECT_FALSE(coordinator.isMutationActive());
            throw std::runtime_error("inner failed");
        }),
                     std::runtime_error);
        EXPECT_TRUE(coordinator.isMutationActive());
    });
    EXPECT_FALSE(coordinator.isMutationActive());
}

TEST(CommonDirCoordinatorTest, TheReaderStartsOnTheFirstReadAndEndsWithShutdown)
{
    TestRepository repository = TestRepository::init();
    const QString oid = QString::fromLatin1(
        repository.git({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")}, "body\n")
            .trimmed());
    CommonDirCoordinator coordinator(repository.gitDir(), coordinatorRunner());
    EXPECT_EQ(coordinator.catFileWorkerProcessIdentifier(), std::nullopt);

    EXPECT_EQ(coordinator.readObject(oid).value().data, QByteArray("body\n"));
    const qint32 pid = coordinator.catFileWorkerProcessIdentifier().value();
    EXPECT_EQ(coordinator.readObject(QString(40, QLatin1Char('1'))), std::nullopt);

    coordinator.shutdown();
    EXPECT_EQ(coordinator.catFileWorkerProcessIdentifier(), std::nullopt);
    EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH);
    EXPECT_EQ(coordinator.readObject(oid).value().data, QByteArray("body\n"));
    EXPECT_NE(coordinator.catFileWorkerProcessIdentifier().value_or(pid), pid);
}

TEST(CommonDirRegistryTest, EveryWorktreeAndSpellingOfOneRepositoryGetsOneCoordinator)
{
    TestRepository main = TestRepository::init();
    main.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    TestRepository linked = main.addWorktree(QStringLiteral("side"));
    TestRepository other = TestRepository::init();
    const std::shared_ptr<const GitRunner> firstRunner = coordinatorRunner();
    const std::shared_ptr<const GitRunner> secondRunner = coordinatorRunner();
    const RepositoryContext mainContext = RepositoryContext::resolve(main.path(), *firstRunner);
    const RepositoryContext linkedContext = RepositoryContext::resolve(linked.path(), *firstRunner);
    ASSERT_TRUE(linkedContext.isLinkedWorktree);

    CommonDirRegistry registry;
    const auto coordinator = registry.coordinator(mainContext.commonGitDir, firstRunner);
    EXPECT_EQ(registry.coordinator(linkedContext.commonGitDir, secondRunner), coordinator);
    EXPECT_EQ(coordinator->runner(), firstRunner);
    const QString &dir = mainContext.commonGitDir;
    for (const QString &spelling : {dir + QStringLiteral("/"), dir + QStringLiteral("/./"),
                                    dir + QStringLiteral("/../.git"), QString(dir).replace(QLatin1Char('/'), QStringLiteral("//"))}) {
        SCOPED_TRACE(spelling.toStdString());
        EXPECT_EQ(registry.coordinator(spelling, secondRunner), coordinator);
    }
    EXPECT_NE(registry.coordinator(other.gitDir(), firstRunner), coordinator);

    EXPECT_EQ(&CommonDirRegistry::shared(), &CommonDirRegistry::shared());
    const auto shared = CommonDirRegistry::shared().coordinator(linkedContext.commonGitDir, secondRunner);
    EXPECT_EQ(CommonDirRegistry::shared().coordinator(mainContext.commonGitDir, firstRunner), shared);
    EXPECT_NE(shared, coordinator);
}

TEST(GenerationGateTest, OnlyTheNewestTicketIsLatest)
{
    GenerationGate gate;
    EXPECT_TRUE(gate.isLatest(0));
    EXPECT_EQ(gate.nextGeneration(), 1u);
    EXPECT_EQ(gate.nextGeneration(), 2u);
    EXPECT_FALSE(gate.isLatest(1));
    EXPECT_TRUE(gate.isLatest(2));
    EXPECT_FALSE(gate.isLatest(3));
}

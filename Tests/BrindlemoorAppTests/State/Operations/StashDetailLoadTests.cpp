// The stash selection and its detail load: one that a newer selection supersedes is cancelled (its
// git child has ended by the time the newer detail is shown) and publishes nothing; a cancellation
// shows no error; one listed stash is shown with its detail, any other selection shows none, and the
// shown stash read again stays on screen.

#include "State/StateTestSupport.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"

#include "Git/GitRunner.h"

#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <gtest/gtest.h>


namespace brindlemoor {
namespace {

TEST(StashDetailLoad, ASupersededLoadIsCancelledAndNeverShown)
{
    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("slow.txt"), "a\n", QStringLiteral("slow"));
    repository.commitFile(QStringLiteral("fast.txt"), "b\n", QStringLiteral("fast"));
    for (const char *file : {"slow.txt", "fast.txt"}) {
        repository.writeFile(QString::fromLatin1(file), "changed\n");
        repository.git(
            {QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-m"), QString::fromLatin1(file)});
    }
    const std::unique_ptr<AppState> state = harness.make();
    test::showRepository(*state, repository.path());
    ASSERT_TRUE(test::finishes([&](auto done) { state->session().refreshWorkingCopyAndRefs(done); }));
    const QList<StashInfo> stashes = state->session().stashes.get();
    ASSERT_EQ(stashes.size(), 2);
    const StashInfo fast = stashes.at(0);
    const StashInfo slow = stashes.at(1);
    OperationsState &operations = state->operations();

    test::TemporaryDirectory folder(QStringLiteral("git"));
    // A read of the slow stash hangs; those of the fast one wait a little.
    const auto readsOf = [](const StashInfo &stash) { return "*\" stash \"*" + stash.oid.toUtf8() + "*"; };
    state->runner()->updateRuntimeConfiguration(test::writeGitThatHangs(folder, readsOf(slow), readsOf(fast)),
                                                std::nullopt, {});
    QList<QString> shownDetails;
    std::optional<bool> slowChildGoneWhenShown;
    qint64 slowChild = 0;
    QObject::connect(&operations, &TrackedObject::changed, state.get(), [&](int key) {
        if (key != int(OperationsKey::selectedStashDetail) || !operations.selectedStashDetail->has_value())
            return;
        shownDetails.append(operations.selectedStashDetail.get()->stash.oid);
        if (!slowChildGoneWhenShown)
            slowChildGoneWhenShown = test::processIsGone(slowChild);
    });

    operations.updateStashSelection({slow.oid});
    slowChild = test::hungGitChild(folder);
    ASSERT_GT(slowChild, 0) << "the slow stash's detail runs";
    EXPECT_TRUE(operations.isLoadingStashDetail.get());

    operations.updateStashSelection({fast.oid});
    ASSERT_TRUE(test::eventually([&] { return !operations.isLoadingStashDetail.get(); }));

    ASSERT_TRUE(slowChildGoneWhenShown.has_value()) << "the newer detail was shown";
    EXPECT_TRUE(*slowChildGoneWhenShown) << "the superseded git child still ran";
    EXPECT_EQ(shownDetails, QList<QString>{fast.oid}) << "the superseded detail was shown";
    EXPECT_EQ(operations.selectedStashOIDs.get(), QSet<QString>{fast.oid});
    EXPECT_EQ(operations.selectedStash.get(), fast);
    EXPECT_FALSE(state->lastError->has_value()) << "a cancellation is no error";

    // A selection of no stash drops the load under way: nothing it read is shown.
    shownDetails.clear();
    operations.updateStashSelection({slow.oid});
    operations.updateStashSelection({});
    EXPECT_FALSE(operations.isLoadingStashDetail.get());
    EXPECT_FALSE(operations.selectedStash->has_value());
    operations.updateStashSelection({fast.oid});
    ASSERT_TRUE(test::eventually([&] { return !operations.isLoadingStashDetail.get(); }));
    EXPECT_EQ(shownDetails, QList<QString>{fast.oid});
    EXPECT_FALSE(state->lastError->has_value());
}

TEST(StashSelection, OneListedStashIsShownWithItsDetailAndAnyOtherSelectionShowsNone)
{
    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("a"));
    for (const char *content : {"one\n", "two\n"}) {
        repository.writeFile(QStringLiteral("a.txt"), content);
        repository.git({QStringLiteral("stash"), QStringLiteral("push")});
    }
    const std::unique_ptr<AppState> state = harness.make();
    test::showRepository(*state, repository.path());
    ASSERT_TRUE(test::finishes([&](auto done) { state->session().refreshWorkingCopyAndRefs(done); }));
    const QList<StashInfo> stashes = state->session().stashes.get();
    ASSERT_EQ(stashes.size(), 2);
    const StashInfo &first = stashes.at(0);
    const StashInfo &second = stashes.at(1);
    OperationsState &operations = state->operations();
    const auto shows = [&](const StashInfo &stash) {
        return !operations.isLoadingStashDetail.get() && operations.selectedStashDetail->has_value() &&
               operations.selectedStashDetail.get()->stash.oid == stash.oid;
    };
    const auto showsNone = [&] {
        EXPECT_FALSE(operations.selectedStash->has_value());
        EXPECT_FALSE(operations.selectedStashDetail->has_value());
        EXPECT_FALSE(operations.isLoadingStashDetail.get());
    };

    operations.updateStashSelection({first.oid});
    ASSERT_TRUE(test::eventually([&] { return shows(first); }));

    // The same one again, as a refresh asks: the listed entry is taken, nothing is read.
    quint64 generation = operations.stashLoadGeneration;
    operations.updateStashSelection({first.oid});
    EXPECT_EQ(operations.stashLoadGeneration.get(), generation);
    EXPECT_EQ(operations.selectedStash.get(), first);

    // Read again on purpose: the detail stays on screen meanwhile.
    int detailChanges = 0;
    test::countChanges(operations, OperationsKey::selectedStashDetail, detailChanges);
    operations.selectStash(first);
    EXPECT_TRUE(shows(first));
    EXPECT_TRUE(test::eventually([&] { return detailChanges == 1; }));
    EXPECT_TRUE(shows(first));

    // Two, then one again, then one that is gone.
    operations.updateStashSelection({first.oid, second.oid});
    showsNone();
    EXPECT_EQ(operations.selectedStashOIDs.get(), (QSet<QString>{first.oid, second.oid}));
    operations.updateStashSelection({second.oid});
    EXPECT_TRUE(operations.isLoadingStashDetail.get());
    EXPECT_FALSE(operations.selectedStashDetail->has_value());
    ASSERT_TRUE(test::eventually([&] { return shows(second); }));
    generation = operations.stashLoadGeneration;
    operations.updateStashSelection({QStringLiteral("0123456789abcdef0123456789abcdef01234567")});
    showsNone();
    EXPECT_EQ(operations.stashLoadGeneration.get(), generation + 1);

    EXPECT_FALSE(state->lastError->has_value());
}

} // namespace
} // namespace brindlemoor

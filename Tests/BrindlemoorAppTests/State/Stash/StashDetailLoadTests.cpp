// The stash selection and its detail load: one that a newer selection supersedes is cancelled (its
// git child has ended by the time the newer detail is shown) and publishes nothing; a cancellation
// shows no error; one listed stash is shown with its detail, any other selection shows none, and the
// shown stash read again stays on screen.

#include "State/StateTestSupport.h"
#include "State/Stash/StashState.h"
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
    const test::TestRepository repository = test::slowAndFastChanges();
    for (const char *file : {"slow.txt", "fast.txt"}) {
        repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-m"), QString::fromLatin1(file),
                        QStringLiteral("--"), QString::fromLatin1(file)});
    }
    const std::unique_ptr<AppState> state = harness.make();
    test::showRepository(*state, repository.path());
    ASSERT_TRUE(test::refreshes(*state));
    const QList<StashInfo> stashes = state->session().stashes.get();
    ASSERT_EQ(stashes.size(), 2);
    const StashInfo fast = stashes.at(0);
    const StashInfo slow = stashes.at(1);
    StashState &stashTopic = state->stash();

    test::TemporaryDirectory folder(QStringLiteral("git"));
    // A read of the slow stash hangs; those of the fast one wait a little.
    const auto readsOf = [](const StashInfo &stash) { return "*\" stash \"*" + stash.oid.toUtf8() + "*"; };
    state->runner()->updateRuntimeConfiguration(test::writeGitThatHangs(folder, readsOf(slow), readsOf(fast)),
                                                std::nullopt, {});
    QList<QString> shownDetails;
    std::optional<bool> slowChildGoneWhenShown;
    qint64 slowChild = 0;
    QObject::connect(&stashTopic, &TrackedObject::changed, state.get(), [&](int key) {
        if (key != int(StashKey::selectedStashDetail) || !stashTopic.selectedStashDetail->has_value())
            return;
        shownDetails.append(stashTopic.selectedStashDetail.get()->stash.oid);
        if (!slowChildGoneWhenShown)
            slowChildGoneWhenShown = test::processIsGone(slowChild);
    });

    stashTopic.updateStashSelection({slow.oid});
    slowChild = test::hungGitChild(folder);
    ASSERT_GT(slowChild, 0) << "the slow stash's detail runs";
    EXPECT_TRUE(stashTopic.isLoadingStashDetail.get());

    stashTopic.updateStashSelection({fast.oid});
    ASSERT_TRUE(test::eventually([&] { return !stashTopic.isLoadingStashDetail.get(); }));

    ASSERT_TRUE(slowChildGoneWhenShown.has_value()) << "the newer detail was shown";
    EXPECT_TRUE(*slowChildGoneWhenShown) << "the superseded git child still ran";
    EXPECT_EQ(shownDetails, QList<QString>{fast.oid}) << "the superseded detail was shown";
    EXPECT_EQ(stashTopic.selectedStashOIDs.get(), QSet<QString>{fast.oid});
    EXPECT_EQ(stashTopic.selectedStash.get(), fast);
    EXPECT_FALSE(state->lastError->has_value()) << "a cancellation is no error";

    // A selection of no stash drops the load under way: nothing it read is shown.
    shownDetails.clear();
    stashTopic.updateStashSelection({slow.oid});
    stashTopic.updateStashSelection({});
    EXPECT_FALSE(stashTopic.isLoadingStashDetail.get());
    EXPECT_FALSE(stashTopic.selectedStash->has_value());
    stashTopic.updateStashSelection({fast.oid});
    ASSERT_TRUE(test::eventually([&] { return !stashTopic.isLoadingStashDetail.get(); }));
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
    ASSERT_TRUE(test::refreshes(*state));
    const QList<StashInfo> stashes = state->session().stashes.get();
    ASSERT_EQ(stashes.size(), 2);
    const StashInfo &first = stashes.at(0);
    const StashInfo &second = stashes.at(1);
    StashState &stashTopic = state->stash();
    const auto shows = [&](const StashInfo &stash) {
        return !stashTopic.isLoadingStashDetail.get() && stashTopic.selectedStashDetail->has_value() &&
               stashTopic.selectedStashDetail.get()->stash.oid == stash.oid;
    };
    const auto showsNone = [&] {
        EXPECT_FALSE(stashTopic.selectedStash->has_value());
        EXPECT_FALSE(stashTopic.selectedStashDetail->has_value());
        EXPECT_FALSE(stashTopic.isLoadingStashDetail.get());
    };

    stashTopic.updateStashSelection({first.oid});
    ASSERT_TRUE(test::eventually([&] { return shows(first); }));

    // The same one again, as a refresh asks: the listed entry is taken, nothing is read.
    quint64 generation = stashTopic.stashLoadGeneration;
    stashTopic.updateStashSelection({first.oid});
    EXPECT_EQ(stashTopic.stashLoadGeneration.get(), generation);
    EXPECT_EQ(stashTopic.selectedStash.get(), first);

    // Read again on purpose: the detail stays on screen meanwhile.
    int detailChanges = 0;
    test::countChanges(stashTopic, StashKey::selectedStashDetail, detailChanges);
    stashTopic.selectStash(first);
    EXPECT_TRUE(shows(first));
    EXPECT_TRUE(test::eventually([&] { return detailChanges == 1; }));
    EXPECT_TRUE(shows(first));

    // Two, then one again, then one that is gone.
    stashTopic.updateStashSelection({first.oid, second.oid});
    showsNone();
    EXPECT_EQ(stashTopic.selectedStashOIDs.get(), (QSet<QString>{first.oid, second.oid}));
    stashTopic.updateStashSelection({second.oid});
    EXPECT_TRUE(stashTopic.isLoadingStashDetail.get());
    EXPECT_FALSE(stashTopic.selectedStashDetail->has_value());
    ASSERT_TRUE(test::eventually([&] { return shows(second); }));
    generation = stashTopic.stashLoadGeneration;
    stashTopic.updateStashSelection({QStringLiteral("0123456789abcdef0123456789abcdef01234567")});
    showsNone();
    EXPECT_EQ(stashTopic.stashLoadGeneration.get(), generation + 1);

    EXPECT_FALSE(state->lastError->has_value());
}

} // namespace
} // namespace brindlemoor

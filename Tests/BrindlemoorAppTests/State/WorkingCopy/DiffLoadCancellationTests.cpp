// A diff load that a newer one supersedes is cancelled: its git child has ended by the time the
// newer diff is on screen, and the cancellation shows no error.

#include "State/StateTestSupport.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Git/GitRunner.h"

#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestRepository.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Two diffs of different files, the slow one held up by the git script. The process is checked in
// the change signal of the diff, not after the wait.
TEST(DiffLoadCancellation, TheSupersededLoadsGitChildHasEndedBeforeTheNewerDiffIsShown)
{
    test::StateHarness harness;
    const test::TestRepository repository = test::slowAndFastChanges();
    const std::unique_ptr<AppState> state = harness.make();
    test::showRepository(*state, repository.path());
    ASSERT_TRUE(test::refreshes(*state));
    // Copied from the status, so the entries passed to the loads do not depend on later refreshes.
    const QList<WorkingTreeEntry> entries = state->session().status.get()->entries;
    ASSERT_EQ(entries.size(), 2);
    // Dereferences the search result unchecked, so it may be asked only for the two paths in the
    // status.
    const auto entryFor = [&](const QString &path) {
        return *std::find_if(entries.cbegin(), entries.cend(), [&](const WorkingTreeEntry &e) { return e.path == path; });
    };

    test::TemporaryDirectory folder(QStringLiteral("git"));
    // Installed after the refresh, and the patterns name the files, so each load is matched by its
    // own path.
    state->runner()->updateRuntimeConfiguration(
        test::writeGitThatHangs(folder, R"(*" diff "*slow.txt*)", R"(*" diff "*fast.txt*)"), std::nullopt, {});
    bool slowDone = false;
    state->workingCopy().loadDiff(entryFor(QStringLiteral("slow.txt")), false, [&] { slowDone = true; });
    const qint64 slowChild = test::hungGitChild(folder);
    ASSERT_GT(slowChild, 0) << "the slow diff runs";

    std::optional<bool> slowChildGoneWhenShown;
    // Connected once the slow load is under way, so changes from its start are not counted. With
    // the state as context the connection ends with it.
    QObject::connect(&state->workingCopy(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(WorkingCopyKey::currentDiff) && !slowChildGoneWhenShown)
            slowChildGoneWhenShown = test::processIsGone(slowChild);
    });
    bool fastDone = false;
    state->workingCopy().loadDiff(entryFor(QStringLiteral("fast.txt")), false, [&] { fastDone = true; });
    // The superseded load has to call its callback as well: a caller waiting on it would otherwise
    // wait for good.
    ASSERT_TRUE(test::eventually([&] { return fastDone && slowDone; }));

    ASSERT_TRUE(slowChildGoneWhenShown.has_value()) << "the newer diff was shown";
    EXPECT_TRUE(*slowChildGoneWhenShown) << "the superseded git child still ran";
    // The selection and the diff must both be those of fast.txt, with nothing of the slow load
    // written over them.
    EXPECT_EQ(state->workingCopy().selectedEntry->value().path, QStringLiteral("fast.txt"));
    ASSERT_TRUE(state->workingCopy().currentDiff->has_value());
    EXPECT_EQ(state->workingCopy().currentDiff->value().files.first().newPath, QStringLiteral("fast.txt"));
    EXPECT_FALSE(state->lastError->has_value()) << "a cancellation is no error";
}

} // namespace
} // namespace brindlemoor

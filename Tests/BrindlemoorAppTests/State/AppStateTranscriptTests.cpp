// The transcript mirror: one entry per git run, the newest 400 of a burst, and a fresh start after
// the window's clear command.

#include "State/StateTestSupport.h"

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Records entries in the runner's transcript store, directly or through a real git run, and reads
// them back from the mirror on AppState. The mirror fills some time after the record, so each test
// polls with eventually before it checks anything. This helper puts its number at arguments.at(1),
// where the assertions look for it.
GitTranscriptEntry transcriptEntry(int number)
{
    return GitTranscriptEntry::finished(QStringLiteral("/work"), {QStringLiteral("status"), QString::number(number)},
                                        0, 1.0, {});
}

TEST(AppStateTranscript, OneGitRunIsOneEntryAndOneCallback)
{
    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    const std::unique_ptr<AppState> state = harness.make();
    int callbacks = 0;
    test::countChanges(*state, StateKey::transcriptEntries, callbacks);

    state->runner()->run({QStringLiteral("config"), QStringLiteral("--local"), QStringLiteral("core.note"),
                          QStringLiteral("x")},
                         repository.path(), GitRunOptions::write());
    ASSERT_TRUE(eventually([&] { return state->transcriptEntries->size() == 1; }));
    // Checked after the wait, so the count covers the change that brought the entry in.
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(state->transcriptEntries->first().arguments.first(), QStringLiteral("config"));
}

TEST(AppStateTranscript, KeepsTheNewest400AndStartsAfreshAfterTheClearCommand)
{
    test::StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    GitTranscriptStore &store = *state->runner()->transcript();
    // One more than the limit: entry 1 must fall out, which leaves 2 to 401.
    for (int number = 1; number <= 401; ++number)
        store.record(transcriptEntry(number));
    // The wait is for the last number, not for a size, since a size of 400 could also be a burst
    // still under way.
    ASSERT_TRUE(eventually([&] {
        return !state->transcriptEntries->isEmpty() && state->transcriptEntries->last().arguments.at(1) == u"401";
    }));
    EXPECT_EQ(state->transcriptEntries->size(), AppState::transcriptMirrorLimit);
    EXPECT_EQ(state->transcriptEntries->first().arguments.at(1), QStringLiteral("2"));

    // The window's clear command empties the mirror and the store; the stream goes on.
    state->transcriptEntries = {};
    store.clear();
    // A size of 1 shows that none of the earlier entries come back with number 402.
    store.record(transcriptEntry(402));
    ASSERT_TRUE(eventually([&] { return state->transcriptEntries->size() == 1; }));
    EXPECT_EQ(state->transcriptEntries->first().arguments.at(1), QStringLiteral("402"));
}

} // namespace
} // namespace brindlemoor

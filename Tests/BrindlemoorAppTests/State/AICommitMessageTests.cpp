// The composer's AI message as the window state asks for it: without a repository it says so at once.

#include "State/StateTestSupport.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

TEST(AICommitMessageState, WithoutARepositoryTheStateSaysSoAtOnce)
{
    test::StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    std::optional<AICommitMessageResult> result;
    state->generateAICommitMessage([&](const AICommitMessageResult &r) { result = r; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, QStringLiteral("No active repository."));
}

} // namespace
} // namespace brindlemoor

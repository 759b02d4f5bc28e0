// The window's moves between repositories, home and hub, like a browser's back and forward.

#include "State/StateTestSupport.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Walks one AppState through opened repositories, back and forward steps, the home and the hub,
// and checks after the moves what is shown and what both stacks hold. open and step wait for the
// move's completion callback, so the expectations read a settled state. The stacks hold worktree
// paths with the nearest step last: two steps back from c to a leave {c, b} ahead, and the next
// step forward takes b. The home is no entry in the stacks but a mode that lies behind the first
// repository.
class AppStateNavigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (test::TestRepository *repository : {&a, &b, &c, &d})
            repository->commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("first"));
        state = harness.make();
    }
    void open(const test::TestRepository &repository)
    {
        // The fatal assertion needs a function that returns void, and it leaves only this helper,
        // not the calling test.
        ASSERT_TRUE(test::finishes([&](auto done) { state->session().openRepository(repository.path(), true, done); }));
    }
    void step(void (AppState::*move)(std::function<void()>))
    {
        ASSERT_TRUE(test::finishes([&](auto done) { (state.get()->*move)(done); }));
    }
    // Dereferences the active service, so call it only while a repository is open.
    [[nodiscard]] QString shown() const { return state->session().activeService.get()->context().worktreeRoot; }

    // Members are destroyed in reverse order, so the state goes first, while the harness and the
    // repositories still exist.
    test::StateHarness harness;
    test::TestRepository a = test::TestRepository::init();
    test::TestRepository b = test::TestRepository::init();
    test::TestRepository c = test::TestRepository::init();
    test::TestRepository d = test::TestRepository::init();
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateNavigation, BackAndForwardThroughThreeRepositories)
{
    open(a);
    open(b);
    open(c);
    step(&AppState::goBack);
    step(&AppState::goBack);
    EXPECT_EQ(shown(), a.path());
    EXPECT_EQ(state->navForwardStack.get(), (QStringList{c.path(), b.path()}));
    EXPECT_TRUE(state->navBackStack->isEmpty());

    step(&AppState::goForward);
    EXPECT_EQ(shown(), b.path());
    EXPECT_EQ(state->navBackStack.get(), QStringList{a.path()});

    // A new open from b pushes b behind and drops what was ahead, here c.
    open(d);
    EXPECT_TRUE(state->navForwardStack->isEmpty());
    EXPECT_EQ(state->navBackStack.get(), (QStringList{a.path(), b.path()}));
}

TEST_F(AppStateNavigation, BackFromTheFirstRepositoryLeadsHomeAndForwardReturns)
{
    open(a);
    EXPECT_TRUE(state->canGoBack());
    EXPECT_FALSE(state->canGoForward());
    int modeCalls = 0;
    test::countChanges(*state, StateKey::appMode, modeCalls);

    step(&AppState::goBack);
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoriesHome);
    EXPECT_EQ(state->navForwardStack.get(), QStringList{a.path()});
    EXPECT_TRUE(state->canGoForward());
    EXPECT_FALSE(state->canGoBack());
    EXPECT_EQ(modeCalls, 1);

    // Asking for the home while it is shown must neither announce a mode change nor drop the way
    // forward to a.
    step(&AppState::showRepositoriesHome);
    EXPECT_EQ(modeCalls, 1) << "already home";
    EXPECT_EQ(state->navForwardStack.get(), QStringList{a.path()});

    // Holding the old service keeps it alive, so the new one cannot get the same address and
    // compare equal by chance.
    const auto before = state->session().activeService.get();
    step(&AppState::goForward);
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoryWorkspace);
    EXPECT_EQ(shown(), a.path());
    EXPECT_NE(state->session().activeService.get(), before) << "opened anew";
    EXPECT_TRUE(state->navBackStack->isEmpty());

    step(&AppState::goForward);
    EXPECT_EQ(shown(), a.path()) << "nothing ahead";
}

TEST_F(AppStateNavigation, BackFromTheServicesHubReturnsToTheRepositoryAndTheScreenItWasOpenedFrom)
{
    open(a);
    const WorkspaceSection pullRequests = WorkspaceSection::of(WorkspaceSection::Kind::pullRequests);
    // A section picked on purpose shows whether the way back restores it.
    state->selectSection(pullRequests);
    const std::shared_ptr<GitRepositoryService> service = state->session().activeService.get();
    step(&AppState::showServicesHub);
    EXPECT_TRUE(state->canGoBack());
    step(&AppState::showServicesHub);
    EXPECT_EQ(state->navBackStack.get(), QStringList{a.path()}) << "shown again, pushed once";
    step(&AppState::goBack);
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoryWorkspace);
    EXPECT_EQ(shown(), a.path());
    EXPECT_EQ(state->activeSection.get(), pullRequests);
    EXPECT_EQ(state->session().activeService.get(), service) << "the repository stayed open behind the hub";
    EXPECT_TRUE(state->navBackStack->isEmpty());
    EXPECT_TRUE(state->navForwardStack->isEmpty());

    // From the home the hub has no repository to lead back to.
    step(&AppState::showRepositoriesHome);
    step(&AppState::showServicesHub);
    EXPECT_FALSE(state->canGoBack());
}

TEST_F(AppStateNavigation, BackToARepositoryWhoseReviewIsCancelledStaysPut)
{
    open(a);
    open(b);
    // a now needs a review, which the user cancels.
    a.git({QStringLiteral("config"), QStringLiteral("core.sshCommand"), QStringLiteral("ssh -v")});
    // The answer is set before the step, because the question comes up while goBack runs.
    harness.confirmer->answers = {1};
    step(&AppState::goBack);
    // Only the shown repository stays. The stacks move as in a completed step: a has left the back
    // stack and b lies ahead.
    EXPECT_EQ(shown(), b.path());
    EXPECT_TRUE(state->navBackStack->isEmpty());
    EXPECT_EQ(state->navForwardStack.get(), QStringList{b.path()});
}

} // namespace
} // namespace brindlemoor

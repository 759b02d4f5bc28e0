#pragma once
// A repository of the test's own beside the harness and the state a test makes on it; a state made on
// the harness with that repository shown as the window's workspace, by default with one commit in it;
// and a state made on the harness with none shown.

#include "State/AppState.h"

#include "State/StateTestSupport.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

#include <memory>

namespace brindlemoor::test {

// Declared in this order so that the state goes first, then the harness, then the repository.
class RepositoryStateFixture : public ::testing::Test {
protected:
    TestRepository repository = TestRepository::init();
    StateHarness harness;
    std::unique_ptr<AppState> state;
};

class ShownRepositoryFixture : public RepositoryStateFixture {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        show();
    }
    // Makes the state and shows the repository as it stands.
    void show()
    {
        state = harness.make();
        showRepository(*state, repository.path());
    }
};

class StateFixture : public ::testing::Test {
protected:
    void SetUp() override { state = harness.make(); }

    StateHarness harness;
    std::unique_ptr<AppState> state;
};

} // namespace brindlemoor::test

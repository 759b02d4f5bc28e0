#pragma once
// A state made on the harness with a repository of the test's own shown as the window's workspace,
// one commit in it.

#include "State/AppState.h"

#include "State/StateTestSupport.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

#include <memory>

namespace brindlemoor::test {

class ShownRepositoryFixture : public ::testing::Test {
protected:
    void SetUp() override { show(QStringLiteral("a.txt"), QStringLiteral("first")); }
    // Commits `file` as "a\n" with `message`, then makes the state and shows the repository.
    void show(const QString &file, const QString &message)
    {
        repository.commitFile(file, "a\n", message);
        state = harness.make();
        showRepository(*state, repository.path());
    }

    TestRepository repository = TestRepository::init();
    StateHarness harness;
    std::unique_ptr<AppState> state;
};

} // namespace brindlemoor::test

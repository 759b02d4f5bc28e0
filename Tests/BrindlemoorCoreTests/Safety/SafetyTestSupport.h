#pragma once
// What the safety tests share: a runner of their own on the test git, scripts that only leave a
// marker file behind, a repository with one commit, and readers of errors and -z listings.

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Git/RepositoryContext.h"

#include "Support/FakeExecutable.h"
#include "Support/MarkerPrograms.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestRepository.h"

#include "Git/GitCommandResult.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <initializer_list>
#include <memory>

namespace brindlemoor::test {

inline std::shared_ptr<const GitRunner> makeTestRunner(const GitRunnerConfiguration &configuration = {})
{
    return std::make_shared<const GitRunner>(std::make_shared<GitTranscriptStore>(500), configuration);
}

// The text of the GitError::operationFailed that `operation` throws; a test failure when it throws
// nothing or another kind.
inline QString operationFailure(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
        return error.errorDescription();
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

// Each piece followed by a NUL, as git's -z listings end their fields.
inline QByteArray nulTerminated(std::initializer_list<const char *> pieces)
{
    QByteArray bytes;
    for (const char *piece : pieces)
        bytes += QByteArray(piece) + '\0';
    return bytes;
}

inline TestRepository repositoryWithCommit()
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    return repository;
}

inline RepositoryContext contextOf(const TestRepository &repository, const GitRunner &runner)
{
    return RepositoryContext::resolve(repository.path(), runner);
}

} // namespace brindlemoor::test

#include "ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace brindlemoor;
using namespace brindlemoor::test;

TEST(GitRepositoryServiceIdentityTest, UserIdentityIsTrimmedAndUnsetWhenBlank)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    const auto service = harness.open(repository.path());
    EXPECT_EQ(service->identity().readUserIdentity(), (UserIdentity{"Test Author", "author@example.com"}));

    service->identity().setUserIdentity(QStringLiteral("  Local Name \n"), QStringLiteral("local@example.com"));
    EXPECT_EQ(service->identity().readUserIdentity(), (UserIdentity{"Local Name", "local@example.com"}));
    EXPECT_EQ(repository.gitText({QStringLiteral("config"), QStringLiteral("--local"), QStringLiteral("user.name")}),
              QStringLiteral("Local Name"));

    service->identity().setUserIdentity(QStringLiteral("   "), QStringLiteral("-dash@example.com"));
    EXPECT_NE(
        repository
            .gitAllowingFailure({QStringLiteral("config"), QStringLiteral("--local"), QStringLiteral("user.name")})
            .exitCode,
        0);
    EXPECT_EQ(service->identity().readUserIdentity(), (UserIdentity{"Test Author", "-dash@example.com"}));
    service->identity().setUserIdentity(QString(), QString()); // unsetting what is not set is no error
    EXPECT_FALSE(coordinatorOf(*service)->isMutationActive());
}

TEST(GitRepositoryServiceIdentityTest, AConfigGitCannotReadIsReportedRatherThanEmpty)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    const auto service = harness.open(repository.path());
    QFile config(repository.gitDir() + QStringLiteral("/config"));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("[broken\n");
    config.close();
    try {
        (void)service->identity().readUserIdentity();
        ADD_FAILURE() << "an unreadable config gave an identity";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
    }
}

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

TEST(GitRepositoryServiceIdentityTest, AProfileWritesItsNonEmptyFieldsAsOneArgumentEach)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.git({QStringLiteral("config"), QStringLiteral("--local"), QStringLiteral("user.signingkey"),
                    QStringLiteral("OLDKEY")});
    const auto service = harness.open(repository.path());
    const auto local = [&](const char *key) {
        return repository.gitText({QStringLiteral("config"), QStringLiteral("--local"), QString::fromLatin1(key)});
    };

    const QByteArray configBefore = repository.readFile(QStringLiteral(".git/config"));
    service->identity().applyUserProfile(UserProfile{QUuid::createUuid(), {}, {}, {}});
    EXPECT_EQ(repository.readFile(QStringLiteral(".git/config")), configBefore) << "an empty profile writes nothing";

    service->identity().applyUserProfile(
        UserProfile{QUuid::createUuid(), QStringLiteral("Ada Lovelace"), QStringLiteral("--unset-all"), {}});
    EXPECT_EQ(local("user.name"), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(local("user.email"), QStringLiteral("--unset-all")) << "a value is never read as an option";
    EXPECT_EQ(local("user.signingkey"), QStringLiteral("OLDKEY"));
    EXPECT_FALSE(coordinatorOf(*service)->isMutationActive());

    // A locked config refuses the first key; the step reports it.
    QFile lock(repository.filePath(QStringLiteral(".git/config.lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    EXPECT_THROW(service->identity().applyUserProfile(UserProfile{QUuid::createUuid(), QStringLiteral("Grace"), {}, {}}),
                 GitError);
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

/*
 * Checks that libraries are loaded at first use and that a failed load or lookup is reported by
 * name. The first test compares the report a child program prints, the second calls
 * OnDemandLibrary directly.
 */
#include "Platform/OnDemandLibrary.h"

#include "TestEnvironment.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace brindlemoor;

// libcrypto and libsecret are not linked: a process of the engine loads each with its first use.
TEST(OnDemandLibrary, TheEngineLoadsLibcryptoWithItsFirstHashAndLibsecretWithItsFirstKeychainCall)
{
    // Needs a process of its own: in this one, an earlier test may already have loaded either
    // library.
    QProcess child;
    child.start(test::onDemandLibrariesChildPath(), {});
    ASSERT_TRUE(child.waitForFinished(60000)) << child.errorString().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()),
              QStringLiteral("start crypto=0 secret=0\nhashed crypto=1 secret=0\nkeychain crypto=1 secret=1\n"));
}

TEST(OnDemandLibrary, AMissingLibraryOrFunctionIsAFailureThatNamesIt)
{
    OnDemandLibrary missing("libbrindlemoor-nonexistent.so.1");
    EXPECT_EQ(missing.take<void()>("anything"), nullptr);
    ASSERT_TRUE(missing.failure());
    EXPECT_TRUE(missing.failure()->contains(QStringLiteral("libbrindlemoor-nonexistent.so.1")));

    OnDemandLibrary math("libm.so.6");
    const auto cosine = math.take<double(double)>("cos");
    // An ASSERT, because the next line calls through the pointer.
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_FALSE(math.failure());
    // A failed lookup sets the failure even after an earlier one on the same library succeeded.
    EXPECT_EQ(math.take<void()>("brindlemoor_no_such_function"), nullptr);
    ASSERT_TRUE(math.failure());
    EXPECT_TRUE(math.failure()->contains(QStringLiteral("brindlemoor_no_such_function")));
}

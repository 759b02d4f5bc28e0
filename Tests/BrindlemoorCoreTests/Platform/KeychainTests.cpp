#include "Platform/Keychain.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace brindlemoor;

// Against the real Secret Service of the test session.
TEST(KeychainTest, ItemsAreFoundByServiceAndAccountAndKeepTheirBytes)
{
    const QString service
        = QStringLiteral("de.brindlemoor.tests.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray bytes("\x00\x01\xff secret", 10);
    ASSERT_EQ(Keychain::store(service, QStringLiteral("a"), bytes), std::nullopt);
    ASSERT_EQ(Keychain::store(service, QStringLiteral("b"), "other"), std::nullopt);
    ASSERT_EQ(Keychain::store(service + QStringLiteral("-2"), QStringLiteral("a"), "elsewhere"), std::nullopt);

    const KeychainLookup found = Keychain::read(service, QStringLiteral("a"));
    EXPECT_EQ(found.failure, std::nullopt);
    EXPECT_EQ(found.value, bytes);
    const KeychainLookup missing = Keychain::read(service, QStringLiteral("c"));
    EXPECT_EQ(missing.failure, std::nullopt);
    EXPECT_EQ(missing.value, std::nullopt);

    KeychainListing listing = Keychain::accounts(service);
    EXPECT_EQ(listing.failure, std::nullopt);
    std::sort(listing.accounts.begin(), listing.accounts.end());
    EXPECT_EQ(listing.accounts, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    for (const QString &account : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("never-stored")})
        EXPECT_EQ(Keychain::remove(service, account), std::nullopt);
    EXPECT_EQ(Keychain::remove(service + QStringLiteral("-2"), QStringLiteral("a")), std::nullopt);
    EXPECT_TRUE(Keychain::accounts(service).accounts.isEmpty());
}

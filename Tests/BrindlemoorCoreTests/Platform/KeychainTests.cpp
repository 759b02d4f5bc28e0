/*
 * Stores, reads, lists and removes items in the Secret Service of the running session. Each test
 * puts its items under a service name with a fresh UUID, so runs side by side and items already
 * there do not meet, and removes them again at its end. An operation reports its trouble in an
 * optional failure, apart from the value, so a missing item gives neither a failure nor a value.
 */
#include "Platform/Keychain.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace brindlemoor;

// Against the real Secret Service of the test session.
TEST(KeychainTest, ItemsAreFoundByServiceAndAccountAndKeepTheirBytes)
{
    const QString service
        = QStringLiteral("de.brindlemoor.tests.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The length must be given, as the bytes start with a NUL where the one-argument constructor
    // would stop: 3 escaped bytes, a space and 6 letters make 10.
    const QByteArray bytes("\x00\x01\xff secret", 10);
    ASSERT_EQ(Keychain::store(service, QStringLiteral("a"), bytes), std::nullopt);
    ASSERT_EQ(Keychain::store(service, QStringLiteral("b"), "other"), std::nullopt);
    // The same account under a longer service name must not show up in the listing of the shorter
    // one.
    ASSERT_EQ(Keychain::store(service + QStringLiteral("-2"), QStringLiteral("a"), "elsewhere"), std::nullopt);

    const KeychainLookup found = Keychain::read(service, QStringLiteral("a"));
    EXPECT_EQ(found.failure, std::nullopt);
    EXPECT_EQ(found.value, bytes);
    const KeychainLookup missing = Keychain::read(service, QStringLiteral("c"));
    EXPECT_EQ(missing.failure, std::nullopt);
    EXPECT_EQ(missing.value, std::nullopt);

    KeychainListing listing = Keychain::accounts(service);
    EXPECT_EQ(listing.failure, std::nullopt);
    // The order of a listing is not relied on, so it is sorted before the comparison.
    std::sort(listing.accounts.begin(), listing.accounts.end());
    EXPECT_EQ(listing.accounts, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    for (const QString &account : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("never-stored")})
        EXPECT_EQ(Keychain::remove(service, account), std::nullopt);
    EXPECT_EQ(Keychain::remove(service + QStringLiteral("-2"), QStringLiteral("a")), std::nullopt);
    EXPECT_TRUE(Keychain::accounts(service).accounts.isEmpty());
}

// Other programs (the application, the other helper, another test) save and remove items of the
// same service while a listing loads them: an item gone meanwhile is simply not listed.
TEST(KeychainTest, AListingIsWholeWhileOthersSaveAndRemoveItemsOfTheService)
{
    const QString service
        = QStringLiteral("de.brindlemoor.tests.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_EQ(Keychain::store(service, QStringLiteral("kept"), "stays"), std::nullopt);

    std::atomic<bool> stop{false};
    std::vector<std::thread> churners;
    for (int churner = 0; churner < 4; ++churner) {
        // The loop variable is copied because it changes while the thread runs. The rest can be
        // captured by reference, as the threads are joined before those locals end.
        churners.emplace_back([&, churner] {
            const QString account = QStringLiteral("churn-%1").arg(churner);
            while (!stop) {
                (void)Keychain::store(service, account, "brief");
                (void)Keychain::remove(service, account);
            }
        });
    }
    int failed = 0;
    int withoutKept = 0;
    for (int listing = 0; listing < 30; ++listing) {
        const KeychainListing found = Keychain::accounts(service);
        failed += found.failure.has_value();
        // Counts only listings that succeeded, so a failed one is not counted in both totals.
        withoutKept += !found.failure && !found.accounts.contains(QStringLiteral("kept"));
    }
    // Must come before the joins, or the churners would loop forever.
    stop = true;
    for (std::thread &churner : churners)
        churner.join();

    EXPECT_EQ(failed, 0);
    EXPECT_EQ(withoutKept, 0);
    for (const QString &account : {QStringLiteral("kept"), QStringLiteral("churn-0"), QStringLiteral("churn-1"),
                                   QStringLiteral("churn-2"), QStringLiteral("churn-3")})
        EXPECT_EQ(Keychain::remove(service, account), std::nullopt);
}

#include "Credentials/KeychainHelper.h"
#include "Platform/Keychain.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

// Each test writes under a service of its own, on the real Secret Service the test session runs.
class KeychainHelperTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const QString &account : KeychainHelper::genericPasswordAccounts(service))
            KeychainHelper::saveGenericPassword(QString(), service, account);
    }
    const QString service
        = QStringLiteral("de.brindlemoor.tests.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

} // namespace

TEST_F(KeychainHelperTest, SavesReplacesAndDeletes)
{
    const QString account = QStringLiteral("https|git.example|ada");
    EXPECT_EQ(KeychainHelper::readGenericPassword(service, account), std::nullopt);
    // Deleting what is not there succeeds and leaves nothing.
    KeychainHelper::saveGenericPassword(QString(), service, account);
    EXPECT_TRUE(KeychainHelper::genericPasswordAccounts(service).isEmpty());

    KeychainHelper::saveGenericPassword(QStringLiteral("first"), service, account);
    KeychainHelper::saveGenericPassword(QStringLiteral("s\u00E9cond \u2603"), service, account);
    EXPECT_EQ(KeychainHelper::readGenericPassword(service, account), QStringLiteral("s\u00E9cond \u2603"));
    EXPECT_EQ(KeychainHelper::genericPasswordAccounts(service), QStringList{account});

    KeychainHelper::saveGenericPassword(QString(), service, account);
    EXPECT_EQ(KeychainHelper::readGenericPassword(service, account), std::nullopt);
}

TEST_F(KeychainHelperTest, ListsAccountsOfOneServiceSorted)
{
    for (const char *account : {"https|b|x", "ssh-key|/k", "https|a|y", "https|a|"})
        KeychainHelper::saveGenericPassword(QStringLiteral("v"), service, QString::fromLatin1(account));
    const QString otherService = service + QStringLiteral(".other");
    KeychainHelper::saveGenericPassword(QStringLiteral("v"), otherService, QStringLiteral("https|a|z"));
    EXPECT_EQ(KeychainHelper::genericPasswordAccounts(service),
              (QStringList{QStringLiteral("https|a|"), QStringLiteral("https|a|y"), QStringLiteral("https|b|x"),
                           QStringLiteral("ssh-key|/k")}));
    KeychainHelper::saveGenericPassword(QString(), otherService, QStringLiteral("https|a|z"));
}

TEST_F(KeychainHelperTest, BytesThatAreNotUtf8ReadWithReplacementCharacters)
{
    ASSERT_EQ(Keychain::store(service, QStringLiteral("raw"), QByteArray("ok\xff\xfe!", 5)), std::nullopt);
    EXPECT_EQ(KeychainHelper::readGenericPassword(service, QStringLiteral("raw")), QStringLiteral("ok\uFFFD\uFFFD!"));
}

TEST_F(KeychainHelperTest, GitCredentialStoreFiltersByPrefix)
{
    KeychainGitCredentialStore store;
    const QString host = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".example");
    const QString prefix = QStringLiteral("https|") + host + u'|';
    store.save(QStringLiteral("b"), prefix + QStringLiteral("bob"));
    store.save(QStringLiteral("a"), prefix + QStringLiteral("ada"));
    store.save(QStringLiteral("x"), QStringLiteral("https|") + host.toUpper() + QStringLiteral("|eve"));
    EXPECT_EQ(store.accounts(prefix), (QStringList{prefix + QStringLiteral("ada"), prefix + QStringLiteral("bob")}));
    EXPECT_EQ(store.secret(prefix + QStringLiteral("ada")), QStringLiteral("a"));
    store.remove(prefix + QStringLiteral("ada"));
    store.remove(prefix + QStringLiteral("bob"));
    store.remove(QStringLiteral("https|") + host.toUpper() + QStringLiteral("|eve"));
    EXPECT_TRUE(store.accounts(prefix).isEmpty());
}

TEST_F(KeychainHelperTest, HostingTokensLiveUnderTheirOwnService)
{
    const QString host = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".example:8443");
    KeychainHelper::saveToken(QStringLiteral("tok"), host);
    EXPECT_EQ(KeychainHelper::readGenericPassword(KeychainHelper::hostingTokenService, host), QStringLiteral("tok"));
    EXPECT_EQ(KeychainHelper::readToken(host), QStringLiteral("tok"));
    KeychainHelper::saveToken(QString(), host);
    EXPECT_EQ(KeychainHelper::readToken(host), std::nullopt);
}

#include "Credentials/ServiceAccount.h"
#include "Credentials/ServiceAccountsPersistence.h"

#include "TemporaryDirectory.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

ServiceAccount account(ServiceProviderKind provider, const char *host = "", const char *user = "",
                       const char *organization = "", const char *display = "")
{
    return ServiceAccount::make(QUuid::createUuid(), provider, QString::fromUtf8(host), QString::fromUtf8(user),
                                QString::fromUtf8(organization), QString::fromUtf8(display),
                                CloneProtocolPreference::https, QDateTime::currentDateTimeUtc());
}

std::optional<ServiceAccount::Decoded> decode(const char *json)
{
    return ServiceAccount::fromJson(QJsonDocument::fromJson(json).object(), ServiceHosts());
}

} // namespace

TEST(ServiceAccountTest, KindsCarryTheirFixedValues)
{
    EXPECT_EQ(allServiceProviderKinds().size(), 14u);
    EXPECT_EQ(selectableServiceProviders().size(), 13);
    EXPECT_FALSE(selectableServiceProviders().contains(ServiceProviderKind::beanstalk));
    int requiringHost = 0;
    int withOrganization = 0;
    for (const ServiceProviderKind kind : allServiceProviderKinds()) {
        EXPECT_EQ(serviceProviderKindFromRawValue(rawValue(kind)), kind);
        EXPECT_EQ(requiresCustomHost(kind), defaultHost(kind, ServiceHosts()).isEmpty());
        requiringHost += requiresCustomHost(kind) ? 1 : 0;
        withOrganization += usesOrganizationField(kind) ? 1 : 0;
    }
    EXPECT_EQ(requiringHost, 8);
    EXPECT_EQ(withOrganization, 5);
    EXPECT_EQ(serviceProviderKindFromRawValue(QStringLiteral("GitHub")), std::nullopt);
    EXPECT_EQ(displayName(ServiceProviderKind::gitlabSelfHosted), "GitLab CE/EE");
    EXPECT_EQ(cloneProtocolFromRawValue(QStringLiteral("SSH")), CloneProtocolPreference::ssh);
    EXPECT_EQ(cloneProtocolFromRawValue(QStringLiteral("https")), std::nullopt);
}

TEST(ServiceAccountTest, TitlesKeysAndInitials)
{
    struct Case {
        ServiceAccount account;
        const char *title;
        const char *initials;
    };
    const Case cases[] = {
        {account(ServiceProviderKind::github, "", "", "", "Ada Lovelace-King"), "Ada Lovelace-King", "AK"},
        {account(ServiceProviderKind::github, "", "jean-luc"), "jean-luc", "JL"},
        {account(ServiceProviderKind::gitlab, "", "", "", "solo"), "solo", "S"},
        {account(ServiceProviderKind::gitlab, "", "", "", "#build"), "#build", "#"},
        {account(ServiceProviderKind::customServer, " git.example.com "), "git.example.com", "GC"},
        {account(ServiceProviderKind::gitlabSelfHosted), "GitLab CE/EE", "GE"},
        {account(ServiceProviderKind::github), "GitHub", "G"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.account.effectiveTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(c.account.initials(), QString::fromUtf8(c.initials)) << c.title;
    }
    EXPECT_EQ(account(ServiceProviderKind::customServer).groupHeaderTitle(), "Custom Server");
    EXPECT_EQ(account(ServiceProviderKind::customServer, "git.x").groupHeaderTitle(), "Custom Server (git.x)");
    const ServiceAccount withId = account(ServiceProviderKind::github);
    EXPECT_EQ(withId.keychainKey(), "service-account:" + withId.id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(ServiceAccountTest, JsonFormDefaultsAndRefusals)
{
    const auto empty = decode("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->idWasMissing);
    EXPECT_EQ(empty->account.provider, ServiceProviderKind::customServer);
    EXPECT_TRUE(empty->account.host.isEmpty());
    EXPECT_EQ(empty->account.cloneProtocol, CloneProtocolPreference::https);
    EXPECT_LE(std::abs(empty->account.createdAt.secsTo(QDateTime::currentDateTimeUtc())), 5);

    const auto gitlab = decode(R"({"provider":"gitlab","username":null})");
    ASSERT_TRUE(gitlab);
    EXPECT_EQ(gitlab->account.host, "gitlab.com");

    const auto spaced = decode(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","host":"  h  ","createdAt":10.5})");
    ASSERT_TRUE(spaced);
    EXPECT_FALSE(spaced->idWasMissing);
    EXPECT_EQ(spaced->account.host, "  h  ");
    EXPECT_EQ(spaced->account.createdAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10, 500), Qt::UTC));

    for (const char *bad : {R"({"cloneProtocol":"https"})", R"({"provider":"GitHub"})", R"({"id":"not-a-uuid"})",
                            R"({"id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"})", R"({"host":7})",
                            R"({"createdAt":"yesterday"})"})
        EXPECT_FALSE(decode(bad)) << bad;
}

TEST(ServiceAccountTest, RepositoryAndKeyHelpersAndErrorTexts)
{
    RemoteServiceRepository repository;
    repository.cloneURLHTTPS = QStringLiteral("https://h/r.git");
    EXPECT_EQ(repository.preferredCloneURL(CloneProtocolPreference::ssh), "https://h/r.git");
    repository.cloneURLSSH = QStringLiteral("git@h:r.git");
    EXPECT_EQ(repository.preferredCloneURL(CloneProtocolPreference::ssh), "git@h:r.git");

    const QString body = QStringLiteral("AAAAC3NzaC1lZDI1NTE5AAAAIH9Jn4tZr0x8v7Q1mFzWlq0Yc3pK2sT8uVbN1aQeXyZ");
    SSHPublicKeyItem key{QStringLiteral("local-id"), QStringLiteral("id"),
        QStringLiteral("ssh-ed25519 ") + body + QStringLiteral(" me@host"), QStringLiteral("~/.ssh/id.pub"), true};
    EXPECT_EQ(key.shortPreview(), QStringLiteral("ssh-ed25519 ") + body.left(18) + QChar(0x2026) + body.right(12));
    key.keyText = QString(60, u'k');
    EXPECT_EQ(key.shortPreview(), QString(48, u'k'));

    EXPECT_EQ(ServiceAPIError::httpError(-1, QStringLiteral("No HTTP response")).description(),
              "Server returned HTTP -1: No HTTP response");
    EXPECT_EQ(ServiceAPIError::httpError(500, QString()).description(), "Server returned HTTP 500");
    EXPECT_EQ(ServiceAPIError::authenticationFailed(QStringLiteral("x")).description(),
        "An authentication error occurred. x");
}

TEST(ServiceAccountsPersistenceTest, RoundTripsAndKeepsWhatItCannotRead)
{
    const TemporaryDirectory folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.conf")));
    const ServiceAccountsPersistence persistence(defaults);
    EXPECT_TRUE(persistence.load().isEmpty());

    ServiceAccount untrimmed = account(ServiceProviderKind::gitea, "", "ada");
    untrimmed.host = QStringLiteral("  spaced.example  ");
    untrimmed.createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 123), Qt::UTC);
    const QList<ServiceAccount> accounts{untrimmed, account(ServiceProviderKind::azureDevOps, "", "", "org")};
    persistence.save(accounts);
    EXPECT_EQ(persistence.load(), accounts);

    // One unreadable element empties the list, but the stored value is kept aside before any save.
    const QString damaged = QStringLiteral(R"([{"provider":"github"},{"provider":"nope"}])");
    defaults.setValue(ServiceAccountsPersistence::key, damaged);
    EXPECT_TRUE(persistence.load().isEmpty());
    persistence.save({});
    EXPECT_EQ(defaults.string(ServiceAccountsPersistence::backupKey), damaged);
}

TEST(ServiceAccountsPersistenceTest, AnAccountWithoutIdKeepsTheIdItWasGiven)
{
    const TemporaryDirectory folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.conf")));
    defaults.setValue(ServiceAccountsPersistence::key, QStringLiteral(R"([{"provider":"gitlab","username":"ada"}])"));
    const ServiceAccountsPersistence persistence(defaults);
    const QList<ServiceAccount> first = persistence.load();
    ASSERT_EQ(first.size(), 1);
    const QList<ServiceAccount> second = persistence.load();
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.front().id, first.front().id);
    EXPECT_EQ(second.front().keychainKey(), first.front().keychainKey());
}

#include "Credentials/CredentialTransportPolicy.h"
#include "Credentials/ServiceAccountAPI.h"

#include "FakeExecutable.h"
#include "LoopbackHttpServer.h"
#include "TemporaryDirectory.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

ServiceAccount account(
    ServiceProviderKind provider, const QString &host, const char *user = "", const char *organization = "")
{
    return ServiceAccount::make(QUuid::createUuid(), provider, host, QString::fromUtf8(user),
        QString::fromUtf8(organization), QString(), CloneProtocolPreference::https, QDateTime::currentDateTimeUtc());
}

// Points the public services' addresses at a loopback server for the length of a test.
class ServiceAccountAPITest : public ::testing::Test {
protected:
    void pointPublicServicesAt(const LoopbackHttpServer &server)
    {
        UserDefaults defaults = UserDefaults::standard();
        defaults.setValue(ServiceHosts::settingKey(QStringLiteral("githubAPIBase")), server.baseURL());
        defaults.setValue(ServiceHosts::settingKey(QStringLiteral("bitbucketAPIBase")), server.baseURL());
    }
    void TearDown() override
    {
        UserDefaults defaults = UserDefaults::standard();
        for (const QString &key : defaults.allKeys())
            defaults.remove(key);
    }
};

template <typename Call>
ServiceAPIError serviceErrorOf(Call call)
{
    try {
        call();
    } catch (const ServiceAPIError &error) {
        return error;
    }
    throw std::runtime_error("expected a ServiceAPIError");
}

std::optional<QString> token(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(ServiceEndpointTest, NormalizesHostsAndGuessesCustomServerFamilies)
{
    const ServiceHosts hosts;
    struct EndpointCase {
        ServiceProviderKind provider;
        const char *host;
        ServiceEndpoint expected;
    };
    const EndpointCase endpoints[] = {
        {ServiceProviderKind::giteaServer, " https://git.example.com/ ", {"https", "git.example.com"}},
        {ServiceProviderKind::giteaServer, "http://git.example.com:3000//", {"http", "git.example.com:3000"}},
        {ServiceProviderKind::giteaServer, "HTTP://git.example.com", {"http", "git.example.com"}},
        {ServiceProviderKind::giteaServer, "HTTPS://git.example.com/sub/path/", {"https", "git.example.com/sub/path"}},
        {ServiceProviderKind::gitlab, "", {"https", "gitlab.com"}},
        {ServiceProviderKind::giteaServer, "", {"https", ""}},
    };
    for (const EndpointCase &c : endpoints)
        EXPECT_EQ(
            ServiceAccountAPI::normalizedEndpoint(account(c.provider, QString::fromUtf8(c.host)), hosts), c.expected)
            << c.host;

    struct KindCase {
        ServiceProviderKind provider;
        const char *host;
        ServiceProviderKind expected;
    };
    const KindCase kinds[] = {
        {ServiceProviderKind::gitea, "anything", ServiceProviderKind::gitea},
        {ServiceProviderKind::customServer, "dev.azure.com/org", ServiceProviderKind::azureDevOps},
        {ServiceProviderKind::customServer, "org.visualstudio.com", ServiceProviderKind::azureDevOps},
        {ServiceProviderKind::customServer, "github.com", ServiceProviderKind::github},
        {ServiceProviderKind::customServer, "https://github.com", ServiceProviderKind::githubEnterprise},
        {ServiceProviderKind::customServer, "gitea-and-gitlab.corp", ServiceProviderKind::gitlabSelfHosted},
        {ServiceProviderKind::customServer, "bitbucket.org", ServiceProviderKind::bitbucket},
        {ServiceProviderKind::customServer, "bitbucket.corp", ServiceProviderKind::bitbucketServer},
        {ServiceProviderKind::customServer, "codeberg.org", ServiceProviderKind::codeberg},
        {ServiceProviderKind::customServer, "forgejo.gitea.corp", ServiceProviderKind::forgejo},
        {ServiceProviderKind::customServer, "gitea.corp", ServiceProviderKind::giteaServer},
        {ServiceProviderKind::customServer, "git.corp", ServiceProviderKind::customServer},
    };
    for (const KindCase &c : kinds)
        EXPECT_EQ(
            ServiceAccountAPI::effectiveAPIKind(account(c.provider, QString::fromUtf8(c.host)), hosts), c.expected)
            << c.host;
}

TEST(CredentialTransportPolicyTest, RefusesCredentialsOverPlainHttpOffThisMachine)
{
    struct Case {
        const char *url;
        QList<HttpHeader> headers;
        bool allowInsecure;
        bool refused;
    };
    const QList<HttpHeader> bearer{{"Authorization", "Bearer t"}};
    const Case cases[] = {
        {"http://localhost/x", bearer, false, false},
        {"http://127.0.0.1:9/x", bearer, false, false},
        {"http://[::1]/x", bearer, false, false},
        {"http://LOCALHOST/x", bearer, false, false},
        {"http://git.example.com/x", bearer, false, true},
        {"HTTP://git.example.com/x", bearer, false, true},
        {"http://git.example.com/x", {{"Authorization", ""}, {"PRIVATE-TOKEN", "p"}}, false, true},
        {"http://git.example.com/x", {{"Authorization", ""}, {"PRIVATE-TOKEN", ""}}, false, false},
        {"http://git.example.com/x", {}, false, false},
        {"https://git.example.com/x", bearer, false, false},
        {"http://git.example.com/x", bearer, true, false},
    };
    for (const Case &c : cases) {
        HttpRequest request;
        request.url = QUrl(QString::fromLatin1(c.url));
        request.headers = c.headers;
        bool refused = false;
        try {
            CredentialTransportPolicy::validate(request, c.allowInsecure);
        } catch (const ServiceAPIError &error) {
            refused = true;
            EXPECT_EQ(error.kind(), ServiceAPIError::Kind::missingConfiguration);
            EXPECT_TRUE(
                error.description().startsWith("Refusing to send your access credential to git.example.com over"))
                << error.description().toStdString();
        }
        EXPECT_EQ(refused, c.refused) << c.url;
    }
    EXPECT_FALSE(CredentialTransportPolicy::isSafeWebURL(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_FALSE(CredentialTransportPolicy::isSafeWebURL(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(CredentialTransportPolicy::isSafeWebURL(QUrl(QStringLiteral("http://"))));
    EXPECT_TRUE(CredentialTransportPolicy::isSafeWebURL(QUrl(QStringLiteral("HTTPS://git.example.com/r"))));
}

TEST_F(ServiceAccountAPITest, ListsEachFamilyFromOneRecordedPage)
{
    LoopbackHttpServer server(LoopbackHttpServer::routes({
        // A further page is announced and never asked for: one request, one page.
        {"GET /user/repos?sort=updated&per_page=100&affiliation=owner,collaborator,organization_member",
            {200,
                {{"Content-Type", "application/json"},
                    {"Link",
                        "</user/repos?sort=updated&per_page=100&page=2>; rel=\"next\", </user/repos?page=2>; "
                        "rel=\"last\""}},
                fixtureBytes("ServiceAPI/github-user-repos.json")}},
        {"GET /api/v3/users/jo%20doe/repos?sort=updated&per_page=100", CannedResponse::json("[]")},
        {"GET /api/v4/projects?membership=true&order_by=last_activity_at&per_page=100",
            CannedResponse::json(fixtureBytes("ServiceAPI/gitlab-projects.json"))},
        {"GET /api/v1/user/repos?limit=100", CannedResponse::json(fixtureBytes("ServiceAPI/gitea-repos.json"))},
        {"GET /2.0/repositories/studio?pagelen=100&sort=-updated_on",
            CannedResponse::json(fixtureBytes("ServiceAPI/bitbucket-cloud-repositories.json"))},
        {"GET /rest/api/1.0/repos?limit=100",
            CannedResponse::json(fixtureBytes("ServiceAPI/bitbucket-server-repos.json"))},
        {"GET /org/_apis/git/repositories?api-version=7.1",
            CannedResponse::json(fixtureBytes("ServiceAPI/azure-repositories.json"))},
    }));
    pointPublicServicesAt(server);
    const QString loopback = server.baseURL();

    const auto github
        = ServiceAccountAPI::fetchRepositories(account(ServiceProviderKind::github, QString()), token("ghp_x"));
    ASSERT_EQ(github.size(), 2);
    EXPECT_EQ(github[0].id, "gh-1296269");
    EXPECT_EQ(github[0].fullName, "octo/Hello-World");
    EXPECT_EQ(github[0].webURL, QStringLiteral("https://github.example/octo/Hello-World"));
    EXPECT_EQ(github[0].updatedAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(github[1].updatedAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 123), Qt::UTC));
    EXPECT_TRUE(github[1].isPrivate && github[1].isFork);
    EXPECT_EQ(github[1].description, "");
    EXPECT_EQ(github[1].webURL, std::nullopt);

    // Enterprise on its own host, without a token: the user's repositories, the name percent-encoded.
    EXPECT_TRUE(ServiceAccountAPI::fetchRepositories(account(ServiceProviderKind::githubEnterprise, loopback, "jo doe"),
                                                     std::nullopt)
                    .isEmpty());

    const auto gitlab = ServiceAccountAPI::fetchRepositories(
        account(ServiceProviderKind::gitlabSelfHosted, loopback), token("glpat"));
    ASSERT_EQ(gitlab.size(), 3);
    EXPECT_FALSE(gitlab[0].isPrivate);
    EXPECT_TRUE(gitlab[1].isPrivate);
    EXPECT_TRUE(gitlab[2].isPrivate);
    EXPECT_EQ(gitlab[0].updatedAt, QDateTime(QDate(2024, 4, 30), QTime(6, 15, 42, 512), Qt::UTC));
    EXPECT_EQ(gitlab[2].updatedAt, std::nullopt); // a date without a time
    EXPECT_EQ(gitlab[1].id, "gl-8");

    const auto gitea
        = ServiceAccountAPI::fetchRepositories(account(ServiceProviderKind::forgejo, loopback), token("tea"));
    ASSERT_EQ(gitea.size(), 1);
    EXPECT_EQ(gitea[0].id, "fg-3");

    const auto cloud = ServiceAccountAPI::fetchRepositories(
        account(ServiceProviderKind::bitbucket, QString(), "ada", "studio"), token("app-pw"));
    ASSERT_EQ(cloud.size(), 2);
    EXPECT_EQ(cloud[0].id, "bb-{0b3c5c1e-1111-4444-8888-abcdefabcdef}");
    EXPECT_EQ(cloud[0].cloneURLSSH, "git@bitbucket.example:studio/site.git");
    EXPECT_EQ(cloud[0].webURL, QStringLiteral("https://bitbucket.example/studio/site"));
    EXPECT_EQ(cloud[1].cloneURLHTTPS, ""); // "HTTPS" in capitals is no https link
    EXPECT_EQ(cloud[1].webURL, std::nullopt);

    const auto server1
        = ServiceAccountAPI::fetchRepositories(account(ServiceProviderKind::bitbucketServer, loopback), std::nullopt);
    ASSERT_EQ(server1.size(), 2);
    EXPECT_EQ(server1[0].fullName, "CORE/api");
    EXPECT_FALSE(server1[0].isPrivate);
    EXPECT_EQ(server1[0].cloneURLHTTPS, "https://bbs.example/scm/core/api.git");
    EXPECT_EQ(server1[0].webURL, QStringLiteral("https://bbs.example/projects/CORE/repos/api/browse"));
    EXPECT_EQ(server1[1].fullName, "loose");
    EXPECT_TRUE(server1[1].isPrivate);

    const auto azure = ServiceAccountAPI::fetchRepositories(
        account(ServiceProviderKind::azureDevOpsServer, loopback, "", "org"), token("pat"));
    ASSERT_EQ(azure.size(), 3);
    // Sorted without regard to case.
    EXPECT_EQ(azure[0].fullName, "Alone");
    EXPECT_EQ(azure[1].fullName, "alpha/x");
    EXPECT_EQ(azure[2].fullName, "Beta/y");
    EXPECT_TRUE(azure[0].isPrivate);
    EXPECT_TRUE(azure[1].isPrivate);
    EXPECT_FALSE(azure[2].isPrivate);
    EXPECT_EQ(azure[2].projectName, QStringLiteral("Beta"));
    EXPECT_EQ(azure[2].description, "Second");
    EXPECT_EQ(azure[0].projectName, std::nullopt);
    EXPECT_EQ(azure[0].description, "");

    const std::vector<ReceivedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0].header("Authorization"), QByteArray("Bearer ghp_x"));
    EXPECT_EQ(seen[0].header("User-Agent"), QByteArray("Brindlemoor/1.0"));
    EXPECT_EQ(seen[0].header("Accept"), QByteArray("application/vnd.github+json"));
    EXPECT_FALSE(seen[1].header("Authorization"));
    EXPECT_EQ(seen[2].header("PRIVATE-TOKEN"), QByteArray("glpat"));
    EXPECT_FALSE(seen[2].header("Authorization"));
    EXPECT_EQ(seen[3].header("Authorization"), QByteArray("token tea"));
    EXPECT_EQ(seen[4].header("Authorization"), "Basic " + QByteArray("ada:app-pw").toBase64());
    EXPECT_FALSE(seen[5].header("Authorization"));
    EXPECT_EQ(seen[6].header("Authorization"), "Basic " + QByteArray(":pat").toBase64());
}

TEST_F(ServiceAccountAPITest, ListingRefusesBeforeSendingAnything)
{
    using Kind = ServiceAPIError::Kind;
    struct Case {
        ServiceAccount account;
        std::optional<QString> token;
        Kind kind;
        const char *text;
    };
    const Case cases[] = {
        {account(ServiceProviderKind::giteaServer, QString()), token("t"), Kind::missingConfiguration,
            "Please configure a server host in Account settings."},
        {account(ServiceProviderKind::github, QString()), std::nullopt, Kind::authenticationFailed,
            "An authentication error occurred. Add a Personal Access Token or username to list GitHub repositories."},
        {account(ServiceProviderKind::bitbucket, QString()), token("t"), Kind::missingConfiguration,
            "Please enter a Bitbucket workspace or username."},
        {account(ServiceProviderKind::azureDevOps, QString()), std::nullopt, Kind::authenticationFailed,
            "An authentication error occurred. Azure DevOps requires a Personal Access Token (PAT) with Code (Read) "
            "scope."},
        {account(ServiceProviderKind::azureDevOpsServer, QStringLiteral("tfs.example"), "ada"), token("t"),
            Kind::missingConfiguration,
            "Please enter your Azure DevOps Organization name (e.g. `my-org` from `dev.azure.com/my-org`)."},
        {account(ServiceProviderKind::gitea, QString()), std::nullopt, Kind::authenticationFailed,
            "An authentication error occurred. Add a Personal Access Token or username."},
        {account(ServiceProviderKind::beanstalk, QStringLiteral("beans.example")), token("t"),
            Kind::unsupportedOperation,
            "Custom server `beans.example` does not match a known Git hosting API (GitHub, GitLab, Azure DevOps, "
            "Bitbucket, "
            "Gitea/Forgejo). You can still store credentials here and clone via URL."},
        // An address that makes no URL is an error, not an empty listing.
        {account(ServiceProviderKind::giteaServer, QStringLiteral("bad host name")), token("t"),
            Kind::missingConfiguration, "The server address \u201Cbad host name\u201D does not make a valid URL."},
        {account(ServiceProviderKind::gitlabSelfHosted, QStringLiteral("http://gitlab.example.com")), token("t"),
            Kind::missingConfiguration,
            "Refusing to send your access credential to gitlab.example.com over unencrypted http://. Anyone on the "
            "network "
            "could read it. Use an https:// server URL for this account or remote."},
    };
    for (const Case &c : cases) {
        const ServiceAPIError error
            = serviceErrorOf([&] { (void)ServiceAccountAPI::fetchRepositories(c.account, c.token); });
        EXPECT_EQ(error.kind(), c.kind) << c.text;
        EXPECT_EQ(error.description(), QString::fromUtf8(c.text));
    }
}

TEST_F(ServiceAccountAPITest, StatusesDecodingAndRedirectsSurfaceAsErrors)
{
    LoopbackHttpServer elsewhere(
        LoopbackHttpServer::routes({{"GET /api/v1/user/repos?limit=100", CannedResponse::json("[]")}}));
    const QByteArray bigPage = "<html>" + QByteArray(10 * 1024, 'x') + "</html>";
    int call = 0;
    LoopbackHttpServer server([&](const ReceivedRequest &) -> CannedResponse {
        switch (call++) {
        case 0: return {401, {}, "bad credentials"};
        case 1: return {404, {}, {}};
        case 2: return {500, {}, "  \n" + bigPage};
        case 3: return CannedResponse::redirect((elsewhere.baseURL() + "/api/v1/user/repos?limit=100").toUtf8(), 307);
        default:
            return CannedResponse::json(
                R"([{"id": 1, "name": "n", "full_name": "a/n", "private": false, "fork": false, "ssh_url": "s"}])");
        }
    });
    const ServiceAccount gitea = account(ServiceProviderKind::giteaServer, server.baseURL());
    const auto list = [&] { (void)ServiceAccountAPI::fetchRepositories(gitea, token("t")); };

    const ServiceAPIError denied = serviceErrorOf(list);
    EXPECT_EQ(denied.kind(), ServiceAPIError::Kind::authenticationFailed);
    EXPECT_EQ(denied.description(),
        "An authentication error occurred. HTTP 401 \u2014 check your Personal Access Token permissions.");
    EXPECT_EQ(serviceErrorOf(list).description(), "Server returned HTTP 404");
    const ServiceAPIError failed = serviceErrorOf(list);
    EXPECT_EQ(failed.statusCode(), 500);
    EXPECT_EQ(failed.message(), QString::fromUtf8(("  \n" + bigPage).left(200)).trimmed());
    // The token never follows the redirect to another origin: the redirect itself is the answer.
    const ServiceAPIError redirected = serviceErrorOf(list);
    EXPECT_EQ(redirected.statusCode(), 307);
    EXPECT_TRUE(elsewhere.requests().empty());
    // One entry without a required key fails the whole listing.
    try {
        list();
        FAIL() << "a listing without clone_url decoded";
    } catch (const ServiceReplyDecodingError &error) {
        EXPECT_TRUE(error.description().contains("clone_url")) << error.description().toStdString();
    }
}

TEST_F(ServiceAccountAPITest, CreatesRepositoriesAndReportsWhatTheServiceCreated)
{
    LoopbackHttpServer server(LoopbackHttpServer::routes({
        {"POST /user/repos", CannedResponse::json(fixtureBytes("ServiceAPI/github-created-repo.json"), 201)},
        {"POST /api/v4/projects",
            CannedResponse::json(R"({"id": 9, "name": "fresh", "path_with_namespace": "me/fresh",
            "http_url_to_repo": "https://gl.example/me/fresh.git", "ssh_url_to_repo": "git@gl.example:me/fresh.git"})",
                201)},
        {"POST /api/v1/user/repos",
            CannedResponse::json(
                R"({"id": 4, "name": "fresh", "full_name": "me/fresh", "clone_url": "https://tea/me/fresh.git"})",
                201)},
        {"POST /org/My%20Project/_apis/git/repositories?api-version=7.1",
            CannedResponse::json(fixtureBytes("ServiceAPI/azure-created-repository.json"), 201)},
        {"POST /api/v3/user/repos",
            {422, {}, R"({"message":"Repository creation failed.","errors":[{"message":"name already exists"}]})"}},
    }));
    pointPublicServicesAt(server);
    const QString loopback = server.baseURL();

    const RemoteServiceRepository github
        = ServiceAccountAPI::createRemoteRepository(account(ServiceProviderKind::github, QString()), token("ghp"),
            QStringLiteral("  fresh "), QStringLiteral("new"), true, QString());
    EXPECT_EQ(github.id, "gh-777");
    EXPECT_EQ(github.fullName, "octo/fresh");
    EXPECT_EQ(github.cloneURLSSH, "git@github.example:octo/fresh.git");

    const RemoteServiceRepository gitlab
        = ServiceAccountAPI::createRemoteRepository(account(ServiceProviderKind::gitlabSelfHosted, loopback),
            token("glpat"), QStringLiteral("fresh"), QString(), true, QString());
    EXPECT_TRUE(gitlab.isPrivate);
    EXPECT_EQ(gitlab.fullName, "me/fresh");

    // The service created it even though its reply lacks the SSH address and more.
    const RemoteServiceRepository gitea
        = ServiceAccountAPI::createRemoteRepository(account(ServiceProviderKind::giteaServer, loopback), token("tea"),
            QStringLiteral("fresh"), QStringLiteral("d"), false, QString());
    EXPECT_EQ(gitea.id, "fg-4");
    EXPECT_EQ(gitea.cloneURLSSH, "");
    EXPECT_EQ(gitea.preferredCloneURL(CloneProtocolPreference::ssh), "https://tea/me/fresh.git");
    EXPECT_EQ(gitea.description, "d");

    const RemoteServiceRepository azure = ServiceAccountAPI::createRemoteRepository(
        account(ServiceProviderKind::azureDevOpsServer, loopback, "", "org"), token("pat"), QStringLiteral("fresh"),
        QStringLiteral("ignored"), false, QStringLiteral(" My Project "));
    EXPECT_EQ(azure.projectName, QStringLiteral("My Project"));
    EXPECT_EQ(azure.fullName, "My Project/fresh");
    EXPECT_TRUE(azure.isPrivate);
    EXPECT_EQ(azure.cloneURLSSH, "");
    EXPECT_EQ(azure.preferredCloneURL(CloneProtocolPreference::ssh), "https://dev.example/org/My%20Project/_git/fresh");

    const ServiceAPIError taken = serviceErrorOf([&] {
        (void)ServiceAccountAPI::createRemoteRepository(account(ServiceProviderKind::githubEnterprise, loopback),
            token("t"), QStringLiteral("fresh"), QString(), false, QString());
    });
    EXPECT_EQ(taken.statusCode(), 422);
    EXPECT_TRUE(taken.description().startsWith("Server returned HTTP 422: {\"message\":\"Repository creation failed."));

    const std::vector<ReceivedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(QJsonDocument::fromJson(seen[0].body).object(),
              (QJsonObject{{"name", "fresh"}, {"description", "new"}, {"private", true}}));
    EXPECT_EQ(seen[0].header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(QJsonDocument::fromJson(seen[1].body).object(),
              (QJsonObject{{"name", "fresh"}, {"description", ""}, {"visibility", "private"}}));
    EXPECT_EQ(seen[1].header("PRIVATE-TOKEN"), QByteArray("glpat"));
    EXPECT_EQ(QJsonDocument::fromJson(seen[3].body).object(), (QJsonObject{{"name", "fresh"}}));
}

TEST_F(ServiceAccountAPITest, CreationChecksComeInOrderAndSendNothing)
{
    using Kind = ServiceAPIError::Kind;
    struct Case {
        ServiceAccount account;
        std::optional<QString> token;
        const char *name;
        const char *project;
        Kind kind;
        const char *text;
    };
    const Case cases[] = {
        {account(ServiceProviderKind::beanstalk, QStringLiteral("b.example")), std::nullopt, "r", "",
            Kind::authenticationFailed,
            "An authentication error occurred. Creating a remote repository requires a Personal Access Token."},
        {account(ServiceProviderKind::github, QString()), token("t"), "   ", "", Kind::missingConfiguration,
            "Repository name cannot be empty."},
        {account(ServiceProviderKind::customServer, QStringLiteral("bitbucket.corp")), token("t"), "r", "",
            Kind::unsupportedOperation, "Creating repositories via API is not supported for Custom Server."},
        {account(ServiceProviderKind::azureDevOps, QString(), "", "org"), token("t"), "r", " ",
            Kind::missingConfiguration, "Azure DevOps requires a Project name when creating a repository."},
        {account(ServiceProviderKind::giteaServer, QStringLiteral("bad host")), token("t"), "r", "",
            Kind::missingConfiguration, "Invalid API URL."},
    };
    for (const Case &c : cases) {
        const ServiceAPIError error = serviceErrorOf([&] {
            (void)ServiceAccountAPI::createRemoteRepository(
                c.account, c.token, QString::fromUtf8(c.name), QString(), false, QString::fromUtf8(c.project));
        });
        EXPECT_EQ(error.kind(), c.kind) << c.text;
        EXPECT_EQ(error.description(), QString::fromUtf8(c.text));
    }
}

TEST_F(ServiceAccountAPITest, PublicKeysLocalAndRegistered)
{
    const TemporaryDirectory home;
    EXPECT_TRUE(ServiceAccountAPI::loadLocalSSHPublicKeys(home.path()).isEmpty());
    QDir().mkpath(home.filePath(QStringLiteral(".ssh/folder.pub")));
    const auto write = [&](const char *name, const QByteArray &content) {
        QFile file(home.filePath(QStringLiteral(".ssh/") + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write("id_rsa.pub", "ssh-rsa AAAAB3 me@box\n");
    write("id_ed25519.pub", "\n ssh-ed25519 AAAAC3 me@box \n");
    write("id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    write("SHOUT.PUB", "ssh-rsa AAAA\n");
    write("empty.pub", "  \n");
    const QList<SSHPublicKeyItem> local = ServiceAccountAPI::loadLocalSSHPublicKeys(home.path());
    ASSERT_EQ(local.size(), 2);
    EXPECT_EQ(local[0], (SSHPublicKeyItem{"local-id_ed25519.pub", "id_ed25519.pub", "ssh-ed25519 AAAAC3 me@box",
                                          "~/.ssh/id_ed25519.pub", true}));
    EXPECT_EQ(local[1].id, "local-id_rsa.pub");

    int call = 0;
    LoopbackHttpServer server([&](const ReceivedRequest &) -> CannedResponse {
        switch (call++) {
        case 0: return CannedResponse::json(fixtureBytes("ServiceAPI/github-user-keys.json"));
        case 1: return {401, {}, "no"};
        default: return CannedResponse::json(R"([{"id": 1, "key": "ssh-rsa AAAA"}])");
        }
    });
    const ServiceAccount gitea
        = account(ServiceProviderKind::customServer, server.baseURL() + QStringLiteral("/gitea"));
    const ServiceAccount enterprise = account(ServiceProviderKind::githubEnterprise, server.baseURL());
    const QList<SSHPublicKeyItem> remote = ServiceAccountAPI::fetchRemoteSSHPublicKeys(enterprise, token("t"));
    ASSERT_EQ(remote.size(), 2);
    EXPECT_EQ(remote[0], (SSHPublicKeyItem{"gh-key-2", "laptop",
                                           "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGh0dHBzOi8vZXhhbXBsZS5jb20vZmFrZWtleQ",
                                           "GitHub Enterprise", false}));
    EXPECT_TRUE(ServiceAccountAPI::fetchRemoteSSHPublicKeys(gitea, token("t")).isEmpty()); // 401
    EXPECT_TRUE(ServiceAccountAPI::fetchRemoteSSHPublicKeys(gitea, token("t")).isEmpty()); // no "title"
    EXPECT_TRUE(ServiceAccountAPI::fetchRemoteSSHPublicKeys(gitea, std::nullopt).isEmpty());
    EXPECT_TRUE(ServiceAccountAPI::fetchRemoteSSHPublicKeys(
        account(ServiceProviderKind::bitbucket, server.baseURL()), token("t"))
                    .isEmpty());
    const std::vector<ReceivedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "/api/v3/user/keys");
    EXPECT_EQ(seen[1].target, "/gitea/api/v1/user/keys");
    EXPECT_EQ(seen[1].header("Authorization"), QByteArray("token t"));
}

TEST_F(ServiceAccountAPITest, AccountOverviewHasBothListsOrTheListingsFailure)
{
    std::atomic<bool> listingFails{false};
    LoopbackHttpServer server([&](const ReceivedRequest &request) -> CannedResponse {
        if (request.path() == "/api/v3/user/keys")
            return CannedResponse::json(fixtureBytes("ServiceAPI/github-user-keys.json"));
        if (request.path() == "/api/v3/user/repos" && !listingFails)
            return CannedResponse::json(fixtureBytes("ServiceAPI/github-user-repos.json"));
        return {500, {}, "down"};
    });
    const ServiceAccount enterprise = account(ServiceProviderKind::githubEnterprise, server.baseURL());
    const ServiceAccountOverview overview = ServiceAccountAPI::fetchAccountOverview(enterprise, token("t"));
    EXPECT_FALSE(overview.repositories.isEmpty());
    EXPECT_EQ(overview.repositories, ServiceAccountAPI::fetchRepositories(enterprise, token("t")));
    EXPECT_EQ(overview.keys, ServiceAccountAPI::fetchRemoteSSHPublicKeys(enterprise, token("t")));
    EXPECT_EQ(overview.keys.size(), 2);

    listingFails = true;
    const ServiceAPIError error
        = serviceErrorOf([&] { (void)ServiceAccountAPI::fetchAccountOverview(enterprise, token("t")); });
    EXPECT_EQ(error.kind(), ServiceAPIError::Kind::httpError);
}

TEST(RemoteRepositoryCloneTest, OnlySafeNetworkURLsReachGit)
{
    struct Case {
        const char *https;
        const char *ssh;
        CloneProtocolPreference preference;
        const char *expected; // nothing: refused
    };
    const Case cases[] = {
        {"https://git.example/a/r.git", "git@git.example:a/r.git", CloneProtocolPreference::ssh,
            "git@git.example:a/r.git"},
        {"https://git.example/a/r.git", "", CloneProtocolPreference::ssh, "https://git.example/a/r.git"},
        {"", "ssh://git@git.example:7999/a/r.git", CloneProtocolPreference::https,
            "ssh://git@git.example:7999/a/r.git"},
        {"", "", CloneProtocolPreference::https, nullptr},
        {"https://git.example/r.git\n", "", CloneProtocolPreference::https, nullptr},
        {"https://git.example/r\r.git", "", CloneProtocolPreference::https, nullptr},
        {"--upload-pack=touch /tmp/x", "", CloneProtocolPreference::https, nullptr},
        {"ext::sh -c touch% /tmp/x", "", CloneProtocolPreference::https, nullptr},
        {"file:///etc", "", CloneProtocolPreference::https, nullptr},
        {"/local/path.git", "", CloneProtocolPreference::https, nullptr},
    };
    for (const Case &c : cases) {
        RemoteServiceRepository repository;
        repository.fullName = QStringLiteral("a/r");
        repository.cloneURLHTTPS = QString::fromUtf8(c.https);
        repository.cloneURLSSH = QString::fromUtf8(c.ssh);
        if (c.expected) {
            EXPECT_EQ(ServiceAccountAPI::cloneURL(repository, c.preference), QString::fromUtf8(c.expected));
        } else {
            EXPECT_THROW((void)ServiceAccountAPI::cloneURL(repository, c.preference), ServiceAPIError) << c.https;
        }
    }
}

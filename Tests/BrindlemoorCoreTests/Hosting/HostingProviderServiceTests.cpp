#include "Hosting/HostingProviderService.h"

#include "Concurrency/CancellationToken.h"
#include "Credentials/CredentialTransportPolicy.h"
#include "Credentials/ServiceAccount.h"
#include "Hosting/HostingErrors.h"
#include "Hosting/HostingJson.h"
#include "HostingTestServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

QByteArray listTarget(HostingProviderKind provider)
{
    return HostingReplayServer::listTarget(provider);
}

const QString accessHint =
    QStringLiteral(" (add or check the access token for this host; private repositories and write actions need one).");

} // namespace

TEST(HostingProviderServiceTest, ListsOpenPullRequestsPageByPage)
{
    struct Case {
        HostingProviderKind provider;
        QString fixture;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray secondPage; // the target the first page announces
        QByteArray secondBody;
        QByteArray credentialField;
        QByteArray credential;
        qsizetype firstCount;
    };
    const Case cases[] = {
        {github, QStringLiteral("github/pulls.json"),
         {{"Link", "<{{base}}" + listTarget(github) + "&page=2>; rel=\"next\", <{{base}}" + listTarget(github) + "&page=4>; rel=\"last\""}},
         listTarget(github) + "&page=2", hostingFixture(QStringLiteral("forgejo/pulls.json")), "Authorization", "Bearer tok", 2},
        {gitlab, QStringLiteral("gitlab/merge_requests.json"), {{"X-Next-Page", "2"}, {"X-Page", "1"}},
         listTarget(gitlab) + "&page=2", "[]", "PRIVATE-TOKEN", "tok", 3},
        {bitbucket, QStringLiteral("bitbucket/pullrequests.json"), {}, listTarget(bitbucket) + "&page=2",
         R"({"values":[],"page":2})", "Authorization", "Bearer tok", 2},
        {forgejo, QStringLiteral("forgejo/pulls.json"), {{"link", "<{{base}}" + listTarget(forgejo) + "&page=2>; rel=\"next\""}},
         listTarget(forgejo) + "&page=2", "[]", "Authorization", "token tok", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.provider).toStdString());
        HostingReplayServer server;
        server.routeFixture("GET " + listTarget(c.provider), c.fixture, 200, c.headers);
        server.route("GET " + c.secondPage, CannedResponse::json(c.secondBody));
        const HostingProviderService service = server.service();
        const DetectedHostingRemote remote = server.remote(c.provider);

        const PullRequestPage first = service.fetchPullRequestsPage(remote, QStringLiteral(" tok\n"), std::nullopt, false);
        EXPECT_EQ(first.items.size(), c.firstCount);
        ASSERT_TRUE(first.nextPageURL);
        EXPECT_EQ(first.nextPageURL->toEncoded(), server.baseURL().toUtf8() + c.secondPage);

        const PullRequestPage second = service.fetchPullRequestsPage(remote, QStringLiteral("tok"), first.nextPageURL, false);
        EXPECT_EQ(second.items.size(), c.provider == github ? 2 : 0);
        EXPECT_FALSE(second.nextPageURL);

        EXPECT_EQ(server.requestLines(), (QList<QByteArray>{"GET " + listTarget(c.provider), "GET " + c.secondPage}));
        for (const ReceivedRequest &request : server.requests()) {
            EXPECT_EQ(request.header(c.credentialField), c.credential);
            EXPECT_EQ(request.header("User-Agent"), QByteArray("Brindlemoor"));
        }
        EXPECT_EQ(service.fetchPullRequests(remote, {}, false).size(), c.firstCount);
        EXPECT_FALSE(server.requests().back().header(c.credentialField));
    }
}

TEST(HostingProviderServiceTest, ATokenNeverTravelsToAnotherOrigin)
{
    HostingReplayServer home;
    HostingReplayServer elsewhere;
    elsewhere.route("GET /steal", CannedResponse::json("[]"));
    const HostingProviderService service = home.service();
    const DetectedHostingRemote remote = home.remote(github);

    // A page URL from somewhere else is not fetched at all.
    const PullRequestPage foreign = service.fetchPullRequestsPage(remote, QStringLiteral("tok"),
                                                                  QUrl(elsewhere.baseURL() + QStringLiteral("/steal")), false);
    EXPECT_EQ(foreign, PullRequestPage{});

    // A next link to another origin ends the list.
    home.route("GET " + listTarget(github),
               CannedResponse{200, {{"Link", "<" + elsewhere.baseURL().toUtf8() + "/steal>; rel=\"next\""}}, "[]"});
    EXPECT_FALSE(service.fetchPullRequestsPage(remote, QStringLiteral("tok"), std::nullopt, false).nextPageURL);

    // A redirect to another origin is refused while a credential rides along, and followed without one.
    home.route("GET " + listTarget(github), CannedResponse::redirect(elsewhere.baseURL().toUtf8() + "/steal"));
    const QString refused = failureOf([&] { (void)service.fetchPullRequests(remote, QStringLiteral("tok"), false); });
    EXPECT_EQ(refused, QStringLiteral("GitHub API returned 302: redirected to 127.0.0.1:%1, which was not followed")
                           .arg(elsewhere.remote(github).port.value_or(0)));
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_TRUE(service.fetchPullRequests(remote, std::nullopt, false).isEmpty());
    EXPECT_EQ(elsewhere.requestLines(), QList<QByteArray>{"GET /steal"});
    EXPECT_FALSE(elsewhere.requests().front().header("Authorization"));
}

TEST(HostingProviderServiceTest, FailedAnswersReadAsTheProvidersExplanation)
{
    struct Case {
        HostingProviderKind provider;
        CannedResponse response;
        QString description;
    };
    const QByteArray longText = QByteArray("  ") + QByteArray(298, 'x') + QByteArray(50, 'y');
    const Case cases[] = {
        {github, {401, {{"Content-Type", "text/html"}}, "<html><body>Sign in</body></html>"},
         QStringLiteral("GitHub API returned 401") + accessHint},
        {github, CannedResponse::json(R"({"message":"API rate limit exceeded for 127.0.0.1.","documentation_url":"https://docs"})", 403),
         QStringLiteral("GitHub API returned 403: API rate limit exceeded for 127.0.0.1.") + accessHint},
        {gitlab, CannedResponse::json(R"({"message":"404 Project Not Found"})", 404),
         QStringLiteral("GitLab API returned 404: 404 Project Not Found") + accessHint},
        {gitlab, CannedResponse::json(R"({"message":{"title":["can't be blank"],"source_branch":["is invalid","exists"]}})", 422),
         QStringLiteral("GitLab API returned 422: source_branch is invalid, exists; title can't be blank")},
        {gitlab, {429, {{"Retry-After", "60"}}, "Retry later\n"}, QStringLiteral("GitLab API returned 429: Retry later")},
        {bitbucket, CannedResponse::json(R"({"type":"error","error":{"message":"Repository not found"}})", 404),
         QStringLiteral("Bitbucket API returned 404: Repository not found") + accessHint},
        {forgejo, CannedResponse::json(R"({"errors":[{"message":"a"},{"code":1},{"message":"b"}]})", 409),
         QStringLiteral("Forgejo API returned 409: a; b")},
        {forgejo, CannedResponse::json(R"({"errors":["plain"],"url":"x"})", 402),
         QStringLiteral(R"(Forgejo API returned 402: {"errors":["plain"],"url":"x"})")},
        {forgejo, {500, {}, longText}, QStringLiteral("Forgejo API returned 500: ") + QString(298, QLatin1Char('x'))},
        // A reply that is not the expected JSON names the provider and the status, never an empty success.
        {github, CannedResponse::json(R"({"message":"ok"})"),
         QStringLiteral("GitHub API returned 200 with a reply that could not be read: expected an array, found an object")},
        {bitbucket, CannedResponse::json(""),
         QStringLiteral("Bitbucket API returned 200 with a reply that could not be read: the reply is empty")},
    };
    for (const Case &c : cases) {
        HostingReplayServer server;
        server.route("GET " + listTarget(c.provider), c.response);
        const HostingProviderService service = server.service();
        EXPECT_EQ(failureOf([&] { (void)service.fetchPullRequests(server.remote(c.provider), {}, false); }), c.description);
    }
}

TEST(HostingProviderServiceTest, ATruncatedOrOversizedReplyIsAnError)
{
    HostingReplayServer server;
    const QByteArray whole = hostingFixture(QStringLiteral("gitlab/merge_requests.json"));
    server.route("GET " + listTarget(gitlab),
                 CannedResponse{200, {{"Content-Length", QByteArray::number(whole.size())}}, whole.left(whole.size() / 2)});
    server.route("GET " + listTarget(github), CannedResponse::json("[" + QByteArray(maxDecodedReplyBytes, ' ') + "]"));
    const HostingProviderService service = server.service();

    const QString truncated = failureOf([&] { (void)service.fetchPullRequests(server.remote(gitlab), {}, false); });
    EXPECT_TRUE(truncated.startsWith(QStringLiteral("GitLab API"))) << truncated.toStdString();
    const QString oversized = failureOf([&] { (void)service.fetchPullRequests(server.remote(github), {}, false); });
    EXPECT_EQ(oversized, QStringLiteral("GitHub API returned 200 with a reply that could not be read: the reply is larger than 16 MiB"));
}

TEST(HostingProviderServiceTest, APlainHttpCredentialIsRefusedBeforeSending)
{
    const HostingProviderService service(&CredentialTransportPolicy::send);
    const DetectedHostingRemote remote{forgejo, QStringLiteral("origin"), QStringLiteral("http"),
                                       QStringLiteral("gitea.invalid"), std::nullopt, QStringLiteral("o"), QStringLiteral("r")};
    EXPECT_THROW((void)service.fetchPullRequests(remote, QStringLiteral("tok"), false), ServiceAPIError);
    EXPECT_TRUE(failureOf([&] { service.postComment(QStringLiteral("hi"), PullRequestItem{}, remote, QStringLiteral("tok"), false); })
                    .startsWith(QStringLiteral("Refusing to send your access credential to gitea.invalid over unencrypted http://.")));
}

TEST(HostingProviderServiceTest, FetchAllPagesStopsAtTheLimitOrTheFirstFailure)
{
    HostingReplayServer server;
    const QByteArray path = HostingReplayServer::apiPath(github) + "/pulls/1/files?per_page=100";
    for (int page = 1; page <= 12; ++page) {
        const QByteArray next = "<{{base}}" + path + "&page=" + QByteArray::number(page + 1) + ">; rel=\"next\"";
        server.route("GET " + path + (page == 1 ? QByteArray() : "&page=" + QByteArray::number(page)),
                     CannedResponse{200, {{"Link", next}}, "[" + QByteArray::number(page) + "]"});
    }
    const HostingProviderService service = server.service();
    const DetectedHostingRemote remote = server.remote(github);
    const QUrl first(server.baseURL() + QString::fromUtf8(path));

    const QList<QByteArray> pages = service.fetchAllPages(first, remote, {}, false, 10);
    EXPECT_EQ(pages.size(), 10);
    EXPECT_EQ(pages.last(), QByteArray("[10]"));
    EXPECT_EQ(server.requests().size(), 10u);
    EXPECT_TRUE(service.fetchAllPages(first, remote, {}, false, 0).isEmpty());
    EXPECT_EQ(server.requests().size(), 10u);

    server.route("GET " + path + "&page=2", CannedResponse::json(R"({"message":"boom"})", 500));
    EXPECT_EQ(failureOf([&] { (void)service.fetchAllPages(first, remote, {}, false, 10); }),
              QStringLiteral("GitHub API returned 500: boom"));
}

TEST(HostingProviderServiceTest, CancellingEndsAWaitingRequest)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    HostingReplayServer server;
    server.route("GET " + listTarget(gitlab), [&](const ReceivedRequest &) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
        return CannedResponse::json("[]");
    });
    const HostingProviderService service = server.service();
    CancellationSource source;
    auto call = std::async(std::launch::async, [&] { return service.fetchPullRequests(server.remote(gitlab), {}, false, source.token()); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
    }
    source.cancel();
    EXPECT_THROW((void)call.get(), CancelledError);
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
}

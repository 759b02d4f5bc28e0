/*
 * Runs fetchCIStatus against a local server that replays canned answers, to check which requests
 * each provider needs and which failures reach the caller. A test registers its routes, takes a
 * service and a remote from the server, fetches, and looks at the resulting CIStatusSummary.
 * Registering a route again replaces its answer, which is how one test moves from success to
 * failure. The server also records requests, so tests can show that none was sent or that one was
 * enough.
 */
#include "Hosting/HostingProviderService.h"

#include "Hosting/HostingErrors.h"
#include "HostingTestServer.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Forty hexadecimal digits, within the accepted range of seven to sixty-four.
const QString sha = QStringLiteral("6dcb09b5b57875f334f61aebed695e2e4193db5e");

// GitHub and Forgejo are asked by head commit, GitLab and Bitbucket by number, so each test sets
// the part its provider needs and may leave the head empty.
PullRequestItem withHead(std::optional<QString> headSHA, qint64 number = 42)
{
    PullRequestItem item;
    item.number = number;
    item.headSHA = std::move(headSHA);
    return item;
}

// Keeps the order of the checks, so comparing the list also tests the order in which sources are
// joined.
QStringList namesOf(const CIStatusSummary &summary)
{
    QStringList names;
    for (const CICheck &check : summary.checks())
        names.append(check.name);
    return names;
}

// This source says success and the next one says pending, so the aggregate shows whether both were
// read.
const QByteArray checkRuns = R"({"total_count":1,"check_runs":[{"name":"build","status":"completed","conclusion":"success"}]})";
const QByteArray combined = R"({"state":"pending","statuses":[{"context":"ci/deploy","state":"pending"}]})";

} // namespace

TEST(HostingCIStatusFetchTest, GitHubJoinsCheckRunsAndCombinedStatus)
{
    HostingReplayServer server;
    const QByteArray commit = HostingReplayServer::apiPath(github) + "/commits/" + sha.toUtf8();
    // The query string is part of the route, so the page size asked for is tested as well.
    server.route("GET " + commit + "/check-runs?per_page=100", CannedResponse::json(checkRuns));
    server.route("GET " + commit + "/status?per_page=100", CannedResponse::json(combined));
    const HostingProviderService service = server.service();
    const DetectedHostingRemote remote = server.remote(github);

    const CIStatusSummary both = service.fetchCIStatus(withHead(sha), remote, {}, false);
    // Check runs come first, then the entries of the combined status.
    EXPECT_EQ(namesOf(both), (QStringList{QStringLiteral("build"), QStringLiteral("ci/deploy")}));
    // Pending from the second source outranks the success of the first.
    EXPECT_EQ(both.aggregate(), CICheckState::pending);

    // The combined status only adds; its failure leaves the check runs.
    server.route("GET " + commit + "/status?per_page=100", CannedResponse::json(R"({"message":"Not Found"})", 404));
    EXPECT_EQ(namesOf(service.fetchCIStatus(withHead(sha), remote, {}, false)), QStringList{QStringLiteral("build")});
    // This time the body is an array where the decoder reads an object. A reply that cannot be
    // decoded is ignored just like the 404 above.
    server.route("GET " + commit + "/status?per_page=100", CannedResponse::json("[]"));
    EXPECT_EQ(namesOf(service.fetchCIStatus(withHead(sha), remote, {}, false)), QStringList{QStringLiteral("build")});

    // Now the roles are swapped: the combined status is readable, but the check runs fail. They
    // are the main source, so their error is thrown and the good status does not stand in for
    // them.
    server.route("GET " + commit + "/check-runs?per_page=100", CannedResponse::json(R"({"message":"Not Found"})", 404));
    server.route("GET " + commit + "/status?per_page=100", CannedResponse::json(combined));
    EXPECT_THROW(
        {
            try {
                (void)service.fetchCIStatus(withHead(sha), remote, {}, false);
            } catch (const HostingAPIError &error) {
                EXPECT_EQ(error.statusCode(), 404);
                // The inner handler looks at the status code, then throws again so that
                // EXPECT_THROW still sees the exception.
                throw;
            }
        },
        HostingAPIError);
}

TEST(HostingCIStatusFetchTest, AHeadThatIsNoCommitIdAsksNothing)
{
    HostingReplayServer server;
    const HostingProviderService service = server.service();
    // The heads fail in different ways: none at all, six digits (one too few), a dash among the
    // characters, and sixty-five digits (one too many). No route is registered, as the id must be
    // refused before a request is made.
    for (HostingProviderKind provider : {github, forgejo}) {
        for (const std::optional<QString> &head :
             {std::optional<QString>(), std::optional<QString>(QStringLiteral("abcdef")),
              std::optional<QString>(QStringLiteral("abcdefg-")), std::optional<QString>(QString(65, QLatin1Char('a')))}) {
            // An unusable head gives an empty summary and not an exception, so its aggregate is
            // nullopt.
            const CIStatusSummary summary = service.fetchCIStatus(withHead(head), server.remote(provider), {}, false);
            EXPECT_TRUE(summary.checks().isEmpty());
            EXPECT_EQ(summary.aggregate(), std::nullopt);
        }
    }
    EXPECT_TRUE(server.requests().empty());
    // Seven and sixty-four hexadecimal digits are commit ids.
    for (const QByteArray &head : {QByteArray("ABCdef0"), QByteArray(64, 'f')})
        server.route("GET " + HostingReplayServer::apiPath(forgejo) + "/commits/" + head + "/status", CannedResponse::json("{}"));
    (void)service.fetchCIStatus(withHead(QStringLiteral("ABCdef0")), server.remote(forgejo), {}, false);
    (void)service.fetchCIStatus(withHead(QString(64, QLatin1Char('f'))), server.remote(forgejo), {}, false);
    // The earlier refused heads added nothing, so these two requests are the whole count. The
    // mixed-case id is sent as written, since its route uses the same spelling.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(HostingCIStatusFetchTest, GitLabReadsTheJobsOfTheNewestPipeline)
{
    HostingReplayServer server;
    const QByteArray api = HostingReplayServer::apiPath(gitlab);
    // Two requests build on each other: the pipelines of merge request 12, then the jobs of the
    // first one listed, 77. Nothing is registered for the jobs of 70, and the pull request item
    // carries no head commit.
    server.route("GET " + api + "/merge_requests/12/pipelines?per_page=5",
                 CannedResponse::json(R"([{"id":77,"status":"failed","web_url":"https://gl/p/77"},{"id":70,"status":"success"}])"));
    server.route("GET " + api + "/pipelines/77/jobs?per_page=100",
                 CannedResponse::json(R"([{"name":"unit","stage":"test","status":"failed"},{"name":"lint","stage":"test","status":"success"}])"));
    const HostingProviderService service = server.service();
    const DetectedHostingRemote remote = server.remote(gitlab);

    const CIStatusSummary jobs = service.fetchCIStatus(withHead(std::nullopt, 12), remote, {}, false);
    EXPECT_EQ(namesOf(jobs), (QStringList{QStringLiteral("test \u00B7 unit"), QStringLiteral("test \u00B7 lint")}));
    // One failed job outweighs the successful one.
    EXPECT_EQ(jobs.aggregate(), CICheckState::failure);

    // Without readable jobs the pipeline itself is the one check.
    server.route("GET " + api + "/pipelines/77/jobs?per_page=100", CannedResponse::json(R"({"message":"403 Forbidden"})", 403));
    const CIStatusSummary pipeline = service.fetchCIStatus(withHead(std::nullopt, 12), remote, {}, false);
    // The substitute check is made from the pipeline entry already at hand: id 77 gives the name,
    // "failed" gives both the state and the description, and web_url gives the link.
    EXPECT_EQ(pipeline.checks(), (QList<CICheck>{{QStringLiteral("Pipeline #77"), CICheckState::failure,
                                                  QStringLiteral("https://gl/p/77"), QStringLiteral("failed")}}));

    server.route("GET " + api + "/merge_requests/12/pipelines?per_page=5", CannedResponse::json("[]"));
    // A merge request without pipelines is an ordinary case and gives an empty summary.
    EXPECT_TRUE(service.fetchCIStatus(withHead(std::nullopt, 12), remote, {}, false).checks().isEmpty());
    server.route("GET " + api + "/merge_requests/12/pipelines?per_page=5", CannedResponse::json(R"({"id":1})"));
    // An object in place of the pipeline list is an error the caller sees. Only the job request
    // has a fallback, because without the pipeline list there is nothing to fall back on.
    EXPECT_THROW((void)service.fetchCIStatus(withHead(std::nullopt, 12), remote, {}, false), HostingDecodingError);
}

TEST(HostingCIStatusFetchTest, ForgejoAndBitbucketAskOnce)
{
    HostingReplayServer server;
    // Forgejo's entry names its result "status" and not "state", and its route carries no page
    // size.
    server.route("GET " + HostingReplayServer::apiPath(forgejo) + "/commits/" + sha.toUtf8() + "/status",
                 CannedResponse::json(R"({"statuses":[{"context":"woodpecker","status":"success","target_url":"https://ci/1"}]})"));
    server.route("GET " + HostingReplayServer::apiPath(bitbucket) + "/pullrequests/5/statuses?pagelen=100",
                 CannedResponse::json(R"({"values":[{"key":"pipe","state":"INPROGRESS"}],"pagelen":100})"));
    const HostingProviderService service = server.service();

    // The summary is used straight away, as only the mapped state matters here.
    EXPECT_EQ(service.fetchCIStatus(withHead(sha), server.remote(forgejo), {}, false).aggregate(), CICheckState::success);
    const CIStatusSummary bitbucketSummary = service.fetchCIStatus(withHead(std::nullopt, 5), server.remote(bitbucket), {}, false);
    // The Bitbucket entry has no name, so its key is shown instead.
    EXPECT_EQ(namesOf(bitbucketSummary), QStringList{QStringLiteral("pipe")});
    EXPECT_EQ(bitbucketSummary.aggregate(), CICheckState::pending);
    // One request for each provider; a second source or a retry would raise the count.
    EXPECT_EQ(server.requests().size(), 2u);

    // Replaces the good answer with a 403. Bitbucket has this one source only, so the error must
    // reach the caller and not look like a pull request without checks.
    server.route("GET " + HostingReplayServer::apiPath(bitbucket) + "/pullrequests/5/statuses?pagelen=100",
                 CannedResponse::json(R"({"type":"error","error":{"message":"Access denied"}})", 403));
    EXPECT_THROW((void)service.fetchCIStatus(withHead(std::nullopt, 5), server.remote(bitbucket), {}, false), HostingAPIError);
}

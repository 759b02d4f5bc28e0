/*
 * Drives fetchPullRequestDetail against a local replay server and checks the PullRequestDetail put
 * together from several replies, for GitHub, Forgejo, GitLab and Bitbucket. Each test first
 * registers replies under the full request line, query included, then fetches, then reads both the
 * result and the server's request log. Registering a request line again replaces its earlier
 * reply, which is how tests turn a working pull request into a failing one. The checks separate
 * parts whose failure ends the fetch from parts that may be absent. The last test calls
 * sortedByDate directly and needs no server.
 */
#include "Hosting/HostingProviderService.h"

#include "Hosting/HostingErrors.h"
#include "HostingTestServer.h"
#include "ListValues.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Makes the item that a list view would pass to the detail fetch. The draft flag is set so that
// the GitHub and Bitbucket tests, which expect detail.isDraft to be false, prove that the flag
// comes from the detail reply and not from this item.
PullRequestItem listed(HostingProviderKind provider, qint64 number)
{
    PullRequestItem item;
    item.id = QStringLiteral("x-%1").arg(number);
    item.number = number;
    item.provider = provider;
    item.isDraft = true;
    return item;
}

QStringList idsOf(const QList<PullRequestComment> &comments) { return valuesOf(comments, &PullRequestComment::id); }

// A GitHub pull request 42 with every part answered from the recorded replies.
void routeGitHubPull(HostingReplayServer &server)
{
    // The routes below spell out the page size, so a changed per_page value in the service would
    // miss them and fail the tests.
    const QByteArray api = HostingReplayServer::apiPath(github);
    server.routeFixture("GET " + api + "/pulls/42", QStringLiteral("github/pull-42.json"));
    // The Link header is what leads the service to page two. Its address has to resolve to this
    // server's own origin, because a next link to another origin is not followed.
    server.routeFixture("GET " + api + "/issues/42/comments?per_page=100", QStringLiteral("github/issue-comments-1.json"), 200,
                        {{"Link", "<{{base}}" + api + "/issues/42/comments?per_page=100&page=2>; rel=\"next\""}});
    server.routeFixture("GET " + api + "/issues/42/comments?per_page=100&page=2", QStringLiteral("github/issue-comments-2.json"));
    server.routeFixture("GET " + api + "/pulls/42/reviews?per_page=100", QStringLiteral("github/reviews.json"));
    server.routeFixture("GET " + api + "/pulls/42/files?per_page=100", QStringLiteral("github/files.json"));
    server.routeFixture("GET " + api + "/pulls/42/comments?per_page=100", QStringLiteral("github/review-comments-1.json"), 200,
                        {{"Link", "<{{base}}" + api + "/pulls/42/comments?per_page=100&page=2>; rel=\"next\""}});
    // The second page of inline comments is not an array: that page adds nothing.
    server.route("GET " + api + "/pulls/42/comments?per_page=100&page=2", CannedResponse::json(R"({"message":"odd"})"));
}

} // namespace

// Follows a complete GitHub fetch, with two pages each of conversation and inline comments,
// through to one merged list. Ids starting with issue- come from the conversation and those
// starting with review- from the code.
TEST(HostingDetailFetchTest, GitHubDetailJoinsConversationAndInlineCommentsByDate)
{
    HostingReplayServer server;
    routeGitHubPull(server);
    const PullRequestItem item = listed(github, 42);
    const PullRequestDetail detail = server.service().fetchPullRequestDetail(item, server.remote(github), QStringLiteral("tok"), false);

    // The listed item is handed back untouched, its draft flag still true, while the fresh value
    // sits beside it in detail.isDraft.
    EXPECT_EQ(detail.pullRequest, item);
    EXPECT_EQ(detail.body, QStringLiteral("Tabs were read as spaces.\r\n\r\nFixes #40."));
    EXPECT_FALSE(detail.isDraft);
    EXPECT_EQ(detail.isMergeable, true);
    // At equal times a conversation comment stays before an inline one.
    EXPECT_EQ(idsOf(detail.comments), (QStringList{QStringLiteral("issue-1003"), QStringLiteral("issue-1001"),
                                                   QStringLiteral("review-2002"), QStringLiteral("issue-1002"),
                                                   QStringLiteral("review-2001")}));
    // Indexes 2 and 4 are the two inline comments in the merged order above, so these checks show
    // that line and path survive the merge.
    EXPECT_EQ(detail.comments[2].line, 12);
    EXPECT_EQ(detail.comments[4].path, QStringLiteral("src/lexer.c"));
    // ASSERT stops the test here if the count is wrong, since the indexed reads below would
    // otherwise run past the end of the list.
    ASSERT_EQ(detail.reviews.size(), 2);
    EXPECT_EQ(detail.reviews[0].id, QStringLiteral("r-3001"));
    EXPECT_EQ(detail.reviews[1].state, PullRequestReviewState::approved);
    EXPECT_EQ(detail.files.size(), 2);
    EXPECT_EQ(detail.totalAdditions(), 12);
    // One pull request, two conversation pages, one page of reviews, one of files and two inline
    // pages make seven.
    EXPECT_EQ(server.requests().size(), 7u);
    // The token must go with every request, including those whose address came from a Link header.
    for (const ReceivedRequest &request : server.requests())
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok"));
}

// A refused inline request does not fail the whole fetch: the detail comes back with just the
// three conversation comments. Compare the next test, where a failure in the conversation, the
// reviews or the files is fatal.
TEST(HostingDetailFetchTest, GitHubInlineCommentsAreAnOptionalExtra)
{
    HostingReplayServer server;
    routeGitHubPull(server);
    // Has to come after routeGitHubPull, so that the 403 replaces the recorded first page.
    server.route("GET " + HostingReplayServer::apiPath(github) + "/pulls/42/comments?per_page=100",
                 CannedResponse::json(R"({"message":"Resource not accessible"})", 403));
    const PullRequestDetail detail = server.service().fetchPullRequestDetail(listed(github, 42), server.remote(github), {}, false);
    EXPECT_EQ(idsOf(detail.comments),
              (QStringList{QStringLiteral("issue-1003"), QStringLiteral("issue-1001"), QStringLiteral("issue-1002")}));
}

// Checks which error the caller sees when one or more parts fail. The pull request's error beats
// that of the reviews, and so does the conversation's, whatever other replies hold.
TEST(HostingDetailFetchTest, TheFirstFatalFailureInFetchOrderWins)
{
    const QByteArray api = HostingReplayServer::apiPath(github);
    struct Case {
        const char *what;
        // Replies laid over the working pull request, keyed by request line; the other routes keep
        // their recorded answers.
        std::map<QByteArray, CannedResponse> overrides;
        // The complete error text, so a change of wording in the service shows up here too.
        QString description;
    };
    // The 404 text adds a hint about the access token, which the 500 and 502 texts lack. In the
    // third case the status is 200 but page two holds an object instead of an array: fatal for the
    // conversation, though the same mismatch on an inline page merely adds nothing.
    const Case cases[] = {
        {"pull request missing", {{"GET " + api + "/pulls/42", CannedResponse::json(R"({"message":"Not Found"})", 404)}},
         QStringLiteral("GitHub API returned 404: Not Found (add or check the access token for this host; private "
                        "repositories and write actions need one).")},
        {"pull request and reviews failing",
         {{"GET " + api + "/pulls/42", CannedResponse::json(R"({"message":"first"})", 500)},
          {"GET " + api + "/pulls/42/reviews?per_page=100", CannedResponse::json(R"({"message":"second"})", 500)}},
         QStringLiteral("GitHub API returned 500: first")},
        {"reviews failing after an unreadable conversation page",
         {{"GET " + api + "/issues/42/comments?per_page=100&page=2", CannedResponse::json(R"({"not":"a list"})")},
          {"GET " + api + "/pulls/42/reviews?per_page=100", CannedResponse::json(R"({"message":"second"})", 500)}},
         QStringLiteral("GitHub API returned 200 with a reply that could not be read: expected an array, found an object")},
        {"files failing", {{"GET " + api + "/pulls/42/files?per_page=100", CannedResponse::json(R"({"message":"slow"})", 502)}},
         QStringLiteral("GitHub API returned 502: slow")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case keeps one case's overrides from leaking into the next.
        HostingReplayServer server;
        routeGitHubPull(server);
        // The overrides go in after the working routes; in the reverse order the recorded replies
        // would win and nothing would fail.
        for (const auto &[route, response] : c.overrides)
            server.route(route, response);
        EXPECT_EQ(failureOf([&] { (void)server.service().fetchPullRequestDetail(listed(github, 42), server.remote(github), {}, false); }),
                  c.description);
    }
    // An address that does not form sends nothing.
    HostingReplayServer server;
    // Only the host is spoiled. A space is not allowed in a host name, so no URL can be built, and
    // the error shows -1 where an HTTP status would stand.
    DetectedHostingRemote broken = server.remote(github);
    broken.host = QStringLiteral("bad host");
    EXPECT_EQ(failureOf([&] { (void)server.service().fetchPullRequestDetail(listed(github, 42), broken, {}, false); }),
              QStringLiteral("GitHub API returned -1: Invalid URL"));
}

// Every comment page, the eleventh included, links to a further one, so nothing but the service's
// own limit can end the paging.
TEST(HostingDetailFetchTest, ForgejoPagesFiftyAtATimeAndStopsAfterTenPages)
{
    HostingReplayServer server;
    const QByteArray api = HostingReplayServer::apiPath(forgejo);
    server.route("GET " + api + "/pulls/9", CannedResponse::json(R"({"number":9,"title":"WIP: x","state":"open","html_url":"u",
        "head":{"ref":"h","sha":"77aa88bb"},"base":{"ref":"main"},"body":"B","mergeable":false})"));
    const QByteArray comments = api + "/issues/9/comments?limit=50";
    for (int page = 1; page <= 11; ++page) {
        // Page 1 points to page 2, and so on up to page 11, which points to a page 12 that has no
        // route.
        const QByteArray next = "<{{base}}" + comments + "&page=" + QByteArray::number(page + 1) + ">; rel=\"next\"";
        // One comment per page, so the number of comments equals the number of pages read. The day
        // is page % 9 + 1: page 1 gives 2 May, page 8 gives 9 May, page 9 wraps to 1 May and page
        // 10 to 2 May. Comment 9 is therefore the oldest and must come first after sorting,
        // although it arrives ninth.
        const QByteArray body = R"([{"id":)" + QByteArray::number(page) + R"(,"body":"c","created_at":"2024-05-0)"
            + QByteArray::number(page % 9 + 1) + R"(T00:00:00Z"}])";
        // The first request has no page parameter; later ones carry the parameter from the link.
        server.route("GET " + comments + (page == 1 ? QByteArray() : "&page=" + QByteArray::number(page)),
                     CannedResponse{200, {{"Link", next}}, body});
    }
    server.route("GET " + api + "/pulls/9/reviews?limit=50", CannedResponse::json(R"([{"id":4,"state":"REQUEST_CHANGES","body":"no"}])"));
    server.route("GET " + api + "/pulls/9/files?limit=50", CannedResponse::json("[]"));

    const PullRequestDetail detail = server.service().fetchPullRequestDetail(listed(forgejo, 9), server.remote(forgejo), {}, false);
    EXPECT_TRUE(detail.isDraft);
    EXPECT_EQ(detail.isMergeable, false);
    EXPECT_EQ(detail.comments.size(), 10);
    EXPECT_EQ(detail.comments.front().id, QStringLiteral("issue-9"));
    EXPECT_EQ(detail.reviews.front().state, PullRequestReviewState::changesRequested);
    // Page 11 does have a route, so its absence from the log means it was never asked for, not
    // that it failed.
    EXPECT_FALSE(server.requestLines().contains("GET " + comments + "&page=11"));
    // Forgejo has no separate inline comments.
    EXPECT_EQ(server.requests().size(), 13u);
}

// Fetches the same merge request twice from one service, first with approvals and then with that
// request refused, to show that approvals are optional.
TEST(HostingDetailFetchTest, GitLabDetailWithNotesDiffsAndApprovals)
{
    HostingReplayServer server;
    const QByteArray api = HostingReplayServer::apiPath(gitlab);
    server.routeFixture("GET " + api + "/merge_requests/12", QStringLiteral("gitlab/merge-request-12.json"));
    server.routeFixture("GET " + api + "/merge_requests/12/notes?per_page=100&sort=asc", QStringLiteral("gitlab/notes.json"));
    server.routeFixture("GET " + api + "/merge_requests/12/diffs?per_page=100", QStringLiteral("gitlab/diffs.json"));
    server.route("GET " + api + "/merge_requests/12/approvals",
                 CannedResponse::json(R"({"approved_by":[{"user":{"username":"mona"}}]})"));
    const HostingProviderService service = server.service();

    const PullRequestDetail detail = service.fetchPullRequestDetail(listed(gitlab, 12), server.remote(gitlab), QStringLiteral("tok"), false);
    EXPECT_EQ(detail.body, QStringLiteral("Caches the line map."));
    EXPECT_TRUE(detail.isDraft);
    // An empty optional is a third answer beside the true of the GitHub test and the false of the
    // Forgejo test, so callers must not treat it as false.
    EXPECT_EQ(detail.isMergeable, std::nullopt);
    EXPECT_EQ(idsOf(detail.comments), (QStringList{QStringLiteral("gl-503"), QStringLiteral("gl-502")}));
    EXPECT_EQ(detail.comments[1].path, QStringLiteral("blame.c"));
    EXPECT_EQ(detail.files.size(), 2);
    EXPECT_EQ(detail.totalAdditions(), 4);
    EXPECT_EQ(detail.totalDeletions(), 1);
    EXPECT_EQ(detail.reviews.size(), 1);
    // Approvals are requested last, after the merge request, its notes and its diffs.
    EXPECT_EQ(server.requestLines().back(), "GET " + api + "/merge_requests/12/approvals");

    // Approvals are not on every server; without them the detail has no reviews.
    server.route("GET " + api + "/merge_requests/12/approvals", CannedResponse::json(R"({"message":"403 Forbidden"})", 403));
    // The service was created before the route changed, yet this fetch gets the 403, so replies
    // are looked up when a request arrives.
    const PullRequestDetail withoutApprovals =
        service.fetchPullRequestDetail(listed(gitlab, 12), server.remote(gitlab), QStringLiteral("tok"), false);
    EXPECT_TRUE(withoutApprovals.reviews.isEmpty());
    EXPECT_EQ(withoutApprovals.comments, detail.comments);
}

// The reviews need no request of their own: they are read from the pull request reply, which
// leaves three requests in all.
TEST(HostingDetailFetchTest, BitbucketReviewsComeFromTheParticipants)
{
    HostingReplayServer server;
    const QByteArray api = HostingReplayServer::apiPath(bitbucket);
    server.routeFixture("GET " + api + "/pullrequests/5", QStringLiteral("bitbucket/pullrequest-5.json"));
    server.routeFixture("GET " + api + "/pullrequests/5/comments?pagelen=100", QStringLiteral("bitbucket/comments.json"));
    server.routeFixture("GET " + api + "/pullrequests/5/diffstat?pagelen=100", QStringLiteral("bitbucket/diffstat.json"));

    const PullRequestDetail detail =
        server.service().fetchPullRequestDetail(listed(bitbucket, 5), server.remote(bitbucket), QStringLiteral("u:p"), false);
    EXPECT_EQ(detail.isMergeable, std::nullopt);
    EXPECT_FALSE(detail.isDraft);
    EXPECT_EQ(idsOf(detail.comments), (QStringList{QStringLiteral("bb-903"), QStringLiteral("bb-901")}));
    ASSERT_EQ(detail.reviews.size(), 2);
    EXPECT_EQ(detail.reviews[0].id, QStringLiteral("bb-review-linus"));
    EXPECT_EQ(detail.reviews[1].state, PullRequestReviewState::changesRequested);
    EXPECT_EQ(detail.files[1].previousPath, QStringLiteral("README"));
    EXPECT_EQ(server.requests().size(), 3u);
    // A user:password token is sent as Basic authorization, where GitHub's token went out as
    // Bearer; dTpw is u:p in Base64.
    EXPECT_EQ(server.requests().front().header("Authorization"), QByteArray("Basic dTpw"));
}

// The sort must be stable: comments with equal dates, and those without a date, keep their
// incoming order.
TEST(HostingDetailFetchTest, CommentsSortByDateWithUndatedOnesLast)
{
    // The fourth value is the date, the only field besides the id that matters to this test.
    const auto comment = [](const char *id, std::optional<QDateTime> at) {
        return PullRequestComment{QString::fromUtf8(id), {}, {}, std::move(at), {}, {}, {}};
    };
    const auto at = [](int hour) { return std::optional<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(hour, 0), Qt::UTC)); };
    // Undated entries stand at the start, middle and end. d9 and d9b share nine o'clock and must
    // stay in that order behind d8, while u1, u2 and u3 move to the back without changing places.
    const QList<PullRequestComment> sorted = HostingProviderService::sortedByDate(
        {comment("u1", {}), comment("d9", at(9)), comment("u2", {}), comment("d8", at(8)), comment("d9b", at(9)), comment("u3", {})});
    EXPECT_EQ(idsOf(sorted), (QStringList{QStringLiteral("d8"), QStringLiteral("d9"), QStringLiteral("d9b"),
                                          QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("u3")}));
    // b stands before a, so a sort that fell back on the id would swap them and fail here.
    const QList<PullRequestComment> undated{comment("b", {}), comment("a", {})};
    EXPECT_EQ(HostingProviderService::sortedByDate(undated), undated);
}

/*
 * Runs the service's write calls against a local replay server and checks both sides: what was
 * sent, and what the caller gets back. A test first registers a canned answer under a key made of
 * method and path, then calls the service obtained from that server, then inspects the recorded
 * requests. Failures are compared as complete message texts through failureOf, so the wording, the
 * provider's name and the status are part of what is tested.
 */
#include "Hosting/HostingProviderService.h"

#include "Hosting/HostingErrors.h"
#include "HostingTestServer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Sets just the number, which ends up in the request path, and the head hash, which the approve
// and merge bodies send as "sha". The other fields keep their defaults.
PullRequestItem item(qint64 number, std::optional<QString> headSHA = QStringLiteral("abc1234"))
{
    PullRequestItem pullRequest;
    pullRequest.number = number;
    pullRequest.headSHA = std::move(headSHA);
    return pullRequest;
}

// Shared by several tests and therefore constant; a test that needs a different draft changes a
// copy.
const CreatePullRequestDraft draft{QStringLiteral("feature"), QStringLiteral("main"), QStringLiteral("Add it"),
                                   QStringLiteral("Why"), false};

} // namespace

TEST(HostingWriteTest, CreatingReturnsTheNewPullRequestOfEachProvider)
{
    struct Case {
        HostingProviderKind provider;
        // Method, blank and path in one string, used both to register the answer and to look up
        // the request.
        QByteArray target;
        QString fixture;
        QString id;
    };
    const Case cases[] = {
        {github, "POST " + HostingReplayServer::apiPath(github) + "/pulls", QStringLiteral("github/pull-42.json"), QStringLiteral("gh-42")},
        {gitlab, "POST " + HostingReplayServer::apiPath(gitlab) + "/merge_requests", QStringLiteral("gitlab/merge-request-12.json"),
         QStringLiteral("gl-12")},
        {bitbucket, "POST " + HostingReplayServer::apiPath(bitbucket) + "/pullrequests", QStringLiteral("bitbucket/pullrequest-5.json"),
         QStringLiteral("bb-5")},
    };
    for (const Case &c : cases) {
        // A new server for each case keeps the requests of one provider out of the next one's
        // record.
        HostingReplayServer server;
        server.routeFixture(c.target, c.fixture, 201);
        const PullRequestItem created = server.service().createPullRequest(draft, server.remote(c.provider), QStringLiteral("tok"), false);
        EXPECT_EQ(created.id, c.id);
        const ReceivedRequest request = server.onlyRequest(c.target);
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
        // Looks for the title alone, so the rest of the body may differ between providers.
        EXPECT_TRUE(request.body.contains("\"title\":\"Add it\"")) << request.body.constData();
    }

    // The pull request exists even when its answer cannot be read; the error says so by status.
    HostingReplayServer server;
    // The answer has a number but no title, so decoding stops there and its reason is appended to
    // the message. The 201 tells a caller that the creation went through, and that sending the
    // draft again could create a second one.
    server.route("POST " + HostingReplayServer::apiPath(forgejo) + "/pulls", CannedResponse::json(R"({"number":3})", 201));
    EXPECT_EQ(failureOf([&] { (void)server.service().createPullRequest(draft, server.remote(forgejo), {}, false); }),
              QStringLiteral("Forgejo API returned 201 with a reply that could not be read: title: missing"));
}

// Checks made before sending report status 0, which sets them apart from a provider's own refusal.
// Blank text counts as empty, for the title as for the comment.
TEST(HostingWriteTest, RefusedInputSendsNothing)
{
    HostingReplayServer server;
    const HostingProviderService service = server.service();
    CreatePullRequestDraft untitled = draft;
    untitled.title = QStringLiteral("  ");
    EXPECT_EQ(failureOf([&] { (void)service.createPullRequest(untitled, server.remote(github), {}, false); }),
              QStringLiteral("GitHub API returned 0: Enter a title."));
    EXPECT_EQ(failureOf([&] { service.postComment(QStringLiteral("\n"), item(1), server.remote(gitlab), {}, false); }),
              QStringLiteral("GitLab API returned 0: The comment is empty."));
    EXPECT_EQ(failureOf([&] {
                  service.submitReview(PullRequestReviewEvent::requestChanges, QStringLiteral("x"), item(1), server.remote(gitlab), {}, false);
              }),
              QStringLiteral("GitLab API returned 0: This review action is not available on GitLab."));
    EXPECT_EQ(failureOf([&] {
                  service.mergePullRequest(item(1), PullRequestMergeMethod::rebase, std::nullopt, server.remote(gitlab), {}, false);
              }),
              QStringLiteral("GitLab API returned 0: Rebase and Merge is not available through the GitLab API."));
    // Checked once after the four refusals, so a request sent by any of them would show up here.
    EXPECT_TRUE(server.requests().empty());
}

// Approving with a text takes two requests on GitLab, and they are not undone together: a refused
// approval stops the note, but a refused note leaves the approval standing and reports the note's
// error.
TEST(HostingWriteTest, GitLabApprovalThenNoteInOrder)
{
    const QByteArray approve = "POST " + HostingReplayServer::apiPath(gitlab) + "/merge_requests/12/approve";
    const QByteArray note = "POST " + HostingReplayServer::apiPath(gitlab) + "/merge_requests/12/notes";
    struct Case {
        const char *what;
        CannedResponse approval;
        CannedResponse comment;
        QList<QByteArray> sent;
        // Empty when both requests are accepted.
        QString failure;
    };
    // A 401 gets the hint about the access token after the server's message, even though a token
    // was passed; a 422 shows the message alone.
    const Case cases[] = {
        {"both accepted", CannedResponse::json(R"({"approved":true})", 201), CannedResponse::json(R"({"id":9})", 201), {approve, note}, {}},
        {"approval refused", CannedResponse::json(R"({"message":"401 Unauthorized"})", 401), CannedResponse::json("{}", 201), {approve},
         QStringLiteral("GitLab API returned 401: 401 Unauthorized (add or check the access token for this host; private "
                        "repositories and write actions need one).")},
        {"note refused", CannedResponse::json("{}", 201), CannedResponse::json(R"({"message":"spam"})", 422), {approve, note},
         QStringLiteral("GitLab API returned 422: spam")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HostingReplayServer server;
        server.route(approve, c.approval);
        server.route(note, c.comment);
        EXPECT_EQ(failureOf([&] {
                      server.service().submitReview(PullRequestReviewEvent::approve, QStringLiteral(" LGTM "), item(12),
                                                    server.remote(gitlab), QStringLiteral("tok"), false);
                  }),
                  c.failure);
        // Compares the sequence as well as the content, which is what proves that the approval
        // goes first and that a refused one is the last request.
        EXPECT_EQ(server.requestLines(), c.sent);
        // The approval carries the head hash and nothing else; the review text belongs to the
        // note.
        EXPECT_EQ(server.onlyRequest(approve).body, QByteArray(R"({"sha":"abc1234"})"));
    }
}

// Success rests on the status: the 204 has no body to decode, and the merge still counts as done.
TEST(HostingWriteTest, MergeAndCommentCountAnyAcceptedAnswer)
{
    HostingReplayServer server;
    const QByteArray merge = "PUT " + HostingReplayServer::apiPath(github) + "/pulls/42/merge";
    const QByteArray comment = "POST " + HostingReplayServer::apiPath(bitbucket) + "/pullrequests/5/comments";
    server.route(merge, CannedResponse{204, {}, {}});
    server.route(comment, CannedResponse::json(R"({"id":1})", 201));
    const HostingProviderService service = server.service();

    service.mergePullRequest(item(42), PullRequestMergeMethod::squash, QStringLiteral("Squashed"), server.remote(github),
                             QStringLiteral("tok"), false);
    // Compared byte for byte, so the keys must come in alphabetical order and without blanks.
    EXPECT_EQ(server.onlyRequest(merge).body,
              QByteArray(R"({"commit_title":"Squashed","merge_method":"squash","sha":"abc1234"})"));
    service.postComment(QStringLiteral("Thanks"), item(5), server.remote(bitbucket), QStringLiteral("tok"), false);
    EXPECT_EQ(server.onlyRequest(comment).body, QByteArray(R"({"content":{"raw":"Thanks"}})"));

    // Registering the same key again makes the next merge meet a refusal in place of the earlier
    // 204.
    server.route(merge, CannedResponse::json(R"({"message":"Pull Request is not mergeable"})", 405));
    EXPECT_EQ(failureOf([&] {
                  service.mergePullRequest(item(42), PullRequestMergeMethod::merge, std::nullopt, server.remote(github), {}, false);
              }),
              QStringLiteral("GitHub API returned 405: Pull Request is not mergeable"));
}

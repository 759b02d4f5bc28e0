#include "Hosting/HostingRequestFactory.h"

#include "Hosting/HostingErrors.h"
#include "HostingTestServer.h"
#include "Support/Thrown.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

DetectedHostingRemote remoteOn(HostingProviderKind provider, const char *host, const char *owner = "team",
                               const char *repo = "app", const char *scheme = "https",
                               std::optional<qint64> port = std::nullopt)
{
    return {provider, QStringLiteral("origin"), QString::fromUtf8(scheme), QString::fromUtf8(host), port,
            QString::fromUtf8(owner), QString::fromUtf8(repo)};
}

DetectedHostingRemote remoteOf(HostingProviderKind provider)
{
    switch (provider) {
    case HostingProviderKind::github:
        return remoteOn(provider, "github.com");
    case HostingProviderKind::gitlab:
        return remoteOn(provider, "gitlab.example");
    case HostingProviderKind::bitbucket:
        return remoteOn(provider, "bitbucket.org");
    case HostingProviderKind::forgejo:
        return remoteOn(provider, "codeberg.org");
    }
    return {};
}

// "METHOD url body", the whole of what a request sends apart from its fixed headers.
QByteArray describe(const HttpRequest &request)
{
    QByteArray line = request.method + ' ' + request.url.toEncoded();
    if (!request.body.isEmpty())
        line += ' ' + request.body;
    return line;
}

QList<QByteArray> describe(const QList<HttpRequest> &requests)
{
    QList<QByteArray> lines;
    for (const HttpRequest &request : requests)
        lines.append(describe(request));
    return lines;
}

PullRequestItem pullRequest(std::optional<QString> headSHA = QStringLiteral("abc123"))
{
    PullRequestItem item;
    item.number = 7;
    item.headSHA = std::move(headSHA);
    return item;
}

// The refusal a builder throws, or nothing when it builds.
std::optional<HostingAPIError> refusalOf(const std::function<void()> &build)
{
    return test::thrown<HostingAPIError>(build);
}

const HostingRequestFactory factory;

} // namespace

TEST(HostingRequestFactoryTest, RepositoryAPIBaseOfEachProvider)
{
    struct Case {
        DetectedHostingRemote remote;
        const char *base;
    };
    const Case cases[] = {
        {remoteOn(github, "github.com"), "https://api.github.com/repos/team/app"},
        {remoteOn(github, "ghe.corp", "team", "app", "http", 8080), "http://ghe.corp:8080/api/v3/repos/team/app"},
        {remoteOn(gitlab, "gitlab.example", "group/sub", "project"),
         "https://gitlab.example/api/v4/projects/group%2Fsub%2Fproject"},
        {remoteOn(gitlab, "gitlab.example", "gr\u00FCppe", "my app+x"),
         "https://gitlab.example/api/v4/projects/gr\u00FCppe%2Fmy%20app%2Bx"},
        {remoteOn(bitbucket, "bitbucket.org", "team", "app", "http", 8080),
         "https://api.bitbucket.org/2.0/repositories/team/app"},
        {remoteOn(forgejo, "codeberg.org", "a b#?;", "r\u00E9po!$&'()*+,:=@~"),
         "https://codeberg.org/api/v1/repos/a%20b%23%3F%3B/r%C3%A9po!$&'()*+,:=@~"},
        {remoteOn(github, "ghe.corp", "group/sub", "app"), "https://ghe.corp/api/v3/repos/group/sub/app"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(factory.repositoryAPIBase(c.remote), QString::fromUtf8(c.base));
}

TEST(HostingRequestFactoryTest, EachProviderSendsItsHeadersAndCredentialForm)
{
    struct Case {
        HostingProviderKind provider;
        const char *token;
        const char *field; // nullptr when the request goes anonymous
        const char *value;
    };
    const Case cases[] = {
        {github, " tok-1\n", "Authorization", "Bearer tok-1"},
        {github, " \n\t ", nullptr, nullptr},
        {gitlab, "glpat-x", "PRIVATE-TOKEN", "glpat-x"},
        {bitbucket, " user:app pass ", "Authorization", "Basic dXNlcjphcHAgcGFzcw=="},
        {bitbucket, "bearer-tok", "Authorization", "Bearer bearer-tok"},
        {forgejo, "fj-tok", "Authorization", "token fj-tok"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.provider).toStdString() + " " + c.token);
        const DetectedHostingRemote remote = remoteOf(c.provider);
        const QUrl url(factory.repositoryAPIBase(remote) + QStringLiteral("/pulls"));
        const HttpRequest request = factory.request(url, "GET", std::nullopt, remote, QString::fromUtf8(c.token));
        EXPECT_EQ(request.header("User-Agent"), QByteArray("Brindlemoor"));
        EXPECT_EQ(request.timeout, std::chrono::seconds(60));
        EXPECT_EQ(request.header("Accept"),
                  QByteArray(c.provider == github ? "application/vnd.github+json" : "application/json"));
        EXPECT_EQ(request.header("X-GitHub-Api-Version").has_value(), c.provider == github);
        EXPECT_FALSE(request.header("Content-Type"));
        EXPECT_TRUE(request.body.isEmpty());
        for (const QByteArray &field : {QByteArray("Authorization"), QByteArray("PRIVATE-TOKEN")}) {
            if (c.field && field == c.field)
                EXPECT_EQ(request.header(field), QByteArray(c.value));
            else
                EXPECT_FALSE(request.header(field)) << field.constData();
        }
    }
}

TEST(HostingRequestFactoryTest, TheTokenGoesOnlyToTheAPIOrigin)
{
    const DetectedHostingRemote remote = remoteOn(forgejo, "gitea.example", "team", "app", "https", 3000);
    for (const char *url : {"https://gitea.example/api/v1/repos/team/app", "https://elsewhere.example:3000/x",
                            "http://gitea.example:3000/x", "https://gitea.example:3001/x"}) {
        const HttpRequest request = factory.request(QUrl(QString::fromLatin1(url)), "GET", std::nullopt, remote,
                                                    QStringLiteral("secret"));
        EXPECT_FALSE(request.header("Authorization")) << url;
    }
    const HttpRequest own = factory.request(QUrl(QStringLiteral("https://GITEA.example:3000/api/v1/repos/team/app/pulls")),
                                            "GET", std::nullopt, remote, QStringLiteral("secret"));
    EXPECT_EQ(own.header("Authorization"), QByteArray("token secret"));
}

TEST(HostingRequestFactoryTest, JsonBodiesHaveSortedKeysAtEveryLevel)
{
    const DetectedHostingRemote remote = remoteOf(gitlab);
    const QJsonObject json{{QStringLiteral("zeta"), 1},
                           {QStringLiteral("alpha"), QJsonObject{{QStringLiteral("yes"), true}, {QStringLiteral("b"), QStringLiteral("x")}}},
                           {QStringLiteral("Mixed"), QStringLiteral("\u00E9")}};
    const HttpRequest first = factory.request(QUrl(QStringLiteral("https://gitlab.example/x")), "POST", json, remote, {});
    const HttpRequest second = factory.request(QUrl(QStringLiteral("https://gitlab.example/x")), "POST", QJsonObject(json), remote, {});
    EXPECT_EQ(first.body, QByteArray(R"({"Mixed":"é","alpha":{"b":"x","yes":true},"zeta":1})"));
    EXPECT_EQ(first.body, second.body);
    EXPECT_EQ(first.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(first.method, QByteArray("POST"));
}

TEST(HostingRequestFactoryTest, ListURLOfEachProvider)
{
    EXPECT_EQ(factory.listPullRequestsURL(remoteOf(github), 50)->toEncoded(),
              QByteArray("https://api.github.com/repos/team/app/pulls?state=open&per_page=50"));
    EXPECT_EQ(factory.listPullRequestsURL(remoteOf(gitlab), 50)->toEncoded(),
              QByteArray("https://gitlab.example/api/v4/projects/team%2Fapp/merge_requests?state=opened&per_page=50"));
    EXPECT_EQ(factory.listPullRequestsURL(remoteOf(bitbucket), 50)->toEncoded(),
              QByteArray("https://api.bitbucket.org/2.0/repositories/team/app/pullrequests?state=OPEN&pagelen=50"));
    EXPECT_EQ(factory.listPullRequestsURL(remoteOf(forgejo), 50)->toEncoded(),
              QByteArray("https://codeberg.org/api/v1/repos/team/app/pulls?state=open&limit=50"));
    EXPECT_FALSE(factory.listPullRequestsURL(remoteOn(forgejo, "bad host"), 50));
}

TEST(HostingRequestFactoryTest, CreateRequestsMarkDraftsAsEachProviderExpects)
{
    CreatePullRequestDraft draft{QStringLiteral(" feature "), QStringLiteral("main\n"), QStringLiteral("  Add it  "),
                                 QStringLiteral("\nBody\n"), true};
    CreatePullRequestDraft marked = draft;
    marked.title = QStringLiteral("[Draft] Add it");
    CreatePullRequestDraft plain = draft;
    plain.isDraft = false;
    plain.title = QStringLiteral("WIP: keep");
    struct Case {
        HostingProviderKind provider;
        CreatePullRequestDraft draft;
        const char *expected;
    };
    const Case cases[] = {
        {github, draft,
         R"(POST https://api.github.com/repos/team/app/pulls {"base":"main","body":"\nBody\n","draft":true,"head":"feature","title":"Add it"})"},
        {gitlab, draft,
         R"(POST https://gitlab.example/api/v4/projects/team%2Fapp/merge_requests {"description":"\nBody\n","source_branch":"feature","target_branch":"main","title":"Draft: Add it"})"},
        {gitlab, marked,
         R"(POST https://gitlab.example/api/v4/projects/team%2Fapp/merge_requests {"description":"\nBody\n","source_branch":"feature","target_branch":"main","title":"[Draft] Add it"})"},
        {forgejo, draft,
         R"(POST https://codeberg.org/api/v1/repos/team/app/pulls {"base":"main","body":"\nBody\n","head":"feature","title":"WIP: Add it"})"},
        {forgejo, plain,
         R"(POST https://codeberg.org/api/v1/repos/team/app/pulls {"base":"main","body":"\nBody\n","head":"feature","title":"WIP: keep"})"},
        {bitbucket, plain,
         R"(POST https://api.bitbucket.org/2.0/repositories/team/app/pullrequests {"description":"\nBody\n","destination":{"branch":{"name":"main"}},"draft":false,"source":{"branch":{"name":"feature"}},"title":"WIP: keep"})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(factory.createPullRequestRequest(c.draft, remoteOf(c.provider), {})), QByteArray(c.expected));

    CreatePullRequestDraft invalid = draft;
    invalid.targetBranch = QStringLiteral("feature ");
    EXPECT_EQ(refusalOf([&] { (void)factory.createPullRequestRequest(invalid, remoteOf(gitlab), {}); }),
              HostingAPIError(gitlab, 0, QStringLiteral("Source and target branch must differ.")));
}

TEST(HostingRequestFactoryTest, CommentReviewAndMergeRequests)
{
    using Build = std::function<QList<HttpRequest>()>;
    const auto one = [](std::function<HttpRequest()> build) { return Build([build] { return QList<HttpRequest>{build()}; }); };
    const auto review = [](HostingProviderKind provider, PullRequestReviewEvent event, const char *text,
                           std::optional<QString> sha = QStringLiteral("abc123")) {
        return Build([=] { return factory.reviewRequests(event, QString::fromUtf8(text), pullRequest(sha), remoteOf(provider), {}); });
    };
    const auto merge = [&](HostingProviderKind provider, PullRequestMergeMethod method, std::optional<QString> title,
                           std::optional<QString> sha = QStringLiteral("abc123")) {
        return one([=] { return factory.mergeRequest(pullRequest(sha), method, title, remoteOf(provider), {}); });
    };
    const auto comment = [&](HostingProviderKind provider, const char *text) {
        return one([=] { return factory.commentRequest(QString::fromUtf8(text), pullRequest(), remoteOf(provider), {}); });
    };
    using Event = PullRequestReviewEvent;
    using Method = PullRequestMergeMethod;
    const QString gh = QStringLiteral("https://api.github.com/repos/team/app");
    const QString gl = QStringLiteral("https://gitlab.example/api/v4/projects/team%2Fapp");
    const QString bb = QStringLiteral("https://api.bitbucket.org/2.0/repositories/team/app");
    const QString fj = QStringLiteral("https://codeberg.org/api/v1/repos/team/app");
    struct Case {
        const char *what;
        Build build;
        QStringList expected;
    };
    const Case cases[] = {
        {"github comment", comment(github, "\n Looks good \n"), {"POST " + gh + R"(/issues/7/comments {"body":"Looks good"})"}},
        {"forgejo comment", comment(forgejo, "ok"), {"POST " + fj + R"(/issues/7/comments {"body":"ok"})"}},
        {"gitlab comment", comment(gitlab, "ok"), {"POST " + gl + R"(/merge_requests/7/notes {"body":"ok"})"}},
        {"bitbucket comment", comment(bitbucket, "ok"), {"POST " + bb + R"(/pullrequests/7/comments {"content":{"raw":"ok"}})"}},
        {"github approval without words", review(github, Event::approve, "  "),
         {"POST " + gh + R"(/pulls/7/reviews {"body":"","commit_id":"abc123","event":"APPROVE"})"}},
        {"forgejo approval", review(forgejo, Event::approve, "fine", std::nullopt),
         {"POST " + fj + R"(/pulls/7/reviews {"body":"fine","event":"APPROVED"})"}},
        {"github changes", review(github, Event::requestChanges, " fix it ", std::nullopt),
         {"POST " + gh + R"(/pulls/7/reviews {"body":"fix it","event":"REQUEST_CHANGES"})"}},
        {"forgejo comment review", review(forgejo, Event::comment, "hm"),
         {"POST " + fj + R"(/pulls/7/reviews {"body":"hm","commit_id":"abc123","event":"COMMENT"})"}},
        {"gitlab approval with words", review(gitlab, Event::approve, "nice"),
         {"POST " + gl + R"(/merge_requests/7/approve {"sha":"abc123"})", "POST " + gl + R"(/merge_requests/7/notes {"body":"nice"})"}},
        {"gitlab approval without sha", review(gitlab, Event::approve, "", std::nullopt),
         {"POST " + gl + "/merge_requests/7/approve {}"}},
        {"gitlab comment review", review(gitlab, Event::comment, "hm"), {"POST " + gl + R"(/merge_requests/7/notes {"body":"hm"})"}},
        {"bitbucket approval", review(bitbucket, Event::approve, ""), {"POST " + bb + "/pullrequests/7/approve"}},
        {"bitbucket changes with words", review(bitbucket, Event::requestChanges, "no"),
         {"POST " + bb + "/pullrequests/7/request-changes", "POST " + bb + R"(/pullrequests/7/comments {"content":{"raw":"no"}})"}},
        {"bitbucket changes without words", review(bitbucket, Event::requestChanges, " \n "),
         {"POST " + bb + "/pullrequests/7/request-changes"}},
        {"github rebase drops the title", merge(github, Method::rebase, QStringLiteral("T")),
         {"PUT " + gh + R"(/pulls/7/merge {"merge_method":"rebase","sha":"abc123"})"}},
        {"github squash", merge(github, Method::squash, QStringLiteral("  T  ")),
         {"PUT " + gh + R"(/pulls/7/merge {"commit_title":"T","merge_method":"squash","sha":"abc123"})"}},
        {"github merge without sha", merge(github, Method::merge, std::nullopt, std::nullopt),
         {"PUT " + gh + R"(/pulls/7/merge {"merge_method":"merge"})"}},
        {"gitlab squash", merge(gitlab, Method::squash, QStringLiteral("T")),
         {"PUT " + gl + R"(/merge_requests/7/merge {"sha":"abc123","squash":true,"squash_commit_message":"T"})"}},
        {"gitlab merge", merge(gitlab, Method::merge, QStringLiteral("T"), std::nullopt),
         {"PUT " + gl + R"(/merge_requests/7/merge {"merge_commit_message":"T","squash":false})"}},
        {"bitbucket blank title", merge(bitbucket, Method::merge, QStringLiteral(" \n ")),
         {"POST " + bb + R"(/pullrequests/7/merge {"close_source_branch":false,"merge_strategy":"merge_commit"})"}},
        {"bitbucket rebase", merge(bitbucket, Method::rebase, QStringLiteral("T")),
         {"POST " + bb + R"(/pullrequests/7/merge {"close_source_branch":false,"merge_strategy":"rebase_fast_forward","message":"T"})"}},
        {"forgejo rebase keeps the title", merge(forgejo, Method::rebase, QStringLiteral("T")),
         {"POST " + fj + R"(/pulls/7/merge {"Do":"rebase","MergeTitleField":"T","head_commit_id":"abc123"})"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<QByteArray> expected;
        for (const QString &line : c.expected)
            expected.append(line.toUtf8());
        EXPECT_EQ(describe(c.build()), expected);
    }
}

TEST(HostingRequestFactoryTest, WritesRefuseBadInputBeforeAnythingIsBuilt)
{
    struct Case {
        std::function<void()> build;
        HostingAPIError expected;
    };
    const PullRequestItem item = pullRequest();
    const Case cases[] = {
        {[&] { (void)factory.commentRequest(QStringLiteral(" \n\t"), item, remoteOf(github), {}); },
         HostingAPIError(github, 0, QStringLiteral("The comment is empty."))},
        // The comment test comes before the address is formed.
        {[&] { (void)factory.commentRequest(QString(), item, remoteOn(forgejo, "bad host"), {}); },
         HostingAPIError(forgejo, 0, QStringLiteral("The comment is empty."))},
        {[&] { (void)factory.reviewRequests(PullRequestReviewEvent::requestChanges, QStringLiteral("x"), item, remoteOf(gitlab), {}); },
         HostingAPIError(gitlab, 0, QStringLiteral("This review action is not available on GitLab."))},
        {[&] { (void)factory.reviewRequests(PullRequestReviewEvent::requestChanges, QString(), item, remoteOf(gitlab), {}); },
         HostingAPIError(gitlab, 0, QStringLiteral("This review action is not available on GitLab."))},
        {[&] { (void)factory.reviewRequests(PullRequestReviewEvent::comment, QStringLiteral("  "), item, remoteOf(github), {}); },
         HostingAPIError(github, 0, QStringLiteral("Write a review comment first."))},
        {[&] { (void)factory.reviewRequests(PullRequestReviewEvent::comment, QString(), item, remoteOf(bitbucket), {}); },
         HostingAPIError(bitbucket, 0, QStringLiteral("Write a review comment first."))},
        {[&] { (void)factory.reviewRequests(PullRequestReviewEvent::requestChanges, QStringLiteral(" "), item, remoteOf(forgejo), {}); },
         HostingAPIError(forgejo, 0, QStringLiteral("Write a review comment first."))},
        {[&] { (void)factory.mergeRequest(item, PullRequestMergeMethod::rebase, {}, remoteOf(gitlab), {}); },
         HostingAPIError(gitlab, 0, QStringLiteral("Rebase and Merge is not available through the GitLab API."))},
        {[&] { (void)factory.mergeRequest(item, PullRequestMergeMethod::merge, {}, remoteOn(forgejo, "bad host"), {}); },
         HostingAPIError(forgejo, -1, QStringLiteral("Invalid API URL"))},
    };
    for (const Case &c : cases) {
        const std::optional<HostingAPIError> refusal = refusalOf(c.build);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(*refusal, c.expected) << refusal->description().toStdString();
    }
}

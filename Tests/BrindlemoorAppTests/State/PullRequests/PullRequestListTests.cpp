// The pull-request list against a loopback server replaying each provider's replies, with tokens in
// the test session's keyring: the token lookup, the first and further pages, the CI summaries four
// at a time, and the results that a newer load or another repository makes stale.

#include "State/PullRequests/PullRequestsTestSupport.h"
#include "State/Accounts/AccountsState.h"
#include "State/Session/SessionState.h"

#include "Credentials/KeychainHelper.h"
#include "Credentials/ServiceAccount.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace brindlemoor {
namespace {

using namespace test;

// Loads pull-request lists from the loopback server and checks which rows, errors and flags end up
// in the state, and which requests were sent with which credential. A load reads the detected
// remote, looks up a token for its origin, asks for the first page and keeps the address of the
// next one. With a token it goes on to fetch CI summaries for the rows; without one they wait to
// be asked for. Held replies freeze a request halfway, so that a reload or a change of repository
// can overtake it at a known moment.
const QByteArray checkRunsBody =
    R"({"total_count":1,"check_runs":[{"name":"build","status":"completed","conclusion":"success"}]})";
const QByteArray githubList = HostingReplayServer::listTarget(HostingProviderKind::github);
// The list target already carries a query, so the page number is joined with an ampersand. The
// same text serves as a route and as the expected next-page address.
const QByteArray githubSecond = githubList + "&page=2";

TEST_F(PullRequestsTest, EachProviderListsItsPagesWithTheKeyringToken)
{
    struct Case {
        HostingProviderKind provider;
        QString fixture;
        QList<QPair<QByteArray, QByteArray>> headers; // Bitbucket names its next page in the body
        qsizetype count;
        QByteArray credentialField;
        QByteArray credential;
    };
    // The server puts its own base address in place of the marker. The expected next-page address
    // further down, base plus second target, depends on that.
    const auto link = [](HostingProviderKind provider) {
        return QPair<QByteArray, QByteArray>(
            "Link", "<{{base}}" + HostingReplayServer::listTarget(provider) + "&page=2>; rel=\"next\"");
    };
    // The next page arrives in three ways: as a full address in a Link header, as a bare page
    // number that the client turns into an address, or inside the body. The credential differs as
    // well: a Bearer value, GitLab's own header with the plain token, or the "token" prefix.
    const Case cases[] = {
        {github, QStringLiteral("github/pulls.json"), {link(github)}, 2, "Authorization", "Bearer tok"},
        {gitlab, QStringLiteral("gitlab/merge_requests.json"), {{"X-Next-Page", "2"}}, 3, "PRIVATE-TOKEN", "tok"},
        {bitbucket, QStringLiteral("bitbucket/pullrequests.json"), {}, 2, "Authorization", "Bearer tok"},
        {forgejo, QStringLiteral("forgejo/pulls.json"), {link(forgejo)}, 2, "Authorization", "token tok"},
    };
    // All four remotes are on the same server and so share host and port, which lets one saved
    // token serve each provider.
    saveToken(server.remote(github).hostWithPort(), QStringLiteral("tok"));
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.provider).toStdString());
        const QByteArray first = HostingReplayServer::listTarget(c.provider);
        const QByteArray second = first + "&page=2";
        server.routeFixture("GET " + first, c.fixture, 200, c.headers);
        // The second page repeats the first and is the last.
        QByteArray repeated = hostingFixture(c.fixture);
        // This body names its own next page. Repeated unchanged it would promise a further page
        // again, and the list would never reach its end.
        if (c.provider == bitbucket) {
            QJsonObject body = QJsonDocument::fromJson(repeated).object();
            body.remove(QStringLiteral("next"));
            repeated = QJsonDocument(body).toJson();
        }
        // Sent without the first page's headers, which for the other providers is what marks the
        // last page.
        server.route("GET " + second, CannedResponse::json(repeated));
        prs().detectedRemote = server.remote(c.provider);

        ASSERT_TRUE(loaded());
        EXPECT_EQ(prs().pullRequests->size(), c.count);
        EXPECT_EQ(prs().prErrorMessage.get(), std::nullopt);
        EXPECT_FALSE(prs().isLoadingPRs.get());
        ASSERT_TRUE(prs().pullRequestsNextPageURL.get());
        // Compared in encoded form, so a query that was decoded or encoded twice on its way into
        // the state would show.
        EXPECT_EQ(prs().pullRequestsNextPageURL.get()->toEncoded(), server.baseURL().toUtf8() + second);
        EXPECT_TRUE(prs().canLoadMorePullRequests());

        // A copy taken before the further page, so that contents and order are compared and not
        // just the count. For GitLab three rows must stay three, not become six.
        const QList<PullRequestItem> firstPage = prs().pullRequests.get();
        ASSERT_TRUE(loadedMore());
        EXPECT_EQ(prs().pullRequests.get(), firstPage) << "a page of repeats adds nothing";
        EXPECT_EQ(prs().pullRequestsNextPageURL.get(), std::nullopt);
        EXPECT_FALSE(prs().canLoadMorePullRequests());
        EXPECT_FALSE(prs().isLoadingMorePRs.get());
        // The further page has to carry the credential as well: it is a request of its own, built
        // from the stored address.
        for (const QByteArray &target : {first, second})
            EXPECT_EQ(server.onlyRequest("GET " + target).header(c.credentialField), c.credential);
    }
    EXPECT_TRUE(state->activeActivities->isEmpty());
}

TEST_F(PullRequestsTest, TheTokenComesFromTheHostKeyElseFromTheFirstAccountOfTheOrigin)
{
    // Made anew on each run, so no token can already be in the keyring under this host and turn an
    // expected miss into a hit.
    const QString host = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + QStringLiteral(".forge.example");
    const auto remoteOn = [](HostingProviderKind provider, const QString &name, std::optional<qint64> port) {
        return DetectedHostingRemote{provider, QStringLiteral("origin"), QStringLiteral("https"), name, port,
                                     QStringLiteral("octo"), QStringLiteral("app")};
    };
    // Saves the token under the account's own key while the case table is being built. Passing no
    // token gives an account that is known but has nothing in the keyring.
    const auto account = [this](ServiceProviderKind kind, const QString &accountHost,
                                const std::optional<QString> &token) {
        const ServiceAccount made =
            ServiceAccount::make(QUuid::createUuid(), kind, accountHost, QStringLiteral("ada"), QString(), QString(),
                                 CloneProtocolPreference::https, QDateTime::currentDateTimeUtc());
        if (token)
            saveToken(made.keychainKey(), *token);
        return made;
    };
    // Saved under host and port together, so only the remote on 8443 finds it directly. The
    // remotes on other ports, or on none, have to go through the accounts.
    saveToken(host + QStringLiteral(":8443"), QStringLiteral("by-port"));
    const ServiceProviderKind gitea = ServiceProviderKind::giteaServer;
    struct Case {
        const char *what;
        DetectedHostingRemote remote;
        QList<ServiceAccount> accounts;
        std::optional<QString> token;
    };
    const Case cases[] = {
        {"the host-and-port key", remoteOn(forgejo, host, 8443), {}, QStringLiteral("by-port")},
        {"no key and no account", remoteOn(forgejo, host, std::nullopt), {}, std::nullopt},
        {"an account whose host differs in case", remoteOn(forgejo, host, std::nullopt),
         {account(gitea, host.toUpper(), QStringLiteral("by-case"))}, QStringLiteral("by-case")},
        {"an account with host and port", remoteOn(forgejo, QStringLiteral("git.") + host, 9000),
         {account(gitea, QStringLiteral("git.") + host + QStringLiteral(":9000"), QStringLiteral("ported"))},
         QStringLiteral("ported")},
        {"the first account of the host decides, token or not", remoteOn(forgejo, host, std::nullopt),
         {account(gitea, host, std::nullopt), account(gitea, host, QStringLiteral("second"))}, std::nullopt},
        {"an account without a host stands for the public one", remoteOn(github, QStringLiteral("github.com"), std::nullopt),
         {account(ServiceProviderKind::github, QString(), QStringLiteral("public"))}, QStringLiteral("public")},
        {"a scheme and trailing slashes are cut", remoteOn(forgejo, host, std::nullopt),
         {account(gitea, QStringLiteral("HTTPS://") + host + QStringLiteral("//"), QStringLiteral("cut"))},
         QStringLiteral("cut")},
        {"white space is a token", remoteOn(forgejo, host, std::nullopt), {account(gitea, host, QStringLiteral("  "))},
         QStringLiteral("  ")},
        {"another port of the account's host is another origin", remoteOn(forgejo, host, 9443),
         {account(gitea, host, QStringLiteral("bare"))}, std::nullopt},
        {"an account with a port does not stand for the default one", remoteOn(forgejo, host, std::nullopt),
         {account(gitea, host + QStringLiteral(":9443"), QStringLiteral("ported"))}, std::nullopt},
        {"the default port counts as none", remoteOn(forgejo, host, std::nullopt),
         {account(gitea, host + QStringLiteral(":443"), QStringLiteral("default"))}, QStringLiteral("default")},
        {"plain http is another origin", remoteOn(forgejo, host, std::nullopt),
         {account(gitea, QStringLiteral("http://") + host, QStringLiteral("plain"))}, std::nullopt},
        {"an endpoint's path is not part of its origin", remoteOn(forgejo, host, std::nullopt),
         {account(gitea, host + QStringLiteral("/forge"), QStringLiteral("pathed"))}, QStringLiteral("pathed")},
    };
    // The lookup takes the remote and the accounts as arguments, so these cases need no load and
    // no request.
    for (const Case &c : cases)
        EXPECT_EQ(PullRequestsState::hostingToken(c.remote, c.accounts), c.token) << c.what;
}

TEST_F(PullRequestsTest, AnAccountsTokenReachesItsOwnPortOfTheHostAndNoOther)
{
    const auto account = [this](const QString &accountHost, const QString &token) {
        const ServiceAccount made = ServiceAccount::make(
            QUuid::createUuid(), ServiceProviderKind::githubEnterprise, accountHost, QStringLiteral("ada"), QString(),
            QString(), CloneProtocolPreference::https, QDateTime::currentDateTimeUtc());
        saveToken(made.keychainKey(), token);
        return made;
    };
    // One account for the host's default port, one for the first server's port.
    const QString first = QStringLiteral("http://127.0.0.1:") + QString::number(*server.remote(github).port);
    // The account without a port comes first in the list. If only the host were compared, it would
    // win and "bare" would be sent to the first server.
    state->accounts().serviceAccounts = QList<ServiceAccount>{account(QStringLiteral("127.0.0.1"), QStringLiteral("bare")),
                                                              account(first, QStringLiteral("ported"))};
    // Same host, different port: neither account covers this origin, so it must not receive either
    // token.
    HostingReplayServer second;
    for (HostingReplayServer *each : {&server, &second})
        each->route("GET " + githubList, githubPage({1}));

    ASSERT_TRUE(loaded());
    EXPECT_EQ(server.onlyRequest("GET " + githubList).header("Authorization"), QByteArray("Bearer ported"));

    prs().detectedRemote = second.remote(github);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(numbersOf(prs().pullRequests), QList<qint64>{1});
    std::optional<EngineOutcome<CIStatusSummary>> checked;
    // The checks go out as a separate request with a token decision of their own, so they are
    // tested beside the list. Whether they succeed does not matter here, only that the request was
    // sent and ended.
    prs().fetchPullRequestChecks(prs().pullRequests->first(),
                                 [&](const EngineOutcome<CIStatusSummary> &outcome) { checked = outcome; });
    ASSERT_TRUE(eventually([&] { return checked.has_value(); }));
    // Makes sure that both the list and the checks request arrived. With no requests recorded, the
    // loop below would pass without testing anything.
    ASSERT_GE(second.requests().size(), 2u);
    for (const ReceivedRequest &request : second.requests())
        EXPECT_FALSE(request.header("Authorization")) << request.target.toStdString();
}

TEST_F(PullRequestsTest, WithoutATokenEveryRequestGoesAnonymouslyAndChecksWaitToBeAskedFor)
{
    server.route("GET " + githubList, githubPage({1, 2}));
    // Both check routes are ready although only one is asked for at first, so the missing second
    // request comes from the client's choice and not from a missing route.
    server.route("GET " + githubCheckRunsTarget(1), CannedResponse::json(checkRunsBody));
    server.route("GET " + githubCheckRunsTarget(2), CannedResponse::json(checkRunsBody));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(numbersOf(prs().pullRequests), (QList<qint64>{1, 2}));

    std::optional<EngineOutcome<CIStatusSummary>> checked;
    prs().fetchPullRequestChecks(prs().pullRequests->first(),
                                 [&](const EngineOutcome<CIStatusSummary> &outcome) { checked = outcome; });
    ASSERT_TRUE(eventually([&] { return checked.has_value(); }));
    ASSERT_TRUE(checked->value) << checked->error.value_or(QString()).toStdString();
    // The summary given to the callback is also stored under the pull request's id, where the list
    // can find it.
    EXPECT_EQ(prs().pullRequestChecks->value(QStringLiteral("gh-1")), *checked->value);
    EXPECT_EQ(requestsTo("GET " + githubCheckRunsTarget(2)), 0) << "no checks load of its own";

    // White space is a token to the lookup, so the summaries load; the client sends it nowhere.
    saveToken(server.remote(github).hostWithPort(), QStringLiteral(" "));
    // Loads the same list again, now with a token found. Both summaries arrive without being asked
    // for, which is the difference from the first load.
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(eventually([&] { return prs().pullRequestChecks->size() == 2; }));
    // Covers the requests of both loads: a blank token switches the summaries on but never becomes
    // a header.
    for (const ReceivedRequest &request : server.requests())
        EXPECT_FALSE(request.header("Authorization")) << request.target.toStdString();
}

TEST_F(PullRequestsTest, AFurtherPageAddsOnlyNewRowsAndKeepsTheListWhenItFails)
{
    saveToken(server.remote(github).hostWithPort(), QStringLiteral("tok"));
    // Row 2 is on both pages, as happens when the list shifts between two requests. Joining the
    // pages must give 1, 2, 3 and not 1, 2, 2, 3.
    server.route("GET " + githubList, githubPage({1, 2}, githubSecond));
    server.route("GET " + githubSecond, githubPage({2, 3}));
    for (const int number : {1, 2, 3})
        server.route("GET " + githubCheckRunsTarget(number), CannedResponse::json(checkRunsBody));
    ASSERT_TRUE(loaded());
    // Waits for the first page's summaries before going on, so the later count for row 2 cannot be
    // confused with a request still under way.
    ASSERT_TRUE(eventually([&] { return prs().pullRequestChecks->size() == 2; }));
    ASSERT_TRUE(loadedMore());
    EXPECT_EQ(numbersOf(prs().pullRequests), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(prs().pullRequestsNextPageURL.get(), std::nullopt);
    ASSERT_TRUE(eventually([&] { return prs().pullRequestChecks->size() == 3; })) << "the first page's stay";
    EXPECT_EQ(requestsTo("GET " + githubCheckRunsTarget(2)), 1) << "only the new row's checks are asked for";

    server.route("GET " + githubSecond, CannedResponse::json(R"({"message":"Server Error"})", 500));
    // The further page before this ended the list. Loading afresh brings back the first page and
    // with it the next-page address, which the failing request needs.
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(loadedMore());
    // A failed further page is reported in the general error and leaves the list's own message
    // alone, because the rows already shown are still valid.
    EXPECT_EQ(state->lastError.get(), QStringLiteral("GitHub API returned 500: Server Error"));
    EXPECT_EQ(prs().prErrorMessage.get(), std::nullopt);
    EXPECT_EQ(numbersOf(prs().pullRequests), (QList<qint64>{1, 2}));
    EXPECT_TRUE(prs().canLoadMorePullRequests()) << "the same page can be asked again";
    EXPECT_FALSE(prs().isLoadingMorePRs.get());

    // A next page elsewhere would carry the token there: it is not asked, and the list ends.
    HostingReplayServer elsewhere;
    // The address differs from the remote only in its port, which is enough to make it another
    // origin. The call still ends normally, and clearing the address keeps the same page from
    // being offered again.
    prs().pullRequestsNextPageURL = QUrl(elsewhere.baseURL() + QString::fromUtf8(githubSecond));
    ASSERT_TRUE(loadedMore());
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_EQ(numbersOf(prs().pullRequests), (QList<qint64>{1, 2}));
    EXPECT_EQ(prs().pullRequestsNextPageURL.get(), std::nullopt);
}

TEST_F(PullRequestsTest, AFailedFirstPageOrAMissingRemoteLeavesAnEmptyListAndSaysWhy)
{
    // The first load succeeds and names a next page, so that the failure after it has both rows
    // and an address to clear away.
    server.route("GET " + githubList, githubPage({1}, githubSecond));
    ASSERT_TRUE(loaded());
    server.route("GET " + githubList, CannedResponse::json(R"({"message":"Bad credentials"})", 401));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(prs().prErrorMessage.get(),
              QStringLiteral("GitHub API returned 401: Bad credentials (add or check the access token for this host; "
                             "private repositories and write actions need one)."));
    EXPECT_TRUE(prs().pullRequests->isEmpty());
    EXPECT_EQ(prs().pullRequestsNextPageURL.get(), std::nullopt);

    int activityChanges = 0;
    // Counting starts after the failed load, so its activity is not included. Zero then means that
    // none appeared even for a moment, which looking at the final list could not show.
    countChanges(*state, StateKey::activeActivities, activityChanges);
    prs().detectedRemote = std::nullopt;
    ASSERT_TRUE(loaded());
    EXPECT_EQ(prs().prErrorMessage.get(), PullRequestsState::noRemoteMessage);
    EXPECT_TRUE(prs().pullRequests->isEmpty());
    EXPECT_FALSE(prs().isLoadingPRs.get());
    EXPECT_EQ(activityChanges, 0) << "no activity is shown";
}

TEST_F(PullRequestsTest, ChecksLoadFourAtATimeUntilAnotherRepositoryOpens)
{
    saveToken(server.remote(github).hostWithPort(), QStringLiteral("tok"));
    server.route("GET " + githubList, githubPage({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Keeps the replies on the server until they are released, so the number waiting is the number
    // of summaries in flight.
    HeldReply held;
    for (int number = 1; number <= 10; ++number)
        server.route("GET " + githubCheckRunsTarget(number), held.holding(CannedResponse::json(checkRunsBody)));
    // Adds up the requests per pull request, answered or not, while the held reply counts only
    // those still waiting. The two together tell a started request from a finished one.
    const auto checksAsked = [&] {
        int count = 0;
        for (int number = 1; number <= 10; ++number)
            count += requestsTo("GET " + githubCheckRunsTarget(number));
        return count;
    };
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(eventually([&] { return held.waiting() == 4; }));
    EXPECT_EQ(checksAsked(), 4);
    // Lets one reply go. One summary is then stored, a fifth request takes the free place, and
    // four are waiting again: five asked in all.
    held.release();
    ASSERT_TRUE(eventually([&] { return prs().pullRequestChecks->size() == 1 && held.waiting() == 4; }))
        << "each summary is stored as it lands, and the next request starts";
    EXPECT_EQ(checksAsked(), 5);

    TestRepository other = TestRepository::init();
    other.commitFile(QStringLiteral("README"), "other\n", QStringLiteral("first"));
    // The reset and the new repository come while four replies are still held, so those land when
    // the list they belong to is gone. The remote is set again for the load that follows.
    prs().resetForNewRepository();
    showRepository(*state, other.path());
    prs().detectedRemote = server.remote(github);
    held.release(10);
    // The held requests land, and a load of the new repository's list follows them.
    ASSERT_TRUE(eventually([&] { return held.waiting() == 0; }));
    // The new list is empty and asks for no checks itself, so a sixth request or a stored summary
    // could only come from the old repository's load.
    server.route("GET " + githubList, CannedResponse::json("[]"));
    ASSERT_TRUE(loaded());
    // Lets events that are already queued run before the count is checked; otherwise a late
    // request could be missed.
    QCoreApplication::processEvents();
    EXPECT_EQ(checksAsked(), 5) << "the remaining requests never start";
    EXPECT_TRUE(prs().pullRequestChecks->isEmpty());
}

TEST_F(PullRequestsTest, AnOlderLoadPublishesNothingOnceANewerLoadOrAnotherRepositoryTookOver)
{
    TestRepository other = TestRepository::init();
    other.commitFile(QStringLiteral("README"), "other\n", QStringLiteral("first"));
    // Gives back a function that swaps the page and loads it to the end. The page is captured by
    // copy because the function runs in the loop, long after the table was built. The older
    // request is already held by then and keeps its own reply.
    const auto reloadWith = [this](CannedResponse page) {
        return [this, page] {
            server.route("GET " + githubList, page);
            ASSERT_TRUE(loaded());
        };
    };
    // A case names the older load and its late reply, the event that overtakes it, and what must
    // be visible once both are over. The last flag tells whether the older load ends through
    // cancelling or only when its reply arrives.
    struct Case {
        const char *what;
        bool olderIsFurtherPage;
        CannedResponse olderReply;
        std::function<void()> takeOver;
        QList<qint64> shown;
        std::optional<QString> prError;
        bool stillLoading;
        // A newer generation cancels the older load: it ends while its reply is still held.
        bool endsUnanswered = true;
    };
    const Case cases[] = {
        {"a reload during a load", false, githubPage({1}), reloadWith(githubPage({2})), {2}, std::nullopt, false},
        {"a reload during a failing load", false, CannedResponse::json(R"({"message":"down"})", 500),
         reloadWith(githubPage({2})), {2}, std::nullopt, false},
        {"another repository during a load", false, githubPage({1}),
         [&] {
             prs().resetForNewRepository();
             showRepository(*state, other.path());
         },
         {}, std::nullopt, false},
        // The flags are the newer load's to set; here none follows.
        {"a replaced service alone", false, githubPage({1}),
         [&] { showRepository(*state, other.path()); }, {}, std::nullopt, true, false},
        {"a load without a remote during a load", false, githubPage({1}),
         [this] {
             prs().detectedRemote = std::nullopt;
             ASSERT_TRUE(loaded());
         },
         {}, PullRequestsState::noRemoteMessage, false},
        {"a reload during a further page", true, githubPage({7}), reloadWith(githubPage({2})), {2}, std::nullopt, false},
        {"a reload during a failing further page", true, CannedResponse::json(R"({"message":"down"})", 500),
         reloadWith(githubPage({2})), {2}, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left another repository, no remote or a list behind. The reset
        // comes first, and the error is cleared so that one found at the end belongs to this case.
        prs().resetForNewRepository();
        showRepository(*state, repository.path());
        prs().detectedRemote = server.remote(github);
        state->lastError = std::nullopt;
        HeldReply held;
        bool olderEnded = false;
        // The first page is loaded in full, so row 1 is visible and the held request is the second
        // page. After a reload only row 2 may remain: a 1 would be the old list, a 7 the late
        // page.
        if (c.olderIsFurtherPage) {
            server.route("GET " + githubList, githubPage({1}, githubSecond));
            ASSERT_TRUE(loaded());
            server.route("GET " + githubSecond, held.holding(c.olderReply));
            prs().loadMorePullRequests([&] { olderEnded = true; });
            EXPECT_TRUE(prs().isLoadingMorePRs.get());
        } else {
            server.route("GET " + githubList, held.holding(c.olderReply));
            // An address is planted so that a next page does exist. That no more can be loaded is
            // then due to the running load alone.
            prs().pullRequestsNextPageURL = QUrl(server.baseURL() + QString::fromUtf8(githubSecond));
            prs().loadPullRequests([&] { olderEnded = true; });
            EXPECT_FALSE(prs().canLoadMorePullRequests()) << "not while the first page loads";
        }
        // Waits until the request is with the server. Overtaking before that would test a load
        // that had not been sent yet.
        ASSERT_TRUE(eventually([&] { return held.waiting() == 1; }));
        c.takeOver();
        // A cancelled load calls back while the server still holds its reply, and the count of one
        // shows that nothing was released early. Where only the service is replaced nothing
        // cancels the load, so its end is awaited after the release.
        if (c.endsUnanswered) {
            ASSERT_TRUE(eventually([&] { return olderEnded; }));
            EXPECT_EQ(held.waiting(), 1);
        }
        held.release();
        ASSERT_TRUE(eventually([&] { return olderEnded; }));
        // The reply to a cancelled load may still be on its way when the callback has long run.
        // Pending events are handled first, so a late write would show in the checks below.
        QCoreApplication::processEvents();

        EXPECT_EQ(numbersOf(prs().pullRequests), c.shown);
        EXPECT_EQ(prs().prErrorMessage.get(), c.prError);
        // A failing further page normally sets this error, so its absence shows that the overtaken
        // load's failure was dropped along with its rows.
        EXPECT_EQ(state->lastError.get(), std::nullopt);
        EXPECT_EQ(prs().isLoadingPRs.get(), c.stillLoading);
        EXPECT_FALSE(prs().isLoadingMorePRs.get());
        EXPECT_TRUE(state->activeActivities->isEmpty());
    }
}

} // namespace
} // namespace brindlemoor

// The pull-request actions against a loopback server: what every action refuses before sending,
// the status texts of comment, review and merge, creating with the source branch published first
// (pushed to a real bare remote), the merge's fetch, refresh and reloads, and the create sheet's
// branch questions.

#include "State/PullRequests/PullRequestsTestSupport.h"
#include "State/Accounts/AccountsState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "Credentials/ServiceAccount.h"

namespace brindlemoor {
namespace {

using namespace test;

// Runs the pull-request actions of PullRequestsState to their end and checks three traces of each:
// the outcome handed to the callback, the status line, and the requests the loopback server
// recorded. The plain fixture points the detected remote straight at that server, so refusals and
// simple posts need no real push. The derived fixture keeps a public origin in the repository but
// sends pushes to a bare one, which lets publishing and merging run real git. An action reads the
// detected remote when it starts, so a test sets or clears it first. The last test sends nothing
// and only asks about branch names.
template <class T>
std::optional<EngineOutcome<T>> outcomeOf(const std::function<void(PullRequestsState::Done<T>)> &action)
{
    return answerOf<EngineOutcome<T>>(action);
}

// Fills only the id and the number, so pull(42) has the id "gh-42" and everything else stays at
// its default. An action that came to read another field would need it set here.
PullRequestItem pull(qint64 number)
{
    PullRequestItem item;
    item.id = QStringLiteral("gh-") + QString::number(number);
    item.number = number;
    return item;
}

// The description and the final flag are the same in each draft, so cases differ only in branches
// and title. Names are passed on untrimmed, which the blank-title and same-branch cases rely on.
CreatePullRequestDraft draft(const QString &source, const QString &target, const QString &title)
{
    return CreatePullRequestDraft{source, target, title, QStringLiteral("Why it helps."), false};
}

// Reads the message inside the change handler, so the result holds the text as it stood at each
// notification, in order. Comparing only the final message would miss a text that a later step
// replaced.
QStringList statusTexts(AppState &state, const std::function<void()> &run)
{
    QStringList texts;
    const QMetaObject::Connection recording = QObject::connect(&state, &TrackedObject::changed, &state, [&](int key) {
        // The signal is shared by all keys of the state, so changes of other keys must be passed
        // over or the same text would be recorded again.
        if (key == int(StateKey::statusMessage))
            texts.append(state.statusMessage.get());
    });
    run();
    // The handler writes to a local list by reference. Left connected, it would write to a list
    // that no longer exists at the next status change.
    QObject::disconnect(recording);
    return texts;
}

TEST_F(PullRequestsTest, ActionsRefuseBeforeSendingAndPushNothing)
{
    // The remote and the local branch are real, so a push started too early would succeed and
    // leave a ref behind. Without them the check for an unpushed branch would prove nothing.
    TestRepository remote = repository.addBareRemote();
    repository.createBranch(QStringLiteral("feature"));
    // The token message names host and port, and the port belongs to the running server, so the
    // expected text is put together here instead of being a constant.
    const QString portText = QString::number(server.remote(github).port.value_or(0));
    const QString needsToken = QStringLiteral("An authentication error occurred. Creating a pull request needs an "
                                              "access token for 127.0.0.1:")
        + portText + QStringLiteral(" (Pull Requests ▸ Access Token…).");
    struct Case {
        const char *what;
        bool hasRemote;
        CreatePullRequestDraft draft;
        QString error;
    };
    // No token is saved in this test, so the first three cases lack one as well. That each still
    // reports its own reason pins the order: remote, title and branches are checked before the
    // token.
    const Case cases[] = {
        {"no remote", false, draft(QStringLiteral("feature"), QStringLiteral("main"), QStringLiteral("Add")),
         PullRequestsState::noRemoteMessage},
        {"a blank title", true, draft(QStringLiteral("feature"), QStringLiteral("main"), QStringLiteral("   ")),
         QStringLiteral("Enter a title.")},
        {"the same branch after trimming", true, draft(QStringLiteral(" main"), QStringLiteral("main "), QStringLiteral("Add")),
         QStringLiteral("Source and target branch must differ.")},
        {"no token", true, draft(QStringLiteral("feature"), QStringLiteral("main"), QStringLiteral("Add")), needsToken},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prs().detectedRemote = c.hasRemote ? std::optional(server.remote(github)) : std::nullopt;
        // The true asks for the source branch to be published first, so each refusal has to come
        // before the push as well as before the request.
        const auto created = outcomeOf<PullRequestItem>(
            [&](auto done) { prs().createPullRequest(c.draft, true, std::move(done)); });
        ASSERT_TRUE(created);
        EXPECT_EQ(created->error, c.error);
    }
    // Listing refs prints nothing when none matches, whereas resolving the name would be an error.
    // Empty output therefore means the branch never reached the bare remote.
    EXPECT_TRUE(remote.gitText({QStringLiteral("for-each-ref"), QStringLiteral("refs/heads/feature")}).isEmpty())
        << "nothing was pushed";

    // The other actions need a remote, and nothing else, before they send.
    prs().detectedRemote = std::nullopt;
    // These three succeed without a value, so they share one callback type and one loop. The
    // checks request further down answers with a summary and has to be run apart.
    const std::function<void(PullRequestsState::Done<std::monostate>)> actions[] = {
        [&](auto done) { prs().postPullRequestComment(QStringLiteral("Hi"), pull(42), std::move(done)); },
        [&](auto done) {
            // An approval with an empty text is used on purpose: the refusal expected is the
            // missing remote, not a missing text.
            prs().submitPullRequestReview(PullRequestReviewEvent::approve, QString(), pull(42), std::move(done));
        },
        [&](auto done) {
            prs().mergePullRequest(pull(42), PullRequestMergeMethod::merge, std::nullopt, std::move(done));
        },
    };
    for (const auto &action : actions) {
        const auto ended = outcomeOf<std::monostate>(action);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->error, PullRequestsState::noRemoteMessage);
    }
    const auto checked = outcomeOf<CIStatusSummary>([&](auto done) { prs().fetchPullRequestChecks(pull(42), done); });
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->error, PullRequestsState::noRemoteMessage);
    // Looks at the whole test at once: neither the four creations nor the four other actions
    // reached the server.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PullRequestsTest, CommentAndReviewGoWithoutATokenAndSayWhatTheyDid)
{
    const QByteArray api = HostingReplayServer::apiPath(github);
    // GitHub takes a general comment on a pull request through its issues path, while reviews have
    // their own. The three review events share the second route and get the same reply, so their
    // different status texts can only come from the event passed in.
    server.route("POST " + api + "/issues/42/comments", CannedResponse::json("{}", 201));
    server.route("POST " + api + "/pulls/42/reviews", CannedResponse::json("{}"));
    struct Case {
        const char *what;
        std::function<void(PullRequestsState::Done<std::monostate>)> action;
        QString status;
    };
    const Case cases[] = {
        {"comment", [&](auto done) { prs().postPullRequestComment(QStringLiteral("Looks right"), pull(42), done); },
         QStringLiteral("Commented on #42")},
        {"review comment",
         [&](auto done) { prs().submitPullRequestReview(PullRequestReviewEvent::comment, QStringLiteral("Hm"), pull(42), done); },
         QStringLiteral("Reviewed #42")},
        {"approval",
         [&](auto done) { prs().submitPullRequestReview(PullRequestReviewEvent::approve, QString(), pull(42), done); },
         QStringLiteral("Approved #42")},
        {"changes requested",
         [&](auto done) {
             prs().submitPullRequestReview(PullRequestReviewEvent::requestChanges, QStringLiteral("Tabs"), pull(42), done);
         },
         QStringLiteral("Requested changes on #42")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto ended = outcomeOf<std::monostate>(c.action);
        ASSERT_TRUE(ended);
        EXPECT_TRUE(ended->value) << ended->error.value_or(QString()).toStdString();
        EXPECT_EQ(state->statusMessage.get(), c.status);
    }
    // Unlike creating, which is refused without a token, these actions are sent without the header
    // and leave the decision to the server.
    for (const ReceivedRequest &request : server.requests())
        EXPECT_FALSE(request.header("Authorization"));

    // A private repository answers 404; the token hint comes with it and the status line stays.
    server.route("POST " + api + "/issues/42/comments", CannedResponse::json(R"({"message":"Not Found"})", 404));
    // The last case left "Requested changes on #42" behind. A known text is put in its place so
    // that an unchanged status can be told from a rewritten one.
    state->statusMessage = QStringLiteral("Ready");
    const auto refused = outcomeOf<std::monostate>(
        [&](auto done) { prs().postPullRequestComment(QStringLiteral("Hello"), pull(42), done); });
    ASSERT_TRUE(refused);
    // The server's own message comes first and the hint is added behind it, so "Not Found" stays
    // readable in the longer text.
    EXPECT_EQ(refused->error, QStringLiteral("GitHub API returned 404: Not Found (add or check the access token for "
                                             "this host; private repositories and write actions need one)."));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
}

// A repository whose origin is on the public GitHub host, whose API the client finds on the loopback
// server; pushes go to a bare repository and fetches are refused at once.
class PublicHostPullRequests : public PullRequestsTest {
protected:
    // The order matters: origin, its push rewrite, the account and its token all have to be in
    // place before the refresh, which reads the hosting remote from the repository. The list route
    // serves the reloads that follow an action.
    void SetUp() override
    {
        PullRequestsTest::SetUp();
        bare = std::make_unique<TestRepository>(TestRepository::initBare());
        const QString origin = QStringLiteral("https://github.com/octo/app.git");
        repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), origin});
        // Git applies this rewrite to pushes alone. Origin still reads as the https address, so
        // the remote is detected as GitHub, while a push to it lands in the bare repository's
        // path.
        repository.git({QStringLiteral("config"), QStringLiteral("url.") + bare->path() + QStringLiteral(".pushInsteadOf"),
                        origin});
        // Git then refuses the https transport itself, so a fetch from origin fails at once and
        // does not reach the network.
        repository.git({QStringLiteral("config"), QStringLiteral("protocol.https.allow"), QStringLiteral("never")});
        repository.createBranch(QStringLiteral("feature"));
        // The account stands for the public host; the token is saved under its key.
        const ServiceAccount account =
            ServiceAccount::make(QUuid::createUuid(), ServiceProviderKind::github, QString(), QStringLiteral("ada"),
                                 QString(), QString(), CloneProtocolPreference::https, QDateTime::currentDateTimeUtc());
        saveToken(account.keychainKey(), QStringLiteral("tok"));
        state->accounts().serviceAccounts = QList<ServiceAccount>{account};
        // Cleared so that a value found after the refresh must have been read from the origin just
        // configured, not left over from the base fixture.
        prs().detectedRemote = std::nullopt;
        ASSERT_TRUE(test::refreshes(*state));
        server.route("GET /repos/octo/app/pulls?state=open&per_page=50", githubPage({57}));
    }

    // The push rewrite holds this repository's path, so it has to live as long as the fixture's
    // tests push.
    std::unique_ptr<TestRepository> bare;
};

TEST_F(PublicHostPullRequests, CreatingPublishesTheSourceBranchFirstWhenAsked)
{
    ASSERT_EQ(prs().detectedRemote.get(),
              (DetectedHostingRemote{github, QStringLiteral("origin"), QStringLiteral("https"), QStringLiteral("github.com"),
                                     std::nullopt, QStringLiteral("octo"), QStringLiteral("app")}))
        << "the refresh reads the hosting remote";
    // The helper gives a JSON array, but creating answers with a single object. Cutting the first
    // and last character turns "[{…}]" into "{…}".
    server.route("POST /repos/octo/app/pulls", CannedResponse::json(githubPulls({57}).mid(1).chopped(1), 201));
    // The branch exists only locally at this point, so the opposite answer later in the test must
    // come from the push.
    EXPECT_FALSE(prs().isBranchPublished(QStringLiteral("feature")));

    // A push that fails creates nothing; the status keeps saying what was tried.
    std::optional<EngineOutcome<PullRequestItem>> failed;
    // No branch named ghost was made, so git has nothing to push and the publishing step fails
    // before the request is built.
    const QStringList failedTexts = statusTexts(*state, [&] {
        failed = outcomeOf<PullRequestItem>([&](auto done) {
            prs().createPullRequest(draft(QStringLiteral("ghost"), QStringLiteral("main"), QStringLiteral("Add")), true,
                                    done);
        });
    });
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->error);
    // Exactly one text is expected: a second one would mean that the failure overwrote the status
    // or that creation went on.
    EXPECT_EQ(failedTexts, QStringList{QStringLiteral("Publishing ghost…")});
    EXPECT_EQ(requestsTo("POST /repos/octo/app/pulls"), 0);

    std::optional<EngineOutcome<PullRequestItem>> created;
    // Only the first and the final text are pinned, so the steps between push and creation may
    // report something of their own without breaking the test.
    const QStringList texts = statusTexts(*state, [&] {
        created = outcomeOf<PullRequestItem>([&](auto done) {
            prs().createPullRequest(draft(QStringLiteral("feature"), QStringLiteral("main"), QStringLiteral("Add")),
                                    true, done);
        });
    });
    ASSERT_TRUE(created);
    ASSERT_TRUE(created->value) << created->error.value_or(QString()).toStdString();
    EXPECT_EQ(created->value->number, 57);
    EXPECT_EQ(texts.first(), QStringLiteral("Publishing feature…"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Opened pull request #57"));
    // The branch was created at the head commit, so equal ids show that the commit itself arrived
    // in the bare repository, not just that a push was reported.
    EXPECT_EQ(bare->gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/feature")}), repository.headOid());
    EXPECT_TRUE(prs().isBranchPublished(QStringLiteral("feature"))) << "the refresh after the push sees it";
    EXPECT_EQ(server.onlyRequest("POST /repos/octo/app/pulls").header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(numbersOf(prs().pullRequests), QList<qint64>{57}) << "the list is loaded again";
}

TEST_F(PublicHostPullRequests, AMergeIsFollowedByAFetchARefreshAndBothListsAgain)
{
    server.route("PUT /repos/octo/app/pulls/42/merge", CannedResponse::json(R"({"merged":true})"));
    state->selectSection(WorkspaceSection::history(QStringLiteral("refs/heads/feature")));
    // The history must be listed once before counting starts. Otherwise its first listing could
    // arrive during the merge and pass for the reload.
    ASSERT_TRUE(eventually([&] { return !state->history().historyRows->isEmpty(); }));
    int listings = 0;
    countChanges(state->history(), HistoryKey::historyRows, listings);
    // Taken as a number before the merge, because a list load raises the generation. A larger
    // value afterwards shows that a new load began, even if its rows were the same.
    const quint64 lists = prs().prLoadGeneration;

    // Nothing is waited for after this, so the checks below also hold the merge to its order: the
    // callback comes after the refresh and the reloads, not right after the server's reply.
    const auto merged = outcomeOf<std::monostate>([&](auto done) {
        prs().mergePullRequest(pull(42), PullRequestMergeMethod::squash, QStringLiteral("Squashed"), done);
    });
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->value) << merged->error.value_or(QString()).toStdString();
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Merged #42 (Squash and Merge)"))
        << "the refused fetch changes nothing";
    EXPECT_EQ(state->lastError.get(), std::nullopt);
    EXPECT_GT(listings, 0) << "the history is listed anew";
    // The history is listed again for the branch that was selected, not for the current head.
    EXPECT_EQ(state->history().historyPageContext.get()->ref, QStringLiteral("refs/heads/feature"));
    EXPECT_GT(prs().prLoadGeneration.get(), lists);
    EXPECT_EQ(numbersOf(prs().pullRequests), QList<qint64>{57});
    EXPECT_EQ(server.onlyRequest("PUT /repos/octo/app/pulls/42/merge").header("Authorization"), QByteArray("Bearer tok"));
}

TEST_F(PullRequestsTest, TheCreateSheetOffersTheRemotesBranchesMainFirst)
{
    const auto branch = [](const QString &name, bool isRemote) {
        BranchInfo info;
        info.name = name;
        info.isRemote = isRemote;
        return info;
    };
    // Deliberately unsorted, so the case that falls back to local branches shows sorting too:
    // topic, feature, main has to come out as main, feature, topic.
    const QList<BranchInfo> locals{branch(QStringLiteral("topic"), false), branch(QStringLiteral("feature"), false),
                                   branch(QStringLiteral("main"), false)};
    struct Case {
        const char *what;
        std::optional<QString> remoteName; // absent: no remote detected
        QList<BranchInfo> branches;
        QStringList targets;
    };
    // Only the remote's own prefix is cut, so "origin/feature/x" becomes "feature/x", and the HEAD
    // entry is dropped. Digits compare as numbers and letters without case: V9 comes before v10,
    // though as plain text "1" sorts before "9". A branch of origin does not count for upstream,
    // which is why that case falls back to the local names.
    const Case cases[] = {
        {"the remote's branches, main and develop first", QStringLiteral("origin"),
         locals + QList<BranchInfo>{branch(QStringLiteral("origin/HEAD"), true), branch(QStringLiteral("origin/main"), true),
                                    branch(QStringLiteral("origin/feature/x"), true),
                                    branch(QStringLiteral("origin/develop"), true)},
         {QStringLiteral("main"), QStringLiteral("develop"), QStringLiteral("feature/x")}},
        {"the four first in their order, the rest by number and letter", QStringLiteral("origin"),
         {branch(QStringLiteral("origin/v10"), true), branch(QStringLiteral("origin/trunk"), true),
          branch(QStringLiteral("origin/V9"), true), branch(QStringLiteral("origin/master"), true),
          branch(QStringLiteral("origin/develop"), true), branch(QStringLiteral("origin/main"), true)},
         {QStringLiteral("main"), QStringLiteral("master"), QStringLiteral("develop"), QStringLiteral("trunk"),
          QStringLiteral("V9"), QStringLiteral("v10")}},
        {"the local branches when the remote has none", QStringLiteral("upstream"),
         locals + QList<BranchInfo>{branch(QStringLiteral("origin/main"), true)},
         {QStringLiteral("main"), QStringLiteral("feature"), QStringLiteral("topic")}},
        {"origin when no remote is detected", std::nullopt,
         locals + QList<BranchInfo>{branch(QStringLiteral("origin/release"), true)}, {QStringLiteral("release")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<DetectedHostingRemote> remote;
        if (c.remoteName) {
            remote = server.remote(github);
            remote->remoteName = *c.remoteName;
        }
        // The answer depends on the detected remote and the session's branches, so both are set
        // anew for each case and no refresh is needed in between.
        prs().detectedRemote = remote;
        state->session().branches = c.branches;
        EXPECT_EQ(prs().pullRequestTargetBranchNames(), c.targets);
    }

    // With no remote detected, origin is assumed here too: "origin/feature" publishes feature,
    // while a local branch of that name or an empty list does not.
    prs().detectedRemote = std::nullopt;
    state->session().branches = locals;
    EXPECT_FALSE(prs().isBranchPublished(QStringLiteral("feature"))) << "only a local branch";
    state->session().branches = locals + QList<BranchInfo>{branch(QStringLiteral("origin/feature"), true)};
    EXPECT_TRUE(prs().isBranchPublished(QStringLiteral("feature")));
    state->session().branches = QList<BranchInfo>();
    EXPECT_FALSE(prs().isBranchPublished(QStringLiteral("feature")));
}

} // namespace
} // namespace brindlemoor

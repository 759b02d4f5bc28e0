/*
 * Runs the HTTP client against small servers on the loopback interface and checks answers,
 * redirects, typed failures, cancelling and parallel use. Any status the server sends counts as an
 * answer, while a transfer that yields none gives a failure with a kind; two helpers unpack the
 * one or the other and throw on the wrong sort. Redirects pass through a rule given to the client,
 * which may allow or refuse them. Slow answers are made with a gate shared between the server's
 * handler and the test, so the gate must outlive its server.
 */
#include "Platform/HttpClient.h"

#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// The timeout keeps a stuck transfer from blocking the test run for good; the time-out test
// replaces it with a shorter one.
HttpRequest get(const QString &url)
{
    HttpRequest request;
    request.url = QUrl(url);
    request.timeout = std::chrono::seconds(20);
    return request;
}

// The reference points into the given result. Callers pass a temporary, so they must copy the
// response or use it within the same statement, as the tests do.
const HttpResponse &responseOf(const HttpResult &result)
{
    if (const auto *failure = std::get_if<HttpFailure>(&result))
        throw std::runtime_error("request failed: " + failure->message.toStdString());
    return std::get<HttpResponse>(result);
}

// An unexpected answer throws and names its status, so a test cannot go on with a made-up kind.
HttpFailure::Kind failureKindOf(const HttpResult &result)
{
    if (const auto *failure = std::get_if<HttpFailure>(&result))
        return failure->kind;
    throw std::runtime_error(
        "expected a failure, got HTTP " + std::to_string(std::get<HttpResponse>(result).statusCode));
}

HttpRedirectRule followAll()
{
    return [](const HttpRequest &, const HttpRequest &proposed) { return std::optional<HttpRequest>(proposed); };
}

// A handler that holds its answer until released (or its own deadline passes), for time-out and cancel tests.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are read and written under the mutex, and both changes are announced through the
    // same condition variable. That is why notify_all is used: the test and the handler wait for
    // different things.
    bool open = false;
    bool entered = false;

    // Runs as part of the server's handler. Waiting gives up the mutex, so release() can get in.
    // After 30 s it answers even if nobody released it, so a failed test does not hold the server
    // for ever.
    CannedResponse wait()
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
        return CannedResponse{200, {}, "late"};
    }
    // Returns once the handler really holds a request, which also works if it got there before
    // this call.
    void waitUntilEntered()
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

} // namespace

TEST(HttpClientTest, SendsHeadersAndBodyAndReturnsAnyStatusAsAnAnswer)
{
    // A route's key is method and path together, so a POST to "/ok" would not match the first
    // entry.
    LoopbackHttpServer server(LoopbackHttpServer::routes({
        {"GET /ok", {200, {{"X-Answer", "42"}, {"Set-Cookie", "session=abc"}}, "hello"}},
        {"POST /items", CannedResponse::json("{\"id\":1}", 201)},
        {"GET /private", {401, {{"WWW-Authenticate", "Basic realm=\"x\""}}, "who are you"}},
    }));
    const HttpClient client(followAll());

    HttpRequest first = get(server.baseURL() + "/ok");
    first.setHeader("Authorization", "Bearer t0ken");
    const HttpResponse ok = responseOf(client.send(first));
    EXPECT_EQ(ok.statusCode, 200);
    EXPECT_EQ(ok.body, "hello");
    // Sent as "X-Answer" and looked up in lower case, because header names ignore case.
    EXPECT_EQ(ok.header("x-answer"), QByteArray("42"));

    HttpRequest post = get(server.baseURL() + "/items");
    post.method = "POST";
    post.body = "{\"name\":\"r\"}";
    post.setHeader("Content-Type", "application/json");
    EXPECT_EQ(responseOf(client.send(post)).statusCode, 201);

    // A challenge is handed back as it came; the client never answers it with stored credentials.
    const HttpResponse denied = responseOf(client.send(get(server.baseURL() + "/private")));
    EXPECT_EQ(denied.statusCode, 401);
    EXPECT_EQ(denied.body, "who are you");

    const std::vector<ReceivedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].header("Authorization"), QByteArray("Bearer t0ken"));
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].body, "{\"name\":\"r\"}");
    // The cookie the first answer set is never sent back.
    for (const ReceivedRequest &request : seen)
        EXPECT_FALSE(request.header("Cookie").has_value()) << request.target.constData();
}

TEST(HttpClientTest, RedirectsFollowOnlyWhatTheRuleAllows)
{
    // A second server has its own port, which makes it a different origin, and it records whether
    // anything reached it.
    LoopbackHttpServer other(LoopbackHttpServer::routes({{"GET /landing", {200, {}, "elsewhere"}}}));
    const QByteArray otherLanding = (other.baseURL() + "/landing").toUtf8();
    LoopbackHttpServer server(LoopbackHttpServer::routes({
        {"GET /moved", CannedResponse::redirect("/final", 301)},
        {"GET /final", {200, {}, "arrived"}},
        {"GET /away", CannedResponse::redirect(otherLanding)},
        {"POST /form", CannedResponse::redirect("/final", 303)},
        {"GET /loop", CannedResponse::redirect("/loop")},
    }));
    const QString serverOrigin = server.baseURL();
    std::vector<std::pair<QUrl, QUrl>> asked;
    std::mutex askedMutex;
    const HttpClient client(
        [&](const HttpRequest &original, const HttpRequest &proposed) -> std::optional<HttpRequest> {
            // The lock keeps the record of questions sound whichever thread the client calls the
            // rule on.
            std::lock_guard lock(askedMutex);
            asked.emplace_back(original.url, proposed.url);
            // The port is what tells the two servers apart here. Returning nothing refuses the
            // redirect.
            if (proposed.url.port() != original.url.port())
                return std::nullopt;
            return proposed;
        });

    const HttpResponse followed = responseOf(client.send(get(serverOrigin + "/moved")));
    EXPECT_EQ(followed.statusCode, 200);
    EXPECT_EQ(followed.body, "arrived");
    // The response carries the address it finally came from, not the one first asked for.
    EXPECT_EQ(followed.url, QUrl(serverOrigin + "/final"));

    // Refused: the redirect itself is the answer, and the other server is never reached.
    const HttpResponse refused = responseOf(client.send(get(serverOrigin + "/away")));
    EXPECT_EQ(refused.statusCode, 302);
    EXPECT_TRUE(other.requests().empty());
    {
        // The block ends the lock before the next send. The rule takes the same mutex, so holding
        // it any longer would block the redirect of the form below.
        std::lock_guard lock(askedMutex);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].first, QUrl(serverOrigin + "/away"));
        EXPECT_EQ(asked[1].second, QUrl(QString::fromUtf8(otherLanding)));
    }

    HttpRequest post = get(serverOrigin + "/form");
    post.method = "POST";
    post.body = "a=1";
    EXPECT_EQ(responseOf(client.send(post)).body, "arrived");
    const std::vector<ReceivedRequest> seen = server.requests();
    // A 303 answer turns the POST into a GET without a body, so the last request, the one for
    // "/final", must show both changes.
    EXPECT_EQ(seen.back().method, "GET");
    EXPECT_TRUE(seen.back().body.isEmpty());

    // The rule allows this redirect each time because the port stays the same, so it is the
    // client's own limit that ends the loop.
    EXPECT_EQ(failureKindOf(client.send(get(serverOrigin + "/loop"))), HttpFailure::Kind::tooManyRedirects);
}

TEST(HttpClientTest, FailuresAreTypedAndNeverLookLikeAnswers)
{
    const HttpClient client(followAll());

    quint16 closedPort = 0;
    {
        // The server lives only for this block. Afterwards its port is known but nobody listens
        // there, so connecting fails at once.
        const LoopbackHttpServer gone(LoopbackHttpServer::routes({}));
        closedPort = gone.port();
    }
    EXPECT_EQ(failureKindOf(client.send(get(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)))),
              HttpFailure::Kind::connectionFailed);
    // A scheme other than HTTP and, below, an address without a host are turned down as bad
    // requests, not reported as connection trouble.
    EXPECT_EQ(failureKindOf(client.send(get(QStringLiteral("file:///etc/passwd")))), HttpFailure::Kind::invalidRequest);
    EXPECT_EQ(failureKindOf(client.send(get(QStringLiteral("https:///nohost")))), HttpFailure::Kind::invalidRequest);

    Gate gate;
    LoopbackHttpServer slow([&](const ReceivedRequest &) { return gate.wait(); });
    HttpRequest hurried = get(slow.baseURL() + "/slow");
    // Far shorter than the 30 s the gate would hold the answer, so the client's limit is sure to
    // run out first.
    hurried.timeout = std::chrono::milliseconds(300);
    EXPECT_EQ(failureKindOf(client.send(hurried)), HttpFailure::Kind::timedOut);
    // Frees the handler still waiting in the gate, so the server need not sit out the 30 s when it
    // shuts down.
    gate.release();
}

TEST(HttpClientTest, StopRequestAbortsARunningTransfer)
{
    const HttpClient client(followAll());
    Gate gate;
    LoopbackHttpServer slow([&](const ReceivedRequest &) { return gate.wait(); });
    std::stop_source stop;
    // Sent from another thread because send blocks, and this thread has to request the stop
    // meanwhile.
    auto pending
        = std::async(std::launch::async, [&] { return client.send(get(slow.baseURL() + "/slow"), stop.get_token()); });
    // Without this wait the stop could come before the transfer had begun, which is the separate
    // case tested at the end.
    gate.waitUntilEntered();
    stop.request_stop();
    // The request's own timeout is 20 s too, so the kind checked next is what shows that the stop
    // ended it and not the clock.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(failureKindOf(pending.get()), HttpFailure::Kind::cancelled);
    gate.release();

    // A stop requested before the call must also give "cancelled", not an answer or a time-out.
    std::stop_source already;
    already.request_stop();
    EXPECT_EQ(
        failureKindOf(client.send(get(slow.baseURL() + "/slow"), already.get_token())), HttpFailure::Kind::cancelled);
}

TEST(HttpClientTest, ServesManyThreadsAtOnce)
{
    // Echoes the request target as the body, so an answer handed to the wrong caller can be
    // recognised.
    LoopbackHttpServer server([](const ReceivedRequest &request) { return CannedResponse{200, {}, request.target}; });
    const HttpClient client(followAll());
    std::vector<std::future<QByteArray>> answers;
    for (int index = 0; index < 12; ++index) {
        // index is copied since the loop moves on while the tasks run. Client and server are
        // shared by reference and, being declared before the futures, outlive them.
        answers.push_back(std::async(std::launch::async, [&, index] {
            return responseOf(client.send(get(server.baseURL() + "/n" + QString::number(index)))).body;
        }));
    }
    for (int index = 0; index < 12; ++index)
        EXPECT_EQ(answers[static_cast<size_t>(index)].get(), "/n" + QByteArray::number(index));
}

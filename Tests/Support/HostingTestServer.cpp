/*
 * Replays prepared replies to the pull-request client and makes test failures on its records
 * readable. Tests register handlers under an exact "METHOD target" key, and the loopback server
 * passes each request to answer(), which looks up the handler, runs it and fills in this server's
 * address. remote(), endpoints() and service() build a client setup that leads back to the same
 * port. The route table is shared between the test thread and the connection threads, so m_mutex
 * guards it.
 */
#include "HostingTestServer.h"

#include "Credentials/CredentialTransportPolicy.h"
#include "Hosting/HostingErrors.h"
#include "Hosting/HostingResponseDecoder.h"

#include <stdexcept>

namespace brindlemoor {

namespace {

std::string shown(const QString &text)
{
    return '"' + text.toStdString() + '"';
}
// An absent value prints as none and an empty one as "", so the two stay distinct in a failure
// message.
std::string shown(const std::optional<QString> &text)
{
    return text ? shown(*text) : std::string("none");
}
// Milliseconds are printed so that two dates differing only in the fraction don't look equal.
std::string shown(const std::optional<QDateTime> &date)
{
    return date ? date->toString(Qt::ISODateWithMs).toStdString() : std::string("none");
}
std::string shown(const std::optional<qint64> &number)
{
    return number ? std::to_string(*number) : std::string("none");
}

} // namespace

// GoogleTest finds PrintTo by argument-dependent lookup, so each overload must stay in the
// namespace of the type it prints.
void PrintTo(const PullRequestItem &item, std::ostream *os)
{
    *os << "{" << shown(item.id) << " #" << item.number << " " << shown(item.title) << " by " << shown(item.author)
        << " " << shown(item.state) << " " << shown(item.sourceBranch) << "->" << shown(item.targetBranch) << " at "
        << shown(std::optional<QDateTime>(item.updatedAt)) << " " << shown(item.url) << " "
        << rawValue(item.provider).toStdString() << " head " << shown(item.headSHA) << (item.isDraft ? " draft" : "")
        << "}";
}

void PrintTo(const PullRequestComment &comment, std::ostream *os)
{
    *os << "{" << shown(comment.id) << " by " << shown(comment.author) << " " << shown(comment.body) << " at "
        << shown(comment.createdAt) << " " << shown(comment.url) << " " << shown(comment.path) << ":"
        << shown(comment.line) << "}";
}

void PrintTo(const PullRequestReview &review, std::ostream *os)
{
    *os << "{" << shown(review.id) << " by " << shown(review.author) << " " << rawValue(review.state).toStdString()
        << " " << shown(review.body) << " at " << shown(review.submittedAt) << "}";
}

void PrintTo(const PullRequestChangedFile &file, std::ostream *os)
{
    *os << "{" << shown(file.path) << " from " << shown(file.previousPath) << " " << shown(file.status) << " +"
        << file.additions << " -" << file.deletions << "}";
}

void PrintTo(const CICheck &check, std::ostream *os)
{
    *os << "{" << shown(check.name) << " " << rawValue(check.state).toStdString() << " " << shown(check.detailsURL)
        << " " << shown(check.summary) << "}";
}

void PrintTo(const HostingAPIError &error, std::ostream *os)
{
    *os << shown(error.description());
}

namespace HostingResponseDecoder {

// isMergeable has three states: an empty optional prints "unknown", and only a set one prints yes
// or no.
void PrintTo(const DetailHeader &header, std::ostream *os)
{
    *os << "{" << shown(header.body) << (header.isDraft ? " draft" : "") << " mergeable "
        << (header.isMergeable ? (*header.isMergeable ? "yes" : "no") : "unknown") << "}";
}

} // namespace HostingResponseDecoder

} // namespace brindlemoor

namespace brindlemoor::test {

// The server is the last member, so the mutex and the table exist before the first request and
// outlive the connection threads.
HostingReplayServer::HostingReplayServer() : m_server([this](const ReceivedRequest &request) { return answer(request); })
{
}

void HostingReplayServer::route(const QByteArray &methodAndTarget, CannedResponse response)
{
    // The reply is captured by value and copied for every request, so a route can be asked
    // repeatedly and answer() can edit its copy.
    route(methodAndTarget, [response](const ReceivedRequest &) { return response; });
}

void HostingReplayServer::route(const QByteArray &methodAndTarget, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // Registering the same key again replaces the earlier handler, which lets a test change a
    // reply midway.
    m_routes[methodAndTarget] = std::move(handler);
}

void HostingReplayServer::routeFixture(const QByteArray &methodAndTarget, const QString &relativePath, int status,
                                       QList<QPair<QByteArray, QByteArray>> headers)
{
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // The fixture is read now, so a missing file throws in the test's own thread. Its "{{base}}"
    // marks stay in place until answer() replaces them.
    route(methodAndTarget, CannedResponse{status, std::move(headers), hostingFixture(relativePath)});
}

CannedResponse HostingReplayServer::answer(const ReceivedRequest &request) const
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // The query is part of the key: "GET /a?page=2" does not match a route for "GET /a".
        const auto it = m_routes.find(request.method + ' ' + request.target);
        if (it == m_routes.end())
            return CannedResponse::json(R"({"message":"Not Found"})", 404);
        // The handler is copied out so that it runs without the lock; it may then call route()
        // itself without a deadlock.
        handler = it->second;
    }
    CannedResponse response = handler(request);
    const QByteArray base = baseURL().toUtf8();
    response.body.replace("{{base}}", base);
    // Header values are filled in too, so a Link or Location header can lead the client back to
    // this server.
    for (auto &header : response.headers)
        header.second.replace("{{base}}", base);
    return response;
}

QList<QByteArray> HostingReplayServer::requestLines() const
{
    QList<QByteArray> lines;
    for (const ReceivedRequest &request : m_server.requests())
        lines.append(request.method + ' ' + request.target);
    return lines;
}

// Returns the request only if exactly one matches. Both zero and two or more matches throw, so a
// test also proves that the client did not repeat the call.
ReceivedRequest HostingReplayServer::onlyRequest(const QByteArray &methodAndTarget) const
{
    std::optional<ReceivedRequest> found;
    for (const ReceivedRequest &request : m_server.requests()) {
        if (request.method + ' ' + request.target != methodAndTarget)
            continue;
        if (found)
            throw std::runtime_error("asked more than once: " + methodAndTarget.toStdString());
        found = request;
    }
    if (!found)
        throw std::runtime_error("never asked: " + methodAndTarget.toStdString());
    return *found;
}

QByteArray HostingReplayServer::apiPath(HostingProviderKind provider)
{
    switch (provider) {
    case HostingProviderKind::github:
        return "/api/v3/repos/octo/app";
    case HostingProviderKind::gitlab:
        // GitLab takes the project path as a single segment with its slash encoded. Targets are
        // matched as sent, so "%2F" must stay encoded here.
        return "/api/v4/projects/octo%2Fapp";
    case HostingProviderKind::bitbucket:
        return "/2.0/repositories/octo/app";
    case HostingProviderKind::forgejo:
        return "/api/v1/repos/octo/app";
    }
    return {};
}

// Gives the key's target exactly as the client must send it, including the order of the query
// parameters; a different order would miss the route and get a 404.
QByteArray HostingReplayServer::listTarget(HostingProviderKind provider)
{
    const QByteArray api = apiPath(provider);
    switch (provider) {
    case HostingProviderKind::github:
        return api + "/pulls?state=open&per_page=50";
    case HostingProviderKind::gitlab:
        return api + "/merge_requests?state=opened&per_page=50";
    case HostingProviderKind::bitbucket:
        return api + "/pullrequests?state=OPEN&pagelen=50";
    // Forgejo leaves the switch and uses the return below, where the page size is called "limit".
    case HostingProviderKind::forgejo:
        break;
    }
    return api + "/pulls?state=open&limit=50";
}

DetectedHostingRemote HostingReplayServer::remote(HostingProviderKind provider) const
{
    return {provider, QStringLiteral("origin"), QStringLiteral("http"), QStringLiteral("127.0.0.1"),
            m_server.port(), QStringLiteral("octo"), QStringLiteral("app")};
}

// Only the GitHub and Bitbucket roots are overridden here; the other fields keep their defaults.
HostingEndpoints HostingReplayServer::endpoints() const
{
    HostingEndpoints endpoints;
    endpoints.githubAPIRoot = baseURL();
    endpoints.bitbucketAPIRoot = baseURL();
    return endpoints;
}

HostingProviderService HostingReplayServer::service() const
{
    return HostingProviderService(&CredentialTransportPolicy::send, endpoints());
}

// Only EngineError is turned into text. Other exceptions pass through to the test, so an
// unexpected failure isn't mistaken for the expected one.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EngineError &error) {
        return error.description();
    }
    return {};
}

QByteArray hostingFixture(const QString &relativePath, const QString &baseURL)
{
    QByteArray bytes = fixtureBytes(QStringLiteral("Hosting/") + relativePath);
    // With no base URL the marks are left as they are, which routeFixture() relies on.
    if (!baseURL.isEmpty())
        bytes.replace("{{base}}", baseURL.toUtf8());
    return bytes;
}

} // namespace brindlemoor::test

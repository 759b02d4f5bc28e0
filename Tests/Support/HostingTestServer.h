#pragma once
// A loopback server that replays recorded provider replies for the pull-request client, and the remote
// and endpoints that point the client at it.

#include "Hosting/HostingEndpoints.h"
#include "Hosting/HostingProviderService.h"
#include "Hosting/HostingRemote.h"
#include "LoopbackHttpServer.h"
#include "QStringPrinter.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <vector>

namespace brindlemoor {

class HostingAPIError;
namespace HostingResponseDecoder {
struct DetailHeader;
}

// Readable failures for the records the tests compare.
void PrintTo(const PullRequestItem &item, std::ostream *os);
void PrintTo(const PullRequestComment &comment, std::ostream *os);
void PrintTo(const PullRequestReview &review, std::ostream *os);
void PrintTo(const PullRequestChangedFile &file, std::ostream *os);
void PrintTo(const CICheck &check, std::ostream *os);
void PrintTo(const HostingAPIError &error, std::ostream *os);
namespace HostingResponseDecoder {
void PrintTo(const DetailHeader &header, std::ostream *os);
}

} // namespace brindlemoor

namespace brindlemoor::test {

class HostingReplayServer final {
public:
    using Handler = std::function<CannedResponse(const ReceivedRequest &request)>;

    HostingReplayServer();

    // "{{base}}" in a reply's body or header values stands for this server's address.
    void route(const QByteArray &methodAndTarget, CannedResponse response);
    void route(const QByteArray &methodAndTarget, Handler handler);
    // A JSON reply from Tests/Fixtures/Hosting/<relativePath>.
    void routeFixture(const QByteArray &methodAndTarget, const QString &relativePath, int status = 200,
                      QList<QPair<QByteArray, QByteArray>> headers = {});

    [[nodiscard]] QString baseURL() const { return m_server.baseURL(); }
    // "METHOD target" of every request, in arrival order.
    [[nodiscard]] QList<QByteArray> requestLines() const;
    [[nodiscard]] std::vector<ReceivedRequest> requests() const { return m_server.requests(); }
    [[nodiscard]] ReceivedRequest onlyRequest(const QByteArray &methodAndTarget) const;

    // A remote on this server: http, 127.0.0.1 and its port; Bitbucket and public GitHub roots point here.
    [[nodiscard]] DetectedHostingRemote remote(HostingProviderKind provider) const;
    [[nodiscard]] HostingEndpoints endpoints() const;
    // A client sending through the application's own credential transport policy.
    [[nodiscard]] HostingProviderService service() const;
    // The path a provider's repository API lives under on this server.
    [[nodiscard]] static QByteArray apiPath(HostingProviderKind provider);
    // The target of the first page of open pull requests.
    [[nodiscard]] static QByteArray listTarget(HostingProviderKind provider);

private:
    CannedResponse answer(const ReceivedRequest &request) const;

    mutable std::mutex m_mutex;
    std::map<QByteArray, Handler> m_routes;
    LoopbackHttpServer m_server;
};

inline constexpr HostingProviderKind github = HostingProviderKind::github;
inline constexpr HostingProviderKind gitlab = HostingProviderKind::gitlab;
inline constexpr HostingProviderKind bitbucket = HostingProviderKind::bitbucket;
inline constexpr HostingProviderKind forgejo = HostingProviderKind::forgejo;

// The description of the engine error a call threw, or "" when it returned.
[[nodiscard]] QString failureOf(const std::function<void()> &call);

// Reads a fixture and fills in "{{base}}".
[[nodiscard]] QByteArray hostingFixture(const QString &relativePath, const QString &baseURL = {});

} // namespace brindlemoor::test

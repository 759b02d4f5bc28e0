#pragma once
// The web-API client of hosting-service accounts: what every request shares (the endpoint of an
// account, the API family a custom server speaks, sending and reading the status), and the
// operations built on it: listing and creating repositories, and the SSH public keys.

#include "Concurrency/CancellationToken.h"
#include "Concurrency/EngineError.h"
#include "Credentials/ServiceAccount.h"
#include "Credentials/ServiceHosts.h"
#include "Platform/HttpClient.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace brindlemoor {

// A reply that does not have the shape its API documents.
class ServiceReplyDecodingError final : public EngineError {
public:
    explicit ServiceReplyDecodingError(const QString &detail)
        : EngineError(QStringLiteral("The server's reply could not be read: ") + detail)
    {
    }
};

// What the services hub shows of one account: its repositories and its registered SSH keys.
struct ServiceAccountOverview {
    QList<RemoteServiceRepository> repositories;
    QList<SSHPublicKeyItem> keys;
    bool operator==(const ServiceAccountOverview &) const = default;
};

struct ServiceEndpoint {
    QString scheme; // "http" or "https"
    QString host; // may carry a port and a path
    bool operator==(const ServiceEndpoint &) const = default;
};

// Where a token may go: scheme and host lower-cased, and the port, the scheme's default counting as
// none, so "https://host" and "https://host:443" are one origin and "https://host:8443" another.
struct WebOrigin {
    QString scheme;
    QString host;
    std::optional<int> port;
    bool operator==(const WebOrigin &) const = default;

    [[nodiscard]] static WebOrigin of(const QString &scheme, const QString &host, std::optional<qint64> port);
};

class ServiceAccountAPI final {
public:
    ServiceAccountAPI() = delete;

    static constexpr std::chrono::seconds requestTimeout{20};

    [[nodiscard]] static ServiceEndpoint normalizedEndpoint(const ServiceAccount &account,
                                                            const ServiceHosts &hosts = ServiceHosts::current());
    // The origin of the account's endpoint; nothing when it names no host.
    [[nodiscard]] static std::optional<WebOrigin> endpointOrigin(const ServiceAccount &account,
                                                                 const ServiceHosts &hosts = ServiceHosts::current());
    [[nodiscard]] static ServiceProviderKind effectiveAPIKind(const ServiceAccount &account,
                                                              const ServiceHosts &hosts = ServiceHosts::current());

    // One page (100 where the API takes a size). Throws ServiceAPIError, WebRequestError,
    // ServiceReplyDecodingError or CancelledError.
    [[nodiscard]] static QList<RemoteServiceRepository> fetchRepositories(const ServiceAccount &account,
                                                                          const std::optional<QString> &token,
                                                                          const CancellationToken &cancel = {});
    // Throws as fetchRepositories. A created repository whose reply lacks a field is still returned,
    // with what the reply held.
    [[nodiscard]] static RemoteServiceRepository createRemoteRepository(const ServiceAccount &account,
                                                                        const std::optional<QString> &token,
                                                                        const QString &name, const QString &description,
                                                                        bool isPrivate, const QString &azureProject,
                                                                        const CancellationToken &cancel = {});
    // The URL to clone the repository by, checked before it reaches git, since it comes from the
    // server: the protocol's URL (else the other one), not empty, without line breaks, NUL or a
    // leading "-", and an https, http, ssh or git URL or an scp-like "user@host:path". Throws
    // ServiceAPIError.missingConfiguration.
    [[nodiscard]] static QString cloneURL(
        const RemoteServiceRepository &repository, CloneProtocolPreference preference);
    // The ".pub" files of <home>/.ssh, by name; never fails.
    [[nodiscard]] static QList<SSHPublicKeyItem> loadLocalSSHPublicKeys(
        const QString &homeDirectory = QDir::homePath());
    // The keys registered with the account's service; any failure gives an empty list. Throws only
    // CancelledError.
    [[nodiscard]] static QList<SSHPublicKeyItem> fetchRemoteSSHPublicKeys(const ServiceAccount &account,
                                                                          const std::optional<QString> &token,
                                                                          const CancellationToken &cancel = {});

    // The repository listing and the registered keys, both requested at once. Throws as
    // fetchRepositories; the keys are dropped when the listing fails.
    [[nodiscard]] static ServiceAccountOverview fetchAccountOverview(const ServiceAccount &account,
                                                                     const std::optional<QString> &token,
                                                                     const CancellationToken &cancel = {});

    // Sends one request over the shared client with the request time-out and returns the body of a
    // 2xx answer; 401 and 403 throw authenticationFailed, other statuses httpError.
    [[nodiscard]] static QByteArray executeRequest(HttpRequest request, const CancellationToken &cancel = {});
};

} // namespace brindlemoor

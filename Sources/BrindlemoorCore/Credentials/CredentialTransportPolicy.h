#pragma once
// When an access credential may travel: never in clear text off this machine, never along a redirect
// to another origin (the shared client's rule, Platform/WebOrigin.h), never stored by the network
// layer. Every web request of the service accounts goes through `send` here.

#include "Concurrency/CancellationToken.h"
#include "Concurrency/EngineError.h"
#include "Platform/HttpClient.h"

#include <QUrl>

namespace brindlemoor {

// The web client could not complete an exchange: no connection, a time-out, too many redirects.
class WebRequestError final : public EngineError {
public:
    WebRequestError(HttpFailure::Kind kind, const QString &message) : EngineError(message), m_kind(kind) {}
    [[nodiscard]] HttpFailure::Kind kind() const noexcept { return m_kind; }

private:
    HttpFailure::Kind m_kind;
};

class CredentialTransportPolicy final {
public:
    CredentialTransportPolicy() = delete;

    // Throws ServiceAPIError.missingConfiguration for a credential header on plain http to a host that
    // is not a loopback name, unless insecure transport is allowed.
    static void validate(const HttpRequest &request, bool allowInsecureHTTP);
    // May be opened in the user's browser: an http or https URL with a host.
    [[nodiscard]] static bool isSafeWebURL(const QUrl &url);
    [[nodiscard]] static const HttpClient &apiSession() { return HttpClient::shared(); }

    // Validates, then sends over the shared client. A failed exchange throws WebRequestError, a
    // cancelled one CancelledError; any HTTP status is returned.
    [[nodiscard]] static HttpResponse send(const HttpRequest &request, bool allowInsecureHTTP,
                                           const CancellationToken &token = {});
};

} // namespace brindlemoor

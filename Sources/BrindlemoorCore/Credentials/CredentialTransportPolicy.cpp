/*
 * Keeps credential headers off plain http and turns the web client's result into a response or an
 * exception. send validates the request, asks the cancellation token, and only then calls the
 * shared client; validate looks at the request alone and sends nothing.
 */
#include "Credentials/CredentialTransportPolicy.h"

#include "Credentials/ServiceAccount.h"
#include "Platform/WebOrigin.h"

namespace brindlemoor {

void CredentialTransportPolicy::validate(const HttpRequest &request, bool allowInsecureHTTP)
{
    if (allowInsecureHTTP || request.url.scheme().toLower() != QLatin1String("http"))
        return;
    if (isLoopbackHost(request.url.host()))
        return;
    for (const QByteArray &field : credentialHeaderFields()) {
        const std::optional<QByteArray> value = request.header(field);
        // An empty header carries no credential, so it does not block the request.
        if (!value || value->isEmpty())
            continue;
        const QString host = request.url.host().isEmpty() ? QStringLiteral("this server") : request.url.host();
        throw ServiceAPIError::missingConfiguration(
            QStringLiteral("Refusing to send your access credential to ") + host
            + QStringLiteral(" over unencrypted http://. Anyone on the network could read it. Use an https:// "
                             "server URL for this account or remote."));
    }
}

bool CredentialTransportPolicy::isSafeWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

HttpResponse CredentialTransportPolicy::send(const HttpRequest &request, bool allowInsecureHTTP,
                                             const CancellationToken &token)
{
    // Both checks come before the client is called, so a refused or already cancelled request
    // never leaves.
    validate(request, allowInsecureHTTP);
    token.throwIfCancelled();
    HttpResult result = apiSession().send(request, token.stopToken());
    if (auto *failure = std::get_if<HttpFailure>(&result)) {
        // Cancellation is split off first, so callers do not take it for a failed connection.
        if (failure->kind == HttpFailure::Kind::cancelled)
            throw CancelledError();
        throw WebRequestError(failure->kind, failure->message);
    }
    return std::move(std::get<HttpResponse>(result));
}

} // namespace brindlemoor

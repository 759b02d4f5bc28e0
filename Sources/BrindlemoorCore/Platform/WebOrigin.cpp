/*
 * Decides whether a redirected request may go on with its credential. The redirect rule looks for
 * a credential in both requests, then requires the same origin, then refuses plain http off this
 * machine. The only state is one constant list of header names, and with a credential present a
 * missing host or scheme leads to refusal.
 */
#include "Platform/WebOrigin.h"

namespace brindlemoor {

namespace {

// An explicit port wins, so https with no port and https with 443 agree. For other schemes two
// URLs without a port agree, as both give nullopt.
std::optional<int> effectivePort(const QUrl &url)
{
    if (url.port() >= 0)
        return url.port();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return std::nullopt;
}

// The credential a request carries: "Authorization" when present and not empty, else "PRIVATE-TOKEN".
QByteArray credentialOf(const std::optional<HttpRequest> &original, const HttpRequest &proposed)
{
    for (const QByteArray &field : credentialHeaderFields()) {
        std::optional<QByteArray> value;
        // Asked first, so a credential still counts when the proposed request has lost the header.
        if (original)
            value = original->header(field);
        if (!value)
            value = proposed.header(field);
        if (value && !value->isEmpty())
            return *value;
    }
    return {};
}

} // namespace

const QList<QByteArray> &credentialHeaderFields()
{
    static const QList<QByteArray> fields{"Authorization", "PRIVATE-TOKEN"};
    return fields;
}

bool isLoopbackHost(const QString &host)
{
    const QString lower = host.toLower();
    return lower == QLatin1String("localhost") || lower == QLatin1String("127.0.0.1") || lower == QLatin1String("::1")
        || lower == QLatin1String("[::1]");
}

bool isInsecureURL(const std::optional<QUrl> &url)
{
    if (!url || url->scheme().toLower() != QLatin1String("http"))
        return false;
    return url->host().isEmpty() || !isLoopbackHost(url->host());
}

bool isSameOrigin(const std::optional<QUrl> &a, const std::optional<QUrl> &b)
{
    if (!a || !b || a->scheme().isEmpty() || b->scheme().isEmpty() || a->scheme().toLower() != b->scheme().toLower())
        return false;
    if (a->host().isEmpty() || b->host().isEmpty() || a->host().toLower() != b->host().toLower())
        return false;
    return effectivePort(*a) == effectivePort(*b);
}

std::optional<HttpRequest> allowedCredentialRedirect(const std::optional<HttpRequest> &original,
                                                     const HttpRequest &proposed)
{
    if (credentialOf(original, proposed).isEmpty())
        return proposed;
    if (!original || !isSameOrigin(original->url, proposed.url))
        return std::nullopt;
    // Schemes are equal by now, so this stops http to http on a host that is not loopback.
    if (isInsecureURL(proposed.url))
        return std::nullopt;
    return proposed;
}

} // namespace brindlemoor

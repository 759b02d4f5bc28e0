#pragma once
// Where a credential may travel on the web: the header fields that carry one, the loopback names,
// plain http off this machine, same-origin comparison, and the redirect rule of the shared web
// client, which never carries a credential to another origin or over plain http.

#include "Platform/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace brindlemoor {

// "Authorization" and "PRIVATE-TOKEN", in this order.
[[nodiscard]] const QList<QByteArray> &credentialHeaderFields();
// "localhost", "127.0.0.1", "::1" and "[::1]", in any letter case.
[[nodiscard]] bool isLoopbackHost(const QString &host);
// Plain http to a host that is not a loopback name.
[[nodiscard]] bool isInsecureURL(const std::optional<QUrl> &url);
// Scheme, host and effective port agree (443 for https, 80 for http when none is given).
[[nodiscard]] bool isSameOrigin(const std::optional<QUrl> &a, const std::optional<QUrl> &b);
// The request to follow a redirect with, or none to refuse it: a request that carries a credential
// follows only to the same origin, and never over plain http off this machine.
[[nodiscard]] std::optional<HttpRequest> allowedCredentialRedirect(const std::optional<HttpRequest> &original,
                                                                   const HttpRequest &proposed);

} // namespace brindlemoor

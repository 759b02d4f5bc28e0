#pragma once
// Provider links (pull requests, comments, checks) handed to the browser: only a web address with a
// host is offered, and only a click opens it.

#include <QString>
#include <QUrl>

#include <optional>

namespace brindlemoor::HostingWebLink {

// The address when it parses and is http or https (in any letter case) with a host, else nothing.
[[nodiscard]] std::optional<QUrl> safeURL(const QString &text);
// Hands the address to the desktop's browser; what the browser does with it is not followed.
void open(const QUrl &url);

} // namespace brindlemoor::HostingWebLink

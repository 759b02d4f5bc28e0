#pragma once
// The next page of a provider's list: from the "Link" header (GitHub, Forgejo), "X-Next-Page"
// (GitLab) or the body's "next" (Bitbucket), and only when it has the origin of the page it came
// from, so the token that every page carries never travels to another host.

#include "Platform/HttpClient.h"
#include "Repository/PullRequestItem.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace brindlemoor::HostingPagination {

[[nodiscard]] std::optional<QUrl> nextPageURL(HostingProviderKind provider, const QList<HttpHeader> &headers,
                                              const QByteArray &body, const QUrl &currentURL);
// Relation (lower case) to URL.
[[nodiscard]] QMap<QString, QUrl> parseLinkHeader(const QString &value);
[[nodiscard]] std::optional<QUrl> gitLabNextPageURL(const std::optional<QString> &xNextPage, const QUrl &currentURL);
[[nodiscard]] std::optional<QUrl> bitbucketNextPageURL(const QByteArray &body);
// Scheme, host and explicit port alike; no default port is assumed.
[[nodiscard]] bool isSameOrigin(const QUrl &a, const QUrl &b);

} // namespace brindlemoor::HostingPagination

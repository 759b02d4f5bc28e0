#pragma once
// Which hosting service, owner and repository a repository's main remote names: read from the remote
// URL's text alone, with no network and no git.

#include "Git/RemotesAndSubmodules.h"
#include "Hosting/HostingEndpoints.h"
#include "Repository/PullRequestItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

struct DetectedHostingRemote {
    HostingProviderKind provider = HostingProviderKind::github;
    QString remoteName;
    QString scheme; // "https" or "http"
    QString host; // lower case, never empty
    std::optional<qint64> port; // absent for the default, never 80 or 443
    QString owner; // one or more segments joined by "/"
    QString repo;

    // The key of the access token saved for this host.
    [[nodiscard]] QString hostWithPort() const;
    bool operator==(const DetectedHostingRemote &) const = default;
};

namespace HostingRemoteDetection {

// The remote named exactly "origin", else the first one, read as a hosting remote; nothing else is tried.
[[nodiscard]] std::optional<DetectedHostingRemote> detect(const QList<RemoteInfo> &remotes,
                                                          const HostingEndpoints &endpoints = {});
[[nodiscard]] std::optional<DetectedHostingRemote> parseRemoteURL(const QString &text, const QString &remoteName,
                                                                  const HostingEndpoints &endpoints = {});

} // namespace HostingRemoteDetection

} // namespace brindlemoor

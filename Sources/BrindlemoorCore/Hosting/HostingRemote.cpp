/*
 * Works out provider, host, owner and repository from a remote's URL text. Text with "://" is read
 * as a URL first; if that fails, or there is no "://", it is read in the scp style host:path. Both
 * readers fill a RemoteParts, whose path is then split into owner and repository and whose host
 * chooses the provider. Text that does not fit gives no remote rather than an error.
 */
#include "Hosting/HostingRemote.h"

#include <QStringList>
#include <QUrl>

namespace brindlemoor {

namespace {

struct RemoteParts {
    // The default stands for scp and ssh forms, whose text says nothing about the web server's
    // scheme.
    QString scheme = QStringLiteral("https");
    QString host;
    std::optional<qint64> port;
    QString path;
};

std::optional<RemoteParts> urlForm(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    RemoteParts parts;
    parts.host = url.host(QUrl::FullyDecoded).toLower();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        parts.scheme = scheme;
        const int port = url.port();
        // A stated 443 is dropped and 8443 is kept, so a remote written with or without the
        // default port gives the same hostWithPort() key.
        if (port >= 0 && port != 80 && port != 443)
            parts.port = port;
    }
    // ssh://, git:// and the like name the git port, never the web server's.
    parts.path = url.path(QUrl::FullyDecoded);
    return parts;
}

std::optional<RemoteParts> scpForm(const QString &text)
{
    // Splits at the first colon, then drops the user up to the last "@": "git@code:team/app.git"
    // gives host "code" and path "team/app.git".
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    QString host = text.left(colon);
    const qsizetype at = host.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        host = host.mid(at + 1);
    RemoteParts parts;
    parts.host = host.toLower();
    parts.path = text.mid(colon + 1);
    return parts;
}

QString trimmedSlashes(const QString &path)
{
    qsizetype start = 0;
    qsizetype end = path.size();
    while (start < end && path.at(start) == QLatin1Char('/'))
        ++start;
    while (end > start && path.at(end - 1) == QLatin1Char('/'))
        --end;
    return path.mid(start, end - start);
}

} // namespace

QString DetectedHostingRemote::hostWithPort() const
{
    return port ? host + QLatin1Char(':') + QString::number(*port) : host;
}

namespace HostingRemoteDetection {

std::optional<DetectedHostingRemote> detect(const QList<RemoteInfo> &remotes, const HostingEndpoints &endpoints)
{
    if (remotes.isEmpty())
        return std::nullopt;
    const RemoteInfo *chosen = &remotes.first();
    for (const RemoteInfo &remote : remotes) {
        if (remote.name == QLatin1String("origin")) {
            chosen = &remote;
            break;
        }
    }
    return parseRemoteURL(chosen->fetchURL, chosen->name, endpoints);
}

std::optional<DetectedHostingRemote> parseRemoteURL(const QString &text, const QString &remoteName,
                                                    const HostingEndpoints &endpoints)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    std::optional<RemoteParts> parts;
    if (trimmed.contains(QLatin1String("://")))
        parts = urlForm(trimmed);
    if (!parts)
        parts = scpForm(trimmed);
    if (!parts || parts->host.isEmpty())
        return std::nullopt;

    // Slashes go first, or a trailing one would hide the suffix: "/team/app.git/" becomes
    // "team/app.git", then "team/app".
    QString path = trimmedSlashes(parts->path);
    if (path.endsWith(QLatin1String(".git")))
        path.chop(4);
    QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    // Only the last segment is the repository: "group/sub/app" gives owner "group/sub" and repo
    // "app".
    const QString repo = pieces.takeLast();

    DetectedHostingRemote remote;
    remote.remoteName = remoteName;
    remote.scheme = parts->scheme;
    remote.host = parts->host;
    remote.port = parts->port;
    remote.owner = pieces.join(QLatin1Char('/'));
    remote.repo = repo;

    const QString &host = parts->host;
    const QString bitbucketHost = endpoints.bitbucketWebHost.toLower();
    // The first match wins, so the order decides for a host that holds two of these names.
    if (host.contains(QLatin1String("github"))) {
        remote.provider = HostingProviderKind::github;
    } else if (host.contains(QLatin1String("gitlab"))) {
        remote.provider = HostingProviderKind::gitlab;
    } else if (host == bitbucketHost || host == QLatin1String("www.") + bitbucketHost) {
        remote.provider = HostingProviderKind::bitbucket;
        // The www form folds into one host with https and no port, whatever the remote said, so
        // both spellings share one token key.
        remote.scheme = QStringLiteral("https");
        remote.host = bitbucketHost;
        remote.port.reset();
    } else if (host.contains(QLatin1String("forgejo")) || host.contains(QLatin1String("gitea"))
               || host.contains(QLatin1String("codeberg"))) {
        remote.provider = HostingProviderKind::forgejo;
    } else {
        return std::nullopt;
    }
    return remote;
}

} // namespace HostingRemoteDetection

} // namespace brindlemoor

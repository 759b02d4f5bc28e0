// The clone address of a listed or created repository, checked before git sees it: the server
// chose it, and git reads a leading "-" as an option and some schemes as commands to run.

#include "Credentials/AskpassPrompt.h"
#include "Credentials/ServiceAccountAPI.h"

#include <QRegularExpression>
#include <QUrl>

namespace brindlemoor {

QString ServiceAccountAPI::cloneURL(const RemoteServiceRepository &repository, CloneProtocolPreference preference)
{
    const QString url = repository.preferredCloneURL(preference);
    const auto refuse = [&](const QString &why) {
        return ServiceAPIError::missingConfiguration(QStringLiteral("Cannot clone ") + repository.fullName
                                                     + QStringLiteral(": ") + why);
    };
    if (url.trimmed().isEmpty())
        throw refuse(QStringLiteral("the service gave no clone URL."));
    if (holdsLineBreakOrNul(url) || url.startsWith(u'-') || url != url.trimmed())
        throw refuse(QStringLiteral("the service gave a clone URL that is not safe to use."));
    // scp-like: user@host:path, with no scheme and no slash before the colon.
    static const QRegularExpression scpLike(QStringLiteral("^[A-Za-z0-9._~-]+@[A-Za-z0-9.-]+:[^:]"));
    if (scpLike.match(url).hasMatch())
        return url;
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    const bool networkScheme = scheme == QLatin1String("https") || scheme == QLatin1String("http")
        || scheme == QLatin1String("ssh") || scheme == QLatin1String("git");
    if (!parsed.isValid() || !networkScheme || parsed.host().isEmpty())
        throw refuse(QStringLiteral("the service gave a clone URL git should not fetch from: ") + url);
    return url;
}

} // namespace brindlemoor

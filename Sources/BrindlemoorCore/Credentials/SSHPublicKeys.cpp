// The SSH public keys of an account's page: the ".pub" files on this computer and the keys
// registered with the service. Neither reports an error: a failure gives fewer or no items.

#include "Credentials/ServiceAPIRequests.h"
#include "Credentials/ServiceAccountAPI.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace brindlemoor {

using namespace service_api;

// Gives one item for each readable, non-empty key file, in name order. Entries that cannot be used
// are skipped one by one, so a bad file does not hide the others.
QList<SSHPublicKeyItem> ServiceAccountAPI::loadLocalSSHPublicKeys(const QString &homeDirectory)
{
    const QDir folder(homeDirectory + QStringLiteral("/.ssh"));
    if (!folder.exists())
        return {};
    // Hidden entries are asked for so that a name such as ".work.pub" is found. AllEntries also
    // brings in folders, which the loop drops.
    QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The suffix is what follows the last dot, and the comparison is case-sensitive:
    // "id_ed25519.pub" stays, while "id_ed25519" and "key.PUB" go. The private half of a key pair
    // is thus not opened under its usual name.
    names.removeIf([](const QString &name) { return QFileInfo(name).suffix() != QLatin1String("pub"); });
    std::sort(names.begin(), names.end());
    QList<SSHPublicKeyItem> items;
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        // A folder may be named "old.pub" too, so the suffix alone does not prove a file.
        if (QFileInfo(file).isDir() || !file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll()).trimmed();
        if (text.isEmpty())
            continue;
        // File names are unique within the folder, which makes the id unique. The path is written
        // with "~" whatever homeDirectory was; the final true marks a local key, where the remote
        // ones pass false.
        items.append({QStringLiteral("local-") + name, name, text, QStringLiteral("~/.ssh/") + name, true});
    }
    return items;
}

// No token, a family without a case below and an unusable address all return an empty list before
// any request is made.
QList<SSHPublicKeyItem> ServiceAccountAPI::fetchRemoteSSHPublicKeys(const ServiceAccount &account,
                                                                    const std::optional<QString> &token,
                                                                    const CancellationToken &cancel)
{
    if (!token || token->isEmpty())
        return {};
    const ServiceHosts hosts = ServiceHosts::current();
    const ServiceEndpoint endpoint = normalizedEndpoint(account, hosts);
    const ServiceProviderKind kind = effectiveAPIKind(account, hosts);
    QString urlText;
    QList<HttpHeader> headers;
    // Each case that goes on sets the tag and the default returns, so it is not null when the
    // items are built.
    const char *tag = nullptr;
    switch (familyOf(kind)) {
    case Family::github:
        urlText = githubAPIBase(kind, endpoint, hosts) + QStringLiteral("/user/keys");
        headers = {{"Authorization", "Bearer " + token->toUtf8()}, {"Accept", "application/vnd.github+json"}};
        tag = "gh-key-";
        break;
    case Family::gitlab:
        urlText = origin(endpoint) + QStringLiteral("/api/v4/user/keys");
        headers = {{"PRIVATE-TOKEN", token->toUtf8()}};
        tag = "gl-key-";
        break;
    case Family::gitea:
        urlText = origin(endpoint) + QStringLiteral("/api/v1/user/keys");
        headers = {{"Authorization", "token " + token->toUtf8()}};
        tag = "fg-key-";
        break;
    default: return {};
    }
    const std::optional<QUrl> url = webURL(urlText);
    if (!url)
        return {};
    HttpRequest outgoing = request(*url);
    outgoing.headers = headers;
    QList<SSHPublicKeyItem> items;
    // An EngineError raised while sending or decoding ends in the empty list below, and items
    // gathered before it are dropped.
    try {
        const QByteArray body = executeRequest(outgoing, cancel);
        for (const ReplyObject &entry : replyArray(body)) {
            items.append({QLatin1String(tag) + QString::number(entry.integer("id")), entry.text("title"),
                          entry.text("key"), displayName(account.provider), false});
        }
    } catch (const CancelledError &) {
        // Cancellation goes on to the caller, or a stopped call would look like an account without
        // keys. This handler stands first because the first matching one is taken.
        throw;
    } catch (const EngineError &) {
        // A service with no keys and a failed request look alike here.
        return {};
    }
    return items;
}

} // namespace brindlemoor

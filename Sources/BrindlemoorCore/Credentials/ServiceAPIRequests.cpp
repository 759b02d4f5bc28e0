/*
 * Turns an account into a checked web request, sends it, and reads the JSON reply with strict
 * types. Callers resolve the endpoint and the API kind from the account and one set of hosts, map
 * the kind to a family, and pass the address they build through webURL(). executeRequest() then
 * returns a body only for a 2xx status and throws otherwise. replyArray() and replyObject() wrap
 * that body in ReplyObject, which carries its place in the reply along so that a decoding error
 * can say where it happened.
 */
#include "Credentials/ServiceAPIRequests.h"

#include "Credentials/AskpassPrompt.h"
#include "Credentials/CredentialTransportPolicy.h"

#include <QJsonDocument>
#include <QUrl>
#include <QRegularExpression>

namespace brindlemoor {

using namespace service_api;

ServiceEndpoint ServiceAccountAPI::normalizedEndpoint(const ServiceAccount &account, const ServiceHosts &hosts)
{
    QString host = account.host.trimmed();
    if (host.isEmpty())
        host = defaultHost(account.provider, hosts);
    // Schemes are case-insensitive; "HTTP://host" is plain http like "http://host".
    QString scheme = QStringLiteral("https");
    if (host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        scheme = QStringLiteral("http");
        host.remove(0, 7);
    } else if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        host.remove(0, 8);
    }
    // Trims slashes at both ends only. A host made of nothing but slashes ends as an empty text,
    // which fetchRepositories() refuses.
    qsizetype start = 0;
    qsizetype end = host.size();
    while (start < end && host.at(start) == u'/')
        ++start;
    while (end > start && host.at(end - 1) == u'/')
        --end;
    return {scheme, host.mid(start, end - start)};
}

// Drops the scheme's standard port so that equal origins compare equal: https with port 443 and
// https with no port both have none, while http with port 443 keeps it. For other schemes the
// standard is -1, which no real port matches.
WebOrigin WebOrigin::of(const QString &scheme, const QString &host, std::optional<qint64> port)
{
    WebOrigin origin{scheme.toLower(), host.toLower(), std::nullopt};
    const qint64 standard = origin.scheme == QLatin1String("https") ? 443 : origin.scheme == QLatin1String("http") ? 80 : -1;
    if (port && *port != standard)
        origin.port = int(*port);
    return origin;
}

std::optional<WebOrigin> ServiceAccountAPI::endpointOrigin(const ServiceAccount &account, const ServiceHosts &hosts)
{
    const ServiceEndpoint endpoint = normalizedEndpoint(account, hosts);
    // Parsed as a URL because the endpoint's host may still hold a port or a path, which must not
    // end up in the origin's host.
    const QUrl url(endpoint.scheme + QStringLiteral("://") + endpoint.host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // QUrl reports -1 when the address names no port.
    const int port = url.port();
    return WebOrigin::of(url.scheme(), url.host(QUrl::FullyDecoded),
                         port < 0 ? std::nullopt : std::optional<qint64>(port));
}

// A provider the user chose is taken as it is; only a custom server is guessed from its host. The
// first match wins, so a host containing both "gitlab" and "gitea" is treated as GitLab.
ServiceProviderKind ServiceAccountAPI::effectiveAPIKind(const ServiceAccount &account, const ServiceHosts &hosts)
{
    if (account.provider != ServiceProviderKind::customServer)
        return account.provider;
    const QString host = account.host.toLower();
    if (host.contains(hosts.azureDevOpsWebHost) || host.contains(hosts.azureDevOpsLegacyDomain))
        return ServiceProviderKind::azureDevOps;
    if (host.contains(QLatin1String("github")))
        return host == hosts.githubWebHost ? ServiceProviderKind::github : ServiceProviderKind::githubEnterprise;
    if (host.contains(QLatin1String("gitlab")))
        return host == hosts.gitlabWebHost ? ServiceProviderKind::gitlab : ServiceProviderKind::gitlabSelfHosted;
    if (host.contains(QLatin1String("bitbucket")))
        return host == hosts.bitbucketWebHost ? ServiceProviderKind::bitbucket : ServiceProviderKind::bitbucketServer;
    if (host.contains(QLatin1String("codeberg")))
        return ServiceProviderKind::codeberg;
    if (host.contains(QLatin1String("forgejo")))
        return ServiceProviderKind::forgejo;
    if (host.contains(QLatin1String("gitea")))
        return ServiceProviderKind::giteaServer;
    return ServiceProviderKind::customServer;
}

// Takes the request by value, so setting the timeout does not touch the caller's copy.
QByteArray ServiceAccountAPI::executeRequest(HttpRequest request, const CancellationToken &cancel)
{
    request.timeout = requestTimeout;
    const HttpResponse response = CredentialTransportPolicy::send(request, false, cancel);
    const int status = response.statusCode;
    // Kept apart from other failures because the user can mend these by changing the token.
    if (status == 401 || status == 403)
        throw ServiceAPIError::authenticationFailed(QStringLiteral("HTTP ") + QString::number(status)
            + QStringLiteral(" \u2014 check your Personal Access Token permissions."));
    if (status >= 200 && status <= 299)
        return response.body;
    // Redirect statuses end here as well. The cut is at 200 bytes, not characters, so a UTF-8
    // character split at the end shows as a replacement character.
    throw ServiceAPIError::httpError(status, QString::fromUtf8(response.body.left(200)).trimmed());
}

namespace service_api {

// There is no default case, so a compiler that checks enum switches can point out a new kind that
// has no family yet. The last return covers a value outside the enum.
Family familyOf(ServiceProviderKind effectiveKind)
{
    switch (effectiveKind) {
    case ServiceProviderKind::github:
    case ServiceProviderKind::githubEnterprise: return Family::github;
    case ServiceProviderKind::gitlab:
    case ServiceProviderKind::gitlabSelfHosted: return Family::gitlab;
    case ServiceProviderKind::gitea:
    case ServiceProviderKind::giteaServer:
    case ServiceProviderKind::codeberg:
    case ServiceProviderKind::forgejo: return Family::gitea;
    case ServiceProviderKind::azureDevOps:
    case ServiceProviderKind::azureDevOpsServer: return Family::azureDevOps;
    case ServiceProviderKind::bitbucket: return Family::bitbucketCloud;
    case ServiceProviderKind::bitbucketServer: return Family::bitbucketServer;
    case ServiceProviderKind::beanstalk:
    case ServiceProviderKind::customServer: return Family::none;
    }
    return Family::none;
}

QString origin(const ServiceEndpoint &endpoint)
{
    return endpoint.scheme + QStringLiteral("://") + endpoint.host;
}

QString githubAPIBase(ServiceProviderKind kind, const ServiceEndpoint &endpoint, const ServiceHosts &hosts)
{
    // The second test catches accounts whose kind is Enterprise although their host is the public
    // web host, which has its API at another base.
    if (kind == ServiceProviderKind::github || endpoint.host == hosts.githubWebHost)
        return hosts.githubAPIBase;
    return origin(endpoint) + QStringLiteral("/api/v3");
}

QString azureDevOpsBase(const ServiceAccount &account, const ServiceEndpoint &endpoint)
{
    if (endpoint.host.contains(u'/'))
        return origin(endpoint);
    return origin(endpoint) + u'/' + (account.organization.isEmpty() ? account.username : account.organization);
}

// The slash is among the characters left alone, so "team/sub" stays two path segments. Spaces,
// "?", "#" and "%" are encoded: "a b?c" becomes "a%20b%3Fc" and cannot start a query.
QString pathEncoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$&'()*+,/:;=@"));
}

std::optional<QUrl> webURL(const QString &text)
{
    if (holdsLineBreakOrNul(text))
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

// The colon is written even for an empty user, as Basic authentication requires. User "a" with
// password "b" gives "Basic YTpi".
QByteArray basicCredential(const QString &user, const QString &password)
{
    return "Basic " + (user + u':' + password).toUtf8().toBase64();
}

HttpRequest request(const QUrl &url, QByteArray method)
{
    HttpRequest built;
    built.url = url;
    built.method = std::move(method);
    return built;
}

// Makes a JSON null look like a missing key. The typed readers all go through here, so required
// fields refuse null and optional ones accept it.
QJsonValue ReplyObject::present(const char *key) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

// Builds the error but leaves throwing to the caller. A typical text is: "id" of the reply ›
// items[2] is not an integer.
ServiceReplyDecodingError ReplyObject::wrong(const char *key, const char *expected) const
{
    const QJsonValue value = present(key);
    const QString problem
        = value.isUndefined() ? QStringLiteral("is missing") : QStringLiteral("is not ") + QLatin1String(expected);
    return ServiceReplyDecodingError(QStringLiteral("\"%1\" of %2 %3.").arg(QLatin1String(key), m_where, problem));
}

QString ReplyObject::text(const char *key) const
{
    const QJsonValue value = present(key);
    if (!value.isString())
        throw wrong(key, "text");
    return value.toString();
}

std::optional<QString> ReplyObject::optionalText(const char *key) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        throw wrong(key, "text");
    return value.toString();
}

qint64 ReplyObject::integer(const char *key) const
{
    const QJsonValue value = present(key);
    const double number = value.toDouble();
    if (!value.isDouble() || number != static_cast<double>(static_cast<qint64>(number)))
        throw wrong(key, "an integer");
    return static_cast<qint64>(number);
}

bool ReplyObject::boolean(const char *key) const
{
    const QJsonValue value = present(key);
    if (!value.isBool())
        throw wrong(key, "a boolean");
    return value.toBool();
}

// Only absence or null gives no value; a value of the wrong type still throws, from boolean().
std::optional<bool> ReplyObject::optionalBoolean(const char *key) const
{
    if (present(key).isUndefined())
        return std::nullopt;
    return boolean(key);
}

std::optional<ReplyObject> ReplyObject::optionalObject(const char *key) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isObject())
        throw wrong(key, "an object");
    // The child's place extends the parent's, so errors deeper down show the full path.
    return ReplyObject(value.toObject(), m_where + QStringLiteral(" › ") + QLatin1String(key));
}

QList<ReplyObject> ReplyObject::array(const char *key) const
{
    const QJsonValue value = present(key);
    if (!value.isArray())
        throw wrong(key, "a list");
    QList<ReplyObject> items;
    const QJsonArray array = value.toArray();
    // One entry that is not an object fails the whole list. The index in the message counts from
    // 0.
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QString where = m_where + QStringLiteral(" › %1[%2]").arg(QLatin1String(key)).arg(index);
        if (!array[index].isObject())
            throw ServiceReplyDecodingError(where + QStringLiteral(" is not an object."));
        items.append(ReplyObject(array[index].toObject(), where));
    }
    return items;
}

std::optional<QList<ReplyObject>> ReplyObject::optionalArray(const char *key) const
{
    if (present(key).isUndefined())
        return std::nullopt;
    return array(key);
}

QList<ReplyObject> replyArray(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw ServiceReplyDecodingError(QStringLiteral("expected a JSON list."));
    // Wraps the bare list in an object so that array() can check it and number its entries. Error
    // messages therefore name "items", a key the service never sent.
    return ReplyObject(QJsonObject{{QStringLiteral("items"), document.array()}}, QStringLiteral("the reply"))
        .array("items");
}

ReplyObject replyObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body is a parse error as well, so it throws and does not pass for an empty object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ServiceReplyDecodingError(QStringLiteral("expected a JSON object."));
    return ReplyObject(document.object(), QStringLiteral("the reply"));
}

std::optional<QDateTime> parseDate(const std::optional<QString> &text)
{
    // The zone is required because Qt would read a time without one as local time, shifting it by
    // the computer's offset. A bare date such as "2024-05-01" is refused too.
    static const QRegularExpression internetDateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[Tt]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?([Zz]|[+-]\\d{2}:\\d{2})$"));
    if (!text || !internetDateTime.match(*text).hasMatch())
        return std::nullopt;
    // The pattern lets through a small "t" and "z", which are raised to the usual form before
    // parsing.
    QDateTime parsed = QDateTime::fromString(text->toUpper(), Qt::ISODateWithMs);
    // The pattern checks digits, not ranges: month 13 matches it and is stopped here.
    if (!parsed.isValid())
        return std::nullopt;
    // Dates from different services compare directly once in UTC: 12:00:00+02:00 becomes 10:00:00.
    return parsed.toUTC();
}

} // namespace service_api

} // namespace brindlemoor

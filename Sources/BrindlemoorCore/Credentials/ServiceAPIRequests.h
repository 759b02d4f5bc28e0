#pragma once
// What the service-account operations share when they build requests and read replies: the API
// bases and header forms of each family, URL assembly, and typed reading of JSON replies.

#include "Credentials/ServiceAccount.h"
#include "Credentials/ServiceAccountAPI.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace brindlemoor::service_api {

enum class Family { github, gitlab, gitea, azureDevOps, bitbucketCloud, bitbucketServer, none };

[[nodiscard]] Family familyOf(ServiceProviderKind effectiveKind);

// "https://api…" for the public GitHub (by kind or by host), else scheme://host/api/v3.
[[nodiscard]] QString githubAPIBase(
    ServiceProviderKind kind, const ServiceEndpoint &endpoint, const ServiceHosts &hosts);
// scheme://host, then "/" and the organization (else the user name) unless the host holds a "/".
[[nodiscard]] QString azureDevOpsBase(const ServiceAccount &account, const ServiceEndpoint &endpoint);
[[nodiscard]] QString origin(const ServiceEndpoint &endpoint); // scheme "://" host

// Percent-encoded for a URL path; "/" and the other path characters stay.
[[nodiscard]] QString pathEncoded(const QString &text);
// The URL, or none when the text does not make a valid web URL.
[[nodiscard]] std::optional<QUrl> webURL(const QString &text);
[[nodiscard]] QByteArray basicCredential(const QString &user, const QString &password);

[[nodiscard]] HttpRequest request(const QUrl &url, QByteArray method = "GET");

// Typed access to one object of a reply; a required key that is missing, null or of another type,
// or an optional key of another type, throws ServiceReplyDecodingError naming it.
class ReplyObject final {
public:
    ReplyObject(QJsonObject object, QString where) : m_object(std::move(object)), m_where(std::move(where)) {}

    [[nodiscard]] QString text(const char *key) const;
    [[nodiscard]] std::optional<QString> optionalText(const char *key) const;
    [[nodiscard]] qint64 integer(const char *key) const;
    [[nodiscard]] bool boolean(const char *key) const;
    [[nodiscard]] std::optional<bool> optionalBoolean(const char *key) const;
    [[nodiscard]] std::optional<ReplyObject> optionalObject(const char *key) const;
    [[nodiscard]] QList<ReplyObject> array(const char *key) const;
    [[nodiscard]] std::optional<QList<ReplyObject>> optionalArray(const char *key) const;

private:
    [[nodiscard]] QJsonValue present(const char *key) const; // undefined for missing or null
    [[nodiscard]] ServiceReplyDecodingError wrong(const char *key, const char *expected) const;

    QJsonObject m_object;
    QString m_where;
};

[[nodiscard]] QList<ReplyObject> replyArray(const QByteArray &body);
[[nodiscard]] ReplyObject replyObject(const QByteArray &body);

// RFC 3339 date-times with or without a fraction of a second; anything else gives none.
[[nodiscard]] std::optional<QDateTime> parseDate(const std::optional<QString> &text);

} // namespace brindlemoor::service_api

#pragma once
// The vocabulary of hosting-service accounts: the provider kinds and their fixed values, the clone
// protocol, the account record and its stored JSON form, what the web APIs return (repositories,
// SSH keys), and the error of the service-account API. An account's token is never a field: the
// keyring holds it under the account's keychainKey.

#include "Concurrency/EngineError.h"
#include "Credentials/ServiceHosts.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace brindlemoor {

enum class ServiceProviderKind {
    github,
    githubEnterprise,
    beanstalk,
    bitbucket,
    bitbucketServer,
    gitlab,
    gitlabSelfHosted,
    azureDevOps,
    azureDevOpsServer,
    gitea,
    giteaServer,
    codeberg,
    forgejo,
    customServer,
};

[[nodiscard]] const std::array<ServiceProviderKind, 14> &allServiceProviderKinds();
// Every kind but beanstalk: what the services hub offers for a new account.
[[nodiscard]] QList<ServiceProviderKind> selectableServiceProviders();
[[nodiscard]] QString rawValue(ServiceProviderKind kind); // the case name, also its id
[[nodiscard]] std::optional<ServiceProviderKind> serviceProviderKindFromRawValue(const QString &raw);
[[nodiscard]] QString displayName(ServiceProviderKind kind);
// The public host of the kinds that have one (a setting, see ServiceHosts); empty for the others.
[[nodiscard]] QString defaultHost(ServiceProviderKind kind, const ServiceHosts &hosts = ServiceHosts::current());
[[nodiscard]] bool requiresCustomHost(ServiceProviderKind kind);
[[nodiscard]] bool usesOrganizationField(ServiceProviderKind kind);
[[nodiscard]] QString symbolName(ServiceProviderKind kind);

enum class CloneProtocolPreference { https, ssh };

[[nodiscard]] const std::array<CloneProtocolPreference, 2> &allCloneProtocolPreferences();
[[nodiscard]] QString rawValue(CloneProtocolPreference preference); // "HTTPS", "SSH"
[[nodiscard]] std::optional<CloneProtocolPreference> cloneProtocolFromRawValue(const QString &raw);

struct ServiceAccount {
    QUuid id;
    ServiceProviderKind provider = ServiceProviderKind::customServer;
    QString host; // as typed: may hold a scheme, a port or a path
    QString username;
    QString organization;
    QString displayName;
    CloneProtocolPreference cloneProtocol = CloneProtocolPreference::https;
    QDateTime createdAt;

    // Trims host, user name, organization and display name; reading the JSON form does not.
    [[nodiscard]] static ServiceAccount make(const QUuid &id, ServiceProviderKind provider, const QString &host,
                                             const QString &username, const QString &organization,
                                             const QString &displayName, CloneProtocolPreference cloneProtocol,
                                             const QDateTime &createdAt);

    [[nodiscard]] QString effectiveTitle() const;
    [[nodiscard]] QString groupHeaderTitle() const;
    [[nodiscard]] QString keychainKey() const; // "service-account:" + upper-case id
    [[nodiscard]] QString initials() const;

    [[nodiscard]] QJsonObject toJson() const;
    struct Decoded;
    // None when a key holds the wrong type, an unknown provider or protocol, or an id that is no UUID.
    [[nodiscard]] static std::optional<Decoded> fromJson(const QJsonObject &object,
                                                         const ServiceHosts &hosts = ServiceHosts::current());

    bool operator==(const ServiceAccount &) const = default;
};

struct ServiceAccount::Decoded {
    ServiceAccount account;
    bool idWasMissing = false; // a fresh id was made, which only sticks once it is written back
};

struct RemoteServiceRepository {
    QString id; // a family tag and the provider's own id
    QString name;
    QString fullName;
    QString description;
    bool isPrivate = false;
    bool isFork = false;
    std::optional<QString> forkedFromURL;
    QString cloneURLHTTPS;
    QString cloneURLSSH;
    std::optional<QString> webURL;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> projectName;

    // The URL of the chosen protocol, else the other one (which may be empty too).
    [[nodiscard]] QString preferredCloneURL(CloneProtocolPreference preference) const;
    bool operator==(const RemoteServiceRepository &) const = default;
};

struct SSHPublicKeyItem {
    QString id;
    QString title;
    QString keyText;
    QString sourceLabel;
    bool isLocal = false;

    [[nodiscard]] QString shortPreview() const;
    bool operator==(const SSHPublicKeyItem &) const = default;
};

class ServiceAPIError final : public EngineError {
public:
    enum class Kind { authenticationFailed, missingConfiguration, httpError, unsupportedOperation };

    [[nodiscard]] static ServiceAPIError authenticationFailed(const QString &message);
    [[nodiscard]] static ServiceAPIError missingConfiguration(const QString &message);
    [[nodiscard]] static ServiceAPIError httpError(int statusCode, const QString &body);
    [[nodiscard]] static ServiceAPIError unsupportedOperation(const QString &message);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const QString &message() const noexcept { return m_message; } // the body for httpError
    [[nodiscard]] int statusCode() const noexcept { return m_statusCode; }

private:
    ServiceAPIError(Kind kind, QString message, int statusCode, QString description);

    Kind m_kind;
    QString m_message;
    int m_statusCode;
};

} // namespace brindlemoor

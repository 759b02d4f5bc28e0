/*
 * Converts hosting-service accounts to and from their stored JSON records and derives their
 * titles, initials and keyring keys. One table holds the fixed values of each provider kind; the
 * lookups index or scan it, while default hosts come from the ServiceHosts passed in. Reading a
 * record is all or nothing: small helpers tell a missing key from a wrong type, and one bad value
 * discards the whole record. The raw texts toJson writes are those the lookups accept on the way
 * back, so both directions must change together. The rest picks clone URLs, shortens public keys
 * and words the API errors.
 */
#include "Credentials/ServiceAccount.h"

#include "Undo/UndoJournalRecord.h"

#include <QJsonValue>

namespace brindlemoor {

namespace {

struct KindInfo {
    ServiceProviderKind kind;
    // Written into stored records and matched exactly on reading, so changing a text makes
    // fromJson reject records saved with the old one. The display name below carries no such tie.
    const char *raw;
    const char *displayName;
    bool usesOrganization;
    const char *symbol;
};

// The rows must stand in the order of the enumeration, because info() uses the enumerator's value
// as the index: bitbucket has the value 3 and finds the fourth row. A kind inserted at different
// places in the two lists would give the kinds in between the wrong names, symbols and flags.
constexpr std::array<KindInfo, 14> kindTable{{
    {ServiceProviderKind::github, "github", "GitHub", false, "chevron.left.forwardslash.chevron.right"},
    {ServiceProviderKind::githubEnterprise, "githubEnterprise", "GitHub Enterprise", false,
     "chevron.left.forwardslash.chevron.right"},
    {ServiceProviderKind::beanstalk, "beanstalk", "Beanstalk", true, "leaf.fill"},
    {ServiceProviderKind::bitbucket, "bitbucket", "Bitbucket", true, "shippingbox.fill"},
    {ServiceProviderKind::bitbucketServer, "bitbucketServer", "Bitbucket Server", false, "shippingbox.fill"},
    {ServiceProviderKind::gitlab, "gitlab", "GitLab", false, "flame.fill"},
    {ServiceProviderKind::gitlabSelfHosted, "gitlabSelfHosted", "GitLab CE/EE", false, "flame.fill"},
    {ServiceProviderKind::azureDevOps, "azureDevOps", "Azure DevOps", true, "cloud.fill"},
    {ServiceProviderKind::azureDevOpsServer, "azureDevOpsServer", "Azure DevOps Server", true, "cloud.fill"},
    {ServiceProviderKind::gitea, "gitea", "Gitea", false, "cup.and.saucer.fill"},
    {ServiceProviderKind::giteaServer, "giteaServer", "Gitea Server", false, "cup.and.saucer.fill"},
    {ServiceProviderKind::codeberg, "codeberg", "Codeberg", false, "triangle.fill"},
    {ServiceProviderKind::forgejo, "forgejo", "Forgejo", false, "arrow.triangle.branch"},
    {ServiceProviderKind::customServer, "customServer", "Custom Server", true, "server.rack"},
}};

const KindInfo &info(ServiceProviderKind kind)
{
    return kindTable[static_cast<std::size_t>(kind)];
}

// A present key of the wrong type fails the record; a missing key or null takes the fallback.
enum class Field { missing, text, wrongType };

// Writes to out only when it returns Field::text. An empty string counts as text, so a stored ""
// is kept and does not take the caller's fallback.
Field textField(const QJsonObject &object, const char *key, QString &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return Field::missing;
    if (!value.isString())
        return Field::wrongType;
    out = value.toString();
    return Field::text;
}

// An enumeration stored as its raw text: a missing key takes the fallback, an unknown text fails.
template <typename Enumeration>
bool enumField(const QJsonObject &object, const char *key, Enumeration fallback,
               std::optional<Enumeration> (*fromRawValue)(const QString &), Enumeration &out)
{
    QString text;
    switch (textField(object, key, text)) {
    case Field::wrongType: return false;
    case Field::missing: out = fallback; return true;
    case Field::text: break;
    }
    // Reached only when a text is present. An unknown one returns false and leaves out untouched
    // instead of taking the fallback, so a provider this table does not list is never read as a
    // custom server.
    const std::optional<Enumeration> value = fromRawValue(text);
    if (value)
        out = *value;
    return value.has_value();
}

} // namespace

const std::array<ServiceProviderKind, 14> &allServiceProviderKinds()
{
    // Built from the table on the first call and kept, so the list follows the table's order; only
    // the array size has to grow with a new kind.
    static const std::array<ServiceProviderKind, 14> kinds = [] {
        std::array<ServiceProviderKind, 14> list{};
        for (std::size_t index = 0; index < kindTable.size(); ++index)
            list[index] = kindTable[index].kind;
        return list;
    }();
    return kinds;
}

QList<ServiceProviderKind> selectableServiceProviders()
{
    QList<ServiceProviderKind> kinds;
    for (const ServiceProviderKind kind : allServiceProviderKinds()) {
        if (kind != ServiceProviderKind::beanstalk)
            kinds.append(kind);
    }
    return kinds;
}

QString rawValue(ServiceProviderKind kind)
{
    return QString::fromLatin1(info(kind).raw);
}

std::optional<ServiceProviderKind> serviceProviderKindFromRawValue(const QString &raw)
{
    // The match is exact and case-sensitive: "github" is found, "GitHub" gives none.
    for (const KindInfo &entry : kindTable) {
        if (raw == QLatin1String(entry.raw))
            return entry.kind;
    }
    return std::nullopt;
}

QString displayName(ServiceProviderKind kind)
{
    return QString::fromUtf8(info(kind).displayName);
}

QString defaultHost(ServiceProviderKind kind, const ServiceHosts &hosts)
{
    switch (kind) {
    case ServiceProviderKind::github: return hosts.githubWebHost;
    case ServiceProviderKind::bitbucket: return hosts.bitbucketWebHost;
    case ServiceProviderKind::gitlab: return hosts.gitlabWebHost;
    case ServiceProviderKind::azureDevOps: return hosts.azureDevOpsWebHost;
    case ServiceProviderKind::gitea: return hosts.giteaWebHost;
    case ServiceProviderKind::codeberg: return hosts.codebergWebHost;
    // Kinds without a public host, such as forgejo and customServer, end here. requiresCustomHost
    // relies on this empty result.
    default: return {};
    }
}

bool requiresCustomHost(ServiceProviderKind kind)
{
    // Passes a default-constructed ServiceHosts, since leaving the argument out would consult
    // ServiceHosts::current() and tie the answer to the current settings.
    return defaultHost(kind, ServiceHosts()).isEmpty();
}

bool usesOrganizationField(ServiceProviderKind kind)
{
    return info(kind).usesOrganization;
}

QString symbolName(ServiceProviderKind kind)
{
    return QString::fromLatin1(info(kind).symbol);
}

const std::array<CloneProtocolPreference, 2> &allCloneProtocolPreferences()
{
    static const std::array<CloneProtocolPreference, 2> all{
        CloneProtocolPreference::https, CloneProtocolPreference::ssh};
    return all;
}

QString rawValue(CloneProtocolPreference preference)
{
    return preference == CloneProtocolPreference::https ? QStringLiteral("HTTPS") : QStringLiteral("SSH");
}

std::optional<CloneProtocolPreference> cloneProtocolFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("HTTPS"))
        return CloneProtocolPreference::https;
    if (raw == QLatin1String("SSH"))
        return CloneProtocolPreference::ssh;
    return std::nullopt;
}

ServiceAccount ServiceAccount::make(const QUuid &id, ServiceProviderKind provider, const QString &host,
                                    const QString &username, const QString &organization, const QString &displayName,
                                    CloneProtocolPreference cloneProtocol, const QDateTime &createdAt)
{
    // The values are matched to the fields by position. Four neighbours are strings, so swapping
    // two of them, here or in the struct, would still compile and mix up the account.
    return {id, provider, host.trimmed(), username.trimmed(), organization.trimmed(), displayName.trimmed(),
            cloneProtocol, createdAt};
}

QString ServiceAccount::effectiveTitle() const
{
    // The first non-empty field wins: without a display name, the user name "ci-bot" becomes the
    // title even when an organization is set.
    for (const QString *candidate : {&displayName, &username, &organization, &host}) {
        if (!candidate->isEmpty())
            return *candidate;
    }
    // Qualified because the member displayName hides the free function of the same name.
    return brindlemoor::displayName(provider);
}

QString ServiceAccount::groupHeaderTitle() const
{
    // The host keeps custom servers apart: host "forge" gives "Custom Server (forge)", while
    // accounts of other kinds share one title per kind.
    if (provider == ServiceProviderKind::customServer && !host.isEmpty())
        return QStringLiteral("Custom Server (") + host + u')';
    return brindlemoor::displayName(provider);
}

QString ServiceAccount::keychainKey() const
{
    // QUuid::toString gives lower-case digits, hence toUpper. Another letter case or prefix would
    // name a different keyring entry, and tokens already stored would no longer be found.
    return QStringLiteral("service-account:") + id.toString(QUuid::WithoutBraces).toUpper();
}

QString ServiceAccount::initials() const
{
    const QString title = effectiveTitle();
    if (title.isEmpty())
        return QStringLiteral("?");
    QStringList words;
    QString word;
    for (const QChar c : title) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    // A word that runs to the end of the title meets no separator in the loop, so it is added
    // here.
    if (!word.isEmpty())
        words.append(word);
    // Takes the first and last words and skips those between: "build-tools team" splits into
    // build, tools and team and gives "BT". A title of one word, such as "GitHub", gives "G".
    if (words.size() >= 2)
        return (words.front().left(1) + words.back().left(1)).toUpper();
    return title.left(1).toUpper();
}

QJsonObject ServiceAccount::toJson() const
{
    // The date goes out as a number of seconds, the only form besides a missing or null value that
    // fromJson accepts for createdAt.
    return {
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("provider"), rawValue(provider)},
        {QStringLiteral("host"), host},
        {QStringLiteral("username"), username},
        {QStringLiteral("organization"), organization},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("cloneProtocol"), rawValue(cloneProtocol)},
        {QStringLiteral("createdAt"), referenceDateSeconds(createdAt)},
    };
}

std::optional<ServiceAccount::Decoded> ServiceAccount::fromJson(const QJsonObject &object, const ServiceHosts &hosts)
{
    Decoded decoded;
    ServiceAccount &account = decoded.account;

    QString text;
    switch (textField(object, "id", text)) {
    case Field::wrongType: return std::nullopt;
    case Field::missing:
        // Each read of such a record makes another id, and keychainKey follows the id, so the flag
        // tells the caller that the record needs saving.
        account.id = QUuid::createUuid();
        decoded.idWasMissing = true;
        break;
    case Field::text:
        // QUuid::fromString reports a failed parse as the nil UUID, so a nil result counts only if
        // the text spells it out. The length test turns away the 38-character form with braces,
        // which fromString would accept.
        account.id = QUuid::fromString(text);
        // Only the 36-character form is a UUID here; the nil UUID is one too.
        if (text.size() != 36 || (account.id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000")))
            return std::nullopt;
        break;
    }

    // The provider has to be read before the host, whose fallback depends on it: a record with
    // "github" and no host gets hosts.githubWebHost, and one with neither key becomes a custom
    // server with an empty host.
    if (!enumField(
            object, "provider", ServiceProviderKind::customServer, &serviceProviderKindFromRawValue, account.provider))
        return std::nullopt;

    // Returns false only for a wrong type. Present text is stored as it stands, without trimming.
    const auto plain = [&](const char *key, QString &target, const QString &fallback) {
        const Field field = textField(object, key, target);
        if (field == Field::missing)
            target = fallback;
        return field != Field::wrongType;
    };
    if (!plain("host", account.host, defaultHost(account.provider, hosts)) || !plain("username", account.username, {})
        || !plain("organization", account.organization, {}) || !plain("displayName", account.displayName, {}))
        return std::nullopt;

    if (!enumField(object, "cloneProtocol", CloneProtocolPreference::https, &cloneProtocolFromRawValue,
                   account.cloneProtocol))
        return std::nullopt;

    // A missing date becomes the time of reading, in UTC; any type other than a number fails the
    // record.
    const QJsonValue created = object.value(QLatin1String("createdAt"));
    if (created.isUndefined() || created.isNull())
        account.createdAt = QDateTime::currentDateTimeUtc();
    else if (created.isDouble())
        account.createdAt = dateFromReferenceSeconds(created.toDouble());
    else
        return std::nullopt;
    return decoded;
}

QString RemoteServiceRepository::preferredCloneURL(CloneProtocolPreference preference) const
{
    const QString &chosen = preference == CloneProtocolPreference::ssh ? cloneURLSSH : cloneURLHTTPS;
    const QString &other = preference == CloneProtocolPreference::ssh ? cloneURLHTTPS : cloneURLSSH;
    return chosen.isEmpty() ? other : chosen;
}

QString SSHPublicKeyItem::shortPreview() const
{
    // Skipping empty parts lets repeated spaces count as one separator. With fewer than two pieces
    // there is no type and key to tell apart, so the first 48 characters are shown. Otherwise the
    // type is followed by the key's first 18 and last 12 characters, so a 68-character key shrinks
    // to 31 with the ellipsis, and a trailing comment is dropped.
    const QStringList pieces = keyText.split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return keyText.left(48);
    return pieces[0] + u' ' + pieces[1].left(18) + QChar(0x2026) + pieces[1].right(12);
}

// The description goes to EngineError as the full wording, while m_message keeps the bare text.
// The status code is 0 for the kinds that do not come from an HTTP status.
ServiceAPIError::ServiceAPIError(Kind kind, QString message, int statusCode, QString description)
    : EngineError(std::move(description)), m_kind(kind), m_message(std::move(message)), m_statusCode(statusCode)
{
}

ServiceAPIError ServiceAPIError::authenticationFailed(const QString &message)
{
    return {Kind::authenticationFailed, message, 0, QStringLiteral("An authentication error occurred. ") + message};
}

ServiceAPIError ServiceAPIError::missingConfiguration(const QString &message)
{
    return {Kind::missingConfiguration, message, 0, message};
}

ServiceAPIError ServiceAPIError::httpError(int statusCode, const QString &body)
{
    // Status 404 with the body "Not Found" reads "Server returned HTTP 404: Not Found"; an empty
    // body leaves out the colon.
    QString description = QStringLiteral("Server returned HTTP ") + QString::number(statusCode);
    if (!body.isEmpty())
        description += QStringLiteral(": ") + body;
    return {Kind::httpError, body, statusCode, description};
}

ServiceAPIError ServiceAPIError::unsupportedOperation(const QString &message)
{
    return {Kind::unsupportedOperation, message, 0, message};
}

} // namespace brindlemoor

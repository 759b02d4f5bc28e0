/*
 * Converts hosting providers to their text and back, for JSON and for hashing. The strings stand
 * only in rawValue; reading goes through hostingProviderKindFromRawValue, whose empty result the
 * JSON reader turns into an exception.
 */
#include "Repository/PullRequestItem.h"

#include "Text/RawValues.h"

namespace brindlemoor {

namespace {

// A new provider needs an entry here and a case in rawValue, and the size 4 is repeated in the
// header.
constexpr std::array<HostingProviderKind, 4> kHostingProviderKinds{
    HostingProviderKind::github, HostingProviderKind::gitlab, HostingProviderKind::bitbucket,
    HostingProviderKind::forgejo};

} // namespace

QString rawValue(HostingProviderKind kind)
{
    switch (kind) {
    case HostingProviderKind::github:
        return QStringLiteral("GitHub");
    case HostingProviderKind::gitlab:
        return QStringLiteral("GitLab");
    case HostingProviderKind::bitbucket:
        return QStringLiteral("Bitbucket");
    case HostingProviderKind::forgejo:
        return QStringLiteral("Forgejo");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<HostingProviderKind> hostingProviderKindFromRawValue(QStringView raw)
{
    return caseWithRawValue(kHostingProviderKinds, raw);
}

const std::array<HostingProviderKind, 4> &allHostingProviderKinds()
{
    return kHostingProviderKinds;
}

size_t qHash(HostingProviderKind kind, size_t seed)
{
    // Hashing the text keeps the result independent of the enumerators' order.
    return qHash(rawValue(kind), seed);
}

QJsonValue hostingProviderKindToJson(HostingProviderKind kind)
{
    return QJsonValue(rawValue(kind));
}

HostingProviderKind hostingProviderKindFromJson(const QJsonValue &value)
{
    // The number 5 is a typeMismatch, while a string such as "Nowhere" gets past this and ends as
    // dataCorrupted.
    if (!value.isString())
        throw HostingProviderDecodingError(HostingProviderDecodingError::Kind::typeMismatch,
                                           "Expected a hosting provider name as a string.");
    const QString raw = value.toString();
    if (const auto kind = hostingProviderKindFromRawValue(raw))
        return *kind;
    throw HostingProviderDecodingError(HostingProviderDecodingError::Kind::dataCorrupted,
                                       "Cannot initialize HostingProviderKind from invalid String value " +
                                           raw.toStdString());
}

} // namespace brindlemoor

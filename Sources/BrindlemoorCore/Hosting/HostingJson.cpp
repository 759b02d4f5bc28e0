/*
 * Parses a reply once and hands out cursors, each pairing a JSON value with its path from the
 * root. Keyed reads go through optionalMember, which checks that the current value is an object
 * and extends the path; the typed readers then check the member's type. Required readers build on
 * the optional ones and add only the error for an absent key. A mismatch ends in fail, which
 * throws with the path in front.
 */
#include "Hosting/HostingJson.h"

#include "Hosting/HostingErrors.h"
#include "Text/JSONValueKind.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>

namespace brindlemoor {

namespace {

// Qt keeps integer literals as 64-bit integers and everything else as doubles; a double counts only
// when it is whole and fits, so 7.5 and 1e300 are refused.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    // Taking the 64-bit value directly keeps large ids exact. As a double, 9007199254740993 would
    // lose its last digit.
    if (variant.metaType().id() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The bounds differ because -2^63 fits into qint64 and 2^63 does not. The test must come
    // before the cast, which is undefined for a value out of range. A double such as 1e3 passes as
    // 1000.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -limit || number >= limit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

} // namespace

JsonCursor JsonCursor::parse(const QByteArray &body)
{
    if (body.size() > maxDecodedReplyBytes)
        throw HostingDecodingError(
            QStringLiteral("the reply is larger than %1 MiB").arg(maxDecodedReplyBytes / (1024 * 1024)));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // A blank body also fails to parse, but it gets a plainer reason than a syntax error at
        // some byte.
        if (body.trimmed().isEmpty())
            throw HostingDecodingError(QStringLiteral("the reply is empty"));
        throw HostingDecodingError(
            QStringLiteral("not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset));
    }
    // The root has an empty path, so errors about the document itself carry no prefix.
    if (document.isArray())
        return JsonCursor(document.array(), QString());
    return JsonCursor(document.object(), QString());
}

// Below "[2]" the key "user" becomes "[2].user", and at the root it is just "user", without a
// leading dot.
QString JsonCursor::memberPath(const QString &key) const
{
    return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
}

// Never returns. The callers rely on this when they use an optional right after the check that
// calls it.
void JsonCursor::fail(const QString &path, const QString &problem) const
{
    throw HostingDecodingError(path.isEmpty() ? problem : path + QStringLiteral(": ") + problem);
}

void JsonCursor::expectObject() const
{
    if (!m_value.isObject())
        fail(m_path, QStringLiteral("expected an object, found %1").arg(jsonValueKind(m_value, u"a text")));
}

// A missing key and an explicit null give the same empty result. A value that is not an object
// throws instead, even though the key is optional.
std::optional<JsonCursor> JsonCursor::optionalMember(const QString &key) const
{
    expectObject();
    const QJsonValue member = m_value.toObject().value(key);
    if (member.isUndefined() || member.isNull())
        return std::nullopt;
    return JsonCursor(member, memberPath(key));
}

JsonCursor JsonCursor::requiredMember(const QString &key) const
{
    std::optional<JsonCursor> member = optionalMember(key);
    if (!member)
        fail(memberPath(key), QStringLiteral("missing"));
    return *member;
}

// Optional covers absence only: a number under this key throws and is not treated as missing.
std::optional<QString> JsonCursor::optionalString(const QString &key) const
{
    const std::optional<JsonCursor> member = optionalMember(key);
    if (!member)
        return std::nullopt;
    if (!member->m_value.isString())
        fail(member->m_path, QStringLiteral("expected a text, found %1").arg(jsonValueKind(member->m_value, u"a text")));
    return member->m_value.toString();
}

// A wrong type has already thrown inside optionalString, so "missing" is reported only for an
// absent or null key. An empty text is accepted.
QString JsonCursor::requiredString(const QString &key) const
{
    std::optional<QString> text = optionalString(key);
    if (!text)
        fail(memberPath(key), QStringLiteral("missing"));
    return *text;
}

std::optional<qint64> JsonCursor::optionalInteger(const QString &key) const
{
    const std::optional<JsonCursor> member = optionalMember(key);
    if (!member)
        return std::nullopt;
    const std::optional<qint64> number = integerOf(member->m_value);
    // The two reasons keep apart a number that does not fit, such as 7.5, and a value that is no
    // number at all, such as the text "7".
    if (!number)
        fail(member->m_path, member->m_value.isDouble()
                                 ? QStringLiteral("expected a whole number within 64 bits")
                                 : QStringLiteral("expected an integer, found %1").arg(jsonValueKind(member->m_value, u"a text")));
    return number;
}

qint64 JsonCursor::requiredInteger(const QString &key) const
{
    const std::optional<qint64> number = optionalInteger(key);
    if (!number)
        fail(memberPath(key), QStringLiteral("missing"));
    return *number;
}

// Nothing is converted: 0, 1 and the text "true" are refused.
std::optional<bool> JsonCursor::optionalBool(const QString &key) const
{
    const std::optional<JsonCursor> member = optionalMember(key);
    if (!member)
        return std::nullopt;
    if (!member->m_value.isBool())
        fail(member->m_path, QStringLiteral("expected a boolean, found %1").arg(jsonValueKind(member->m_value, u"a text")));
    return member->m_value.toBool();
}

// Each item gets its index in its path, so the first entry under "reviewers" reports errors as
// "reviewers[0]" and the fourth of a root array as "[3]". An empty array gives an empty list.
QList<JsonCursor> JsonCursor::arrayItems() const
{
    if (!m_value.isArray())
        fail(m_path, QStringLiteral("expected an array, found %1").arg(jsonValueKind(m_value, u"a text")));
    QList<JsonCursor> items;
    const QJsonArray array = m_value.toArray();
    items.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QString path = m_path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
        items.append(JsonCursor(array.at(index), path));
    }
    return items;
}

} // namespace brindlemoor

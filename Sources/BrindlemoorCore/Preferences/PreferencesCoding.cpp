/*
 * Reads single JSON values into C++ types, or throws a PreferencesCodingError that holds the kind
 * of failure, the path and the detail. A record fetches a member with requiredMember and passes
 * the value to the decoder for its type, which checks the JSON type before converting, so no value
 * is silently turned into another type. An error from a nested record starts with a path relative
 * to that record; nestedIn puts the outer path in front as the error travels outwards.
 */
#include "Preferences/PreferencesCoding.h"

#include "Text/JSONValueKind.h"

#include <QRegularExpression>

#include <cmath>

namespace brindlemoor {

namespace {

QString describe(const QString &codingPath, const QString &detail)
{
    if (codingPath.isEmpty())
        return detail;
    return codingPath + QStringLiteral(": ") + detail;
}

// Null is its own failure (a required value that is not there), as a typed decoder reports it.
[[noreturn]] void throwMismatch(const QJsonValue &value, const QString &expected, const QString &path)
{
    // Undefined is what Qt gives for a value that is not there at all, so it is reported like null
    // rather than as a wrong type.
    if (value.isNull() || value.isUndefined())
        throw PreferencesCodingError(PreferencesCodingError::Kind::valueNotFound, path,
                                     QStringLiteral("Expected %1 value but found null instead.").arg(expected));
    throw PreferencesCodingError(PreferencesCodingError::Kind::typeMismatch, path,
                                 QStringLiteral("Expected to decode %1 but found %2 instead.")
                                     .arg(expected, jsonValueKind(value, u"a string")));
}

} // namespace

// The base is initialised before the members, so describe still reads both strings before they are
// moved from.
PreferencesCodingError::PreferencesCodingError(Kind kind, QString codingPath, QString detail)
    : EngineError(describe(codingPath, detail)), m_kind(kind), m_codingPath(std::move(codingPath)),
      m_detail(std::move(detail))
{
}

// Builds a new error instead of changing this one, because the description is composed in the
// constructor and has to be made again from the longer path.
PreferencesCodingError PreferencesCodingError::nestedIn(const QString &prefix) const
{
    return PreferencesCodingError(m_kind, preferencescoding::joinPath(prefix, m_codingPath), m_detail);
}

namespace preferencescoding {

QString joinPath(const QString &parent, const QString &member)
{
    if (parent.isEmpty())
        return member;
    if (member.isEmpty())
        return parent;
    // An index attaches without a dot: "commitTemplates" and "[0].id" give
    // "commitTemplates[0].id", while "commitTemplates[0]" and "id" get the dot from the last line.
    if (member.startsWith(QLatin1Char('[')))
        return parent + member;
    return parent + QLatin1Char('.') + member;
}

QJsonValue requiredMember(const QJsonObject &object, const QString &key)
{
    const auto found = object.constFind(key);
    // Only an absent key fails here. A key that holds null is returned as it is, and the decoder
    // then reports valueNotFound.
    if (found == object.constEnd())
        throw PreferencesCodingError(PreferencesCodingError::Kind::keyNotFound, key,
                                     QStringLiteral("No value associated with key \"%1\".").arg(key));
    return found.value();
}

bool decodeBool(const QJsonValue &value, const QString &path)
{
    if (!value.isBool())
        throwMismatch(value, QStringLiteral("a boolean"), path);
    return value.toBool();
}

qint64 decodeInt64(const QJsonValue &value, const QString &path)
{
    if (!value.isDouble())
        throwMismatch(value, QStringLiteral("an integer"), path);
    // toInteger falls back to its argument unless the number is integral and fits; two different
    // fallbacks tell a real integer apart from 4.5 or 1e300.
    const qint64 integer = value.toInteger(0);
    // For 4.5 the two calls give 0 and 1, so it is rejected. A stored 0 gives 0 both times and
    // passes, which a single fallback of 0 could not tell from a failure.
    if (integer != value.toInteger(1))
        throw PreferencesCodingError(PreferencesCodingError::Kind::dataCorrupted, path,
                                     QStringLiteral("The number does not fit a 64-bit integer."));
    return integer;
}

double decodeDouble(const QJsonValue &value, const QString &path)
{
    // JSON has one number type, so a whole number such as 3 passes as well and becomes 3.0.
    if (!value.isDouble())
        throwMismatch(value, QStringLiteral("a number"), path);
    return value.toDouble();
}

QString decodeString(const QJsonValue &value, const QString &path)
{
    if (!value.isString())
        throwMismatch(value, QStringLiteral("a string"), path);
    return value.toString();
}

QJsonObject decodeObject(const QJsonValue &value, const QString &path)
{
    if (!value.isObject())
        throwMismatch(value, QStringLiteral("an object"), path);
    return value.toObject();
}

QJsonArray decodeArray(const QJsonValue &value, const QString &path)
{
    if (!value.isArray())
        throwMismatch(value, QStringLiteral("an array"), path);
    return value.toArray();
}

QUuid decodeUuid(const QJsonValue &value, const QString &path)
{
    // QUuid::fromString also takes the form with braces, so the pattern is what enforces the
    // stricter one. \z is used because $ would also match before a trailing line break.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    // Goes through decodeString first, so null or a number is reported as such and not as a
    // malformed UUID.
    const QString text = decodeString(value, path);
    if (!pattern.match(text).hasMatch())
        throw PreferencesCodingError(PreferencesCodingError::Kind::dataCorrupted, path,
                                     QStringLiteral("Attempted to decode a UUID from an invalid UUID string."));
    return QUuid::fromString(text);
}

QString encodeUuid(const QUuid &uuid)
{
    // QUuid writes lower-case digits, so an id read in lower case is written back in upper case;
    // decodeUuid accepts both and the value stays equal.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace preferencescoding
} // namespace brindlemoor

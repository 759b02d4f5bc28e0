/*
 * Maps a JSON value's type to the phrase an error message shows, with the caller choosing the
 * wording for strings.
 */
#include "Text/JSONValueKind.h"

namespace brindlemoor {

QString jsonValueKind(const QJsonValue &value, QStringView stringKind)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return stringKind.toString();
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        // Leaves the switch for the return below, so a missing value reads as nothing.
        break;
    }
    return QStringLiteral("nothing");
}

} // namespace brindlemoor

#pragma once
// How a decoding error names the kind of JSON value it found.

#include <QJsonValue>
#include <QString>
#include <QStringView>

namespace brindlemoor {

// "null", "a boolean", "a number", `stringKind` for a string ("a text" or "a string", as the
// decoder's own errors say), "an array", "an object", and "nothing" for a missing value.
[[nodiscard]] QString jsonValueKind(const QJsonValue &value, QStringView stringKind);

} // namespace brindlemoor

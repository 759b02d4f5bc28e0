#pragma once
// Paths and arguments reach the system as bytes, and git prints file names as bytes that need not be
// UTF-8. Decoding keeps every byte that is not part of valid UTF-8 as a lone surrogate U+DC80+byte,
// so the text converts back to exactly the bytes it came from; only display repairs it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace brindlemoor {

[[nodiscard]] QString decodePathBytes(QByteArrayView bytes);
[[nodiscard]] QByteArray encodePathBytes(QStringView text);
// The text as it may be shown: stray bytes become U+FFFD.
[[nodiscard]] QString displayPath(QStringView text);
[[nodiscard]] bool holdsStrayBytes(QStringView text);

} // namespace brindlemoor

#pragma once
// Counting and walking user-perceived characters (grapheme clusters), which message lengths and fuzzy
// matching are measured in. Plain ASCII text, the common case, takes a path without the boundary finder.

#include <QStringView>

#include <functional>

namespace brindlemoor::Graphemes {

// True when every unit is its own character: ASCII without carriage returns (CR LF is one character).
[[nodiscard]] bool isSimple(QStringView text);
[[nodiscard]] qint64 count(QStringView text);
// Calls `visit` with each character's start and length in units, in order.
void forEach(QStringView text, const std::function<void(qsizetype start, qsizetype length)> &visit);

} // namespace brindlemoor::Graphemes

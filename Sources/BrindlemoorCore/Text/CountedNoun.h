#pragma once
// "1 file", "2 files": a count and its noun, in the one form for exactly one and the other otherwise.

#include <QString>

namespace brindlemoor {

[[nodiscard]] inline QString countedNoun(qint64 count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

} // namespace brindlemoor

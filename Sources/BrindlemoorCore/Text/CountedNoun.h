#pragma once
// "1 file", "2 files": a count and its noun, in the one form for exactly one and the other otherwise.

#include <QString>
#include <QStringList>

namespace brindlemoor {

[[nodiscard]] inline QString countedNoun(qint64 count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// "Stage a.txt", "Stage 2 items": `verb`, then the one path or the count and `plural`.
[[nodiscard]] inline QString pathsTitle(const QString &verb, const QStringList &paths, const char *plural)
{
    return verb + QLatin1Char(' ') +
           (paths.size() == 1 ? paths.first() : QString::number(paths.size()) + QLatin1Char(' ') + QLatin1String(plural));
}

} // namespace brindlemoor

/*
 * Builds the sentence spoken for one diff line or one hunk, using the numbers and text passed in
 * and keeping nothing between calls. Both functions wrap fixed English words around those values,
 * and the code of a line first goes through a shared trimming helper.
 */
#include "Diff/DiffAccessibilityText.h"

#include <QStringList>

namespace brindlemoor::DiffAccessibilityText {

namespace {

// Only spaces and tabs: a line break inside the code is part of what the line says.
QString trimmedCode(QStringView code)
{
    qsizetype begin = 0;
    qsizetype end = code.size();
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && isBlank(code[begin]))
        ++begin;
    while (end > begin && isBlank(code[end - 1]))
        --end;
    // Empty code and code of only spaces and tabs both end here, so the listener hears a word
    // instead of silence after the colon.
    if (begin == end)
        return QStringLiteral("blank");
    return code.sliced(begin, end - begin).toString();
}

} // namespace

QString lineLabel(DiffLineKind kind, qint64 oldLine, qint64 newLine, QStringView code)
{
    switch (kind) {
    case DiffLineKind::fileHeader:
        return QStringLiteral("File: ") + trimmedCode(code);
    case DiffLineKind::hunkHeader:
        return QStringLiteral("Chunk header: ") + trimmedCode(code);
    case DiffLineKind::context:
        // A context line is on both sides; its new number is preferred, and the old one is used
        // when the new one is below 1, meaning there is none.
        return QStringLiteral("Line ") + QString::number(newLine < 1 ? oldLine : newLine) + QStringLiteral(": ")
            + trimmedCode(code);
    case DiffLineKind::addition:
        return QStringLiteral("Added line ") + QString::number(newLine) + QStringLiteral(": ") + trimmedCode(code);
    case DiffLineKind::deletion:
        return QStringLiteral("Removed line ") + QString::number(oldLine) + QStringLiteral(": ") + trimmedCode(code);
    case DiffLineKind::noNewlineMarker:
        return QStringLiteral("No newline at end of file");
    }
    return {};
}

QString hunkLabel(qint64 position, qint64 count, qint64 oldStart, qint64 oldCount, qint64 newStart, qint64 newCount,
                  bool staged, bool reviewed)
{
    QStringList parts{QStringLiteral("Chunk %1 of %2").arg(position).arg(count)};
    if (newCount < 1) {
        const qint64 removedCount = oldCount < 2 ? 1 : oldCount;
        parts.append(QStringLiteral("removes lines %1 to %2").arg(oldStart).arg(oldStart + removedCount - 1));
    } else {
        parts.append(QStringLiteral("new lines %1 to %2").arg(newStart).arg(newStart + newCount - 1));
    }
    if (staged)
        parts.append(QStringLiteral("staged"));
    if (reviewed)
        parts.append(QStringLiteral("reviewed"));
    return parts.join(QStringLiteral(", "));
}

} // namespace brindlemoor::DiffAccessibilityText

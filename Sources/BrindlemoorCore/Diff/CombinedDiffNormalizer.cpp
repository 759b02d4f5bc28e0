#include "Diff/CombinedDiffNormalizer.h"

#include <QString>
#include <QStringList>

#include <cstring>

namespace brindlemoor::CombinedDiffNormalizer {

namespace {

bool hasPrefix(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), size_t(prefix.size())) == 0;
}

// "@@@ -10,4 -12,5 +10,6 @@@ func" → "@@ -10,4 +10,6 @@ func": the first parent's range and the
// result's range.
QByteArray rewriteHunkHeader(QByteArrayView line, qsizetype atCount)
{
    const QString text = QString::fromUtf8(line);
    const QString rest = text.mid(atCount + 1);
    const QString closing = QLatin1Char(' ') + QString(atCount, QLatin1Char('@'));
    const qsizetype closeAt = rest.indexOf(closing);
    if (closeAt < 0)
        return line.toByteArray();
    const QStringList pieces = rest.left(closeAt).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString oldRange = QStringLiteral("-0,0");
    QString newRange = QStringLiteral("+0,0");
    bool oldFound = false;
    for (const QString &piece : pieces) {
        if (!oldFound && piece.startsWith(QLatin1Char('-'))) {
            oldRange = piece;
            oldFound = true;
        }
        if (piece.startsWith(QLatin1Char('+')))
            newRange = piece;
    }
    return (QStringLiteral("@@ ") + oldRange + QLatin1Char(' ') + newRange + QStringLiteral(" @@") +
            rest.mid(closeAt + closing.size()))
        .toUtf8();
}

} // namespace

bool isCombined(QByteArrayView data)
{
    return data.indexOf("diff --cc ") >= 0 || data.indexOf("diff --combined ") >= 0;
}

QByteArray normalize(const QByteArray &data)
{
    if (!isCombined(data))
        return data;

    QByteArray out;
    out.reserve(data.size());
    qsizetype parentCount = 0;
    bool inHunk = false;
    // A line that exists in neither the first parent nor the result is left out, and so is the
    // no-newline marker that belongs to it.
    bool droppedPrevious = false;

    // A combined file section is held back until it ends: a hunk in which the merge changed nothing
    // against the first parent is left out (git apply refuses hunks without changes, and a view
    // would show an empty one), and so is a section whose hunks were all left out.
    bool inCombinedFile = false;
    QByteArray fileBuffer;
    QByteArray hunkBuffer;
    bool hunkBuffered = false;
    bool hunkHasChange = false;
    int hunksSeen = 0;
    int hunksKept = 0;
    const auto flushHunk = [&] {
        if (hunkBuffered && hunkHasChange) {
            fileBuffer += hunkBuffer;
            ++hunksKept;
        }
        hunkBuffer.clear();
        hunkBuffered = false;
    };
    const auto flushFile = [&] {
        flushHunk();
        if (inCombinedFile && (hunksSeen == 0 || hunksKept > 0))
            out += fileBuffer;
        fileBuffer.clear();
        inCombinedFile = false;
        hunksSeen = hunksKept = 0;
    };

    const char *const base = data.constData();
    const qsizetype size = data.size();
    qsizetype position = 0;
    while (position < size) {
        const char *const p = base + position;
        const auto *const feed = static_cast<const char *>(std::memchr(p, '\n', size_t(size - position)));
        const qsizetype length = feed ? feed - p : size - position;
        const QByteArrayView line(p, length);
        position += length + 1;
        const bool dropped = droppedPrevious;
        droppedPrevious = false;

        const auto emitLine = [&](QByteArrayView bytes) {
            QByteArray &target = !inCombinedFile ? out : hunkBuffered ? hunkBuffer : fileBuffer;
            target.append(bytes);
            if (feed)
                target.append('\n');
        };

        if (hasPrefix(line, "diff --cc ") || hasPrefix(line, "diff --combined ")) {
            flushFile();
            inCombinedFile = true;
            const QByteArrayView path = line.sliced(line[7] == 'c' && line[8] == 'c' ? 10 : 16);
            fileBuffer.append("diff --git a/");
            fileBuffer.append(path);
            fileBuffer.append(" b/");
            emitLine(path);
            inHunk = false;
            continue;
        }
        if (hasPrefix(line, "diff --git ")) {
            flushFile();
            emitLine(line);
            parentCount = 0;
            inHunk = false;
            continue;
        }
        qsizetype ats = 0;
        while (ats < length && line[ats] == '@')
            ++ats;
        const bool twoWayHeader = ats == 2;
        const bool combinedHeader = ats >= 3 && ats < length && line[ats] == ' ';
        if (twoWayHeader || combinedHeader) {
            if (inCombinedFile) {
                flushHunk();
                hunkBuffered = true;
                hunkHasChange = twoWayHeader; // only combined hunks are judged
                ++hunksSeen;
            }
            emitLine(twoWayHeader ? line.toByteArray() : rewriteHunkHeader(line, ats));
            parentCount = twoWayHeader ? 1 : ats - 1;
            inHunk = true;
            continue;
        }

        if (parentCount >= 2 && inHunk && length > 0 && line[0] == '\\') {
            if (!dropped)
                emitLine(line);
            continue;
        }
        if (parentCount < 2 || !inHunk || length == 0) {
            emitLine(line);
            continue;
        }
        // The first parent's column decides: "+" added to it, "-" removed from it, a space present
        // in it and in the result, unless another column removes the line, in which case it came
        // from another parent only and is in neither.
        const qsizetype columns = std::min(parentCount, length);
        const QByteArrayView markers = line.first(columns);
        char marker = ' ';
        if (markers[0] == '+' || markers[0] == '-') {
            marker = markers[0];
            hunkHasChange = true;
        } else if (markers.indexOf('-') >= 0) {
            droppedPrevious = true;
            continue;
        }
        QByteArray &target = !inCombinedFile ? out : hunkBuffered ? hunkBuffer : fileBuffer;
        target.append(marker);
        emitLine(line.sliced(columns));
    }
    flushFile();
    return out;
}

} // namespace brindlemoor::CombinedDiffNormalizer

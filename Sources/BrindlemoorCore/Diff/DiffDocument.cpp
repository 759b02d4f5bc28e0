/*
 * Reads text and metadata out of a parsed diff by slicing its one byte buffer at the offsets held
 * in the line records, decoding a line only when it is asked for. Rendered and display text share
 * a lookup that turns a bad index or a line without display bytes into an empty result. Narrowing
 * to one file cuts that file's bytes out of the buffer and parses them again, so indices into the
 * whole document don't apply to the result.
 */
#include "Diff/DiffDocument.h"

#include "Diff/DiffParser.h"

#include <algorithm>
#include <cmath>

namespace brindlemoor {

std::optional<DiffLineKind> diffLineKindFromRawValue(std::uint8_t raw)
{
    // Relies on the kinds being numbered without gaps and on this one being the highest; a kind
    // added after it must move the bound, or its raw value is refused.
    if (raw > rawValue(DiffLineKind::noNewlineMarker))
        return std::nullopt;
    return static_cast<DiffLineKind>(raw);
}

bool DiffLineIndex::isTruncated() const
{
    return displayByteLength > DiffDocument::renderLineByteLimit;
}

const QString &DiffFileDescriptor::displayPath() const
{
    // A deleted file has this as its new path, so its old path is the one worth showing.
    static const QString devNull = QStringLiteral("/dev/null");
    return newPath == devNull ? oldPath : newPath;
}

std::optional<QString> DiffRenderedLine::truncationBadge() const
{
    if (!isTruncated)
        return std::nullopt;
    return QStringLiteral("… truncated (") + formatByteCount(originalByteCount) + QLatin1Char(')');
}

QString DiffRenderedLine::formatByteCount(qint64 count)
{
    if (count <= 1023)
        return QString::number(count) + QStringLiteral(" B");
    const double kilobytes = double(count) / 1024.0;
    // The unit is chosen on the unrounded value: 10000 bytes are 9.77 and print as "9.8 KB", while
    // 10240 bytes reach 10 and lose the decimal.
    if (kilobytes >= 1024.0)
        return QString::asprintf("%.1f MB", kilobytes / 1024.0);
    if (kilobytes < 10.0)
        return QString::asprintf("%.1f KB", kilobytes);
    return QString::number(static_cast<qint64>(std::round(kilobytes))) + QStringLiteral(" KB");
}

const DiffLineIndex *DiffDocument::shownLine(qint64 line) const
{
    // The pointer returned below points into the list of lines, so it holds only until that list
    // is changed.
    if (line < 0 || line >= lines.size() || lines[line].displayByteLength <= 0)
        return nullptr;
    return &lines[line];
}

qint64 DiffDocument::largestLineNumber() const
{
    qint64 largest = 0;
    // The last line is start plus count minus 1, so "-10,4 +10,6" reaches 13 and 15. An empty side
    // "-0,0" gives -1, which the starting 0 outweighs.
    for (const DiffHunkDescriptor &hunk : hunks)
        largest = std::max({largest, hunk.oldStart + hunk.oldCount - 1, hunk.newStart + hunk.newCount - 1});
    return largest;
}

DiffRenderedLine DiffDocument::renderedLine(qint64 line, qint64 byteLimit) const
{
    const DiffLineIndex *shownRecord = shownLine(line);
    if (!shownRecord)
        return {};
    const DiffLineIndex &record = *shownRecord;
    const qint64 length = record.displayByteLength;

    qint64 shown = length;
    if (byteLimit < length) {
        shown = byteLimit < 0 ? 0 : byteLimit;
        // Back off while the first byte left out continues a character that the cut would split.
        const char *bytes = rawBuffer.constData() + record.byteStart;
        // UTF-8 continuation bytes have 10 as their top two bits. For "aé" (three bytes) and a
        // limit of 2, the byte at 2 is a continuation, so the cut moves back to 1 and only "a" is
        // shown. The index stays in range because the limit is below the length here.
        while (shown > 0 && (static_cast<unsigned char>(bytes[shown]) & 0xC0) == 0x80) {
            if (shown <= 1) {
                shown = 0;
                break;
            }
            --shown;
        }
    }
    DiffRenderedLine rendered;
    rendered.text = QString::fromUtf8(rawBuffer.constData() + record.byteStart, shown);
    rendered.isTruncated = shown < length;
    rendered.originalByteCount = length;
    rendered.shownByteCount = shown;
    return rendered;
}

QString DiffDocument::displayText(qint64 line, qint64 maxBytes) const
{
    const DiffLineIndex *shownRecord = shownLine(line);
    if (!shownRecord)
        return {};
    const DiffLineIndex &record = *shownRecord;
    const qint64 length = record.displayByteLength;
    const qint64 taken = std::max<qint64>(0, std::min(maxBytes, length));
    QString text = QString::fromUtf8(rawBuffer.constData() + record.byteStart, taken);
    if (maxBytes < length)
        text += QChar(0x2026);
    return text;
}

QString DiffDocument::text(qint64 line) const
{
    if (line < 0 || line >= lines.size())
        return {};
    // A limit equal to the line's own length means no cut and no ellipsis, however long the line
    // is.
    return displayText(line, lines[line].displayByteLength);
}

QByteArray DiffDocument::rawBytes(qint64 line) const
{
    // Checked here instead of through shownLine, because a line holding only a carriage return has
    // no display bytes but still has raw ones.
    if (line < 0 || line >= lines.size())
        return {};
    const DiffLineIndex &record = lines[line];
    return rawBuffer.mid(record.byteStart, record.byteLength);
}

std::optional<DiffDocument> DiffDocument::filtering(const QString &filePath) const
{
    for (qsizetype i = 0; i < files.size(); ++i) {
        const DiffFileDescriptor &file = files[i];
        // A renamed file can be found under its old or its new path; the first match wins.
        if (filePath != file.displayPath() && filePath != file.newPath && filePath != file.oldPath)
            continue;
        if (file.headerStartLine < 0 || file.headerStartLine >= lines.size())
            return std::nullopt;
        const qint64 start = lines[file.headerStartLine].byteStart;
        // The slice runs up to the next file's header, or to the end of the buffer when there is
        // no next file or its header index is out of range.
        qint64 end = rawBuffer.size();
        if (i + 1 < files.size()) {
            const qint64 next = files[i + 1].headerStartLine;
            if (next >= 0 && next < lines.size())
                end = lines[next].byteStart;
        }
        return DiffParser::parse(rawBuffer.mid(start, end - start));
    }
    return std::nullopt;
}

} // namespace brindlemoor

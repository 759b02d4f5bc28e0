#pragma once
// A parsed diff: git's output bytes kept whole, with fixed-size line, hunk and file records that
// index into them, so multi-megabyte diffs need no per-line strings until a view shows a line.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>

namespace brindlemoor {

enum class DiffLineKind : std::uint8_t {
    fileHeader = 0,
    hunkHeader = 1,
    context = 2,
    addition = 3,
    deletion = 4,
    noNewlineMarker = 5,
};

// Chosen lines of a diff, as indices into its `lines`: what a view's selection hands to line staging.
using DiffLineSet = std::set<qint64>;

[[nodiscard]] std::optional<DiffLineKind> diffLineKindFromRawValue(std::uint8_t raw);
[[nodiscard]] constexpr std::uint8_t rawValue(DiffLineKind kind)
{
    return static_cast<std::uint8_t>(kind);
}

struct DiffLineIndex {
    DiffLineKind kind = DiffLineKind::fileHeader;
    qint64 byteStart = 0;
    qint64 byteLength = 0;        // up to the line feed; a carriage return before it counts
    qint64 displayByteLength = 0; // without that carriage return
    qint32 oldLineNumber = 0;     // 0 where the line has no number on that side
    qint32 newLineNumber = 0;
    qint32 hunkIndex = -1; // -1 outside every hunk
    qint32 fileIndex = 0;

    [[nodiscard]] bool isTruncated() const;
    [[nodiscard]] qint64 originalByteCount() const { return displayByteLength; }
    bool operator==(const DiffLineIndex &) const = default;
};

struct DiffHunkDescriptor {
    qint64 fileIndex = 0;
    qint64 hunkIndex = 0;
    qint64 headerLineIndex = 0;
    qint64 firstContentLineIndex = 0;
    qint64 lineCount = 0; // header line included
    qint64 oldStart = 0;
    qint64 oldCount = 0;
    qint64 newStart = 0;
    qint64 newCount = 0;
    // Lowercase hex SHA-256 over the new path and the changed lines only, so a review mark survives
    // the hunk moving within its file or its context changing.
    QString contentHash;

    bool operator==(const DiffHunkDescriptor &) const = default;
};

// A half-open range of indices into DiffDocument::hunks.
struct DiffIndexRange {
    qint64 lowerBound = 0;
    qint64 upperBound = 0;

    [[nodiscard]] bool isEmpty() const { return upperBound <= lowerBound; }
    [[nodiscard]] qint64 count() const { return isEmpty() ? 0 : upperBound - lowerBound; }
    bool operator==(const DiffIndexRange &) const = default;
};

struct DiffFileDescriptor {
    qint64 fileIndex = 0;
    QString oldPath; // "/dev/null" for the missing side of an added or deleted file
    QString newPath;
    qint64 headerStartLine = 0;
    qint64 headerLineCount = 0;
    bool isBinary = false;
    bool isNewFile = false;
    bool isDeletedFile = false;
    DiffIndexRange hunkIndices;

    [[nodiscard]] const QString &displayPath() const;
    bool operator==(const DiffFileDescriptor &) const = default;
};

// One line prepared for drawing: its text cut at a byte limit, with what the cut left out.
struct DiffRenderedLine {
    QString text;
    bool isTruncated = false;
    qint64 originalByteCount = 0;
    qint64 shownByteCount = 0;

    // "… truncated (8.0 KB)" for a cut line.
    [[nodiscard]] std::optional<QString> truncationBadge() const;
    // "512 B", "9.8 KB", "10 KB", "1.0 MB"; always a full stop as decimal separator.
    [[nodiscard]] static QString formatByteCount(qint64 count);
    bool operator==(const DiffRenderedLine &) const = default;
};

struct DiffDocument {
    static constexpr qint64 renderLineByteLimit = 8192;

    QByteArray rawBuffer;
    QList<DiffLineIndex> lines;
    QList<DiffHunkDescriptor> hunks;
    QList<DiffFileDescriptor> files;
    std::optional<qint64> truncatedAtBytes; // bytes kept when git's output was cut at a read limit

    [[nodiscard]] bool isTruncated() const { return truncatedAtBytes.has_value(); }
    [[nodiscard]] qint64 lineCount() const { return lines.size(); }

    // Text reads; an index outside `lines` gives an empty result. The display bytes of a line leave
    // out a carriage return before its line feed.
    // Cut at a UTF-8 character boundary, so the text never ends in a broken character.
    [[nodiscard]] DiffRenderedLine renderedLine(qint64 line, qint64 byteLimit) const;
    // Cut at exactly `maxBytes` (a broken character becomes U+FFFD), with "…" marking the cut.
    [[nodiscard]] QString displayText(qint64 line, qint64 maxBytes) const;
    [[nodiscard]] QString text(qint64 line) const;
    // The line's bytes as git printed them, carriage return included, line feed not.
    [[nodiscard]] QByteArray rawBytes(qint64 line) const;
    // A document of the first file whose display, new or old path is `filePath`, parsed afresh.
    [[nodiscard]] std::optional<DiffDocument> filtering(const QString &filePath) const;
    // The last line a chunk reaches on either side, 0 without chunks: what a gutter must have room for.
    [[nodiscard]] qint64 largestLineNumber() const;

    bool operator==(const DiffDocument &) const = default;

private:
    // The line's record when it has bytes to show.
    [[nodiscard]] const DiffLineIndex *shownLine(qint64 line) const;
};

} // namespace brindlemoor

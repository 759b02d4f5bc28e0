#pragma once
// The split diff layout as values: old lines on the left, new lines on the right, removed and added
// lines facing each other with their word highlights, built in one pass over a parsed document.

#include "Diff/DiffDocument.h"
#include "Diff/IntraLineDiff.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace brindlemoor {

enum class DiffLayoutMode { unified, sideBySide };

inline constexpr std::array<DiffLayoutMode, 2> allDiffLayoutModes{DiffLayoutMode::unified, DiffLayoutMode::sideBySide};
[[nodiscard]] QString rawValue(DiffLayoutMode mode);
[[nodiscard]] std::optional<DiffLayoutMode> diffLayoutModeFromRawValue(const QString &raw);
[[nodiscard]] QString title(DiffLayoutMode mode);

enum class SideBySideRowKind { fileHeader, hunkHeader, context, modified, deletionOnly, additionOnly };

struct SideBySideCell {
    qint64 lineIndex = 0; // into DiffDocument::lines
    qint64 lineNumber = 0; // new number for an addition, old number for every other kind
    DiffLineKind kind = DiffLineKind::context;
    QList<Utf16Range> highlightRanges; // in the line text without its diff marker
    bool hasNoNewlineMarker = false;   // the line ends its version without a line feed

    bool operator==(const SideBySideCell &) const = default;
};

struct SideBySideRow {
    SideBySideRowKind kind = SideBySideRowKind::context;
    qint64 fileIndex = 0;
    qint64 hunkIndex = -1;
    std::optional<qint64> headerLineIndex; // file and hunk header rows only
    std::optional<SideBySideCell> left;
    std::optional<SideBySideCell> right;

    bool operator==(const SideBySideRow &) const = default;
};

struct SideBySideDiffModel {
    // Longest line, in display bytes, that still gets word highlights.
    static constexpr qint64 maxIntraLineBytes = 2048;

    QList<SideBySideRow> rows;
    qint64 additions = 0;
    qint64 deletions = 0;

    static const SideBySideDiffModel empty;

    // Only the first `maxIntraLinePairs` facing pairs that qualify get word highlights.
    [[nodiscard]] static SideBySideDiffModel build(const DiffDocument &document, qint64 maxIntraLinePairs);
    // The row to scroll to for a hunk.
    [[nodiscard]] std::optional<qsizetype> headerRow(qint64 hunkIndex) const;

    bool operator==(const SideBySideDiffModel &) const = default;
};

} // namespace brindlemoor

#pragma once
// Changed words inside a modified line: which removed and added lines of a diff face each other, and
// which UTF-16 stretches of such a pair differ, so views can paint them darker than the rest.

#include "Diff/DiffDocument.h"
#include "Text/Utf16Range.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace brindlemoor {

namespace IntraLineDiff {

inline constexpr double minimumSimilarity = 0.3;
// Largest token comparison table the common-subsequence step may build.
inline constexpr qint64 maxLCSCells = 160000;

struct Result {
    QList<Utf16Range> oldRanges;
    QList<Utf16Range> newRanges;

    bool operator==(const Result &) const = default;
};

// Words, runs of blanks and single other characters, covering the text without gaps.
[[nodiscard]] QList<Utf16Range> tokenize(QStringView text);

// The texts are line contents without their diff marker. Absent when the lines share too little to
// make word highlights useful; present and empty when they are equal.
[[nodiscard]] std::optional<Result> compute(QStringView oldText, QStringView newText);

// Removed line to added line and back, for each facing pair of the document's change runs.
[[nodiscard]] QHash<qint64, qint64> pairChangedLines(const DiffDocument &document);
// The same for the lines [begin, end) only, added to `partners`: a view pairs just the chunks it draws.
void pairChangedLines(const DiffDocument &document, qint64 begin, qint64 end, QHash<qint64, qint64> &partners);

} // namespace IntraLineDiff

} // namespace brindlemoor

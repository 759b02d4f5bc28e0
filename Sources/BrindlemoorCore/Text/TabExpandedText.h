#pragma once
// A line with its tabs turned into spaces (or a visible replacement) for drawing, with the map that
// places ranges computed on the raw line (syntax spans, intra-line changes, search hits) on it.

#include "Text/Utf16Range.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace brindlemoor {

struct TabExpandedText {
    QString text;
    // Absent when the raw line had no tab; otherwise the offset in `text` of every raw UTF-16 unit,
    // then the length of `text`.
    std::optional<QList<qint64>> offsets;

    TabExpandedText() = default;
    // Every tab becomes exactly max(tabWidth, 1) units: the replacement when it has that length, else
    // spaces. Tabs are not aligned to tab stops.
    TabExpandedText(QStringView raw, qint64 tabWidth, const std::optional<QString> &tabReplacement = std::nullopt);

    [[nodiscard]] Utf16Range displayRange(Utf16Range raw, qint64 rawShift = 0) const;

    bool operator==(const TabExpandedText &) const = default;
};

} // namespace brindlemoor

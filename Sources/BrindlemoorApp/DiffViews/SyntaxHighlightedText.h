#pragma once
// One line of code prepared for drawing: tabs expanded, whitespace optionally made visible, token
// colours from a diff theme and a green or red marker. Both diff views and the theme preview use it.

#include "DiffViews/DiffViewTheme.h"
#include "Text/SyntaxTypes.h"
#include "Text/Utf16Range.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace brindlemoor {

struct HighlightedLine {
    QString text;
    // Foreground colours by UTF-16 range of `text`; later entries win where they overlap.
    QList<QPair<Utf16Range, QColor>> colours;
};

namespace SyntaxHighlightedText {
// How many bytes of a line the diff views draw, and the longest line they colour.
inline constexpr qint64 drawByteLimit = 8192;
inline constexpr qint64 lexByteLimit = 2048;

// `text` starts with `markerOffset` marker characters; `spans` are ranges of the code after them,
// and when absent the code is lexed here (nothing for a code longer than 1,024 units).
[[nodiscard]] HighlightedLine attributed(const QString &text, const QString &fileExtension,
                                         const ResolvedDiffTheme &theme, qint64 markerOffset, bool syntaxColoring,
                                         bool showInvisibles, qint64 tabWidth,
                                         const std::optional<QList<SyntaxTokenSpan>> &spans);
} // namespace SyntaxHighlightedText

} // namespace brindlemoor

/*
 * Turns one line into display text plus a list of colour ranges. The text is settled first, so
 * ranges count in units of what is drawn. Colours then go in from general to specific, since later
 * ones win: plain text, tokens, invisible characters, diff marker.
 */
#include "DiffViews/SyntaxHighlightedText.h"

#include "Text/SyntaxHighlighter.h"
#include "Text/TabExpandedText.h"

#include <algorithm>

namespace brindlemoor::SyntaxHighlightedText {

HighlightedLine attributed(const QString &text, const QString &fileExtension, const ResolvedDiffTheme &theme,
                           qint64 markerOffset, bool syntaxColoring, bool showInvisibles, qint64 tabWidth,
                           const std::optional<QList<SyntaxTokenSpan>> &spans)
{
    // With a tab width of 4 the replacement is an arrow and three spaces; a width of 0 or 1 leaves
    // the arrow alone.
    const std::optional<QString> replacement =
        showInvisibles ? std::optional<QString>(QStringLiteral("→") +
                                                QString(std::max<qint64>(tabWidth - 1, 0), QLatin1Char(' ')))
                       : std::nullopt;
    const TabExpandedText expanded(text, tabWidth, replacement);
    HighlightedLine line;
    line.text = expanded.text;
    const qint64 marker = std::max<qint64>(markerOffset, 0);
    if (showInvisibles) {
        // Each space becomes one dot, so no position shifts and the ranges from expanded still
        // fit.
        QString rest = line.text.mid(marker);
        rest.replace(QLatin1Char(' '), QStringLiteral("·"));
        line.text = line.text.left(marker) + rest + QStringLiteral("¬");
    }
    const qint64 length = line.text.size();
    line.colours.append({Utf16Range{0, length}, theme.plainText});
    if (syntaxColoring) {
        const QString code = text.mid(marker);
        const QList<SyntaxTokenSpan> tokens =
            spans ? *spans : FastNativeSyntaxHighlighter::tokenize(code, fileExtension, 1024);
        // The closing ¬ is not code, so tokens stop before it: in a shown text of 11 units, a span
        // at 8 of length 5 is cut to 2.
        const qint64 colourable = length - (showInvisibles ? 1 : 0);
        for (const SyntaxTokenSpan &span : tokens) {
            const Utf16Range shown = expanded.displayRange(span.utf16Range, marker);
            if (shown.location < 0 || shown.location >= colourable)
                continue;
            const qint64 cut = std::min(shown.length, colourable - shown.location);
            if (cut > 0)
                line.colours.append({Utf16Range{shown.location, cut}, theme.tokenColor(span.kind)});
        }
    }
    if (showInvisibles) {
        for (qint64 k = marker; k < length; ++k) {
            const QChar c = line.text[k];
            if (c == QChar(0x00AC) || c == QChar(0x00B7) || c == QChar(0x2192))
                line.colours.append({Utf16Range{k, 1}, theme.invisible});
        }
    }
    // With a marker offset of 0 the first character is code, so a leading + or - keeps its token
    // colour.
    if (marker >= 1 && !text.isEmpty() && length > 0) {
        const bool dark = theme.palette.isDark;
        if (text.front() == QLatin1Char('+'))
            line.colours.append({Utf16Range{0, 1}, DiffTints::green(dark)});
        else if (text.front() == QLatin1Char('-'))
            line.colours.append({Utf16Range{0, 1}, DiffTints::red(dark)});
    }
    return line;
}

} // namespace brindlemoor::SyntaxHighlightedText

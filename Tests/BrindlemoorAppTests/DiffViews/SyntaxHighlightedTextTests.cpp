// One highlighted code line: tab expansion, visible whitespace, token colours clipped before the
// end-of-line mark, and the marker's colour.

#include "DiffViews/SyntaxHighlightedText.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Later ranges overwrite earlier ones, so the last range that covers the unit wins. A unit that
// none covers gives an invalid QColor, which equals no valid theme colour.
QColor colourAt(const HighlightedLine &line, qint64 position)
{
    QColor colour;
    for (const auto &[range, c] : line.colours) {
        if (position >= range.location && position < range.end())
            colour = c;
    }
    return colour;
}

TEST(SyntaxHighlightedText, ExpansionMarksAndColours)
{
    const ResolvedDiffTheme theme = ResolvedDiffTheme::from(DiffThemePalette::theme(QStringLiteral("default-dark")));
    // Fifty units reach far beyond the two units of code in "-ab", so that case passes only if the
    // span is cut before the end-of-line mark.
    const QList<SyntaxTokenSpan> wholeCode{{Utf16Range{0, 50}, SyntaxTokenKind::keyword}};
    struct Case {
        const char *name;
        QString text;
        qint64 marker;
        bool invisibles;
        qint64 tabWidth;
        std::optional<QList<SyntaxTokenSpan>> spans;
        QString shown;
        QList<QColor> colours; // per shown unit
    };
    const QColor green = DiffTints::green(true);
    const QColor red = DiffTints::red(true);
    // With width 4 the tab of "+\tx" becomes an arrow and three dots at units 1 to 4, which puts x
    // at 5 and the end mark at 6. The marker count says how many leading units lie outside the
    // code: in " a b" the space at unit 0 stays a space, while the one at unit 2 becomes a dot.
    const Case cases[] = {
        {"visible tab", QStringLiteral("+\tx"), 1, true, 4, QList<SyntaxTokenSpan>{}, QStringLiteral("+→···x¬"),
         {green, theme.invisible, theme.invisible, theme.invisible, theme.invisible, theme.plainText, theme.invisible}},
        {"plain tab", QStringLiteral("+\tx"), 1, false, 4, QList<SyntaxTokenSpan>{}, QStringLiteral("+    x"),
         {green, theme.plainText, theme.plainText, theme.plainText, theme.plainText, theme.plainText}},
        {"space marker", QStringLiteral(" a b"), 1, true, 4, QList<SyntaxTokenSpan>{}, QStringLiteral(" a·b¬"),
         {theme.plainText, theme.plainText, theme.invisible, theme.plainText, theme.invisible}},
        {"span past the end", QStringLiteral("-ab"), 1, true, 4, wholeCode, QStringLiteral("-ab¬"),
         {red, theme.keyword, theme.keyword, theme.invisible}},
        {"tab width one", QStringLiteral("\t"), 0, true, 1, QList<SyntaxTokenSpan>{}, QStringLiteral("→¬"),
         {theme.invisible, theme.invisible}},
    };
    for (const Case &c : cases) {
        const HighlightedLine line =
            SyntaxHighlightedText::attributed(c.text, QStringLiteral("c"), theme, c.marker, true, c.invisibles, c.tabWidth, c.spans);
        EXPECT_EQ(line.text, c.shown) << c.name;
        // The loop runs over the expected colours, so a new case must list one for each shown unit
        // to be checked in full.
        for (qsizetype k = 0; k < c.colours.size(); ++k)
            EXPECT_EQ(colourAt(line, k), c.colours[k]) << c.name << " at " << k;
    }
    // Without given spans the code is lexed here; with colouring off only the marker is coloured.
    const HighlightedLine lexed =
        SyntaxHighlightedText::attributed(QStringLiteral("+return 1;"), QStringLiteral("c"), theme, 1, true, false, 4, {});
    // Unit 0 is the marker, so the keyword "return" starts at unit 1.
    EXPECT_EQ(colourAt(lexed, 1), theme.keyword);
    const HighlightedLine off =
        SyntaxHighlightedText::attributed(QStringLiteral("+return 1;"), QStringLiteral("c"), theme, 1, false, false, 4, {});
    EXPECT_EQ(colourAt(off, 1), theme.plainText);
    EXPECT_EQ(colourAt(off, 0), green);
}

} // namespace
} // namespace brindlemoor

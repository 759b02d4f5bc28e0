/*
 * Checks how tabs are widened and how ranges in the raw text are carried over to the widened text
 * through the offsets map, including ranges that are out of bounds and text that has no map.
 */
#include "Text/TabExpandedText.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

TEST(TabExpandedTextTest, ExpandsTabsToAFixedWidth)
{
    const TabExpandedText four(u"a\tb", 4);
    EXPECT_EQ(four.text, QStringLiteral("a    b"));
    // One entry per UTF-16 unit plus one for the end: the tab starts at 1, b at 1 + 4 = 5, and the
    // text ends at 6.
    EXPECT_EQ(four.offsets, (QList<qint64>{0, 1, 5, 6}));

    // Widths below 1 count as 1, and a replacement is used only when its length equals the width.
    const struct {
        qint64 width;
        std::optional<QString> replacement;
        const char16_t *expected;
    } cases[] = {
        {0, std::nullopt, u"a b"},
        {1, std::nullopt, u"a b"},
        {-3, std::nullopt, u"a b"},
        {4, QStringLiteral("\u2192"), u"a    b"}, // the arrow alone is too short for the width
        {4, QStringLiteral("\u2192   "), u"a\u2192   b"},
        {2, QStringLiteral("\u2192   "), u"a  b"},
    };
    for (const auto &row : cases) {
        const TabExpandedText expanded(u"a\tb", row.width, row.replacement);
        EXPECT_EQ(expanded.text, QString::fromUtf16(row.expected)) << row.width;
    }

    // Tabs are not aligned to tab stops: each takes exactly the width.
    EXPECT_EQ(TabExpandedText(u"abc\t\td", 4).text, QStringLiteral("abc        d"));
}

TEST(TabExpandedTextTest, WithoutTabsTheTextStaysAndHasNoMap)
{
    const TabExpandedText plain(u"no tabs here", 4, QStringLiteral("xxxx"));
    EXPECT_EQ(plain.text, QStringLiteral("no tabs here"));
    EXPECT_FALSE(plain.offsets);
    // Neither the width nor the replacement takes part in equality when there was no tab to
    // expand.
    EXPECT_EQ(plain, TabExpandedText(u"no tabs here", 8));
    // Without a map the range is only shifted: 2 + 1 = 3.
    EXPECT_EQ(plain.displayRange({2, 3}, 1), (Utf16Range{3, 3}));
}

TEST(TabExpandedTextTest, DisplayRangesFollowTheMap)
{
    const TabExpandedText expanded(u"a\tb", 4);
    EXPECT_EQ(expanded.displayRange({1, 1}), (Utf16Range{1, 4}));
    EXPECT_EQ(expanded.displayRange({2, 1}), (Utf16Range{5, 1}));
    // The shift is added before the map is read, so this is the tab at raw offset 1.
    EXPECT_EQ(expanded.displayRange({0, 1}, 1), (Utf16Range{1, 4}));
    EXPECT_EQ(expanded.displayRange({2, 10}), (Utf16Range{5, 1})); // clamped to the end
    EXPECT_EQ(expanded.displayRange({-5, 2}), (Utf16Range{0, 0}));
    EXPECT_EQ(expanded.displayRange({3, -2}), (Utf16Range{6, 0})); // never negative

    // A map that is present but empty differs from no map: every lookup has to give 0.
    TabExpandedText empty;
    empty.offsets = QList<qint64>{};
    EXPECT_EQ(empty.displayRange({3, 4}), (Utf16Range{0, 0}));
}

TEST(TabExpandedTextTest, LoneSurrogatesAreRepairedWithoutMovingOffsets)
{
    QString raw = QStringLiteral("\t");
    raw.append(QChar(0xD800));
    raw.append(QStringLiteral("x\U0001F600"));
    const TabExpandedText expanded(raw, 2);
    EXPECT_EQ(expanded.text, QStringLiteral("  \uFFFDx\U0001F600"));
    // The lone surrogate becomes one unit, and both halves of the emoji keep their own entries, 4
    // and 5.
    EXPECT_EQ(expanded.offsets, (QList<qint64>{0, 2, 3, 4, 5, 6}));
}

} // namespace

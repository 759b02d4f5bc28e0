/*
 * Checks how the log of a two-sided comparison is split into left and right commits, and how
 * RefComparison derives its range text and totals from its fields. The parser is fed one string
 * that mixes good, damaged and incomplete records, and the counts show which ones survive.
 */
#include "History/RefComparison.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

TEST(CompareLogParserTest, SplitsSidesAndSkipsBrokenRecords)
{
    // 0x1f separates fields, 0x1e ends a record, and the first field picks the side. The literals
    // are broken after each \x1f because a hex escape would otherwise swallow following digits
    // such as "a1". The blank record and the one with three fields are dropped, leaving two on the
    // left and one on the right.
    const QString output = QStringLiteral("<\x1f" "a1\x1f" "a\x1f" "Ada\x1f" "100\x1f" "left one\x1e\n"
                                          ">\x1f" "b1\x1f" "b\x1f" "Bob\x1f" "soon\x1f" "right: with \x1f extra\x1e\n"
                                          "\n\x1e"
                                          "<\x1f" "short\x1f" "record\x1e"
                                          "<\x1f" "a2\x1f" "a\x1f" "Ada\x1f" "50\x1f" "\x1e");
    const CompareLogParser::Sides sides = CompareLogParser::parse(output);
    ASSERT_EQ(sides.left.size(), 2);
    ASSERT_EQ(sides.right.size(), 1);
    EXPECT_EQ(sides.left[0], (CompareCommit{"a1", "a", "left one", "Ada", QDateTime::fromSecsSinceEpoch(100, Qt::UTC)}));
    // An empty subject is still a sixth field, so the record counts.
    EXPECT_EQ(sides.left[1].subject, QString());
    // The subject ends at the next separator, and its trailing space is kept.
    EXPECT_EQ(sides.right[0].subject, QStringLiteral("right: with "));
    // "soon" is no number, so the date falls back to second 0 of the epoch.
    EXPECT_EQ(sides.right[0].authorDate, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_TRUE(CompareLogParser::parse(QString()).left.isEmpty());
}

TEST(RefCompareModeTest, RawValuesSeparatorsAndDerivedFields)
{
    EXPECT_EQ(allRefCompareModes().front(), RefCompareMode::threeDot);
    EXPECT_EQ(refCompareModeFromRawValue(u"twoDot"), RefCompareMode::twoDot);
    EXPECT_EQ(refCompareModeFromRawValue(u"TwoDot"), std::nullopt);
    EXPECT_EQ(title(RefCompareMode::threeDot), QStringLiteral("A...B (since merge-base)"));
    EXPECT_EQ(title(RefCompareMode::twoDot), QStringLiteral("A..B (direct tree diff)"));

    RefComparison comparison;
    comparison.base = QStringLiteral("main");
    comparison.head = QStringLiteral("topic");
    comparison.mode = RefCompareMode::twoDot;
    comparison.files = {CommitFileStat{"a", std::nullopt, "M", 3, 1, false},
                        CommitFileStat{"b", std::nullopt, "A", 4, 0, false}};
    EXPECT_EQ(comparison.rangeDescription(), QStringLiteral("main..topic"));
    // 3 + 4 additions; the deletions are 1 + 0.
    EXPECT_EQ(comparison.totalAdditions(), 7);
    EXPECT_EQ(comparison.totalDeletions(), 1);
    comparison.mode = RefCompareMode::threeDot;
    // The text follows the mode set just before, so it is not fixed when first read.
    EXPECT_EQ(comparison.rangeDescription(), QStringLiteral("main...topic"));
}

/*
 * Pins down how commit message text is classified, measured and wrapped. Small checks come first:
 * which lines are comments, how long a line is in visible characters, which lines must keep their
 * layout and how wide a list marker is. The hard wrap cases then show those rules at work
 * together, with trailers and indented code left whole and wrapped list items continued under
 * their text. Lengths count characters as a reader sees them, not UTF-16 units.
 */
#include "Text/CommitMessageFormatting.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
namespace F = brindlemoor::CommitMessageFormatting;

namespace {

TEST(CommitMessageFormattingTest, CommentLines)
{
    EXPECT_TRUE(F::isCommentLine(u"  # note"));
    EXPECT_TRUE(F::isCommentLine(u"\t#"));
    EXPECT_FALSE(F::isCommentLine(u"Fix #12"));
    EXPECT_FALSE(F::isCommentLine(u"\n# after a newline")); // newlines are not trimmed
    EXPECT_FALSE(F::isCommentLine(u""));

    EXPECT_TRUE(F::containsCommentLines(u"Fix\n  # c"));
    EXPECT_FALSE(F::containsCommentLines(u"Fix #1\nBody"));
    EXPECT_EQ(F::removingCommentLines(u"Fix\n# c\nBody"), QStringLiteral("Fix\nBody"));
    // When each line is a comment the result is empty, with no newline left over from the join.
    EXPECT_EQ(F::removingCommentLines(u"# a\n# b"), QString());
    // Only the comment line goes. The empty piece after the final newline counts as a line and
    // survives, so "Fix", "" and "" join to "Fix\n\n".
    EXPECT_EQ(F::removingCommentLines(u"Fix\n\n# c\n"), QStringLiteral("Fix\n\n"));
}

TEST(CommitMessageFormattingTest, LongestLineCountsCharacters)
{
    EXPECT_EQ(F::longestLine(u"ab\ncd"), (LongestLine{1, 2}));
    EXPECT_EQ(F::longestLine(u"a\nabc\nxyz"), (LongestLine{2, 3}));
    EXPECT_EQ(F::longestLine(u"\n"), (LongestLine{1, 0}));
    EXPECT_FALSE(F::longestLine(u""));
    // One flag emoji (four UTF-16 units) and an accented letter made of two code points.
    EXPECT_EQ(F::longestLine(u"\U0001F1E9\U0001F1EA\ne\u0301x"), (LongestLine{2, 2}));
}

TEST(CommitMessageFormattingTest, VerbatimLinesAndListMarkers)
{
    const struct {
        const char16_t *line;
        bool verbatim;
    } verbatim[] = {
        {u"    code", true},     {u"\tcode", true},         {u"  # comment", true},
        {u"   ", true},          {u"", true},               {u"Signed-off-by: A <a@b>", true},
        {u"Key: value", true},   {u"Two words: no", false}, {u"http://host/path", false},
        {u": x", false},         {u"1x: y", false},         {u"Note:", false},
        {u"prose text", false},  {u"\u00c9t\u00e9: oui", true},
    };
    for (const auto &row : verbatim)
        EXPECT_EQ(F::shouldKeepVerbatim(row.line), row.verbatim) << QString::fromUtf16(row.line).toStdString();

    // The width covers the marker and the blank after it, so "12. " gives 4. Zero means no marker,
    // which includes an indented one.
    const struct {
        const char16_t *line;
        qint64 width;
    } markers[] = {
        {u"- item", 2}, {u"* item", 2}, {u"+ item", 2}, {u"1. item", 3}, {u"12. item", 4},
        {u" - item", 0}, {u"-item", 0}, {u"1.item", 0}, {u"a. item", 0}, {u"item", 0},
    };
    for (const auto &row : markers)
        EXPECT_EQ(F::listMarkerWidth(row.line), row.width) << QString::fromUtf16(row.line).toStdString();
}

TEST(CommitMessageFormattingTest, HardWrap)
{
    const QString sentence = QStringLiteral("aaaa bbbb cccc dddd eeee ffff"); // 29 characters
    // A limit of 19 leaves the text alone although it has 29 characters, while 20 wraps it.
    EXPECT_EQ(F::hardWrap(sentence, 19), sentence);
    EXPECT_EQ(F::hardWrap(sentence, 20), QStringLiteral("aaaa bbbb cccc dddd\neeee ffff"));
    EXPECT_EQ(F::hardWrap(sentence, 30), sentence);

    // The limit is inclusive: "- item one two three" has exactly 20 characters and stays on one
    // line. Continuation lines of an item are indented by the marker width, and that indent counts
    // towards the limit. A word longer than the limit is not split but gets a line to itself.
    const struct {
        const char16_t *input;
        qint64 limit;
        const char16_t *expected;
    } cases[] = {
        {u"- item one two three four five six", 20, u"- item one two three\n  four five six"},
        {u"10. item one two three four five six", 20, u"10. item one two\n    three four five\n    six"},
        {u"Signed-off-by: A Very Long Name <someone@example.com>", 20,
         u"Signed-off-by: A Very Long Name <someone@example.com>"},
        {u"    indented code that is much longer than twenty", 20, u"    indented code that is much longer than twenty"},
        {u"see https://example.com/a/very/long/path/without/spaces ok", 20,
         u"see\nhttps://example.com/a/very/long/path/without/spaces\nok"},
        {u"  lead   and   inner   spaces   go   away  ", 20, u"lead and inner\nspaces go away"},
        {u"Subject\n\nbody words that run past the limit here", 20,
         u"Subject\n\nbody words that run\npast the limit here"},
        {u"\u00e9\u00e9\u00e9\u00e9 e\u0301e\u0301e\u0301e\u0301 cccc dddd eeee", 20,
         u"\u00e9\u00e9\u00e9\u00e9 e\u0301e\u0301e\u0301e\u0301 cccc dddd\neeee"},
        {u"trailing newline stays after wrapping this\n", 20, u"trailing newline\nstays after wrapping\nthis\n"},
    };
    for (const auto &row : cases)
        EXPECT_EQ(F::hardWrap(row.input, row.limit), QString::fromUtf16(row.expected))
            << QString::fromUtf16(row.input).toStdString();
}

} // namespace

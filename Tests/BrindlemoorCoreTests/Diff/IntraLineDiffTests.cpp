#include "Diff/DiffParser.h"
#include "Diff/IntraLineDiff.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

QStringList tokenTexts(const QString &text)
{
    QStringList texts;
    for (const Utf16Range &range : IntraLineDiff::tokenize(text))
        texts.append(text.mid(range.location, range.length));
    return texts;
}

using Ranges = QList<Utf16Range>;

} // namespace

TEST(IntraLineDiffTest, TokensAreWordsBlanksAndSingles)
{
    struct Case {
        QString text;
        QStringList tokens;
    };
    const Case cases[] = {
        {QStringLiteral("foo_bar(x, 42)"), {"foo_bar", "(", "x", ",", " ", "42", ")"}},
        {QString(), {}},
        {QStringLiteral("a \t b--"), {"a", " \t ", "b", "-", "-"}},
        // Accented BMP letters join words; an emoji outside the BMP is one two-unit token.
        {QStringLiteral("café größe"), {"café", " ", "größe"}},
        {QStringLiteral("a\U0001F600b"), {"a", QStringLiteral("\U0001F600"), "b"}},
        // A letter outside the BMP is a surrogate pair, which never joins a word.
        {QStringLiteral("x\U00010400y"), {"x", QStringLiteral("\U00010400"), "y"}},
        // A lone surrogate is a token of its own.
        {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), {"a", QString(QChar(0xD800)), "b"}},
        // Symbols above ASCII that are not alphabetic stand alone.
        {QStringLiteral("a→b"), {"a", "→", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tokenTexts(c.text), c.tokens) << c.text.toStdString();

    const auto emoji = IntraLineDiff::tokenize(QStringLiteral("\U0001F600"));
    ASSERT_EQ(emoji.size(), 1);
    EXPECT_EQ(emoji[0], (Utf16Range{0, 2}));
}

TEST(IntraLineDiffTest, ComputeFindsTheChangedStretches)
{
    struct Case {
        QString oldText;
        QString newText;
        Ranges oldRanges;
        Ranges newRanges;
    };
    const Case cases[] = {
        {QStringLiteral("let x = 1"), QStringLiteral("let x = 2"), {{8, 1}}, {{8, 1}}},
        // One unchanged blank between changed words is swallowed into the stretch.
        {QStringLiteral("foo bar baz"), QStringLiteral("qux quux baz"), {{0, 7}}, {{0, 8}}},
        // Two unchanged tokens in a row split the stretches.
        {QStringLiteral("a(b) = c(d)"), QStringLiteral("x(b) = y(d)"), {{0, 1}, {7, 1}}, {{0, 1}, {7, 1}}},
        // Pure insertions and removals mark one side only.
        {QStringLiteral("call(a, b)"), QStringLiteral("call(a, b, c)"), {}, {{9, 3}}},
        {QStringLiteral("return value;"), QStringLiteral("return;"), {{6, 6}}, {}},
    };
    for (const Case &c : cases) {
        const auto result = IntraLineDiff::compute(c.oldText, c.newText);
        ASSERT_TRUE(result) << c.oldText.toStdString();
        EXPECT_EQ(result->oldRanges, c.oldRanges) << c.oldText.toStdString();
        EXPECT_EQ(result->newRanges, c.newRanges) << c.newText.toStdString();
    }
}

TEST(IntraLineDiffTest, EqualAndDissimilarLines)
{
    EXPECT_EQ(IntraLineDiff::compute(u"same", u"same"), IntraLineDiff::Result{});
    EXPECT_EQ(IntraLineDiff::compute(u"", u""), IntraLineDiff::Result{});
    EXPECT_FALSE(IntraLineDiff::compute(u"", u"something"));
    EXPECT_FALSE(IntraLineDiff::compute(u"alpha", u"omega"));

    // "ab " is common: 6 of 20 units is exactly the threshold and passes; one unit more does not.
    const auto atThreshold = IntraLineDiff::compute(u"ab xxxxxxx", u"ab yyyyyyy");
    ASSERT_TRUE(atThreshold);
    EXPECT_EQ(atThreshold->oldRanges, (Ranges{{3, 7}}));
    EXPECT_FALSE(IntraLineDiff::compute(u"ab xxxxxxx", u"ab yyyyyyyy"));
}

TEST(IntraLineDiffTest, LongMiddlesSkipTheSubsequenceStep)
{
    // A long shared prefix keeps the pair similar; the middles differ at both ends so no suffix
    // is stripped, and their dots would match if the subsequence step ran.
    const QString prefix(2000, QLatin1Char('P'));
    auto middle = [&](QChar edge, int dots) { return prefix + edge + QString(dots, QLatin1Char('.')) + edge; };

    // 401 by 400 tokens: over the cell cap, every middle token counts as changed.
    const auto skipped = IntraLineDiff::compute(middle(u',', 399), middle(u';', 398));
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->oldRanges, (Ranges{{2000, 401}}));
    EXPECT_EQ(skipped->newRanges, (Ranges{{2000, 400}}));

    // 400 by 400 tokens is within the cap: the dots match and only the edges differ.
    const auto matched = IntraLineDiff::compute(middle(u',', 398), middle(u';', 398));
    ASSERT_TRUE(matched);
    EXPECT_EQ(matched->oldRanges, (Ranges{{2000, 1}, {2399, 1}}));
    EXPECT_EQ(matched->newRanges, (Ranges{{2000, 1}, {2399, 1}}));
}

TEST(IntraLineDiffTest, PairChangedLinesFacesRunsInOrder)
{
    const QByteArray diff = "diff --git a/f b/f\n"
                            "--- a/f\n"
                            "+++ b/f\n"
                            "@@ -1,12 +1,12 @@\n" // 3
                            "-r1\n"               // 4
                            "-r2\n"               // 5
                            "+a1\n"               // 6
                            "+a2\n"               // 7
                            "+a3\n"               // 8: unpaired surplus
                            " c\n"                // 9
                            "-r3\n"               // 10
                            "+a4\n"               // 11
                            "-r4\n"               // 12: starts a new run
                            "+a5\n"               // 13
                            " c\n"                // 14
                            "+lead\n"             // 15: no removal before it
                            "-r5\n"               // 16
                            "-r6\n"               // 17
                            "\\ No newline at end of file\n" // 18: does not break the run
                            "+a6\n"               // 19
                            "-r7\n"               // 20
                            " c\n"                // 21: breaks the run
                            "+a7\n"               // 22
                            "-r8\n"               // 23
                            "@@ -20 +20 @@\n"     // 24: a new hunk breaks the run
                            "+a8\n";              // 25
    const DiffDocument document = DiffParser::parse(diff);
    ASSERT_EQ(document.lines.size(), 26);
    const QHash<qint64, qint64> expected{{4, 6},   {6, 4},   {5, 7},   {7, 5},   {10, 11},
                                         {11, 10}, {12, 13}, {13, 12}, {16, 19}, {19, 16}};
    EXPECT_EQ(IntraLineDiff::pairChangedLines(document), expected);
}

/*
 * Parses merge output into segments and renders them again, using byte strings alone and no
 * repository. The parser gets the marker width, 32 here, and returns resolved text and numbered
 * hunks in file order. Rendering takes a choice per hunk number and writes a block with seven-byte
 * markers where there is none. The full versions of the sides, when given, settle whether a last
 * line really ended in a line feed. Later tests cover which versions can be merged as text and the
 * names of the choices.
 */
#include "Rewrite/MergeConflictDocument.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

const QByteArray O = QByteArray(32, '<') + " ours\n";
const QByteArray B = QByteArray(32, '|') + " base\n";
// The separator has no label; with text after it, the line counts as content.
const QByteArray Sep = QByteArray(32, '=') + "\n";
const QByteArray C = QByteArray(32, '>') + " theirs\n";

QByteArray crlf(QByteArray marker)
{
    // replace() edits in place, which is why the marker is taken by value and the constants stay
    // as they are.
    return marker.replace("\n", "\r\n");
}

// Fixes the width at 32. A version that is not passed means its side is left as the merge wrote
// it, even in a final hunk.
MergeConflictDocument parse(const QByteArray &output, std::optional<QByteArray> ours = std::nullopt,
                            std::optional<QByteArray> theirs = std::nullopt, std::optional<QByteArray> base = std::nullopt)
{
    return MergeConflictDocument::parse(output, 32, ours, theirs, base);
}

MergeConflictSegment resolvedText(const QByteArray &bytes)
{
    return MergeConflictResolvedText{bytes};
}

// The join is the line ending put between two sides, or before a marker, when a side lacks its
// own.
MergeConflictSegment hunk(qint64 index, const QByteArray &ours, const QByteArray &theirs,
                          const QByteArray &join = "\n")
{
    return MergeConflictHunk{index, ours, theirs, join};
}

} // namespace

TEST(MergeConflictDocumentTest, ParsesSegments)
{
    struct Case {
        const char *name;
        QByteArray output;
        QList<MergeConflictSegment> segments;
    };
    // Only a complete block becomes a hunk and uses up a number; an unclosed one goes back,
    // markers included, into the text around it. In the last case the separator ends in CR LF and
    // the closing marker has neither label nor line ending, yet both are recognised, and that one
    // CR LF sets the join.
    const Case cases[] = {
        {"empty", "", {}},
        {"no markers", "a\nb", {resolvedText("a\nb")}},
        {"block first, two in a row",
         O + "x\n" + Sep + "y\n" + C + O + "p\n" + Sep + "q\n" + C + "tail\n",
         {hunk(0, "x\n", "y\n"), hunk(1, "p\n", "q\n"), resolvedText("tail\n")}},
        {"base section dropped", "a\n" + O + "x\n" + B + "b\n" + Sep + "y\n" + C + "z\n",
         {resolvedText("a\n"), hunk(0, "x\n", "y\n"), resolvedText("z\n")}},
        {"separator with a label is content", O + QByteArray(32, '=') + " not\n" + Sep + "y\n" + C + "z\n",
         {hunk(0, QByteArray(32, '=') + " not\n", "y\n"), resolvedText("z\n")}},
        {"longer run is content", QByteArray(33, '<') + "\n" + "a\n", {resolvedText(QByteArray(33, '<') + "\na\n")}},
        {"closing marker outside is content", C + "a\n", {resolvedText(C + "a\n")}},
        {"opening marker inside a block is content", O + O + Sep + "y\n" + C + "z\n",
         {hunk(0, O, "y\n"), resolvedText("z\n")}},
        // The merged text itself held a line like an opening marker: its bytes stay text.
        {"unclosed block keeps its bytes", "a\n" + O + "x\n" + B + "b\n" + Sep + "y\n",
         {resolvedText("a\n" + O + "x\n" + B + "b\n" + Sep + "y\n")}},
        {"unclosed after a closed one", O + "x\n" + Sep + "y\n" + C + "m\n" + O + "z\n",
         {hunk(0, "x\n", "y\n"), resolvedText("m\n" + O + "z\n")}},
        {"markers at the end of input", "a\n" + O + "x\n" + Sep.chopped(1) + "\r\n" + "y\n" + C.left(32),
         {resolvedText("a\n"), hunk(0, "x\n", "y\n", "\r\n")}},
    };
    for (const Case &c : cases) {
        const MergeConflictDocument document = parse(c.output);
        EXPECT_EQ(document.segments, c.segments) << c.name;
    }
}

TEST(MergeConflictDocumentTest, LineEndingsAndTheFinalHunk)
{
    // One CR LF anywhere makes CR LF the preferred ending and every join but a final one.
    const MergeConflictDocument mixed = parse("a\r\n" + O + "x\n" + Sep + "y\n" + C + "z\n");
    EXPECT_EQ(mixed.preferredLineEnding, "\r\n");
    EXPECT_EQ(mixed.hunks().first().joinLineEnding, "\r\n");

    // The merge appended LF to sides whose versions end without one; they come back off.
    const MergeConflictDocument lf = parse("a\n" + O + "b\n" + Sep + "c\n" + C, QByteArray("a\nb"), QByteArray("a\nc"));
    // Ours is "a\nb" without a final line feed, so the "b\n" of the merge output becomes "b", and
    // likewise "c".
    EXPECT_EQ(lf.segments, (QList<MergeConflictSegment>{resolvedText("a\n"), hunk(0, "b", "c", "\n")}));
    // The join goes between the sides and not after the last, so the file again ends without a
    // line feed.
    EXPECT_EQ(lf.render({{0, ConflictHunkChoice::bothOursFirst}}, "ours", "theirs"), "a\nb\nc");
    EXPECT_EQ(lf.render({{0, ConflictHunkChoice::theirs}}, "ours", "theirs"), "a\nc");

    const QByteArray windows = "a\r\n" + crlf(O) + "b\r\n" + crlf(Sep) + "c\r\n" + crlf(C);
    // The sides have lost their final endings, so the base decides the join: "a\r\nx" has a line
    // that ends in CR LF.
    const MergeConflictDocument decided = parse(windows, QByteArray("a\r\nb"), QByteArray("a\r\nc"), QByteArray("a\r\nx"));
    EXPECT_EQ(decided.hunks().first(), (MergeConflictHunk{0, "b", "c", "\r\n"}));
    EXPECT_EQ(decided.render({{0, ConflictHunkChoice::bothTheirsFirst}}, "ours", "theirs"), "a\r\nc\r\nb");

    // A base of one unterminated line, or none, cannot tell: LF.
    for (const std::optional<QByteArray> &base : {std::optional<QByteArray>("x"), std::optional<QByteArray>()}) {
        const MergeConflictDocument undecided = parse(windows, QByteArray("a\r\nb"), QByteArray("a\r\nc"), base);
        // The text around the hunk uses CR LF, but for a final hunk that does not settle the join.
        EXPECT_EQ(undecided.hunks().first().joinLineEnding, "\n");
    }

    // Only the side whose version is present is stripped; the join is then the preferred ending.
    const MergeConflictDocument oneSide = parse("a\r\n" + O + "b\n" + Sep + "c\n" + C, QByteArray("a\nb"), std::nullopt);
    EXPECT_EQ(oneSide.hunks().first(), (MergeConflictHunk{0, "b", "c\n", "\r\n"}));
}

TEST(MergeConflictDocumentTest, RendersChoicesAndMarkerBlocks)
{
    // The first hunk has nothing on the theirs side, as when one side deleted lines. Choosing
    // theirs there removes the hunk entirely.
    const MergeConflictDocument document = parse("top\n" + O + "o1\no2\n" + Sep + C + "mid\n" + O + "p\n" + Sep + "q\n" + C +
                                                 "end\n");
    ASSERT_EQ(document.hunks().size(), 2);
    struct Case {
        ConflictHunkChoices choices;
        QByteArray rendered;
    };
    // A choice for hunk 7, which does not exist, is ignored. A hunk without a choice is written as
    // a marker block, so a partly decided file can still be rendered.
    const Case cases[] = {
        {{{0, ConflictHunkChoice::ours}, {1, ConflictHunkChoice::theirs}}, "top\no1\no2\nmid\nq\nend\n"},
        {{{0, ConflictHunkChoice::theirs}, {1, ConflictHunkChoice::bothOursFirst}}, "top\nmid\np\nq\nend\n"},
        {{{0, ConflictHunkChoice::bothTheirsFirst}, {1, ConflictHunkChoice::bothTheirsFirst}, {7, ConflictHunkChoice::ours}},
         "top\no1\no2\nmid\nq\np\nend\n"},
        {{{1, ConflictHunkChoice::ours}}, "top\n<<<<<<< ours\no1\no2\n=======\n>>>>>>> theirs\nmid\np\nend\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(document.render(c.choices, QStringLiteral("ours"), QStringLiteral("theirs")), c.rendered);

    // A side without a final line ending gets the join before the next marker.
    const MergeConflictDocument last = parse(O + "b\n" + Sep + "c\n" + C, QByteArray("b"), QByteArray("c"));
    // The sides are kept as "b" and "c"; without the join the separator would land on the same
    // line as the text.
    EXPECT_EQ(last.render({}, QStringLiteral("mine"), QStringLiteral("yours")),
              "<<<<<<< mine\nb\n=======\nc\n>>>>>>> yours\n");
    // With every hunk decided, no marker is left behind.
    EXPECT_FALSE(MergeConflictDocument::containsConflictMarkers(
        document.render({{0, ConflictHunkChoice::ours}, {1, ConflictHunkChoice::ours}}, "ours", "theirs")));
}

TEST(MergeConflictDocumentTest, DetectsSevenByteMarkers)
{
    // A marker is exactly seven bytes at the start of a line, followed by a space, a line ending
    // or the end of the data. An eighth sign, a letter right after or a leading space rules it
    // out, and a line of equals signs does not count by itself. The 32-byte markers of the parser
    // are not reported either.
    const struct {
        QByteArray data;
        bool markers;
    } cases[] = {
        {"<<<<<<<", true},
        {"a\n<<<<<<< main\nb", true},
        {">>>>>>>\r\n", true},
        {"x\n>>>>>>> theirs", true},
        {"<<<<<<<<\n", false},
        {"=======\n", false},
        {"<<<<<<<a\n", false},
        {QByteArray(32, '<') + " ours\n", false},
        {" <<<<<<<\n", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MergeConflictDocument::containsConflictMarkers(c.data), c.markers) << c.data.toStdString();
}

TEST(MergeConflictDocumentTest, MergeabilityOfVersions)
{
    // Within this test the name hides the helper function above and stands for plain bytes.
    const QByteArray resolvedText = "text\n";
    // The zero byte sits at offset 8,000 here and at 7,999 below, on either side of the limit:
    // only the first 8,000 bytes are searched for one.
    QByteArray lateZero(8000, 'a');
    lateZero.append('\0');
    QByteArray earlyZero(7999, 'a');
    earlyZero.append('\0');
    const ConflictStageEntry regular{2, QStringLiteral("100644"), QStringLiteral("1")};
    const struct {
        const char *name;
        QList<ConflictStageEntry> stages;
        std::optional<QByteArray> base, ours, theirs;
        bool binary;
        bool mergeable;
    } cases[] = {
        {"text", {regular}, std::nullopt, resolvedText, resolvedText, false, true},
        {"ours missing", {regular}, resolvedText, std::nullopt, resolvedText, false, false},
        {"theirs missing", {regular}, resolvedText, resolvedText, std::nullopt, false, false},
        {"zero byte at 7,999 in base", {regular}, earlyZero, resolvedText, resolvedText, true, false},
        {"zero byte at 8,000", {regular}, lateZero, lateZero, lateZero, false, true},
        {"gitlink stage", {regular, {3, QStringLiteral("160000"), QStringLiteral("2")}}, resolvedText, resolvedText, resolvedText, false, false},
        {"symlink stage", {{1, QStringLiteral("120000"), QStringLiteral("3")}, regular}, resolvedText, resolvedText, resolvedText, false, false},
    };
    for (const auto &c : cases) {
        // A missing base does not prevent a text merge, but a missing side does. One binary
        // version is enough to block it, even if that is the base. A gitlink or symlink in any
        // stage blocks it as well, although the content is text and isBinary() stays false.
        const ConflictFileVersions versions{QStringLiteral("f"), c.stages, c.base, c.ours, c.theirs, std::nullopt};
        EXPECT_EQ(versions.isBinary(), c.binary) << c.name;
        EXPECT_EQ(versions.isTextMergeable(), c.mergeable) << c.name;
    }
}

TEST(MergeConflictDocumentTest, ChoiceNames)
{
    QStringList titles;
    for (const ConflictHunkChoice choice : allConflictHunkChoices()) {
        // Each raw value must lead back to its own choice, so two choices cannot share one.
        EXPECT_EQ(conflictHunkChoiceFromRawValue(rawValue(choice)), choice);
        titles.append(title(choice));
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Ours"), QStringLiteral("Theirs"), QStringLiteral("Both (Ours First)"),
                                   QStringLiteral("Both (Theirs First)")}));
    // Titles are for display and are not accepted as raw values.
    EXPECT_FALSE(conflictHunkChoiceFromRawValue(QStringLiteral("Ours")));
}

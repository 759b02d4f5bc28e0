/*
 * Pins the exact wording of the text that describes a diff line or a hunk in words, with lineLabel
 * and hunkLabel called directly on plain values.
 */
#include "Diff/DiffAccessibilityText.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::DiffAccessibilityText;

TEST(DiffAccessibilityTextTest, LineLabels)
{
    struct Case {
        DiffLineKind kind;
        qint64 oldLine;
        qint64 newLine;
        QString code;
        QString expected;
    };
    // An addition shows its new number and a deletion its old one. A context line shows the new
    // number, or the old one when the new is 0, as in the third case; 0 stands for no number.
    const Case cases[] = {
        {DiffLineKind::addition, 0, 12, QStringLiteral("  let x = 1"), QStringLiteral("Added line 12: let x = 1")},
        {DiffLineKind::deletion, 4, 0, QStringLiteral("\tgone\t"), QStringLiteral("Removed line 4: gone")},
        {DiffLineKind::context, 7, 0, QStringLiteral("old side"), QStringLiteral("Line 7: old side")},
        {DiffLineKind::context, 7, 9, QStringLiteral("both"), QStringLiteral("Line 9: both")},
        {DiffLineKind::context, 3, 3, QStringLiteral("   "), QStringLiteral("Line 3: blank")},
        {DiffLineKind::fileHeader, 0, 0, QStringLiteral("diff --git a/x b/x"), QStringLiteral("File: diff --git a/x b/x")},
        {DiffLineKind::hunkHeader, 0, 0, QStringLiteral("@@ -1 +1 @@"), QStringLiteral("Chunk header: @@ -1 +1 @@")},
        {DiffLineKind::noNewlineMarker, 0, 0, QStringLiteral("ignored"), QStringLiteral("No newline at end of file")},
        // Only spaces and tabs are trimmed; text that looks like a placeholder stays as it is.
        {DiffLineKind::addition, 0, 2, QStringLiteral("\n%1 %2\n"), QStringLiteral("Added line 2: \n%1 %2\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineLabel(c.kind, c.oldLine, c.newLine, c.code), c.expected) << c.expected.toStdString();
}

TEST(DiffAccessibilityTextTest, HunkLabels)
{
    EXPECT_EQ(hunkLabel(2, 5, 10, 3, 10, 5, true, true), QStringLiteral("Chunk 2 of 5, new lines 10 to 14, staged, reviewed"));
    // With no new lines the old range is named instead, ending at start + count - 1: 20 + 3 - 1 =
    // 22.
    EXPECT_EQ(hunkLabel(1, 1, 20, 3, 19, 0, false, false), QStringLiteral("Chunk 1 of 1, removes lines 20 to 22"));
    EXPECT_EQ(hunkLabel(1, 1, 20, 1, 19, 0, false, true), QStringLiteral("Chunk 1 of 1, removes lines 20 to 20, reviewed"));
    // Both counts are 0 here, and the end is kept from falling below the start, so the text says
    // 20 to 20 and not 20 to 19.
    EXPECT_EQ(hunkLabel(1, 1, 20, 0, 19, 0, false, false), QStringLiteral("Chunk 1 of 1, removes lines 20 to 20"));
    EXPECT_EQ(hunkLabel(3, 4, 7, 0, 8, 1, true, false), QStringLiteral("Chunk 3 of 4, new lines 8 to 8, staged"));
}

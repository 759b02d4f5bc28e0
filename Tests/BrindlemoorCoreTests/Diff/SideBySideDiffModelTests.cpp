/*
 * Turns unified diff text into side-by-side rows and compares them in a compact text form. The
 * bytes go through DiffParser::parse into SideBySideDiffModel::build, whose second argument limits
 * how many line pairs get word highlights, and describe then prints the rows. That text leaves out
 * highlight ranges, line counts and header row lookups, so tests of these read the model directly.
 * The last test covers the names of the layout modes.
 */
#include "Diff/DiffParser.h"
#include "Diff/SideBySideDiffModel.h"

#include "Support/TestRepository.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

using Ranges = QList<Utf16Range>;

// One row as "kind file/hunk left right", a cell as "line:number" with "$" when no line feed follows.
QString describe(const SideBySideRow &row)
{
    // Indexed by the numeric value of the row kind, so the letters must stay in the order of that
    // enum: file header, hunk header, context, facing change, deletion, addition.
    static const char *const kinds[] = {"F", "H", "C", "M", "D", "A"};
    auto cell = [](const std::optional<SideBySideCell> &c) {
        if (!c)
            return QStringLiteral("-");
        return QStringLiteral("%1:%2%3").arg(c->lineIndex).arg(c->lineNumber).arg(c->hasNoNewlineMarker ? "$" : "");
    };
    QString text = QStringLiteral("%1 %2/%3").arg(QLatin1String(kinds[int(row.kind)])).arg(row.fileIndex).arg(row.hunkIndex);
    // File and hunk headers span both sides, so they end here with their document line and without
    // cells.
    if (row.headerLineIndex)
        return text + QStringLiteral(" @%1").arg(*row.headerLineIndex);
    return text + u' ' + cell(row.left) + u' ' + cell(row.right);
}

QStringList describe(const SideBySideDiffModel &model)
{
    QStringList rows;
    for (const SideBySideRow &row : model.rows)
        rows.append(describe(row));
    return rows;
}

// Four lines long, so the first hunk header after it has index 4 and its first body line index 5.
const QByteArray kSideBySideHeader = "diff --git a/f b/f\nindex 1111111..2222222 100644\n--- a/f\n+++ b/f\n";

} // namespace

TEST(SideBySideDiffModelTest, EmptyDocumentsAndFileHeaders)
{
    EXPECT_EQ(SideBySideDiffModel::build(DiffParser::parse({}), 20000), SideBySideDiffModel::empty);
    EXPECT_TRUE(SideBySideDiffModel::empty.rows.isEmpty());

    // A file row belongs to no hunk, which shows as hunk index -1.
    EXPECT_EQ(describe(SideBySideDiffModel::build(DiffParser::parse("diff --git a/x b/x\n"), 20000)),
              QStringList{"F 0/-1 @0"});
    // A header of four lines makes one row at its first line; a mode change without hunks still has its row.
    const QByteArray twoFiles = kSideBySideHeader + "@@ -1 +1 @@\n-a\n+b\n"
                                          "diff --git a/m b/m\nold mode 100644\nnew mode 100755\n";
    EXPECT_EQ(describe(SideBySideDiffModel::build(DiffParser::parse(twoFiles), 20000)),
              (QStringList{"F 0/-1 @0", "H 0/0 @4", "M 0/0 5:1 6:1", "F 1/-1 @7"}));
    // Lines before the first file header are not a file of their own.
    EXPECT_TRUE(SideBySideDiffModel::build(DiffParser::parse("stray text\n"), 20000).rows.isEmpty());
}

TEST(SideBySideDiffModelTest, ChangeRunsBecomeFacingRowsThenTheSurplus)
{
    // The numbers on the right are document line indexes, the same ones that come first in the
    // described cells.
    const QByteArray diff = kSideBySideHeader + "@@ -1,9 +1,10 @@\n" // 4
                                      "-r1\n-r2\n+a1\n+a2\n+a3\n" // 5-9
                                      " c\n"                      // 10
                                      "-r3\n+a4\n-r4\n+a5\n"      // 11-14
                                      "+lead\n"                   // 15
                                      " c2\n"                     // 16
                                      "-r5\n-r6\n-r7\n+a6\n";     // 17-20
    // Within a run the first removal faces the first addition, the second the second, and what is
    // left over gets rows with one empty side. A removal that follows an addition starts a new
    // run, so r3 faces a4 and r4 faces a5.
    const SideBySideDiffModel model = SideBySideDiffModel::build(DiffParser::parse(diff), 20000);
    EXPECT_EQ(describe(model), (QStringList{
                                   "F 0/-1 @0",
                                   "H 0/0 @4",
                                   "M 0/0 5:1 7:1",
                                   "M 0/0 6:2 8:2",
                                   "A 0/0 - 9:3",
                                   "C 0/0 10:3 10:4",
                                   "M 0/0 11:4 12:5",
                                   "M 0/0 13:5 14:6",
                                   "A 0/0 - 15:7", // additions with no removal before them stand alone
                                   "C 0/0 16:6 16:8",
                                   "M 0/0 17:7 20:9",
                                   "D 0/0 18:8 -",
                                   "D 0/0 19:9 -",
                               }));
    // Lines are counted, not rows. The five facing rows count once on each side; two lone
    // additions and two lone deletions bring both totals to 7.
    EXPECT_EQ(model.additions, 7);
    EXPECT_EQ(model.deletions, 7);
    // Maps a hunk index to the row of its header. Row 0 is the file header, so the first hunk is
    // at row 1; a hunk that does not exist gives no value.
    EXPECT_EQ(model.headerRow(0), 1);
    EXPECT_EQ(model.headerRow(1), std::nullopt);
    EXPECT_EQ(model.rows[2].left->kind, DiffLineKind::deletion);
    EXPECT_EQ(model.rows[2].right->kind, DiffLineKind::addition);
}

TEST(SideBySideDiffModelTest, NoNewlineMarkersFlagTheLineBeforeThem)
{
    // The marker lines take up document indexes 7 and 10 but make no rows. The one between "-last"
    // and "+last" does not split the run, so 6 still faces 8.
    const QByteArray diff = kSideBySideHeader + "@@ -1,2 +1,2 @@\n"
                                      " same\n"
                                      "-last\n"
                                      "\\ No newline at end of file\n"
                                      "+last\n"
                                      "+more\n"
                                      "\\ No newline at end of file\n";
    EXPECT_EQ(describe(SideBySideDiffModel::build(DiffParser::parse(diff), 20000)),
              (QStringList{"F 0/-1 @0", "H 0/0 @4", "C 0/0 5:1 5:1", "M 0/0 6:2$ 8:2", "A 0/0 - 9:3$"}));
}

TEST(SideBySideDiffModelTest, WordHighlightsAreBoundedByBudgetAndLineLength)
{
    const QByteArray longLine(2049 - 1, 'x'); // with its marker: 2049 display bytes
    const QByteArray diff = kSideBySideHeader + "@@ -1,4 +1,4 @@\n"
                                      "-" + longLine + "\n+" + longLine + "y\n"
                                      " c\n"
                                      "-let x = 1\n+let x = 2\n"
                                      " c\n"
                                      "-let y = 1\n+let y = 2\n";
    const DiffDocument document = DiffParser::parse(diff);
    // Makes sure that the first removal really has the length this test is about, before anything
    // is concluded from missing highlights.
    ASSERT_EQ(document.lines[5].displayByteLength, 2049);

    // The over-long pair gets no ranges and leaves the one-pair budget to the next pair.
    const SideBySideDiffModel one = SideBySideDiffModel::build(document, 1);
    // The rows are file, hunk, long pair, context, x pair, context and y pair, so the three pairs
    // sit at rows 2, 4 and 6.
    ASSERT_EQ(one.rows.size(), 7);
    EXPECT_TRUE(one.rows[2].left->highlightRanges.isEmpty());
    EXPECT_TRUE(one.rows[2].right->highlightRanges.isEmpty());
    // Offsets count from the text after the diff marker: in "let x = 1" the digit is at 8 and is
    // one unit long.
    EXPECT_EQ(one.rows[4].left->highlightRanges, (Ranges{{8, 1}}));
    EXPECT_EQ(one.rows[4].right->highlightRanges, (Ranges{{8, 1}}));
    // The x pair has used up the budget of one, so the y pair gets nothing.
    EXPECT_TRUE(one.rows[6].left->highlightRanges.isEmpty());

    const SideBySideDiffModel all = SideBySideDiffModel::build(document, 20000);
    EXPECT_EQ(all.rows[6].right->highlightRanges, (Ranges{{8, 1}}));

    for (qint64 budget : {0, -5}) {
        // Binding to the rows member keeps the temporary model alive until the loop ends.
        for (const SideBySideRow &row : SideBySideDiffModel::build(document, budget).rows) {
            EXPECT_TRUE(!row.left || row.left->highlightRanges.isEmpty());
            EXPECT_TRUE(!row.right || row.right->highlightRanges.isEmpty());
        }
    }
}

TEST(SideBySideDiffModelTest, RealGitDiffOfTwoFiles)
{
    TestRepository repository = TestRepository::init();
    // This name sorts before gone.txt, so it is file 0 in git's output. Its space also has to get
    // through the header parsing.
    repository.writeFile(QStringLiteral("a b.txt"), "one\r\ntwo\r\nthree\r\n");
    repository.writeFile(QStringLiteral("gone.txt"), "bye\n");
    repository.commitAll(QStringLiteral("base"));
    repository.writeFile(QStringLiteral("a b.txt"), "one\r\ntwo changed\r\nthree\r\n");
    repository.removeFile(QStringLiteral("gone.txt"));
    const DiffDocument document = DiffParser::parse(repository.git({QStringLiteral("diff")}));

    const SideBySideDiffModel model = SideBySideDiffModel::build(document, 20000);
    // Keeps the kind and the file/hunk pair and drops the line positions, which depend on how many
    // header lines git writes.
    QStringList kinds;
    for (const QString &row : describe(model))
        kinds.append(row.section(u' ', 0, 1));
    // Hunk indexes run on across files: the hunk of the second file is 1, not 0.
    EXPECT_EQ(kinds, (QStringList{"F 0/-1", "H 0/0", "C 0/0", "M 0/0", "C 0/0", "F 1/-1", "H 1/1", "D 1/1"}));
    // The carriage return is not part of the compared text.
    EXPECT_EQ(model.rows[3].left->highlightRanges, Ranges{});
    // " changed" was inserted after "two", so the new side has eight units from offset 3 and the
    // old side has nothing to mark.
    EXPECT_EQ(model.rows[3].right->highlightRanges, (Ranges{{3, 8}}));
    EXPECT_EQ(model.headerRow(1), 6);
    EXPECT_EQ(model.additions, 1);
    EXPECT_EQ(model.deletions, 2);
}

TEST(SideBySideDiffModelTest, LayoutModes)
{
    EXPECT_EQ(allDiffLayoutModes.size(), 2u);
    EXPECT_EQ(allDiffLayoutModes[0], DiffLayoutMode::unified);
    // Raw values are matched exactly, including case. They differ from the titles, so neither the
    // title "Split" nor "SideBySide" is accepted below.
    EXPECT_EQ(diffLayoutModeFromRawValue(QStringLiteral("sideBySide")), DiffLayoutMode::sideBySide);
    EXPECT_EQ(diffLayoutModeFromRawValue(QStringLiteral("unified")), DiffLayoutMode::unified);
    EXPECT_EQ(title(DiffLayoutMode::sideBySide), QStringLiteral("Split"));
    EXPECT_EQ(title(DiffLayoutMode::unified), QStringLiteral("Unified"));
    EXPECT_EQ(rawValue(DiffLayoutMode::sideBySide), QStringLiteral("sideBySide"));
    EXPECT_EQ(diffLayoutModeFromRawValue(QStringLiteral("Split")), std::nullopt);
    EXPECT_EQ(diffLayoutModeFromRawValue(QStringLiteral("SideBySide")), std::nullopt);
}

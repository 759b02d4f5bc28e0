/*
 * Checks the selection of changed lines by keyboard in a diff. The selection holds a cursor, an
 * anchor, a set of line indices and an optional hunk; the rows passed in tell which lines exist
 * and which hunk they belong to. Moves, hunk jumps, select-all and an adopted mouse selection
 * change that state, and stageTarget reads it to say what would be staged.
 */
#include "Diff/DiffKeyboardSelection.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

using Direction = DiffKeyboardSelection::Direction;

DiffSelectionRow row(qint64 line, DiffLineKind kind, qint64 hunk)
{
    return DiffSelectionRow{line, kind, hunk};
}

// Line indices as a document would number them:
//  0 file header, 1 hunk 0 header, 2 context, 3 -, 4 context, 5 +,
//  6 hunk 1 header, 7 context, 8 -, 9 +,
//  10 hunk 2 header, 11 +, 12 +, 13 context
QList<DiffSelectionRow> threeHunks()
{
    using K = DiffLineKind;
    return {row(0, K::fileHeader, -1), row(1, K::hunkHeader, 0), row(2, K::context, 0),  row(3, K::deletion, 0),
            row(4, K::context, 0),     row(5, K::addition, 0),   row(6, K::hunkHeader, 1), row(7, K::context, 1),
            row(8, K::deletion, 1),    row(9, K::addition, 1),   row(10, K::hunkHeader, 2), row(11, K::addition, 2),
            row(12, K::addition, 2),   row(13, K::context, 2)};
}

DiffKeyboardSelection single(qint64 line, qint64 hunk)
{
    // The fields are cursor, anchor, selected lines and hunk, in this order; a single line is its
    // own anchor.
    return DiffKeyboardSelection{line, line, {line}, hunk};
}

} // namespace

TEST(DiffKeyboardSelectionTest, OnlyChangedLinesOfHunksAreSelectable)
{
    EXPECT_TRUE(row(1, DiffLineKind::addition, 0).isSelectable());
    EXPECT_TRUE(row(1, DiffLineKind::deletion, 3).isSelectable());
    // Hunk -1 means that the row lies outside any hunk, so even an addition there cannot be
    // selected.
    EXPECT_FALSE(row(1, DiffLineKind::addition, -1).isSelectable());
    EXPECT_FALSE(row(1, DiffLineKind::context, 0).isSelectable());
    EXPECT_FALSE(row(1, DiffLineKind::noNewlineMarker, 0).isSelectable());
}

TEST(DiffKeyboardSelectionTest, MoveWithoutCursorTakesFirstOrLastChangedLine)
{
    const auto rows = threeHunks();
    DiffKeyboardSelection selection;
    // Without a cursor, down starts at the top and up at the bottom; extending makes no
    // difference, as there is no anchor to extend from.
    selection.move(Direction::down, false, rows);
    EXPECT_EQ(selection, single(3, 0));

    selection = {};
    selection.move(Direction::up, true, rows);
    EXPECT_EQ(selection, single(12, 2));

    // A cursor that is not among the rows counts as none.
    selection = single(99, 5);
    selection.move(Direction::down, false, rows);
    EXPECT_EQ(selection, single(3, 0));

    for (const QList<DiffSelectionRow> &nothingSelectable :
         {QList<DiffSelectionRow>{}, QList<DiffSelectionRow>{row(0, DiffLineKind::fileHeader, -1),
                                                             row(1, DiffLineKind::context, 0)}}) {
        DiffKeyboardSelection untouched;
        untouched.move(Direction::down, false, nothingSelectable);
        EXPECT_EQ(untouched, DiffKeyboardSelection{});
    }
}

TEST(DiffKeyboardSelectionTest, MoveCrossesHunksButExtendingStopsAtTheirBorder)
{
    const auto rows = threeHunks();

    DiffKeyboardSelection selection = single(5, 0);
    selection.move(Direction::down, false, rows);
    EXPECT_EQ(selection, single(8, 1)); // past context and header rows

    selection = single(5, 0);
    selection.move(Direction::down, true, rows);
    EXPECT_EQ(selection, single(5, 0)); // hunk 1's header ends the scan

    selection = single(8, 1);
    selection.move(Direction::up, true, rows);
    EXPECT_EQ(selection, single(8, 1)); // its own header is passed over, hunk 0's change stops it

    selection = single(12, 2);
    selection.move(Direction::down, false, rows);
    EXPECT_EQ(selection, single(12, 2)); // the last changed line stays
}

TEST(DiffKeyboardSelectionTest, ExtendingSelectsChangedLinesBetweenAnchorAndCursor)
{
    const auto rows = threeHunks();
    DiffKeyboardSelection selection = single(3, 0);
    selection.move(Direction::down, true, rows);
    EXPECT_EQ(selection, (DiffKeyboardSelection{5, 3, {3, 5}, 0})); // context line 4 left out

    // A cursor without an anchor takes its starting line as the anchor.
    selection = DiffKeyboardSelection{11, std::nullopt, {11}, 2};
    selection.move(Direction::down, true, rows);
    EXPECT_EQ(selection, (DiffKeyboardSelection{12, 11, {11, 12}, 2}));

    // Shrinking back towards the anchor.
    selection.move(Direction::up, true, rows);
    // The set is built anew from anchor to cursor, so 12 drops out when the cursor returns to 11.
    EXPECT_EQ(selection, (DiffKeyboardSelection{11, 11, {11}, 2}));
}

TEST(DiffKeyboardSelectionTest, JumpHunkSelectsTheWholeNeighbouringHunk)
{
    const auto rows = threeHunks();
    DiffKeyboardSelection selection = single(12, 2);
    // A jump selects every changed line of the hunk it reaches and puts both cursor and anchor on
    // the first of them: 8 and 9 in hunk 1, with the cursor on 8.
    selection.jumpHunk(Direction::up, rows);
    EXPECT_EQ(selection, (DiffKeyboardSelection{8, 8, {8, 9}, 1}));

    selection.jumpHunk(Direction::down, rows);
    EXPECT_EQ(selection, (DiffKeyboardSelection{11, 11, {11, 12}, 2}));

    selection.jumpHunk(Direction::down, rows);
    EXPECT_EQ(selection, (DiffKeyboardSelection{11, 11, {11, 12}, 2})); // no hunk below

    selection = {};
    selection.jumpHunk(Direction::up, rows);
    EXPECT_EQ(selection, (DiffKeyboardSelection{11, 11, {11, 12}, 2})); // the last changed line's hunk
}

TEST(DiffKeyboardSelectionTest, SelectHunkAndSelectAll)
{
    const auto rows = threeHunks();
    DiffKeyboardSelection selection = single(3, 0);
    selection.selectHunk(7, rows);
    EXPECT_EQ(selection, single(3, 0)); // no such hunk: unchanged

    selection.selectAll(rows);
    // The anchor is on the first changed line and the cursor on the last. The lines come from
    // three hunks, so no single hunk is recorded; below, with the rows of hunk 1 alone, it is.
    EXPECT_EQ(selection, (DiffKeyboardSelection{12, 3, {3, 5, 8, 9, 11, 12}, std::nullopt}));

    const QList<DiffSelectionRow> oneHunk = rows.mid(6, 4);
    selection.selectAll(oneHunk);
    EXPECT_EQ(selection, (DiffKeyboardSelection{9, 8, {8, 9}, 1}));

    // Nothing here is a changed line, so select-all clears the earlier selection instead of
    // leaving it.
    selection.selectAll({row(0, DiffLineKind::context, 0)});
    EXPECT_EQ(selection, DiffKeyboardSelection{});
}

TEST(DiffKeyboardSelectionTest, AdoptTakesOverAMouseSelection)
{
    DiffKeyboardSelection selection;
    // The highest line becomes the cursor and, with no anchor given, the lowest becomes the
    // anchor, whatever the order of the input.
    selection.adopt({7, 4, 9}, 2, std::nullopt);
    EXPECT_EQ(selection, (DiffKeyboardSelection{9, 4, {4, 7, 9}, 2}));

    selection.adopt({7, 4, 9}, std::nullopt, 7);
    EXPECT_EQ(selection, (DiffKeyboardSelection{9, 7, {4, 7, 9}, std::nullopt}));

    // An empty set resets everything, also the hunk and anchor passed along with it.
    selection.adopt({}, 2, 7);
    EXPECT_EQ(selection, DiffKeyboardSelection{});
}

TEST(DiffKeyboardSelectionTest, StageTargetFollowsTheSelection)
{
    using S = DiffKeyboardSelection;
    const auto rows = threeHunks();
    DiffKeyboardSelection selection;
    EXPECT_EQ(selection.stageTarget(rows), S::StageTarget{S::NoStageTarget{}});

    selection.selectHunk(2, rows);
    EXPECT_EQ(selection.stageTarget(rows), S::StageTarget{S::HunkStageTarget{2}});

    selection.selectedLines.erase(12);
    EXPECT_EQ(selection.stageTarget(rows), (S::StageTarget{S::LinesStageTarget{2, {11}}}));

    // Indices without a row stay in the set that is staged.
    selection.selectedLines = {11, 50};
    EXPECT_EQ(selection.stageTarget(rows), (S::StageTarget{S::LinesStageTarget{2, {11, 50}}}));

    selection.selectedLines = {8, 11};
    EXPECT_EQ(selection.stageTarget(rows), (S::StageTarget{S::MultipleHunksStageTarget{{1, 2}}}));

    selection.selectedLines = {0, 50}; // a file header and a line that is not shown
    EXPECT_EQ(selection.stageTarget(rows), S::StageTarget{S::NoStageTarget{}});
}

/*
 * Keeps a keyboard-driven selection of diff rows and works out what staging it would cover. The
 * state holds line indices, not row positions; rows are passed in and the cursor and anchor are
 * looked up in them again, so the list may differ between calls. Plain moves and hunk jumps
 * replace the selection, while extended moves stretch or shrink a range between anchor and cursor
 * within one hunk. The stage target is derived from the selected lines and the rows without
 * changing either.
 */
#include "Diff/DiffKeyboardSelection.h"

namespace brindlemoor {

namespace {

// A line that has no row gives the same answer as no line at all, so callers treat a cursor that
// has vanished from the rows as unset.
std::optional<qsizetype> rowPosition(const QList<DiffSelectionRow> &rows, std::optional<qint64> lineIndex)
{
    if (!lineIndex)
        return std::nullopt;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].lineIndex == *lineIndex)
            return i;
    }
    return std::nullopt;
}

const DiffSelectionRow *firstSelectable(const QList<DiffSelectionRow> &rows)
{
    for (const DiffSelectionRow &row : rows) {
        if (row.isSelectable())
            return &row;
    }
    return nullptr;
}

const DiffSelectionRow *lastSelectable(const QList<DiffSelectionRow> &rows)
{
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (rows[i].isSelectable())
            return &rows[i];
    }
    return nullptr;
}

// Where a move starts when there is no cursor: down enters from the top, up from the bottom.
const DiffSelectionRow *endSelectable(DiffKeyboardSelection::Direction direction, const QList<DiffSelectionRow> &rows)
{
    return direction == DiffKeyboardSelection::Direction::down ? firstSelectable(rows) : lastSelectable(rows);
}

} // namespace

void DiffKeyboardSelection::clear()
{
    cursor.reset();
    anchor.reset();
    selectedLines.clear();
    selectedHunk.reset();
}

// Cursor and anchor meet on this row, so a following extended move measures its range from here.
void DiffKeyboardSelection::selectRow(const DiffSelectionRow &row)
{
    cursor = row.lineIndex;
    anchor = row.lineIndex;
    selectedLines = {row.lineIndex};
    selectedHunk = row.hunkIndex;
}

void DiffKeyboardSelection::move(Direction direction, bool extend, const QList<DiffSelectionRow> &rows)
{
    const std::optional<qsizetype> position = rowPosition(rows, cursor);
    // Without a usable cursor the move only enters the list, even when extending was asked for.
    if (!position) {
        if (const DiffSelectionRow *row = endSelectable(direction, rows))
            selectRow(*row);
        return;
    }

    const std::optional<qsizetype> anchorPosition = rowPosition(rows, anchor);
    // The anchor's hunk bounds an extended move; the cursor's row stands in when the anchor has no
    // row.
    const qint64 referenceHunk = rows[anchorPosition.value_or(*position)].hunkIndex;
    const qsizetype step = direction == Direction::down ? 1 : -1;
    // Rows that can't be selected are stepped over. Running off either end leaves the selection as
    // it was.
    for (qsizetype i = *position + step; i >= 0 && i < rows.size(); i += step) {
        const DiffSelectionRow &row = rows[i];
        // A range never leaves its hunk: meeting another hunk's header or changes ends the move.
        if (extend && row.hunkIndex != referenceHunk) {
            if (row.kind == DiffLineKind::hunkHeader || row.isSelectable())
                return;
            continue;
        }
        if (!row.isSelectable())
            continue;
        if (!extend) {
            selectRow(row);
            return;
        }
        // Must come before the cursor moves, so that the range starts at the line being left.
        if (!anchor)
            anchor = cursor;
        cursor = row.lineIndex;
        recomputeRange(rows);
        return;
    }
}

void DiffKeyboardSelection::recomputeRange(const QList<DiffSelectionRow> &rows)
{
    const std::optional<qsizetype> anchorPosition = rowPosition(rows, anchor);
    const std::optional<qsizetype> cursorPosition = rowPosition(rows, cursor);
    // Without both ends there is no range to compute, and the lines selected so far stay.
    if (!anchorPosition || !cursorPosition)
        return;
    const qint64 hunk = rows[*anchorPosition].hunkIndex;
    const qsizetype first = std::min(*anchorPosition, *cursorPosition);
    const qsizetype last = std::max(*anchorPosition, *cursorPosition);
    selectedLines.clear();
    for (qsizetype i = first; i <= last; ++i) {
        if (rows[i].isSelectable() && rows[i].hunkIndex == hunk)
            selectedLines.insert(rows[i].lineIndex);
    }
    selectedHunk = hunk;
}

void DiffKeyboardSelection::jumpHunk(Direction direction, const QList<DiffSelectionRow> &rows)
{
    const DiffSelectionRow *target = nullptr;
    if (const std::optional<qsizetype> position = rowPosition(rows, cursor)) {
        const qint64 currentHunk = rows[*position].hunkIndex;
        const qsizetype step = direction == Direction::down ? 1 : -1;
        for (qsizetype i = *position + step; i >= 0 && i < rows.size(); i += step) {
            // Going up, this meets the last selectable row of the hunk above; only its hunk index
            // is used, and selectHunk then puts the cursor on that hunk's first one. With no other
            // hunk in that direction nothing changes.
            if (rows[i].isSelectable() && rows[i].hunkIndex != currentHunk) {
                target = &rows[i];
                break;
            }
        }
    } else {
        target = endSelectable(direction, rows);
    }
    if (target)
        selectHunk(target->hunkIndex, rows);
}

void DiffKeyboardSelection::selectHunk(qint64 hunkIndex, const QList<DiffSelectionRow> &rows)
{
    std::optional<qint64> first;
    std::set<qint64> lines;
    for (const DiffSelectionRow &row : rows) {
        if (row.isSelectable() && row.hunkIndex == hunkIndex) {
            if (!first)
                first = row.lineIndex;
            lines.insert(row.lineIndex);
        }
    }
    // A hunk without selectable rows leaves the current selection untouched.
    if (!first)
        return;
    // Both ends sit on the first line although the whole hunk is selected, so an extended move
    // down afterwards narrows the selection to the first two selectable lines.
    cursor = first;
    anchor = first;
    selectedLines = std::move(lines);
    selectedHunk = hunkIndex;
}

void DiffKeyboardSelection::selectAll(const QList<DiffSelectionRow> &rows)
{
    const DiffSelectionRow *first = nullptr;
    const DiffSelectionRow *last = nullptr;
    bool oneHunk = true;
    std::set<qint64> lines;
    for (const DiffSelectionRow &row : rows) {
        if (!row.isSelectable())
            continue;
        if (!first)
            first = &row;
        else if (row.hunkIndex != first->hunkIndex)
            oneHunk = false;
        last = &row;
        lines.insert(row.lineIndex);
    }
    if (!first) {
        clear();
        return;
    }
    selectedLines = std::move(lines);
    // Set only when every selectable row lies in the same hunk; a selection across several has no
    // single hunk to name.
    selectedHunk = oneHunk ? std::optional(first->hunkIndex) : std::nullopt;
    anchor = first->lineIndex;
    cursor = last->lineIndex;
}

void DiffKeyboardSelection::adopt(const std::set<qint64> &lines, std::optional<qint64> hunk,
                                  std::optional<qint64> anchorLine)
{
    selectedLines = lines;
    // Without lines, the hunk and anchor passed in are ignored, so no cursor is left behind an
    // empty selection.
    if (lines.empty()) {
        cursor.reset();
        anchor.reset();
        selectedHunk.reset();
        return;
    }
    selectedHunk = hunk;
    // The set is sorted, so its ends are the lowest and highest line: 4, 7 and 9 without a given
    // anchor put the anchor on 4 and the cursor on 9.
    anchor = anchorLine ? anchorLine : std::optional(*lines.begin());
    cursor = *lines.rbegin();
}

DiffKeyboardSelection::StageTarget DiffKeyboardSelection::stageTarget(const QList<DiffSelectionRow> &rows) const
{
    if (selectedLines.empty())
        return NoStageTarget{};
    std::set<qint64> hunks;
    for (const DiffSelectionRow &row : rows) {
        // Rows outside every hunk have a negative index and can't be staged. Selected lines that
        // have no row add no hunk either.
        if (row.hunkIndex >= 0 && selectedLines.contains(row.lineIndex))
            hunks.insert(row.hunkIndex);
    }
    if (hunks.empty())
        return NoStageTarget{};
    if (hunks.size() > 1)
        return MultipleHunksStageTarget{std::move(hunks)};

    const qint64 hunk = *hunks.begin();
    std::set<qint64> hunkLines;
    for (const DiffSelectionRow &row : rows) {
        if (row.isSelectable() && row.hunkIndex == hunk)
            hunkLines.insert(row.lineIndex);
    }
    // Only an exact match counts as the whole hunk: if its selectable lines are 10, 12 and 13,
    // selecting all three yields the hunk, and selecting 10 and 12 yields those lines.
    if (hunkLines == selectedLines)
        return HunkStageTarget{hunk};
    return LinesStageTarget{hunk, selectedLines};
}

} // namespace brindlemoor

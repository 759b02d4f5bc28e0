#pragma once
// Keyboard selection in the text diff view: a cursor over changed lines, ranges inside one hunk, hunk
// jumps, and what a stage key press acts on, over the rows the view shows in display order.

#include "Diff/DiffDocument.h"

#include <QList>

#include <optional>
#include <set>
#include <variant>

namespace brindlemoor {

struct DiffSelectionRow {
    qint64 lineIndex = 0; // into DiffDocument::lines
    DiffLineKind kind = DiffLineKind::context;
    qint64 hunkIndex = -1;

    // Only changed lines that belong to a hunk can be staged on their own.
    [[nodiscard]] bool isSelectable() const
    {
        return (kind == DiffLineKind::addition || kind == DiffLineKind::deletion) && hunkIndex >= 0;
    }
    bool operator==(const DiffSelectionRow &) const = default;
};

struct DiffKeyboardSelection {
    enum class Direction { up, down };

    struct NoStageTarget {
        bool operator==(const NoStageTarget &) const = default;
    };
    struct HunkStageTarget {
        qint64 hunk = 0;
        bool operator==(const HunkStageTarget &) const = default;
    };
    struct LinesStageTarget {
        qint64 hunk = 0;
        std::set<qint64> lines;
        bool operator==(const LinesStageTarget &) const = default;
    };
    // Selected lines spread over several hunks: the hunks they lie in.
    struct MultipleHunksStageTarget {
        std::set<qint64> hunks;
        bool operator==(const MultipleHunksStageTarget &) const = default;
    };
    using StageTarget = std::variant<NoStageTarget, HunkStageTarget, LinesStageTarget, MultipleHunksStageTarget>;

    std::optional<qint64> cursor; // line index of the row the keyboard is on
    std::optional<qint64> anchor; // line index where a range selection started
    std::set<qint64> selectedLines;
    std::optional<qint64> selectedHunk;

    void clear();
    void move(Direction direction, bool extend, const QList<DiffSelectionRow> &rows);
    void jumpHunk(Direction direction, const QList<DiffSelectionRow> &rows);
    void selectHunk(qint64 hunkIndex, const QList<DiffSelectionRow> &rows);
    void selectAll(const QList<DiffSelectionRow> &rows);
    // Takes over a selection made with the mouse.
    void adopt(const std::set<qint64> &lines, std::optional<qint64> hunk, std::optional<qint64> anchorLine);
    [[nodiscard]] StageTarget stageTarget(const QList<DiffSelectionRow> &rows) const;

    bool operator==(const DiffKeyboardSelection &) const = default;

private:
    void selectRow(const DiffSelectionRow &row);
    void recomputeRange(const QList<DiffSelectionRow> &rows);
};

} // namespace brindlemoor

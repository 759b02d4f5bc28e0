#pragma once
// The graph column of the history: a row's lanes, bends and commit dot drawn from the edges the lane
// engine computed for it, the straight lane stubs through a month header, and the graph as words for
// assistive technology. Only drawing; the layout is the engine's.

#include "Theme/ViewTheme.h"

#include "History/CommitGraph.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <utility>
#include <vector>

class QPainter;

namespace brindlemoor {

namespace CommitGraphLanes {

inline constexpr double laneSpacing = 11.0;
inline constexpr double lineWidth = 1.9;
inline constexpr double nodeRadius = 3.4;
inline constexpr double mergeNodeRadius = 3.75;
// Dots of commits in lanes beyond this one are pinned to it; their edges keep their true lanes.
inline constexpr qint64 lastDrawnLane = 10;

// The centre line of lane `column`, from the column's left edge.
[[nodiscard]] constexpr double laneX(qint64 column)
{
    return laneSpacing + laneSpacing * static_cast<double>(column);
}
// The width the graph column takes for lanes up to `maxColumn`: at most eleven lanes are room for.
[[nodiscard]] double columnWidth(qint64 maxColumn);

// The eight lane colours; a colour index picks |index| mod 8.
[[nodiscard]] QColor laneColor(qint64 colorIndex);

struct LaneStroke {
    QPainterPath path;
    QColor color;
};

// The strokes of one row in drawing order: passing lanes, then incoming, then edges to parents;
// coordinates from the top-left of a column `height` tall.
[[nodiscard]] std::vector<LaneStroke> rowStrokes(const CommitGraphRow &row, double height);
[[nodiscard]] QPointF dotCenter(const CommitGraphRow &row, double height);
[[nodiscard]] double dotRadius(const CommitGraphRow &row);

// Draws the row into `rect`, clipped to it. `emphasized`: the row is selected in a focused table.
void paintRow(QPainter &painter, const QRectF &rect, const CommitGraphRow &row, bool emphasized,
              const ViewColors &colors);
// Straight stubs of the lanes that continue through a header; lanes beyond the last drawn are left out.
void paintHeaderLanes(QPainter &painter, const QRectF &rect, const std::vector<std::pair<qint64, qint64>> &lanes);

// "lane 2 of 3, merge commit, 1 other branch alongside", as a screen reader says it.
[[nodiscard]] QString accessibleValue(const CommitGraphRow &row);

} // namespace CommitGraphLanes

} // namespace brindlemoor

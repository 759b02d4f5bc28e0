/*
 * Turns the edges of a history row into coloured paths and paints them with the commit dot on top.
 * paintRow gets its paths from rowStrokes, which shapes each one with edgePath; both work in
 * coordinates local to the row's top-left corner. Incoming edges end at half height, where the dot
 * sits, and edges to parents start there, so the two halves meet under it. The graph's wording for
 * screen readers comes from the same row data.
 */
#include "CommitViews/CommitGraphLanes.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace brindlemoor::CommitGraphLanes {

namespace {

// Between different lanes, each control point shares its x with the nearer end, which keeps both
// ends vertical. `lead` and `trail` are fractions of the stretch from `bend` to `bottom`: a
// passing edge in a row 24 high bends at 12, with control points at 12 + 12 * 0.62 = 19.44 and 12
// + 12 * 0.38 = 16.56.
QPainterPath edgePath(const GraphEdge &edge, double top, double bottom, double bend, double lead, double trail)
{
    const double from = laneX(edge.fromColumn);
    const double to = laneX(edge.toColumn);
    QPainterPath path(QPointF(from, top));
    if (edge.fromColumn == edge.toColumn) {
        path.lineTo(to, bottom);
        return path;
    }
    // A bend leaves its lane vertically and arrives in the other one vertically.
    const double span = bottom - bend;
    // Incoming edges and edges to parents pass `bend` equal to `top`, so they curve from their
    // first point.
    if (bend > top)
        path.lineTo(from, bend);
    path.cubicTo(QPointF(from, bend + span * lead), QPointF(to, bend + span * trail), QPointF(to, bottom));
    return path;
}

} // namespace

// Leaves 12 units to the right of the last lane's centre: maxColumn 2 gives 45 with that lane at
// 33, and 10 or more gives 133. Negative input counts as lane 0.
double columnWidth(qint64 maxColumn)
{
    return static_cast<double>(std::clamp<qint64>(maxColumn, 0, lastDrawnLane)) * laneSpacing + 23.0;
}

QColor laneColor(qint64 colorIndex)
{
    static const std::array<QColor, 8> palette{
        QColor::fromRgbF(0.25F, 0.56F, 0.90F), QColor::fromRgbF(0.84F, 0.38F, 0.38F),
        QColor::fromRgbF(0.86F, 0.65F, 0.28F), QColor::fromRgbF(0.30F, 0.70F, 0.46F),
        QColor::fromRgbF(0.28F, 0.68F, 0.84F), QColor::fromRgbF(0.64F, 0.48F, 0.88F),
        QColor::fromRgbF(0.84F, 0.44F, 0.62F), QColor::fromRgbF(0.24F, 0.70F, 0.64F),
    };
    // The absolute value first, so -3 and 3 share a colour (and the minimum value does not overflow).
    const qint64 index = colorIndex % static_cast<qint64>(palette.size());
    // The remainder is taken before the sign is dropped: -11 % 8 is -3, which picks entry 3. The
    // smallest qint64 leaves 0, so llabs always gets a value it can negate.
    return palette[static_cast<size_t>(std::llabs(index))];
}

std::vector<LaneStroke> rowStrokes(const CommitGraphRow &row, double height)
{
    const double middle = height / 2;
    std::vector<LaneStroke> strokes;
    strokes.reserve(row.passingEdges.size() + row.incomingEdges.size() + row.edgesToParents.size());
    // A passing lane runs straight through the upper half and shifts in the lower one.
    for (const GraphEdge &edge : row.passingEdges)
        strokes.push_back({edgePath(edge, 0, height, middle, 0.62, 0.38), laneColor(edge.colorIndex)});
    for (const GraphEdge &edge : row.incomingEdges)
        strokes.push_back({edgePath(edge, 0, middle, 0, 0.62, 0.38), laneColor(edge.colorIndex)});
    for (const GraphEdge &edge : row.edgesToParents)
        strokes.push_back({edgePath(edge, middle, height, middle, 0.65, 0.35), laneColor(edge.colorIndex)});
    return strokes;
}

QPointF dotCenter(const CommitGraphRow &row, double height)
{
    return {laneX(std::min(row.column, lastDrawnLane)), height / 2};
}

double dotRadius(const CommitGraphRow &row)
{
    return row.commit.isMerge() ? mergeNodeRadius : nodeRadius;
}

void paintRow(QPainter &painter, const QRectF &rect, const CommitGraphRow &row, bool emphasized,
              const ViewColors &colors)
{
    painter.save();
    // The clip is set before the translation because `rect` is in the caller's coordinates. It
    // also cuts edges to far lanes: lane 14 lies at x 165, beyond the widest column of 133.
    painter.setClipRect(rect);
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const LaneStroke &stroke : rowStrokes(row, rect.height())) {
        painter.setPen(QPen(stroke.color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(stroke.path);
    }
    const QPointF center = dotCenter(row, rect.height());
    const double radius = dotRadius(row);
    // The fill is the row's background, so it covers the line ends under the ring.
    painter.setPen(Qt::NoPen);
    painter.setBrush(emphasized ? colors.selection : colors.canvas);
    painter.drawEllipse(center, radius, radius);
    const QColor ring = colors.isDark ? (emphasized ? colors.primaryText : withAlpha(colors.primaryText, 0.78))
                                      : laneColor(row.colorIndex);
    // The pen straddles the outline, so the ring reaches 0.775 beyond the radius: 4.175 for an
    // ordinary dot.
    painter.setPen(QPen(ring, 1.55));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(center, radius, radius);
    painter.restore();
}

void paintHeaderLanes(QPainter &painter, const QRectF &rect, const std::vector<std::pair<qint64, qint64>> &lanes)
{
    if (lanes.empty())
        return;
    painter.save();
    painter.setClipRect(rect);
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto &[column, colorIndex] : lanes) {
        if (column > lastDrawnLane)
            continue;
        painter.setPen(QPen(laneColor(colorIndex), lineWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(laneX(column), 0), QPointF(laneX(column), rect.height()));
    }
    painter.restore();
}

QString accessibleValue(const CommitGraphRow &row)
{
    // Columns count from zero, hence the added ones. The true lane is spoken even where the dot is
    // pinned, so column 14 reads as lane 15.
    QStringList parts{QStringLiteral("lane %1 of %2").arg(row.column + 1).arg(row.maxColumn + 1)};
    if (row.commit.isMerge())
        parts.append(QStringLiteral("merge commit"));
    // The tip and root checks are independent: a commit with no incoming edge and no parents gets
    // both phrases.
    if (!row.hasIncomingEdge)
        parts.append(QStringLiteral("branch tip"));
    if (row.commit.parentCount() == 0)
        parts.append(QStringLiteral("root commit"));
    if (const qsizetype passing = static_cast<qsizetype>(row.passingEdges.size()); passing != 0)
        parts.append(QStringLiteral("%1 other branch%2 alongside")
                         .arg(passing)
                         .arg(passing == 1 ? QString() : QStringLiteral("es")));
    return parts.join(QStringLiteral(", "));
}

} // namespace brindlemoor::CommitGraphLanes

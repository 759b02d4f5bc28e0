// The graph column: lane colours and geometry, the strokes of straight and bending lanes, the pinned
// dot of far lanes, header stubs, the spoken graph, and rows of merges and an octopus merge laid out
// by the engine and painted, each edge's ends checked in the picture for its lane colour.

#include "CommitViews/CommitGraphLanes.h"

#include <QImage>
#include <QPainter>

#include <map>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using namespace CommitGraphLanes;

CommitRecord record(const QString &oid, QStringList parents)
{
    CommitRecord commit;
    commit.oid = oid;
    commit.parentOIDs = std::move(parents);
    return commit;
}

ViewColors lightColors()
{
    ViewColors colors;
    colors.canvas = Qt::white;
    colors.selection = QColor(200, 220, 255);
    colors.primaryText = Qt::black;
    return colors;
}

// Close to `expected`: antialiasing blends the edges of a 1.9-point line.
bool near(QColor actual, QColor expected, int tolerance = 40)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

TEST(CommitGraphLanes, ColoursAndGeometry)
{
    EXPECT_EQ(laneColor(-3), laneColor(3));
    EXPECT_EQ(laneColor(9), laneColor(1));
    EXPECT_EQ(laneColor(std::numeric_limits<qint64>::min()), laneColor(0));
    EXPECT_EQ(laneColor(0), QColor::fromRgbF(0.25F, 0.56F, 0.90F));
    EXPECT_EQ(laneX(0), 11);
    EXPECT_EQ(laneX(10), 121);
    EXPECT_EQ(columnWidth(0), 23);
    EXPECT_EQ(columnWidth(3), 56);
    EXPECT_EQ(columnWidth(40), 133) << "room for eleven lanes at most";
    EXPECT_EQ(columnWidth(-1), 23);
}

TEST(CommitGraphLanes, StraightLanesAndBends)
{
    CommitGraphRow row;
    row.commit = record(QStringLiteral("c"), {QStringLiteral("p")});
    row.passingEdges = {{0, 0, 1}, {2, 1, 2}};
    row.incomingEdges = {{1, 1, 0}};
    row.edgesToParents = {{1, 3, 0}};
    const std::vector<LaneStroke> strokes = rowStrokes(row, 40);
    ASSERT_EQ(strokes.size(), 4U);
    // A straight passing lane is one vertical line.
    const QPainterPath &straight = strokes[0].path;
    ASSERT_EQ(straight.elementCount(), 2);
    EXPECT_EQ(QPointF(straight.elementAt(0)), QPointF(11, 0));
    EXPECT_EQ(QPointF(straight.elementAt(1)), QPointF(11, 40));
    // A shifting one runs down to the middle, then bends into its new lane.
    const QPainterPath &shifting = strokes[1].path;
    ASSERT_EQ(shifting.elementCount(), 5);
    EXPECT_EQ(QPointF(shifting.elementAt(1)), QPointF(33, 20));
    EXPECT_EQ(QPointF(shifting.elementAt(2)), QPointF(33, 20 + 20 * 0.62));
    EXPECT_EQ(QPointF(shifting.elementAt(3)), QPointF(22, 20 + 20 * 0.38));
    EXPECT_EQ(QPointF(shifting.elementAt(4)), QPointF(22, 40));
    EXPECT_EQ(strokes[1].color, laneColor(2));
    // The edge to a parent leaves the dot and bends at once.
    const QPainterPath &toParent = strokes[3].path;
    ASSERT_EQ(toParent.elementCount(), 4);
    EXPECT_EQ(QPointF(toParent.elementAt(0)), QPointF(22, 20));
    EXPECT_EQ(QPointF(toParent.elementAt(1)), QPointF(22, 20 + 20 * 0.65));
    EXPECT_EQ(QPointF(toParent.elementAt(3)), QPointF(44, 40));

    // Far lanes: the dot is pinned to lane 10, the edges keep their lanes.
    CommitGraphRow far;
    far.commit = record(QStringLiteral("f"), {QStringLiteral("g")});
    far.column = 14;
    far.maxColumn = 14;
    far.edgesToParents = {{14, 14, 3}};
    EXPECT_EQ(dotCenter(far, 40), QPointF(121, 20));
    EXPECT_EQ(QPointF(rowStrokes(far, 40)[0].path.elementAt(0)), QPointF(165, 20));
    EXPECT_EQ(dotRadius(far), nodeRadius);
    far.commit = record(QStringLiteral("f"), {QStringLiteral("g"), QStringLiteral("h")});
    EXPECT_EQ(dotRadius(far), mergeNodeRadius);
}

TEST(CommitGraphLanes, SpokenGraph)
{
    CommitGraphRow root;
    root.commit = record(QStringLiteral("r"), {});
    EXPECT_EQ(accessibleValue(root), QStringLiteral("lane 1 of 1, branch tip, root commit"));

    CommitGraphRow merge;
    merge.commit = record(QStringLiteral("m"), {QStringLiteral("a"), QStringLiteral("b")});
    merge.hasIncomingEdge = true;
    merge.column = 1;
    merge.maxColumn = 2;
    merge.passingEdges = {{0, 0, 0}};
    EXPECT_EQ(accessibleValue(merge), QStringLiteral("lane 2 of 3, merge commit, 1 other branch alongside"));
    merge.passingEdges = {{0, 0, 0}, {2, 2, 1}, {3, 3, 2}};
    EXPECT_EQ(accessibleValue(merge), QStringLiteral("lane 2 of 3, merge commit, 3 other branches alongside"));
}

TEST(CommitGraphLanes, HeaderStubsSkipFarLanes)
{
    QImage image(160, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintHeaderLanes(painter, QRectF(0, 0, 160, 20), {{3, 2}, {12, 5}});
    painter.end();
    EXPECT_TRUE(near(image.pixelColor(44, 10), laneColor(2), 10));
    EXPECT_EQ(image.pixelColor(143, 10), QColor(Qt::white)) << "lane 12 is beyond the drawn lanes";
}

// Paints every row of a history laid out by the engine and checks each edge where it meets the
// row's top or bottom edge, and the ring of each commit dot. Where two edges end at one point the one
// drawn later shows: passing lanes first, then incoming ones, then the edges to parents.
void expectEdgesPainted(const QList<CommitRecord> &commits)
{
    CommitGraphLayoutEngine engine;
    const int height = 40;
    for (const CommitRecord &commit : commits) {
        const CommitGraphRow row = engine.append(commit);
        QImage image(140, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintRow(painter, QRectF(0, 0, 140, height), row, false, lightColors());
        painter.end();
        std::map<std::pair<int, int>, qint64> shown; // (x, y) → colour index, the last drawn winning
        const auto end = [&](qint64 column, int y, qint64 colorIndex) {
            shown[{static_cast<int>(laneX(column)), y}] = colorIndex;
        };
        for (const GraphEdge &edge : row.passingEdges) {
            end(edge.fromColumn, 1, edge.colorIndex);
            end(edge.toColumn, height - 2, edge.colorIndex);
        }
        for (const GraphEdge &edge : row.incomingEdges)
            end(edge.fromColumn, 1, edge.colorIndex);
        for (const GraphEdge &edge : row.edgesToParents)
            end(edge.toColumn, height - 2, edge.colorIndex);
        ASSERT_FALSE(shown.empty() && !commit.parentOIDs.isEmpty());
        // A lane centre falls on a pixel boundary: one of the two pixels beside it is covered.
        for (const auto &[point, colorIndex] : shown)
            EXPECT_TRUE(near(image.pixelColor(point.first, point.second), laneColor(colorIndex))
                        || near(image.pixelColor(point.first - 1, point.second), laneColor(colorIndex)))
                << "edge end of " << commit.oid.toStdString() << " at " << point.first << "," << point.second;
        const QPointF dot = dotCenter(row, height);
        EXPECT_TRUE(near(image.pixelColor(static_cast<int>(dot.x() + dotRadius(row)), static_cast<int>(dot.y())),
                         laneColor(row.colorIndex)))
            << "dot ring of " << commit.oid.toStdString();
        EXPECT_EQ(image.pixelColor(dot.toPoint()), QColor(Qt::white)) << "the dot is filled with the row's background";
    }
}

TEST(CommitGraphLanes, MergeRowsMatchTheEngine)
{
    // m merges b into a; both go back to the root.
    expectEdgesPainted({record(QStringLiteral("m"), {QStringLiteral("a"), QStringLiteral("b")}),
                        record(QStringLiteral("b"), {QStringLiteral("r")}),
                        record(QStringLiteral("a"), {QStringLiteral("r")}), record(QStringLiteral("r"), {})});
}

TEST(CommitGraphLanes, OctopusMergeRowsMatchTheEngine)
{
    CommitGraphLayoutEngine probe;
    const CommitGraphRow octopus =
        probe.append(record(QStringLiteral("o"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                  QStringLiteral("d")}));
    ASSERT_EQ(octopus.edgesToParents.size(), 4U) << "one edge per parent";
    expectEdgesPainted({record(QStringLiteral("o"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                     QStringLiteral("d")}),
                        record(QStringLiteral("d"), {QStringLiteral("r")}), record(QStringLiteral("c"), {QStringLiteral("r")}),
                        record(QStringLiteral("b"), {QStringLiteral("r")}), record(QStringLiteral("a"), {QStringLiteral("r")}),
                        record(QStringLiteral("r"), {})});
}

} // namespace
} // namespace brindlemoor

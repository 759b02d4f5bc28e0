#include "History/CommitGraph.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

CommitRecord commit(const QString &oid, const QStringList &parents = {})
{
    CommitRecord record;
    record.oid = oid;
    record.shortOID = oid.left(7);
    record.parentOIDs = parents;
    return record;
}

GraphEdge edge(qint64 from, qint64 to, qint64 color)
{
    return GraphEdge{from, to, color};
}

using Edges = std::vector<GraphEdge>;

// An engine whose lanes expect `expected` in order, lane i in colour i.
CommitGraphLayoutEngine engineWithLanes(const QStringList &expected)
{
    std::vector<CommitGraphLayoutEngine::ActiveLane> lanes;
    for (const QString &oid : expected)
        lanes.push_back({oid, qint64(lanes.size())});
    return CommitGraphLayoutEngine(std::move(lanes), qint64(expected.size()));
}

} // namespace

TEST(CommitGraphLayoutEngineTest, LinearHistoryStaysInColumnZeroAndClosesAtTheRoot)
{
    CommitGraphLayoutEngine engine;
    const CommitGraphRow a = engine.append(commit("A", {"B"}));
    EXPECT_EQ(a.column, 0);
    EXPECT_EQ(a.colorIndex, 0);
    EXPECT_FALSE(a.hasIncomingEdge);
    EXPECT_TRUE(a.incomingEdges.empty());
    EXPECT_EQ(a.edgesToParents, (Edges{edge(0, 0, 0)}));

    const CommitGraphRow b = engine.append(commit("B", {"C"}));
    EXPECT_EQ(b.column, 0);
    EXPECT_EQ(b.colorIndex, 0);
    EXPECT_TRUE(b.hasIncomingEdge);
    EXPECT_EQ(b.incomingEdges, (Edges{edge(0, 0, 0)}));

    const CommitGraphRow c = engine.append(commit("C"));
    EXPECT_EQ(c.column, 0);
    EXPECT_TRUE(c.edgesToParents.empty());
    EXPECT_EQ(c.maxColumn, 0);
    EXPECT_TRUE(engine.lanes().empty());
    EXPECT_EQ(c.commit, commit("C"));
    EXPECT_EQ(c.id(), QStringLiteral("C"));
}

TEST(CommitGraphLayoutEngineTest, MergeOpensALaneAndTheSecondBranchJoinsTheFirst)
{
    CommitGraphLayoutEngine engine;
    const CommitGraphRow m = engine.append(commit("M", {"A", "B"}));
    EXPECT_EQ(m.column, 0);
    EXPECT_EQ(m.colorIndex, 0);
    EXPECT_EQ(m.edgesToParents, (Edges{edge(0, 0, 0), edge(0, 1, 1)}));
    EXPECT_EQ(m.maxColumn, 1);
    EXPECT_TRUE(m.commit.isMerge());
    using Lane = CommitGraphLayoutEngine::ActiveLane;
    EXPECT_EQ(engine.lanes(), (std::vector<Lane>{{"A", 0}, {"B", 1}}));
    EXPECT_EQ(engine.nextColorIndex(), 2);

    const CommitGraphRow a = engine.append(commit("A", {"X"}));
    EXPECT_EQ(a.column, 0);
    EXPECT_EQ(a.passingEdges, (Edges{edge(1, 1, 1)}));
    EXPECT_EQ(a.passingColumns(), (std::vector<std::pair<qint64, qint64>>{{1, 1}}));

    const CommitGraphRow b = engine.append(commit("B", {"X"}));
    EXPECT_EQ(b.column, 1);
    EXPECT_EQ(b.colorIndex, 1);
    EXPECT_EQ(b.edgesToParents, (Edges{edge(1, 0, 1)}));
    EXPECT_EQ(b.passingEdges, (Edges{edge(0, 0, 0)}));
    EXPECT_EQ(engine.lanes(), (std::vector<Lane>{{"X", 0}}));
}

TEST(CommitGraphLayoutEngineTest, CommitAwaitedByTwoLanesMergesThemAndCompactsTheRest)
{
    // Five lanes; lanes 1 and 3 both wait for "C", whose first parent nobody expects yet.
    CommitGraphLayoutEngine engine = engineWithLanes({"P0", "C", "P2", "C", "P4"});
    const CommitGraphRow row = engine.append(commit("C", {"Z"}));
    EXPECT_EQ(row.column, 1);
    EXPECT_EQ(row.colorIndex, 1);
    EXPECT_EQ(row.incomingEdges, (Edges{edge(1, 1, 1), edge(3, 1, 3)}));
    EXPECT_EQ(row.passingEdges, (Edges{edge(0, 0, 0), edge(2, 2, 2), edge(4, 3, 4)}));
    EXPECT_EQ(row.edgesToParents, (Edges{edge(1, 1, 1)}));
    EXPECT_EQ(engine.nextColorIndex(), 5); // no lane opened
    EXPECT_EQ(row.maxColumn, 4);
    EXPECT_EQ(engine.lanes().size(), 4u);
    EXPECT_EQ(engine.pendingParentOIDs(), (QStringList{"P0", "Z", "P2", "P4"}));
}

TEST(CommitGraphLayoutEngineTest, RootInTheMiddleClosesItsLaneAndShiftsTheRightOnesLeft)
{
    CommitGraphLayoutEngine engine = engineWithLanes({"P0", "P1", "R", "P3"});
    const CommitGraphRow row = engine.append(commit("R"));
    EXPECT_EQ(row.column, 2);
    EXPECT_TRUE(row.edgesToParents.empty());
    EXPECT_EQ(row.passingEdges, (Edges{edge(0, 0, 0), edge(1, 1, 1), edge(3, 2, 3)}));
    EXPECT_EQ(engine.pendingParentOIDs(), (QStringList{"P0", "P1", "P3"}));
}

TEST(CommitGraphLayoutEngineTest, FurtherParentAlreadyExpectedReusesItsLane)
{
    CommitGraphLayoutEngine engine = engineWithLanes({"M", "B"});
    const qint64 colors = engine.nextColorIndex();
    const CommitGraphRow row = engine.append(commit("M", {"A", "B", "A"})); // "A" repeated
    EXPECT_EQ(row.edgesToParents, (Edges{edge(0, 0, 0), edge(0, 1, 1)}));
    EXPECT_EQ(engine.nextColorIndex(), colors);
    EXPECT_EQ(engine.lanes().size(), 2u);
}

TEST(CommitGraphLayoutEngineTest, LayoutParentsOverrideTheCommitsOwnParents)
{
    // No parents: unconnected dots in column 0, a new colour each.
    CommitGraphLayoutEngine flat;
    for (qint64 i = 0; i < 3; ++i) {
        const CommitGraphRow row = flat.append(commit(QString::number(i), {"P", "Q"}), QStringList());
        EXPECT_EQ(row.column, 0);
        EXPECT_EQ(row.colorIndex, i);
        EXPECT_TRUE(row.incomingEdges.empty() && row.passingEdges.empty() && row.edgesToParents.empty());
        EXPECT_EQ(row.commit.parentOIDs, (QStringList{"P", "Q"})); // the record is unchanged
    }
    EXPECT_TRUE(flat.lanes().empty());

    // The first parent only: one edge and no lane for the other parent.
    CommitGraphLayoutEngine firstParent;
    const CommitGraphRow merge = firstParent.append(commit("M", {"A", "B"}), QStringList{"A"});
    EXPECT_EQ(merge.edgesToParents, (Edges{edge(0, 0, 0)}));
    EXPECT_EQ(firstParent.lanes().size(), 1u);
    EXPECT_EQ(firstParent.nextColorIndex(), 1);
}

TEST(CommitGraphLayoutEngineTest, UnexpectedCommitLandsRightOfTheOpenLanes)
{
    CommitGraphLayoutEngine engine = engineWithLanes({"P0", "P1"});
    const CommitGraphRow row = engine.append(commit("T", {"U"}));
    EXPECT_EQ(row.column, 2);
    EXPECT_FALSE(row.hasIncomingEdge);
    EXPECT_EQ(row.colorIndex, 2);
    EXPECT_EQ(row.passingEdges, (Edges{edge(0, 0, 0), edge(1, 1, 1)}));
    EXPECT_EQ(engine.pendingParentOIDs(), (QStringList{"P0", "P1", "U"}));
}

TEST(CommitGraphLayoutEngineTest, PendingParentsListEachIdOnceAtItsLeftmostLane)
{
    const CommitGraphLayoutEngine engine = engineWithLanes({"X", "Y", "X", "Z", "Y"});
    EXPECT_EQ(engine.pendingParentOIDs(), (QStringList{"X", "Y", "Z"}));
    EXPECT_EQ(engine.lanes().size(), 5u);
}

TEST(CommitGraphLayoutEngineTest, EngineIsAValueCopiedBetweenPages)
{
    CommitGraphLayoutEngine engine;
    engine.append(commit("M", {"A", "B"}));
    CommitGraphLayoutEngine copy = engine;
    const CommitGraphRow fromCopy = copy.append(commit("B", {"C"}));
    EXPECT_EQ(engine.lanes().size(), 2u); // the original is untouched
    EXPECT_EQ(engine.append(commit("B", {"C"})), fromCopy);
    EXPECT_EQ(engine, copy);
}

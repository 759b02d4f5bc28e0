/*
 * Feeds commits one at a time to the lane layout engine and checks the row that comes back: its
 * column, colour, edges and the lanes left open. Lanes hold the id they wait for, so commits must
 * arrive children first, and a test's later rows depend on its earlier ones. The small tests spell
 * out expected edges as from column, to column and colour; edges to parents point at columns after
 * the row has compacted the lanes. The tangled and restored tests compare the engine with
 * PlainLayout instead, which must start from the same lanes and next colour.
 */
#include "History/CommitGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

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
    // The next colour starts after those in use: five lanes take 0 to 4, so the next lane opened
    // gets 5.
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
    // The first parent continues the merge's lane in colour 0; B has no lane yet, so it opens
    // column 1 with colour 1, which leaves 2 as the next colour.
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
    // Lane 0 already waits for X, so B's lane doesn't continue: its edge goes from column 1 to 0
    // in B's own colour and the lane closes.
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
    // Closing lane 3 moves P4 from column 4 to 3 while its colour stays 4.
    EXPECT_EQ(row.passingEdges, (Edges{edge(0, 0, 0), edge(2, 2, 2), edge(4, 3, 4)}));
    EXPECT_EQ(row.edgesToParents, (Edges{edge(1, 1, 1)}));
    EXPECT_EQ(engine.nextColorIndex(), 5); // no lane opened
    // Column 4 holds no lane after this row, but P4's passing edge still starts there, so the
    // row's width must count it.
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
    // A takes over lane 0, B is found waiting in lane 1, and the second A adds no edge, so neither
    // a lane nor a colour is used up.
    EXPECT_EQ(row.edgesToParents, (Edges{edge(0, 0, 0), edge(0, 1, 1)}));
    EXPECT_EQ(engine.nextColorIndex(), colors);
    EXPECT_EQ(engine.lanes().size(), 2u);
}

TEST(CommitGraphLayoutEngineTest, LayoutParentsOverrideTheCommitsOwnParents)
{
    // No parents: unconnected dots in column 0, a new colour each.
    CommitGraphLayoutEngine flat;
    for (qint64 i = 0; i < 3; ++i) {
        // An empty list handed over differs from no list: it replaces the commit's parents, so the
        // lane opened for the dot closes in the same row and the next dot is back in column 0.
        const CommitGraphRow row = flat.append(commit(QString::number(i), {"P", "Q"}), QStringList());
        EXPECT_EQ(row.column, 0);
        EXPECT_EQ(row.colorIndex, i);
        EXPECT_TRUE(row.incomingEdges.empty() && row.passingEdges.empty() && row.edgesToParents.empty());
        EXPECT_EQ(row.commit.parentOIDs(), (QStringList{"P", "Q"})); // the record is unchanged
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
    // T gets a lane appended at column 2 with colour 2, the next free one, and U then takes that
    // lane over.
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

namespace {

// The layout done the plain way, every lane scanned and every passing edge listed, to hold the
// engine's indexed lanes and recorded passing edges against.
struct PlainLayout {
    std::vector<CommitGraphLayoutEngine::ActiveLane> lanes;
    qint64 nextColor = 0;

    // Lays out one row in four steps: find the lanes waiting for the commit, rebuild the lanes
    // without them, connect the parents, then take the widest column. Incoming edges end, and
    // parent edges start, at the commit's column; passing edges run from a lane's old column to
    // its new one.
    CommitGraphRow append(const CommitRecord &commit, const std::optional<QStringList> &layoutParents)
    {
        CommitGraphRow row;
        // Repeated parents count once, at their first place: A, B, A becomes A, B.
        QStringList parents;
        for (const QString &parent : layoutParents ? *layoutParents : commit.parentOIDs) {
            if (!parents.contains(parent))
                parents.append(parent);
        }
        const QString *first = parents.isEmpty() ? nullptr : &parents.front();
        qint64 column = -1;
        bool elsewhere = false;
        std::vector<GraphEdge> incoming;
        for (qint64 i = 0; i < qint64(lanes.size()); ++i) {
            if (lanes[size_t(i)].expectedOID == commit.oid) {
                // The leftmost match sets the column before its own edge is pushed, so with
                // matches in lanes 1 and 3 the edges are 1 to 1 and 3 to 1.
                if (column < 0)
                    column = i;
                incoming.push_back({i, column, lanes[size_t(i)].colorIndex});
            } else if (first && lanes[size_t(i)].expectedOID == *first) {
                // Another lane already waits for the first parent, so the commit's lane will join
                // that one rather than continue beside it.
                elsewhere = true;
            }
        }
        qint64 color = 0;
        if (column >= 0) {
            color = lanes[size_t(column)].colorIndex;
        } else {
            color = nextColor++;
            column = qint64(lanes.size());
            // The temporary lane lets the rebuild below treat an unexpected commit like an
            // expected one. It is added after the scan, so it yields no incoming edge.
            lanes.push_back({commit.oid, color});
        }
        row.hasIncomingEdge = !incoming.empty();
        const bool continues = first && !elsewhere;
        std::vector<CommitGraphLayoutEngine::ActiveLane> next;
        std::vector<GraphEdge> passing;
        // Walks the old lanes left to right; next.size() is the column a surviving lane gets. From
        // P0, C, P2, C, P4 with C's parent Z, next becomes P0, Z, P2, P4 and P4 moves from 4 to 3.
        for (qint64 i = 0; i < qint64(lanes.size()); ++i) {
            if (i == column) {
                if (continues)
                    next.push_back({*first, color});
            } else if (lanes[size_t(i)].expectedOID != commit.oid) {
                passing.push_back({i, qint64(next.size()), lanes[size_t(i)].colorIndex});
                next.push_back(lanes[size_t(i)]);
            }
        }
        // Must come before the parent lookups: their edges point at columns in the rebuilt lanes.
        lanes = std::move(next);
        // Returns the leftmost lane waiting for an id, or -1. It reads lanes by reference, so it
        // also sees lanes opened in the parent loop.
        const auto slot = [&](const QString &oid) {
            for (size_t i = 0; i < lanes.size(); ++i) {
                if (lanes[i].expectedOID == oid)
                    return qint64(i);
            }
            return qint64(-1);
        };
        std::vector<GraphEdge> toParents;
        // The first parent is sure to be found: either the commit's lane now waits for it, or
        // another lane did and survived the rebuild. Its edge keeps the commit's colour.
        if (first)
            toParents.push_back({column, slot(*first), color});
        // Further parents reuse a waiting lane or open one at the right end, and their edges take
        // the colour of that lane, not the commit's.
        for (qsizetype p = 1; p < parents.size(); ++p) {
            qint64 position = slot(parents[p]);
            if (position < 0) {
                lanes.push_back({parents[p], nextColor++});
                position = qint64(lanes.size()) - 1;
            }
            toParents.push_back({column, position, lanes[size_t(position)].colorIndex});
        }
        qint64 maxColumn = column;
        for (const auto *edges : {&incoming, &passing, &toParents}) {
            for (const GraphEdge &e : *edges)
                maxColumn = std::max({maxColumn, e.fromColumn, e.toColumn});
        }
        row.commit = commit;
        row.column = column;
        row.colorIndex = color;
        row.incomingEdges = std::move(incoming);
        row.passingEdges = PassingEdges(std::move(passing));
        row.edgesToParents = std::move(toParents);
        row.maxColumn = maxColumn;
        return row;
    }
};

// A merge-heavy history in display order: commit i's parents are older commits, mostly recent ones,
// some far back, with octopus merges, repeated parents and roots; long-lived branches keep many lanes
// open, so the lanes pass several of the engine's recorded stretches.
std::vector<CommitRecord> tangledHistory(int count, const std::function<QString(int)> &name)
{
    // The fixed start value gives the same history on each run, so a failing row can be found
    // again. It must not be zero, since shifts and exclusive ors would then yield only zeros.
    std::uint64_t state = 88172645463325252ULL;
    const auto random = [&](std::uint64_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % bound;
    };
    std::vector<CommitRecord> commits(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        CommitRecord &record = commits[size_t(i)];
        record.oid = name(i);
        if (i == 0 || random(40) == 0)
            continue; // a root
        const int parents = random(5) == 0 ? 2 + int(random(3)) : 1;
        for (int p = 0; p < parents; ++p) {
            // Jumps back 1 to i commits about one time in six, otherwise 1 to 4 at most. The
            // bounds are at least 1 here, as i is not 0, which the modulus needs.
            const int back = random(6) == 0 ? 1 + int(random(std::uint64_t(i))) : 1 + int(random(std::min(i, 4)));
            record.parentOIDs.append(name(std::max(0, i - back)));
        }
        if (random(30) == 0)
            record.parentOIDs.append(record.parentOIDs.front());
    }
    // Built oldest first so that parents have lower indices; reversed because the layout takes
    // children before parents.
    std::reverse(commits.begin(), commits.end());
    return commits;
}

} // namespace

// Rows read the same as the plain layout's, whatever the ids look like (distinct keys, or all sharing
// one key so the lane index must fall back to comparing ids), the layout parents, and an engine copy
// going on from the same state as the original.
TEST(CommitGraphLayoutEngineTest, RowsMatchThePlainLayoutOnATangledHistory)
{
    const std::function<QString(int)> hashed = [](int i) {
        return QString::fromLatin1(QByteArray::number(std::uint64_t(i + 1) * 0x9E3779B97F4A7C15ULL, 16))
            .leftJustified(40, QLatin1Char('e'));
    };
    const std::function<QString(int)> samePrefix = [](int i) {
        return QString::number(i, 16).rightJustified(40, QLatin1Char('0'));
    };
    const std::function<QString(int)> shortNames = [](int i) { return QStringLiteral("c%1").arg(i); };
    enum class Parents { all, first, none };
    // The parents handed over with the commit: all it has (none given), the first only, or none.
    const auto parentsIn = [](Parents mode, const CommitRecord &commit) {
        std::optional<QStringList> parents;
        if (mode == Parents::none)
            parents = QStringList();
        else if (mode == Parents::first && !commit.parentOIDs.isEmpty())
            parents = QStringList{commit.parentOIDs.front()};
        return parents;
    };
    for (const auto &name : {hashed, samePrefix, shortNames}) {
        for (const Parents mode : {Parents::all, Parents::first, Parents::none}) {
            const std::vector<CommitRecord> commits = tangledHistory(1500, name);
            PlainLayout plain;
            CommitGraphLayoutEngine engine;
            std::optional<CommitGraphLayoutEngine> copy;
            std::vector<CommitGraphRow> rows;
            size_t widest = 0;
            for (size_t i = 0; i < commits.size(); ++i) {
                const std::optional<QStringList> parents = parentsIn(mode, commits[i]);
                const CommitGraphRow expected = plain.append(commits[i], parents);
                // Taken at row 750 before the original lays it out, so both engines get that row
                // from the same state.
                if (i == commits.size() / 2)
                    copy = engine;
                if (copy && i >= commits.size() / 2) {
                    // The copy writes first; the original then finds its recorded lanes moved on.
                    const CommitGraphRow fromCopy = copy->append(commits[i], parents);
                    ASSERT_EQ(fromCopy, expected) << "copy, row " << i;
                }
                rows.push_back(engine.append(commits[i], parents));
                ASSERT_EQ(rows.back(), expected) << "row " << i;
                ASSERT_EQ(rows.back().passingEdges.toVector(), expected.passingEdges.toVector()) << "row " << i;
                ASSERT_EQ(engine.lanes(), plain.lanes) << "row " << i;
                widest = std::max(widest, plain.lanes.size());
            }
            // Rows kept read the same after the engine went on past them.
            PlainLayout again;
            // A fresh plain layout replays the commits, so a kept row whose edges changed during
            // later appends would show up here.
            for (size_t i = 0; i < commits.size(); ++i)
                ASSERT_EQ(rows[i], again.append(commits[i], parentsIn(mode, commits[i]))) << "kept row " << i;
            // The width is asked for only with full parents; with no parents handed over, a lane
            // closes in the row that opens it.
            if (mode == Parents::all) {
                EXPECT_GT(widest, 100u) << "the fixture keeps many lanes open";
            }
        }
    }
}

// An engine restored with several lanes expecting the same ids lays out as the plain way does.
TEST(CommitGraphLayoutEngineTest, RestoredLanesExpectingOneIdTwiceMatchThePlainLayout)
{
    const QStringList expected{"X", "Y", "X", "Z", "Y", "X"};
    CommitGraphLayoutEngine engine = engineWithLanes(expected);
    PlainLayout plain;
    for (const QString &oid : expected)
        plain.lanes.push_back({oid, qint64(plain.lanes.size())});
    plain.nextColor = qint64(expected.size());
    for (const CommitRecord &next :
         {commit("Y", {"X"}), commit("X", {"Z", "W"}), commit("Z", {"W"}), commit("W"), commit("Q", {"R"})}) {
        // Traced: Y closes lanes 1 and 4 and joins X in lane 0; X then merges three lanes, joins Z
        // and opens a lane for W with colour 6; Z joins W; W closes the last lane; Q starts again
        // at column 0 with colour 7.
        const CommitGraphRow row = engine.append(next);
        EXPECT_EQ(row, plain.append(next, std::nullopt)) << next.oid.toStdString();
        EXPECT_EQ(engine.lanes(), plain.lanes) << next.oid.toStdString();
    }
}

#pragma once
// The commits of a history page and their graph rows: a small lane engine that, fed one commit at a
// time in display order, places each commit's dot in a lane and lists the line segments of its row.

#include "History/PackedCommit.h"

#include <QExplicitlySharedDataPointer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brindlemoor {

struct GraphEdge {
    qint64 fromColumn = 0;
    qint64 toColumn = 0;
    qint64 colorIndex = 0;

    bool operator==(const GraphEdge &) const = default;
};

// Forward iteration over a row's edges by position; the derived iterator reads the edge at m_index
// from what it holds. Positions compare, so the end needs no edges of its own.
template <typename Derived>
class EdgePosition {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = GraphEdge;
    using difference_type = std::ptrdiff_t;

    Derived &operator++()
    {
        ++m_index;
        return static_cast<Derived &>(*this);
    }
    Derived operator++(int)
    {
        Derived before = static_cast<Derived &>(*this);
        ++m_index;
        return before;
    }
    friend bool operator==(const Derived &left, const Derived &right) { return left.m_index == right.m_index; }

protected:
    EdgePosition() = default;
    explicit EdgePosition(size_t index) : m_index(index) {}
    size_t m_index = 0;
};

// A row's own edges (those from the lanes that waited for it, or those to its parents), read like a
// list of edges. Rows are kept by the hundred thousand: one edge, the common case, is held inline in
// 32-bit fields; more are held in one block beside it.
class GraphEdgeList {
public:
    class Iterator : public EdgePosition<Iterator> {
    public:
        using pointer = void;
        using reference = GraphEdge;

        Iterator() = default;
        GraphEdge operator*() const { return (*m_list)[m_index]; }

    private:
        friend class GraphEdgeList;
        Iterator(const GraphEdgeList *list, size_t index) : EdgePosition(index), m_list(list) {}
        const GraphEdgeList *m_list = nullptr;
    };
    using iterator = Iterator;
    using const_iterator = Iterator;
    using value_type = GraphEdge;
    using size_type = size_t;

    GraphEdgeList() = default;
    GraphEdgeList(std::initializer_list<GraphEdge> edges);
    GraphEdgeList(const std::vector<GraphEdge> &edges); // implicit, as the list it replaces
    GraphEdgeList(const GraphEdgeList &other);
    GraphEdgeList(GraphEdgeList &&other) noexcept;
    GraphEdgeList &operator=(const GraphEdgeList &other);
    GraphEdgeList &operator=(GraphEdgeList &&other) noexcept;
    ~GraphEdgeList();

    void push_back(const GraphEdge &edge);
    [[nodiscard]] size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    [[nodiscard]] GraphEdge operator[](size_t index) const;
    [[nodiscard]] GraphEdge front() const { return (*this)[0]; }
    [[nodiscard]] GraphEdge back() const { return (*this)[m_size - 1]; }
    [[nodiscard]] Iterator begin() const { return Iterator(this, 0); }
    [[nodiscard]] Iterator end() const { return Iterator(this, m_size); }
    [[nodiscard]] std::vector<GraphEdge> toVector() const;

    friend bool operator==(const GraphEdgeList &left, const GraphEdgeList &right);
    friend bool operator==(const GraphEdgeList &left, const std::vector<GraphEdge> &right);

private:
    struct Packed {
        qint32 fromColumn;
        qint32 toColumn;
        qint32 colorIndex;
    };
    [[nodiscard]] static Packed pack(const GraphEdge &edge);
    [[nodiscard]] Packed *many() const;
    void setMany(Packed *edges);
    void release();

    // One edge while m_size <= 1, else the address of m_size edges (unaligned, so the list needs
    // no more than 32-bit alignment).
    alignas(qint32) unsigned char m_storage[sizeof(Packed)] = {};
    quint32 m_size = 0;
};

class LaneSegment;

// The lanes crossing a row, read like a list of edges. A laid-out row does not hold them: it points
// into the lane history its engine records once for all its rows (what opened and closed, with a copy
// of the open lanes now and then), so a row costs the same whatever the graph's width, and the edges
// are worked out when read. Rows built by hand hold their own list.
class PassingEdges {
public:
    class Iterator : public EdgePosition<Iterator> {
    public:
        using pointer = const GraphEdge *;
        using reference = const GraphEdge &;

        Iterator() = default;
        reference operator*() const { return (*m_edges)[m_index]; }
        pointer operator->() const { return &(*m_edges)[m_index]; }

    private:
        friend class PassingEdges;
        Iterator(std::shared_ptr<const std::vector<GraphEdge>> edges, size_t index)
            : EdgePosition(index), m_edges(std::move(edges))
        {
        }
        std::shared_ptr<const std::vector<GraphEdge>> m_edges;
    };
    using iterator = Iterator;
    using const_iterator = Iterator;
    using value_type = GraphEdge;
    using size_type = size_t;

    PassingEdges();
    PassingEdges(std::initializer_list<GraphEdge> edges) : PassingEdges(std::vector<GraphEdge>(edges)) {}
    PassingEdges(std::vector<GraphEdge> edges);
    PassingEdges(const PassingEdges &other);
    PassingEdges(PassingEdges &&other) noexcept;
    PassingEdges &operator=(const PassingEdges &other);
    PassingEdges &operator=(PassingEdges &&other) noexcept;
    ~PassingEdges();
    // The lanes above a row as its engine recorded them: `segment` holds them up to event `begin`, the
    // row's own events run to `end`; the row's commit sits in `column`, whose lane goes on below it when
    // `continues`.
    PassingEdges(const LaneSegment *segment, qint32 begin, qint32 end, qint64 column, bool continues, size_t count);

    [[nodiscard]] size_t size() const { return m_count; }
    [[nodiscard]] bool empty() const { return m_count == 0; }
    // Each call works the edges out again; iterators keep what their begin() found.
    [[nodiscard]] Iterator begin() const;
    [[nodiscard]] Iterator end() const { return Iterator(nullptr, m_count); }
    [[nodiscard]] std::vector<GraphEdge> toVector() const;

    friend bool operator==(const PassingEdges &left, const PassingEdges &right);
    friend bool operator==(const PassingEdges &left, const std::vector<GraphEdge> &right);

private:
    [[nodiscard]] std::shared_ptr<const std::vector<GraphEdge>> edges() const;

    // The lane history, or for a row built by hand a segment that holds just its list.
    QExplicitlySharedDataPointer<const LaneSegment> m_segment;
    qint32 m_column = 0;
    qint32 m_begin = 0;
    qint32 m_end = 0;
    quint32 m_count = 0;
    bool m_continues = false;
};

struct CommitGraphRow {
    PackedCommit commit;
    qint64 column = 0;
    qint64 colorIndex = 0;
    bool hasIncomingEdge = false;
    // Lanes that waited for this commit, in column order; the first runs from `column` to itself.
    GraphEdgeList incomingEdges;
    // Lanes that cross the row, from their column above to their column below.
    PassingEdges passingEdges;
    // One per distinct laid-out parent, to the column below the row that expects it.
    GraphEdgeList edgesToParents;
    qint64 maxColumn = 0;

    [[nodiscard]] QString id() const { return commit.oid(); }
    // (column, colour) of every lane crossing the top of the row.
    [[nodiscard]] std::vector<std::pair<qint64, qint64>> passingColumns() const;

    bool operator==(const CommitGraphRow &) const = default;
};

// The lanes open below the last row. A plain value: copying it carries the lanes to the next page.
// Lanes are found through an index of the ids they expect, so a row costs the same however many lanes
// are open; a row's passing lanes are recorded as what changed, never listed lane by lane.
class CommitGraphLayoutEngine {
public:
    struct ActiveLane {
        QString expectedOID; // the commit next drawn on this lane
        qint64 colorIndex = 0;

        bool operator==(const ActiveLane &) const = default;
    };

    CommitGraphLayoutEngine();
    // An engine in a given state, as a page left it.
    CommitGraphLayoutEngine(std::vector<ActiveLane> lanes, qint64 nextColorIndex);
    CommitGraphLayoutEngine(const CommitGraphLayoutEngine &other);
    CommitGraphLayoutEngine(CommitGraphLayoutEngine &&other) noexcept;
    CommitGraphLayoutEngine &operator=(const CommitGraphLayoutEngine &other);
    CommitGraphLayoutEngine &operator=(CommitGraphLayoutEngine &&other) noexcept;
    ~CommitGraphLayoutEngine();

    // Lays out the next commit. `layoutParents` replaces the commit's parents for the layout only
    // (one parent for a first-parent history, none for unconnected search results).
    CommitGraphRow append(const CommitRecord &commit, const std::optional<QStringList> &layoutParents = std::nullopt);
    // Lays out the next commit, whose id is `oid`, as if its parents were `layoutParents`.
    CommitGraphRow append(PackedCommit commit, const QString &oid, const QStringList &layoutParents);

    // The commits the rows so far point at and no row has shown yet, each once, leftmost lane first.
    [[nodiscard]] QStringList pendingParentOIDs() const;

    [[nodiscard]] const std::vector<ActiveLane> &lanes() const { return m_lanes; }
    [[nodiscard]] qint64 nextColorIndex() const { return m_nextColorIndex; }

    bool operator==(const CommitGraphLayoutEngine &other) const
    {
        return m_lanes == other.m_lanes && m_nextColorIndex == other.m_nextColorIndex;
    }

private:
    // How many open lanes expect ids of one key, and the lane id of one of them.
    struct KeyEntry {
        qint64 laneID = 0;
        qint32 count = 0;
    };

    [[nodiscard]] qint64 columnOfLane(qint64 laneID) const;
    // Columns of the lanes expecting `oid`, leftmost first.
    void columnsExpecting(const QString &oid, quint64 key, std::vector<qint64> &columns) const;
    [[nodiscard]] qint64 firstColumnExpecting(const QString &oid, quint64 key) const;
    void indexLane(quint64 key, qint64 laneID);
    void unindexLane(quint64 key, qint64 laneID);
    void rebuildIndex();
    // Room in the lane history for one row's events, in a segment this engine alone writes.
    void reserveEvents(qint32 count);
    void recordEvent(qint64 laneID, qint64 kind, qint64 colorIndex);

    std::vector<ActiveLane> m_lanes;
    qint64 m_nextColorIndex = 0;
    // Beside m_lanes: the lanes' ids, rising from left to right (a lane opens at the right end) and
    // the keys of the ids they expect.
    std::vector<qint64> m_laneIDs;
    std::vector<quint64> m_keys;
    QHash<quint64, KeyEntry> m_index;
    qint64 m_nextLaneID = 0;
    // The lane history the rows point into, and how far this engine wrote it.
    QExplicitlySharedDataPointer<LaneSegment> m_segment;
    qint32 m_segmentEnd = 0;
    qint32 m_rowEventsEnd = 0;
};

} // namespace brindlemoor

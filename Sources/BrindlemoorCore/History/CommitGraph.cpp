#include "History/CommitGraph.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace brindlemoor {

// A stretch of one engine's lane history: the lanes open where it starts, then what each row opened
// and closed. Entries are written once, before the rows that read them are handed out, and never move,
// so rows on other threads read them while the engine goes on writing further ones.
class LaneSegment : public QSharedData {
public:
    struct Lane {
        qint64 laneID = 0;
        qint64 colorIndex = 0;
    };
    struct Event {
        enum Kind : qint64 { nothing, opens, closes };
        qint64 laneAndKind = nothing; // the lane's id times four, plus the kind
        qint64 colorIndex = 0; // of an opened lane

        [[nodiscard]] Kind kind() const { return Kind(laneAndKind & 3); }
        [[nodiscard]] qint64 laneID() const { return laneAndKind >> 2; }
    };

    LaneSegment(std::vector<Lane> lanes, qint32 size)
        : start(std::move(lanes)), capacity(size), events(new Event[size_t(size)])
    {
    }
    // A row built by hand: its edges as given.
    explicit LaneSegment(std::vector<GraphEdge> edges)
        : listed(std::make_shared<const std::vector<GraphEdge>>(std::move(edges))), capacity(0)
    {
    }

    const std::shared_ptr<const std::vector<GraphEdge>> listed;
    const std::vector<Lane> start;
    const qint32 capacity;
    const std::unique_ptr<Event[]> events;
    // Events claimed by the engine that writes this segment; a copy of the engine that finds it moved
    // on starts a segment of its own.
    std::atomic<qint32> claimed{0};
};

namespace {

// A cheap key of an object id for the lane index; ids are compared in full where keys match.
quint64 laneKey(const QString &oid)
{
    const qsizetype size = oid.size();
    const ushort *data = oid.utf16();
    if (size >= 16) {
        quint64 words[4];
        std::memcpy(words, data, sizeof words);
        quint64 h = words[0] * 0x9E3779B97F4A7C15ULL;
        h ^= words[1] * 0xC2B2AE3D27D4EB4FULL;
        h ^= words[2] * 0x165667B19E3779F9ULL;
        h ^= words[3] * 0xD6E8FEB86659FD93ULL;
        return h ^ (h >> 31) ^ quint64(size);
    }
    quint64 h = 0xCBF29CE484222325ULL;
    for (qsizetype i = 0; i < size; ++i)
        h = (h ^ quint64(data[i])) * 0x100000001B3ULL;
    return h;
}

} // namespace

GraphEdgeList::Packed GraphEdgeList::pack(const GraphEdge &edge)
{
    return Packed{qint32(edge.fromColumn), qint32(edge.toColumn), qint32(edge.colorIndex)};
}

GraphEdgeList::Packed *GraphEdgeList::many() const
{
    Packed *edges = nullptr;
    std::memcpy(&edges, m_storage, sizeof edges);
    return edges;
}

void GraphEdgeList::setMany(Packed *edges)
{
    std::memcpy(m_storage, &edges, sizeof edges);
}

void GraphEdgeList::release()
{
    if (m_size > 1)
        delete[] many();
    m_size = 0;
}

GraphEdgeList::GraphEdgeList(std::initializer_list<GraphEdge> edges)
{
    for (const GraphEdge &edge : edges)
        push_back(edge);
}

GraphEdgeList::GraphEdgeList(const std::vector<GraphEdge> &edges)
{
    for (const GraphEdge &edge : edges)
        push_back(edge);
}

GraphEdgeList::GraphEdgeList(const GraphEdgeList &other) : m_size(other.m_size)
{
    if (m_size <= 1) {
        std::memcpy(m_storage, other.m_storage, sizeof m_storage);
        return;
    }
    auto *edges = new Packed[m_size];
    std::copy(other.many(), other.many() + m_size, edges);
    setMany(edges);
}

GraphEdgeList::GraphEdgeList(GraphEdgeList &&other) noexcept : m_size(other.m_size)
{
    std::memcpy(m_storage, other.m_storage, sizeof m_storage);
    other.m_size = 0;
}

GraphEdgeList &GraphEdgeList::operator=(const GraphEdgeList &other)
{
    if (this != &other) {
        GraphEdgeList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

GraphEdgeList &GraphEdgeList::operator=(GraphEdgeList &&other) noexcept
{
    if (this != &other) {
        release();
        std::memcpy(m_storage, other.m_storage, sizeof m_storage);
        m_size = other.m_size;
        other.m_size = 0;
    }
    return *this;
}

GraphEdgeList::~GraphEdgeList()
{
    release();
}

void GraphEdgeList::push_back(const GraphEdge &edge)
{
    const Packed packed = pack(edge);
    if (m_size == 0) {
        std::memcpy(m_storage, &packed, sizeof packed);
        m_size = 1;
        return;
    }
    // Grows one at a time: lists longer than two are rare and short.
    auto *edges = new Packed[m_size + 1];
    if (m_size == 1)
        std::memcpy(edges, m_storage, sizeof(Packed));
    else
        std::copy(many(), many() + m_size, edges);
    edges[m_size] = packed;
    if (m_size > 1)
        delete[] many();
    setMany(edges);
    ++m_size;
}

GraphEdge GraphEdgeList::operator[](size_t index) const
{
    Packed packed{};
    if (m_size == 1)
        std::memcpy(&packed, m_storage, sizeof packed);
    else
        packed = many()[index];
    return GraphEdge{packed.fromColumn, packed.toColumn, packed.colorIndex};
}

std::vector<GraphEdge> GraphEdgeList::toVector() const
{
    return std::vector<GraphEdge>(begin(), end());
}

bool operator==(const GraphEdgeList &left, const GraphEdgeList &right)
{
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin());
}

bool operator==(const GraphEdgeList &left, const std::vector<GraphEdge> &right)
{
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin());
}

PassingEdges::PassingEdges() = default;
PassingEdges::PassingEdges(const PassingEdges &other) = default;
PassingEdges::PassingEdges(PassingEdges &&other) noexcept = default;
PassingEdges &PassingEdges::operator=(const PassingEdges &other) = default;
PassingEdges &PassingEdges::operator=(PassingEdges &&other) noexcept = default;
PassingEdges::~PassingEdges() = default;

PassingEdges::PassingEdges(std::vector<GraphEdge> edges) : m_count(quint32(edges.size()))
{
    m_segment = QExplicitlySharedDataPointer<const LaneSegment>(new LaneSegment(std::move(edges)));
}

PassingEdges::PassingEdges(const LaneSegment *segment, qint32 begin, qint32 end, qint64 column, bool continues,
                           size_t count)
    : m_segment(segment), m_column(qint32(column)), m_begin(begin), m_end(end), m_count(quint32(count)),
      m_continues(continues)
{
}

PassingEdges::Iterator PassingEdges::begin() const
{
    return Iterator(edges(), 0);
}

std::vector<GraphEdge> PassingEdges::toVector() const
{
    return *edges();
}

namespace {

// What the last rows read on this thread left behind: the lanes above one position of one lane
// history, and the edges last worked out. Rows are read in order as a screen paints, so the next
// row starts from the lanes of the one above it, and the edges' block is refilled once its readers
// are done, so painting a graph thousands of lanes wide allocates nothing row by row.
struct PassingEdgesScratch {
    QExplicitlySharedDataPointer<const LaneSegment> segment;
    qint32 lanesAt = 0; // events applied to `lanes`
    std::vector<LaneSegment::Lane> lanes;
    std::vector<qint64> closed;

    QExplicitlySharedDataPointer<const LaneSegment> edgesSegment;
    qint32 edgesBegin = 0;
    qint32 edgesEnd = 0;
    qint32 edgesColumn = 0;
    bool edgesContinue = false;
    std::shared_ptr<std::vector<GraphEdge>> edges;
};

thread_local PassingEdgesScratch scratch;

// Brings the scratch lanes to the lanes above event `until` of `segment`.
const std::vector<LaneSegment::Lane> &lanesBefore(const LaneSegment *segment, qint32 until)
{
    if (scratch.segment.data() != segment || scratch.lanesAt > until) {
        scratch.segment = QExplicitlySharedDataPointer<const LaneSegment>(segment);
        scratch.lanes = segment->start;
        scratch.lanesAt = 0;
    }
    // New lanes open at the right end with rising ids, so the list stays in column order.
    scratch.closed.clear();
    for (qint32 i = scratch.lanesAt; i < until; ++i) {
        const LaneSegment::Event &event = segment->events[size_t(i)];
        if (event.kind() == LaneSegment::Event::opens)
            scratch.lanes.push_back({event.laneID(), event.colorIndex});
        else if (event.kind() == LaneSegment::Event::closes)
            scratch.closed.push_back(event.laneID());
    }
    if (!scratch.closed.empty()) {
        std::sort(scratch.closed.begin(), scratch.closed.end());
        std::erase_if(scratch.lanes, [](const LaneSegment::Lane &lane) {
            return std::binary_search(scratch.closed.cbegin(), scratch.closed.cend(), lane.laneID);
        });
    }
    scratch.lanesAt = until;
    return scratch.lanes;
}

} // namespace

std::shared_ptr<const std::vector<GraphEdge>> PassingEdges::edges() const
{
    if (m_segment && m_segment->listed)
        return m_segment->listed;
    if (m_count == 0 || !m_segment) {
        static const auto none = std::make_shared<const std::vector<GraphEdge>>();
        return none;
    }
    if (scratch.edges && scratch.edgesSegment == m_segment && scratch.edgesBegin == m_begin && scratch.edgesEnd == m_end
        && scratch.edgesColumn == m_column && scratch.edgesContinue == m_continues)
        return scratch.edges;

    const LaneSegment &segment = *m_segment;
    const std::vector<LaneSegment::Lane> &lanes = lanesBefore(&segment, m_begin);
    QVarLengthArray<qint64, 8> endingHere;
    for (qint32 i = m_begin; i < m_end; ++i) {
        const LaneSegment::Event &event = segment.events[size_t(i)];
        if (event.kind() == LaneSegment::Event::closes)
            endingHere.append(event.laneID());
    }

    // The block is reused once no iterator of an earlier row holds it.
    if (!scratch.edges || scratch.edges.use_count() > 1)
        scratch.edges = std::make_shared<std::vector<GraphEdge>>();
    std::vector<GraphEdge> &edges = *scratch.edges;
    edges.clear();
    edges.reserve(m_count);
    qint64 below = 0;
    for (size_t column = 0; column < lanes.size(); ++column) {
        if (qint64(column) == m_column) {
            if (m_continues)
                ++below;
            continue;
        }
        if (std::find(endingHere.cbegin(), endingHere.cend(), lanes[column].laneID) != endingHere.cend())
            continue;
        edges.push_back(GraphEdge{qint64(column), below, lanes[column].colorIndex});
        ++below;
    }
    scratch.edgesSegment = m_segment;
    scratch.edgesBegin = m_begin;
    scratch.edgesEnd = m_end;
    scratch.edgesColumn = m_column;
    scratch.edgesContinue = m_continues;
    return scratch.edges;
}

bool operator==(const PassingEdges &left, const PassingEdges &right)
{
    return left.size() == right.size() && (left.empty() || *left.edges() == *right.edges());
}

bool operator==(const PassingEdges &left, const std::vector<GraphEdge> &right)
{
    return left.size() == right.size() && (left.empty() || *left.edges() == right);
}

std::vector<std::pair<qint64, qint64>> CommitGraphRow::passingColumns() const
{
    std::vector<std::pair<qint64, qint64>> columns;
    columns.reserve(passingEdges.size());
    for (const GraphEdge &edge : passingEdges)
        columns.emplace_back(edge.fromColumn, edge.colorIndex);
    return columns;
}

CommitGraphLayoutEngine::CommitGraphLayoutEngine() = default;
CommitGraphLayoutEngine::CommitGraphLayoutEngine(const CommitGraphLayoutEngine &other) = default;
CommitGraphLayoutEngine::CommitGraphLayoutEngine(CommitGraphLayoutEngine &&other) noexcept = default;
CommitGraphLayoutEngine &CommitGraphLayoutEngine::operator=(const CommitGraphLayoutEngine &other) = default;
CommitGraphLayoutEngine &CommitGraphLayoutEngine::operator=(CommitGraphLayoutEngine &&other) noexcept = default;
CommitGraphLayoutEngine::~CommitGraphLayoutEngine() = default;

CommitGraphLayoutEngine::CommitGraphLayoutEngine(std::vector<ActiveLane> lanes, qint64 nextColorIndex)
    : m_lanes(std::move(lanes)), m_nextColorIndex(nextColorIndex)
{
    m_laneIDs.reserve(m_lanes.size());
    m_keys.reserve(m_lanes.size());
    for (const ActiveLane &lane : m_lanes) {
        m_laneIDs.push_back(m_nextLaneID++);
        m_keys.push_back(laneKey(lane.expectedOID));
    }
    rebuildIndex();
}

void CommitGraphLayoutEngine::rebuildIndex()
{
    m_index.clear();
    for (size_t i = 0; i < m_lanes.size(); ++i)
        indexLane(m_keys[i], m_laneIDs[i]);
}

void CommitGraphLayoutEngine::indexLane(quint64 key, qint64 laneID)
{
    KeyEntry &entry = m_index[key];
    // One lane per key is the rule; with more, lookups scan for them.
    entry.laneID = entry.count == 0 ? laneID : -1;
    ++entry.count;
}

void CommitGraphLayoutEngine::unindexLane(quint64 key, qint64 laneID)
{
    const auto found = m_index.find(key);
    if (found == m_index.end())
        return;
    if (--found->count <= 0)
        m_index.erase(found);
    else if (found->laneID == laneID)
        found->laneID = -1;
}

qint64 CommitGraphLayoutEngine::columnOfLane(qint64 laneID) const
{
    const auto found = std::lower_bound(m_laneIDs.cbegin(), m_laneIDs.cend(), laneID);
    return found != m_laneIDs.cend() && *found == laneID ? qint64(found - m_laneIDs.cbegin()) : -1;
}

void CommitGraphLayoutEngine::columnsExpecting(const QString &oid, quint64 key, std::vector<qint64> &columns) const
{
    columns.clear();
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return;
    if (found->count == 1 && found->laneID >= 0) {
        const qint64 column = columnOfLane(found->laneID);
        if (column >= 0 && m_lanes[size_t(column)].expectedOID == oid)
            columns.push_back(column);
        return;
    }
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key && m_lanes[i].expectedOID == oid)
            columns.push_back(qint64(i));
    }
}

qint64 CommitGraphLayoutEngine::firstColumnExpecting(const QString &oid, quint64 key) const
{
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return -1;
    if (found->count == 1 && found->laneID >= 0) {
        const qint64 column = columnOfLane(found->laneID);
        return column >= 0 && m_lanes[size_t(column)].expectedOID == oid ? column : -1;
    }
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key && m_lanes[i].expectedOID == oid)
            return qint64(i);
    }
    return -1;
}

void CommitGraphLayoutEngine::reserveEvents(qint32 count)
{
    qint32 expected = m_segmentEnd;
    if (m_segment && m_segmentEnd + count <= m_segment->capacity
        && m_segment->claimed.compare_exchange_strong(expected, m_segmentEnd + count, std::memory_order_acq_rel)) {
        m_rowEventsEnd = m_segmentEnd;
        return;
    }
    // A new segment starts from the lanes as they are; its copy of them is paid for by the events
    // it holds, at least twice as many as lanes.
    std::vector<LaneSegment::Lane> start;
    start.reserve(m_lanes.size());
    for (size_t i = 0; i < m_lanes.size(); ++i)
        start.push_back({m_laneIDs[i], m_lanes[i].colorIndex});
    const qint64 capacity = std::max<qint64>({256, 2 * qint64(m_lanes.size()), qint64(count)});
    m_segment = QExplicitlySharedDataPointer<LaneSegment>(
        new LaneSegment(std::move(start), qint32(std::min<qint64>(capacity, 1 << 30))));
    m_segment->claimed.store(count, std::memory_order_release);
    m_segmentEnd = 0;
    m_rowEventsEnd = 0;
}

void CommitGraphLayoutEngine::recordEvent(qint64 laneID, qint64 kind, qint64 colorIndex)
{
    m_segment->events[size_t(m_rowEventsEnd++)] = LaneSegment::Event{laneID * 4 + kind, colorIndex};
}

CommitGraphRow CommitGraphLayoutEngine::append(const CommitRecord &commit, const std::optional<QStringList> &layoutParents)
{
    return append(PackedCommit(commit), commit.oid, layoutParents ? *layoutParents : commit.parentOIDs);
}

CommitGraphRow CommitGraphLayoutEngine::append(PackedCommit commit, const QString &oid, const QStringList &given)
{
    CommitGraphRow row;
    const quint64 key = laneKey(oid);

    // Parents in order, each once. Lists are tiny, so a linear check beats hashing.
    QVarLengthArray<const QString *, 4> parents;
    for (const QString &parent : given) {
        if (std::none_of(parents.cbegin(), parents.cend(), [&](const QString *seen) { return *seen == parent; }))
            parents.append(&parent);
    }
    const QString *firstParent = parents.isEmpty() ? nullptr : parents.front();
    const quint64 firstKey = firstParent ? laneKey(*firstParent) : 0;

    // The lanes waiting for the commit, and whether a lane that is not one of them already waits for
    // its first parent (then the commit's line joins that lane instead of continuing its own).
    thread_local std::vector<qint64> matching;
    columnsExpecting(oid, key, matching);
    const bool firstParentElsewhere = firstParent && *firstParent != oid
                                      && firstColumnExpecting(*firstParent, firstKey) >= 0;
    const qint64 laneCount = qint64(m_lanes.size());
    const bool fresh = matching.empty();
    qint64 column = 0;
    qint64 color = 0;
    if (!fresh) {
        column = matching.front();
        color = m_lanes[size_t(column)].colorIndex;
        row.hasIncomingEdge = true;
        for (const qint64 from : matching)
            row.incomingEdges.push_back(GraphEdge{from, column, m_lanes[size_t(from)].colorIndex});
    } else {
        color = m_nextColorIndex++;
        column = laneCount;
    }
    const bool continues = firstParent && !firstParentElsewhere;

    // Every lane above the row that does not wait for the commit passes it; the rightmost of them
    // is the widest a passing edge reaches, as lanes only move left.
    const size_t passingCount = size_t(laneCount) - matching.size();
    qint64 maxColumn = std::max(column, fresh ? 0 : matching.back());
    if (passingCount > 0) {
        qint64 last = laneCount - 1;
        for (auto waiting = matching.crbegin(); waiting != matching.crend() && *waiting == last; ++waiting)
            --last;
        maxColumn = std::max(maxColumn, last);
    }

    reserveEvents(qint32(matching.size() + 1 + size_t(parents.size())));
    const qint32 rowEventsBegin = m_rowEventsEnd;

    // Lanes that end at the commit leave the list; the commit's own lane may go on to its first parent.
    if (fresh) {
        if (continues) {
            const qint64 laneID = m_nextLaneID++;
            m_lanes.push_back(ActiveLane{*firstParent, color});
            m_laneIDs.push_back(laneID);
            m_keys.push_back(firstKey);
            indexLane(firstKey, laneID);
            recordEvent(laneID, LaneSegment::Event::opens, color);
        }
    } else {
        size_t write = size_t(column);
        size_t next = 0; // into `matching`
        for (size_t read = size_t(column); read < m_lanes.size(); ++read) {
            if (next < matching.size() && qint64(read) == matching[next]) {
                ++next;
                const qint64 laneID = m_laneIDs[read];
                unindexLane(key, laneID);
                if (qint64(read) == column && continues) {
                    m_lanes[read].expectedOID = *firstParent;
                    m_keys[read] = firstKey;
                    indexLane(firstKey, laneID);
                    ++write;
                } else {
                    recordEvent(laneID, LaneSegment::Event::closes, 0);
                }
                continue;
            }
            if (write == read && next == matching.size()) {
                write = m_lanes.size(); // nothing further moves
                break;
            }
            if (write != read) {
                m_lanes[write] = std::move(m_lanes[read]);
                m_laneIDs[write] = m_laneIDs[read];
                m_keys[write] = m_keys[read];
            }
            ++write;
        }
        m_lanes.resize(write);
        m_laneIDs.resize(write);
        m_keys.resize(write);
    }

    if (firstParent) {
        const qint64 to = continues ? column : firstColumnExpecting(*firstParent, firstKey);
        row.edgesToParents.push_back(GraphEdge{column, to, color});
        maxColumn = std::max(maxColumn, to);
    }
    for (qsizetype p = 1; p < parents.size(); ++p) {
        const QString &parent = *parents[p];
        const quint64 parentKey = laneKey(parent);
        qint64 position = firstColumnExpecting(parent, parentKey);
        if (position >= 0) {
            row.edgesToParents.push_back(GraphEdge{column, position, m_lanes[size_t(position)].colorIndex});
        } else {
            const qint64 newColor = m_nextColorIndex++;
            const qint64 laneID = m_nextLaneID++;
            m_lanes.push_back(ActiveLane{parent, newColor});
            m_laneIDs.push_back(laneID);
            m_keys.push_back(parentKey);
            indexLane(parentKey, laneID);
            recordEvent(laneID, LaneSegment::Event::opens, newColor);
            position = qint64(m_lanes.size()) - 1;
            row.edgesToParents.push_back(GraphEdge{column, position, newColor});
        }
        maxColumn = std::max(maxColumn, position);
    }

    // Give back what the row did not use, so the next row's events follow straight on.
    qint32 claimedEnd = m_segmentEnd + qint32(matching.size() + 1 + size_t(parents.size()));
    if (m_segment->claimed.compare_exchange_strong(claimedEnd, m_rowEventsEnd, std::memory_order_acq_rel)) {
        m_segmentEnd = m_rowEventsEnd;
    } else {
        while (m_rowEventsEnd < claimedEnd)
            m_segment->events[size_t(m_rowEventsEnd++)] = LaneSegment::Event{};
        m_segmentEnd = m_rowEventsEnd;
    }
    row.passingEdges = PassingEdges(m_segment.data(), rowEventsBegin, m_rowEventsEnd, column, continues, passingCount);
    row.column = column;
    row.colorIndex = color;
    row.maxColumn = maxColumn;
    row.commit = std::move(commit);
    return row;
}

QStringList CommitGraphLayoutEngine::pendingParentOIDs() const
{
    QStringList pending;
    pending.reserve(qsizetype(m_lanes.size()));
    QSet<QString> seen;
    for (const ActiveLane &lane : m_lanes) {
        if (!seen.contains(lane.expectedOID)) {
            seen.insert(lane.expectedOID);
            pending.append(lane.expectedOID);
        }
    }
    return pending;
}

} // namespace brindlemoor

#include "History/CommitGraph.h"

#include <QSet>

#include <algorithm>

namespace brindlemoor {

std::vector<std::pair<qint64, qint64>> CommitGraphRow::passingColumns() const
{
    std::vector<std::pair<qint64, qint64>> columns;
    columns.reserve(passingEdges.size());
    for (const GraphEdge &edge : passingEdges)
        columns.emplace_back(edge.fromColumn, edge.colorIndex);
    return columns;
}

CommitGraphRow CommitGraphLayoutEngine::append(CommitRecord commit, const std::optional<QStringList> &layoutParents)
{
    CommitGraphRow row;
    const QString &oid = commit.oid;

    // Parents in order, each once. Lists are tiny, so a linear check beats hashing.
    const QStringList &given = layoutParents ? *layoutParents : commit.parentOIDs;
    QStringList parents;
    parents.reserve(given.size());
    for (const QString &parent : given) {
        if (!parents.contains(parent))
            parents.append(parent);
    }
    const QString *firstParent = parents.isEmpty() ? nullptr : &parents.front();

    // One pass finds the lanes waiting for the commit and whether another lane already waits for
    // its first parent (then the commit's line joins that lane instead of continuing its own).
    qint64 column = -1;
    bool firstParentElsewhere = false;
    const qint64 laneCount = qint64(m_lanes.size());
    for (qint64 i = 0; i < laneCount; ++i) {
        const ActiveLane &lane = m_lanes[size_t(i)];
        if (lane.expectedOID == oid) {
            if (column < 0)
                column = i;
            row.incomingEdges.push_back(GraphEdge{i, column, lane.colorIndex});
        } else if (firstParent && lane.expectedOID == *firstParent) {
            firstParentElsewhere = true;
        }
    }
    qint64 color = 0;
    if (column >= 0) {
        color = m_lanes[size_t(column)].colorIndex;
        row.hasIncomingEdge = true;
    } else {
        color = m_nextColorIndex++;
        column = laneCount;
        m_lanes.push_back(ActiveLane{oid, color});
    }
    const bool continues = firstParent && !firstParentElsewhere;

    // Compact the lanes in place into the next row's slots. Nothing left of the commit's column is
    // dropped, so a continued lane keeps that column; passing lanes are met in slot order.
    size_t write = 0;
    for (size_t read = 0; read < m_lanes.size(); ++read) {
        if (qint64(read) == column) {
            if (continues) {
                m_lanes[write] = ActiveLane{*firstParent, color};
                ++write;
            }
            continue;
        }
        if (m_lanes[read].expectedOID == oid)
            continue; // ends at this commit
        row.passingEdges.push_back(GraphEdge{qint64(read), qint64(write), m_lanes[read].colorIndex});
        if (write != read)
            m_lanes[write] = std::move(m_lanes[read]);
        ++write;
    }
    m_lanes.resize(write);

    auto slotExpecting = [this](const QString &parent) -> qint64 {
        for (size_t i = 0; i < m_lanes.size(); ++i) {
            if (m_lanes[i].expectedOID == parent)
                return qint64(i);
        }
        return -1;
    };
    if (firstParent)
        row.edgesToParents.push_back(GraphEdge{column, slotExpecting(*firstParent), color});
    for (qsizetype p = 1; p < parents.size(); ++p) {
        const QString &parent = parents[p];
        const qint64 position = slotExpecting(parent);
        if (position >= 0) {
            row.edgesToParents.push_back(GraphEdge{column, position, m_lanes[size_t(position)].colorIndex});
        } else {
            const qint64 newColor = m_nextColorIndex++;
            m_lanes.push_back(ActiveLane{parent, newColor});
            row.edgesToParents.push_back(GraphEdge{column, qint64(m_lanes.size()) - 1, newColor});
        }
    }

    qint64 maxColumn = column;
    for (const auto *edges : {&row.incomingEdges, &row.passingEdges, &row.edgesToParents}) {
        for (const GraphEdge &edge : *edges)
            maxColumn = std::max({maxColumn, edge.fromColumn, edge.toColumn});
    }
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

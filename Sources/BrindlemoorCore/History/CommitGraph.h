#pragma once
// The commits of a history page and their graph rows: a small lane engine that, fed one commit at a
// time in display order, places each commit's dot in a lane and lists the line segments of its row.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace brindlemoor {

struct CommitRecord {
    QString oid;
    QString shortOID;
    QStringList parentOIDs; // first parent first; empty for a root commit
    QString authorName;
    QString authorEmail;
    QDateTime authorDate; // UTC
    QString subject;
    QStringList decorations; // each ref name as git prints it ("tag: v1", "HEAD -> main")

    [[nodiscard]] const QString &id() const { return oid; }
    [[nodiscard]] bool isMerge() const { return parentOIDs.size() > 1; }

    bool operator==(const CommitRecord &) const = default;
};

struct GraphEdge {
    qint64 fromColumn = 0;
    qint64 toColumn = 0;
    qint64 colorIndex = 0;

    bool operator==(const GraphEdge &) const = default;
};

struct CommitGraphRow {
    CommitRecord commit;
    qint64 column = 0;
    qint64 colorIndex = 0;
    bool hasIncomingEdge = false;
    // Lanes that waited for this commit, in column order; the first runs from `column` to itself.
    std::vector<GraphEdge> incomingEdges;
    // Lanes that cross the row, from their column above to their column below.
    std::vector<GraphEdge> passingEdges;
    // One per distinct laid-out parent, to the column below the row that expects it.
    std::vector<GraphEdge> edgesToParents;
    qint64 maxColumn = 0;

    [[nodiscard]] const QString &id() const { return commit.oid; }
    // (column, colour) of every lane crossing the top of the row.
    [[nodiscard]] std::vector<std::pair<qint64, qint64>> passingColumns() const;

    bool operator==(const CommitGraphRow &) const = default;
};

// The lanes open below the last row. A plain value: copying it carries the lanes to the next page.
class CommitGraphLayoutEngine {
public:
    struct ActiveLane {
        QString expectedOID; // the commit next drawn on this lane
        qint64 colorIndex = 0;

        bool operator==(const ActiveLane &) const = default;
    };

    CommitGraphLayoutEngine() = default;
    // An engine in a given state, as a page left it.
    CommitGraphLayoutEngine(std::vector<ActiveLane> lanes, qint64 nextColorIndex)
        : m_lanes(std::move(lanes)), m_nextColorIndex(nextColorIndex)
    {
    }

    // Lays out the next commit. `layoutParents` replaces the commit's parents for the layout only
    // (one parent for a first-parent history, none for unconnected search results).
    CommitGraphRow append(CommitRecord commit, const std::optional<QStringList> &layoutParents = std::nullopt);

    // The commits the rows so far point at and no row has shown yet, each once, leftmost lane first.
    [[nodiscard]] QStringList pendingParentOIDs() const;

    [[nodiscard]] const std::vector<ActiveLane> &lanes() const { return m_lanes; }
    [[nodiscard]] qint64 nextColorIndex() const { return m_nextColorIndex; }

    bool operator==(const CommitGraphLayoutEngine &) const = default;

private:
    std::vector<ActiveLane> m_lanes;
    qint64 m_nextColorIndex = 0;
};

} // namespace brindlemoor

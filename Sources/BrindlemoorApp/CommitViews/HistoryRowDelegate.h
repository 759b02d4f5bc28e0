#pragma once
// The history table's two kinds of rows, painted by one delegate from the row records the model
// holds: a commit row (graph lanes, author avatar, author, ref pills, date, short id and subject) and
// a month header whose lane stubs carry the graph through it. Nothing is read from git or the
// settings while painting; the table's host hands the delegate the graph switch, the date format and
// the remote names.

#include "Theme/ViewTheme.h"
#include "CommitViews/RefPills.h"

#include "History/CommitGraph.h"
#include "Preferences/PreferenceOptions.h"

#include <QDateTime>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace brindlemoor {

struct HistoryMonthHeader {
    QString title;
    std::vector<std::pair<qint64, qint64>> lanes; // (column, colour index) continuing through it

    // The lanes of the commit row below a header that run up through it: the distinct upper ends of
    // its passing lanes, then of its incoming ones, the first of a column winning; none without a row.
    [[nodiscard]] static std::vector<std::pair<qint64, qint64>> continuityLanes(const CommitGraphRow *next);
    bool operator==(const HistoryMonthHeader &) const = default;
};

// What one row of the history model holds under HistoryRowDelegate::itemRole.
using HistoryRowItem = std::variant<CommitGraphRow, HistoryMonthHeader>;

class HistoryRowStrips;

class HistoryRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int itemRole = Qt::UserRole + 101;

    explicit HistoryRowDelegate(QObject *parent = nullptr);

    void setShowGraph(bool show) { m_showGraph = show; }
    void setDateFormat(CommitDateFormatOption format) { m_dateFormat = format; }
    // An empty set stands for the default remote names.
    void setRemoteNames(QSet<QString> names) { m_remoteNames = std::move(names); }
    // The moment relative dates are measured from; the system clock unless set.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Rows painted ahead, copied in place of painting a row where one was painted exactly so.
    void setRowsAhead(std::shared_ptr<const HistoryRowStrips> rows) { m_ahead = std::move(rows); }

    [[nodiscard]] bool showGraph() const { return m_showGraph; }
    [[nodiscard]] CommitDateFormatOption dateFormat() const { return m_dateFormat; }
    [[nodiscard]] const QSet<QString> &effectiveRemoteNames() const;
    [[nodiscard]] QString dateLabel(const PackedCommit &commit) const;
    [[nodiscard]] QList<RefPill> pills(const CommitGraphRow &row) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A row as the table paints it into `rect` (also without an item, as the load-more row's
    // background): `emphasized` is the selection of a table that has the focus.
    void paintItem(QPainter &painter, const QRectF &rect, const HistoryRowItem *item, const ViewColors &colors,
                   bool selected, bool emphasized) const;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The spoken text of a commit row.
    [[nodiscard]] QString accessibleText(const CommitGraphRow &row) const;
    // The space the row leaves for ref pills at `rowWidth`, a width of 40 or less counting as 420.
    [[nodiscard]] static double pillSpace(double rowWidth, double authorWidth, double dateWidth, double graphWidth);
    // The dates' font: the row's detail text with digits of one width.
    [[nodiscard]] static QFont dateFont();

private:
    struct CommitRowLayout;
    [[nodiscard]] CommitRowLayout layoutCommitRow(const QRectF &rect, const CommitGraphRow &row) const;
    void paintCommitRow(QPainter &painter, const QRectF &rect, const CommitGraphRow &row, const ViewColors &colors,
                        bool emphasized) const;
    void paintMonthHeader(QPainter &painter, const QRectF &rect, const HistoryMonthHeader &header,
                          const ViewColors &colors) const;

    bool m_showGraph = true;
    CommitDateFormatOption m_dateFormat = CommitDateFormatOption::dotShort;
    QSet<QString> m_remoteNames;
    std::function<QDateTime()> m_now;
    std::shared_ptr<const HistoryRowStrips> m_ahead;
};

} // namespace brindlemoor

#pragma once
// One row of the pull-request list, painted: the number, the title (two lines at most) with the
// draft mark, author and branches, and on the right the CI badge over the update time. Beside it the
// list's model, whose rows are the pull requests and, while another page exists, the load-more row,
// and the delegate that paints them.

#include "Hosting/CIStatus.h"
#include "Hosting/PullRequestRecords.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QMap>
#include <QStyledItemDelegate>

#include <optional>

namespace brindlemoor {

struct ViewColors;

// "now", "5 minutes ago", "yesterday", "last week", "in 2 hours": the largest whole unit, in full
// words, with the named forms where they exist.
[[nodiscard]] QString namedRelativeDate(const QDateTime &date, const QDateTime &now);

struct PullRequestRow {
    PullRequestItem pr;
    std::optional<CIStatusSummary> checks;

    [[nodiscard]] std::optional<CICheckState> badgeState() const;
    // What a screen reader reads for the whole row: number, title, draft mark, author, branches,
    // badge label and update time.
    [[nodiscard]] QString accessibleText(const QDateTime &now) const;
    // The title as drawn in `width`: one or two lines, the second ending in an ellipsis when cut.
    [[nodiscard]] QStringList titleLines(int rowWidth, const QDateTime &now) const;
    [[nodiscard]] int height(int rowWidth, const QDateTime &now) const;
    void paint(QPainter &painter, const QRect &rect, const ViewColors &colors, const QDateTime &now) const;

private:
    [[nodiscard]] int rightColumnWidth(const QDateTime &now) const;
    [[nodiscard]] int mainColumnWidth(int rowWidth, const QDateTime &now) const;
};

class PullRequestListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, LoadMoreRole };

    explicit PullRequestListModel(QObject *parent = nullptr);

    // Rows are matched by id, so a summary that arrives or a further page repaints or adds only
    // the rows concerned.
    void setContent(const QList<PullRequestItem> &items, const QMap<QString, CIStatusSummary> &checks, bool hasMore);
    // The moment the update times are read from.
    void setNow(const QDateTime &now);

    [[nodiscard]] std::optional<PullRequestRow> rowAt(int row) const;
    [[nodiscard]] int rowOf(const QString &id) const;
    [[nodiscard]] bool isLoadMoreRow(int row) const { return m_hasMore && row == int(m_rows.size()); }
    [[nodiscard]] const QDateTime &now() const { return m_now; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void changedRow(int row);

    QList<PullRequestRow> m_rows;
    bool m_hasMore = false;
    QDateTime m_now;
};

class PullRequestRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace brindlemoor

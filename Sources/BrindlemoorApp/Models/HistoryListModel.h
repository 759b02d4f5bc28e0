#pragma once
// The rows the history table shows, made from the state's loaded pages: a group header before each
// day, week or month of author dates, one row per commit and a trailing load-more row while more
// history can be loaded. A further page appends only its own rows, so the table keeps its scroll
// position and selection; anything else rebuilds the list. Commit rows point into the state's list
// rather than copying it, so a row costs eight bytes here.

#include "State/AppStateTypes.h"

#include "History/CommitGraph.h"
#include "Preferences/PreferenceOptions.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace brindlemoor {

class AppState;

struct HistoryListRow {
    enum class Kind : qint32 { monthHeader, commit, loadMore };
    Kind kind = Kind::commit;
    // Into the state's history rows for a commit, into the model's labels for a header.
    qint32 index = 0;

    bool operator==(const HistoryListRow &) const = default;
};

// What a full rebuild was made for; any change of it rebuilds the list.
struct HistoryRenderSignature {
    HistoryGroupBy groupBy = HistoryGroupBy::month;
    bool compactRows = false;
    bool showGraph = true;
    CommitDateFormatOption dateFormat = CommitDateFormatOption::dotShort;

    bool operator==(const HistoryRenderSignature &) const = default;
};

// Where the rows' groups begin, walking commits in listing order from a group's label and key.
class HistoryGrouping {
public:
    explicit HistoryGrouping(HistoryGroupBy groupBy, QString lastLabel = {}, qint64 lastKey = -1)
        : m_groupBy(groupBy), m_lastLabel(std::move(lastLabel)), m_lastKey(lastKey)
    {
    }
    // The label of the group a commit of `date` begins; nothing when it goes on with the last one,
    // and always nothing when the rows are not grouped.
    [[nodiscard]] std::optional<QString> begins(const QDateTime &date);
    [[nodiscard]] const QString &lastLabel() const { return m_lastLabel; }
    [[nodiscard]] qint64 lastKey() const { return m_lastKey; }

private:
    HistoryGroupBy m_groupBy;
    QString m_lastLabel;
    qint64 m_lastKey;
};

class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, OidRole, HeaderTitleRole };

    // The state must outlive the model.
    explicit HistoryListModel(const AppState &state, QObject *parent = nullptr);

    // Where the selection should go after an update: the row of the selected commit when it is to be
    // selected there, or nothing to leave the table's selection alone.
    struct Update {
        bool rebuilt = false;
        std::optional<int> selectRow;
    };
    // Brings the rows up to date with the state: appends when only further commits arrived under the
    // same signature, else rebuilds. `selectedRow` is the table's selected row before the update.
    Update reloadHistoryUI(std::optional<int> selectedRow);

    [[nodiscard]] HistoryRenderSignature currentSignature() const;
    // Nothing when the state groups by nothing.
    [[nodiscard]] std::optional<QString> historyGroupLabel(const QDateTime &date) const;
    [[nodiscard]] static QString groupLabel(HistoryGroupBy groupBy, const QDateTime &date);
    [[nodiscard]] bool wantsHistoryLoadMoreRow() const;

    [[nodiscard]] const std::vector<HistoryListRow> &displayRows() const { return m_rows; }
    [[nodiscard]] const HistoryListRow &rowAt(int row) const { return m_rows[size_t(row)]; }
    [[nodiscard]] bool isCommitRow(int row) const;
    // The commit of a commit row; none for other rows and rows outside the list.
    [[nodiscard]] const CommitGraphRow *commitAt(int row) const;
    [[nodiscard]] QString headerTitle(int row) const;
    // Header rows in ascending order, so a view can place rows of two heights without a list of tops.
    [[nodiscard]] const std::vector<int> &headerRows() const { return m_headerRows; }
    [[nodiscard]] bool hasLoadMoreRow() const { return !m_rows.empty() && m_rows.back().kind == HistoryListRow::Kind::loadMore; }

    [[nodiscard]] qsizetype renderedCommitCount() const { return m_renderedCommitCount; }
    [[nodiscard]] const std::optional<HistoryRenderSignature> &renderedSignature() const { return m_renderedSignature; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    [[nodiscard]] const AppState &state() const { return m_state; }

private:
    struct Built {
        std::vector<HistoryListRow> rows;
        std::vector<int> headerOffsets; // positions in `rows`
        QString lastLabel;
        qint64 lastKey = -1;
    };
    Built buildRows(qsizetype start, const QString &previousLabel, qint64 previousKey, HistoryGroupBy groupBy);
    Update rebuildHistoryRows(const HistoryRenderSignature &signature);
    Update appendHistoryRows(qsizetype start, std::optional<int> selectedRow);

    const AppState &m_state;
    std::vector<HistoryListRow> m_rows;
    std::vector<int> m_headerRows;
    QStringList m_labels;
    qsizetype m_renderedCommitCount = 0;
    std::optional<QString> m_renderedFirstOID;
    std::optional<QString> m_renderedLastOID;
    QString m_renderedLastGroup;
    qint64 m_renderedLastKey = -1;
    std::optional<HistoryRenderSignature> m_renderedSignature;
};

} // namespace brindlemoor

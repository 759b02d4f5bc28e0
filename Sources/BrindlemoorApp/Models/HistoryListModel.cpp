/*
 * Turns the loaded commits into table rows and keeps them in step as more arrive. reloadHistoryUI
 * compares the state with what was last rendered and either appends or resets; both ways take
 * their rows from buildRows, which asks HistoryGrouping where a header belongs. The m_rendered
 * fields carry the count, end ids and last group from one reload to the next, so they must be
 * updated together with the rows. Commit rows hold an index into the state's list, and commitAt
 * resolves it on each lookup.
 */
#include "Models/HistoryListModel.h"

#include "Models/HeaderTitles.h"

#include "State/AppState.h"
#include "State/History/HistoryState.h"

#include <QLocale>

#include <algorithm>

namespace brindlemoor {

namespace {

// A number that differs exactly when the group label differs, so a label is formatted only when a
// new group starts.
qint64 groupKey(HistoryGroupBy groupBy, const QDate &date)
{
    switch (groupBy) {
    case HistoryGroupBy::day:
        return date.toJulianDay();
    case HistoryGroupBy::week: {
        int weekYear = 0;
        const int week = date.weekNumber(&weekYear);
        // Week 1 of 2025 gives 202501. The week's own year is used, so 30 December 2024 shares
        // that key with 2 January 2025, and weeks end at 53, so years can't overlap.
        return qint64(weekYear) * 100 + week;
    }
    case HistoryGroupBy::month:
        return qint64(date.year()) * 100 + date.month();
    case HistoryGroupBy::none:
        break;
    }
    return -1;
}

QString labelOf(HistoryGroupBy groupBy, const QDate &date)
{
    switch (groupBy) {
    case HistoryGroupBy::day:
        return QLocale().toString(date, QLocale::LongFormat);
    case HistoryGroupBy::week: {
        // The year the week belongs to, which differs from the date's own around New Year.
        int weekYear = 0;
        const int week = date.weekNumber(&weekYear);
        return QStringLiteral("Week %1, %2").arg(week).arg(weekYear);
    }
    case HistoryGroupBy::month:
        return QLocale().toString(date, QStringLiteral("MMMM yyyy"));
    case HistoryGroupBy::none:
        break;
    }
    return {};
}

// Groups follow the local time zone: a commit of 23:30 UTC on 31 March belongs to April for a
// reader two hours east.
QDate localDate(const QDateTime &date)
{
    return date.toLocalTime().date();
}

} // namespace

std::optional<QString> HistoryGrouping::begins(const QDateTime &date)
{
    if (m_groupBy == HistoryGroupBy::none)
        return std::nullopt;
    const QDate day = localDate(date);
    const qint64 key = groupKey(m_groupBy, day);
    // Only the previous group is compared, so commits listed as March, April, March begin three
    // groups.
    if (key == m_lastKey)
        return std::nullopt;
    m_lastKey = key;
    QString label = labelOf(m_groupBy, day);
    // A new key with the same text starts no header. An invalid date at the top of a list grouped
    // by day has an empty label, which equals the empty starting one.
    if (label == m_lastLabel)
        return std::nullopt;
    m_lastLabel = label;
    return label;
}

HistoryListModel::HistoryListModel(const AppState &state, QObject *parent) : QAbstractListModel(parent), m_state(state)
{
}

HistoryRenderSignature HistoryListModel::currentSignature() const
{
    return {m_state.history().historyGroupBy, m_state.history().historyCompactRows, m_state.history().historyShowGraph,
            m_state.preferences->commitDateFormat};
}

QString HistoryListModel::groupLabel(HistoryGroupBy groupBy, const QDateTime &date)
{
    return labelOf(groupBy, localDate(date));
}

std::optional<QString> HistoryListModel::historyGroupLabel(const QDateTime &date) const
{
    if (m_state.history().historyGroupBy.get() == HistoryGroupBy::none)
        return std::nullopt;
    return groupLabel(m_state.history().historyGroupBy, date);
}

bool HistoryListModel::wantsHistoryLoadMoreRow() const
{
    if (m_state.history().historyRows->isEmpty())
        return false;
    if (!m_state.history().historyReachedEnd)
        return true;
    // At the end of the history the row stays only while a page is still loading.
    return m_state.history().isLoadingHistoryPage;
}

HistoryListModel::Update HistoryListModel::reloadHistoryUI(std::optional<int> selectedRow)
{
    const HistoryRenderSignature signature = currentSignature();
    const QList<CommitGraphRow> &commits = m_state.history().historyRows.get();
    const qsizetype count = m_renderedCommitCount;
    // The rendered commits must still be the front of the list, judged by the signature, the count
    // and both end ids. With 200 rendered and 400 loaded, commits[199] must carry the old last id.
    // The order matters: the count and size tests keep first() and commits[count - 1] inside the
    // list.
    const bool append = count > 0 && m_renderedSignature == signature && commits.size() >= count &&
                        m_renderedFirstOID == commits.first().commit.oid() &&
                        m_renderedLastOID == commits[count - 1].commit.oid();
    // An unchanged list comes this way too: it adds no commits but still brings the load-more row
    // up to date.
    if (append)
        return appendHistoryRows(count, selectedRow);
    return rebuildHistoryRows(signature);
}

// Builds rows for the commits from `start` on without touching m_rows, so that the caller can
// announce the insertion before making it. Labels go straight into m_labels, where the header rows
// point.
HistoryListModel::Built HistoryListModel::buildRows(qsizetype start, const QString &previousLabel, qint64 previousKey,
                                                    HistoryGroupBy groupBy)
{
    const QList<CommitGraphRow> &commits = m_state.history().historyRows.get();
    Built built;
    HistoryGrouping grouping(groupBy, previousLabel, previousKey);
    // The 8 leaves some room for headers; with more of them the vector simply grows.
    built.rows.reserve(size_t(commits.size() - start) + 8);
    for (qsizetype i = start; i < commits.size(); ++i) {
        if (std::optional<QString> label = grouping.begins(commits[i].commit.authorDate())) {
            // Taken before the push, so it is the header's own position in the new rows.
            built.headerOffsets.push_back(int(built.rows.size()));
            built.rows.push_back({HistoryListRow::Kind::monthHeader, qint32(m_labels.size())});
            m_labels.append(std::move(*label));
        }
        built.rows.push_back({HistoryListRow::Kind::commit, qint32(i)});
    }
    built.lastLabel = grouping.lastLabel();
    built.lastKey = grouping.lastKey();
    return built;
}

HistoryListModel::Update HistoryListModel::rebuildHistoryRows(const HistoryRenderSignature &signature)
{
    const QList<CommitGraphRow> &commits = m_state.history().historyRows.get();
    beginResetModel();
    // Cleared inside the reset, because the old header rows index into this list.
    m_labels.clear();
    Built built = buildRows(0, QString(), -1, signature.groupBy);
    m_rows = std::move(built.rows);
    // These rows start at 0, so the offsets are already row numbers.
    m_headerRows = std::move(built.headerOffsets);
    if (wantsHistoryLoadMoreRow())
        m_rows.push_back({HistoryListRow::Kind::loadMore, 0});
    m_renderedCommitCount = commits.size();
    m_renderedFirstOID = commits.isEmpty() ? std::nullopt : std::optional(commits.first().commit.oid());
    m_renderedLastOID = commits.isEmpty() ? std::nullopt : std::optional(commits.last().commit.oid());
    m_renderedLastGroup = built.lastLabel;
    m_renderedLastKey = built.lastKey;
    m_renderedSignature = signature;
    endResetModel();

    Update update;
    update.rebuilt = true;
    // The reset drops the table's selection, so the selected commit is looked up again among the
    // new rows. If it isn't loaded, selectRow stays empty.
    if (const std::optional<CommitGraphRow> &selected = m_state.history().selectedCommit.get()) {
        const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(), [&](const HistoryListRow &row) {
            return row.kind == HistoryListRow::Kind::commit && commits[row.index].commit.oid() == selected->commit.oid();
        });
        if (found != m_rows.cend())
            update.selectRow = int(found - m_rows.cbegin());
    }
    return update;
}

HistoryListModel::Update HistoryListModel::appendHistoryRows(qsizetype start, std::optional<int> selectedRow)
{
    const QList<CommitGraphRow> &commits = m_state.history().historyRows.get();
    // Starting from the last rendered group, a page that goes on with March gets its first header
    // only where another month begins. The signature is set here, since reloadHistoryUI appends
    // only after finding it equal to the current one.
    Built built = buildRows(start, m_renderedLastGroup, m_renderedLastKey, m_renderedSignature->groupBy);
    const bool hadLoadMore = hasLoadMoreRow();
    // New rows go in before the load-more row, which has to stay last. With 10 rows including it,
    // insertAt is 9; three new rows take 9 to 11 and the load-more row moves to 12.
    const int insertAt = hadLoadMore ? int(m_rows.size()) - 1 : int(m_rows.size());
    const bool wantsLoadMore = wantsHistoryLoadMoreRow();

    // beginInsertRows needs at least one row: with none, the last row would come before the first.
    if (!built.rows.empty()) {
        beginInsertRows({}, insertAt, insertAt + int(built.rows.size()) - 1);
        m_rows.insert(m_rows.begin() + insertAt, built.rows.cbegin(), built.rows.cend());
        // Every earlier header lies above insertAt, so adding these at the end keeps m_headerRows
        // ascending.
        for (const int offset : built.headerOffsets)
            m_headerRows.push_back(insertAt + offset);
        endInsertRows();
    }
    // The row where the load-more row now stands, or would stand if added.
    const int tail = insertAt + int(built.rows.size());
    if (hadLoadMore && wantsLoadMore) {
        // The row switches between its button and its spinner.
        emit dataChanged(index(tail), index(tail));
    } else if (hadLoadMore) {
        beginRemoveRows({}, tail, tail);
        m_rows.pop_back();
        endRemoveRows();
    } else if (wantsLoadMore) {
        beginInsertRows({}, tail, tail);
        m_rows.push_back({HistoryListRow::Kind::loadMore, 0});
        endInsertRows();
    }
    // The first id needs no update, as the append was allowed only because it still matches.
    m_renderedCommitCount = commits.size();
    m_renderedLastOID = commits.isEmpty() ? std::nullopt : std::optional(commits.last().commit.oid());
    m_renderedLastGroup = built.lastLabel;
    m_renderedLastKey = built.lastKey;

    Update update;
    const std::optional<CommitGraphRow> &selected = m_state.history().selectedCommit.get();
    if (!selected)
        return update;
    // Rows above the insertion keep their numbers, so the old row can be checked as it is. If it
    // already shows the selected commit, the table's selection is left alone.
    if (selectedRow) {
        if (const CommitGraphRow *row = commitAt(*selectedRow); row && row->commit.oid() == selected->commit.oid())
            return update;
    }
    // Only the new rows are searched: a commit above them that is not selected stays so.
    for (size_t i = 0; i < built.rows.size(); ++i) {
        const HistoryListRow &row = built.rows[i];
        if (row.kind == HistoryListRow::Kind::commit && commits[row.index].commit.oid() == selected->commit.oid()) {
            update.selectRow = insertAt + int(i);
            break;
        }
    }
    return update;
}

bool HistoryListModel::isCommitRow(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() && m_rows[size_t(row)].kind == HistoryListRow::Kind::commit;
}

const CommitGraphRow *HistoryListModel::commitAt(int row) const
{
    if (!isCommitRow(row))
        return nullptr;
    const qint32 index = m_rows[size_t(row)].index;
    const QList<CommitGraphRow> &commits = m_state.history().historyRows.get();
    // The state's list can shrink before the next reload, so a row may point past its end for a
    // while and then has no commit.
    return index < commits.size() ? &commits[index] : nullptr;
}

QString HistoryListModel::headerTitle(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.size() || m_rows[size_t(row)].kind != HistoryListRow::Kind::monthHeader)
        return {};
    return m_labels.value(m_rows[size_t(row)].index);
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const HistoryListRow &row = m_rows[size_t(index.row())];
    switch (role) {
    case KindRole:
        return int(row.kind);
    case OidRole:
        if (const CommitGraphRow *commit = commitAt(index.row()))
            return commit->commit.oid();
        return {};
    case HeaderTitleRole:
        return headerTitle(index.row());
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (const CommitGraphRow *commit = commitAt(index.row()))
            return commit->commit.subject();
        if (row.kind == HistoryListRow::Kind::monthHeader)
            return headerTitle(index.row());
        return m_state.history().isLoadingHistoryPage ? QStringLiteral("Loading more commits…")
                                            : QStringLiteral("Load More Commits");
    default:
        return {};
    }
}

QVariant HistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Qualified because the member headerTitle(int) hides the free function of that name.
    return brindlemoor::headerTitle(*this, section, orientation, role, {QStringLiteral("Commits")});
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headers and the load-more row can never be selected.
    return isCommitRow(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

} // namespace brindlemoor

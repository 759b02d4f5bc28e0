/*
 * Keeps bookmarks, summaries and the selected path as separate inputs and joins them by repository
 * path when a view asks data() for a row. Each setter compares the new input with the old and
 * announces just the rows whose content changed, through changedRow. Only setBookmarks can reset
 * the model, as the bookmarks alone decide which rows exist.
 */
#include "Models/RepositoryListModel.h"

#include "Models/HomeLists.h"

#include <utility>

namespace brindlemoor {

RepositoryListModel::RepositoryListModel(QString homeFolder, QObject *parent)
    : QAbstractListModel(parent), m_homeFolder(std::move(homeFolder))
{
}

void RepositoryListModel::setBookmarks(const QList<RepoBookmark> &bookmarks)
{
    // Ids are compared position by position, so the same bookmarks in another order count as a
    // different list.
    const auto sameIds = [&] {
        if (bookmarks.size() != m_bookmarks.size())
            return false;
        for (qsizetype i = 0; i < bookmarks.size(); ++i) {
            if (bookmarks.at(i).id != m_bookmarks.at(i).id)
                return false;
        }
        return true;
    };
    if (sameIds()) {
        for (int row = 0; row < int(bookmarks.size()); ++row) {
            if (bookmarks.at(row) != m_bookmarks.at(row)) {
                m_bookmarks[row] = bookmarks.at(row);
                changedRow(row);
            }
        }
        return;
    }
    // A list of another shape: what it shows is another list (a search, a folder), so the view starts over.
    beginResetModel();
    m_bookmarks = bookmarks;
    endResetModel();
}

void RepositoryListModel::setSummaries(const QMap<QString, RepoSummaryStatus> &summaries)
{
    // The new map is in place before the first signal, because a view may call data() while the
    // loop still runs. The old map is kept only for the comparison.
    const QMap<QString, RepoSummaryStatus> previous = std::exchange(m_summaries, summaries);
    for (int row = 0; row < int(m_bookmarks.size()); ++row) {
        const QString &path = m_bookmarks.at(row).path;
        const auto before = previous.constFind(path);
        const auto after = m_summaries.constFind(path);
        const bool hadBefore = before != previous.constEnd();
        const bool hasAfter = after != m_summaries.constEnd();
        // A summary that appears, vanishes or differs changes the row. When the first test fails
        // and hasAfter holds, both iterators point at entries, so both can be dereferenced.
        if (hadBefore != hasAfter || (hasAfter && *before != *after))
            changedRow(row);
    }
}

void RepositoryListModel::setSelectedPath(const std::optional<QString> &path)
{
    if (path == m_selectedPath)
        return;
    const std::optional<QString> previous = std::exchange(m_selectedPath, path);
    // Two rows change when the selection moves: the one that loses it and the one that gains it. A
    // path outside the shown list gives row -1, which changedRow ignores.
    if (previous)
        changedRow(rowOfPath(*previous));
    if (path)
        changedRow(rowOfPath(*path));
}

// Searches in list order and returns the first row with this path, or -1.
int RepositoryListModel::rowOfPath(const QString &path) const
{
    for (int row = 0; row < int(m_bookmarks.size()); ++row) {
        if (m_bookmarks.at(row).path == path)
            return row;
    }
    return -1;
}

void RepositoryListModel::changedRow(int row)
{
    if (row < 0)
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

int RepositoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_bookmarks.size());
}

QVariant RepositoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_bookmarks.size())
        return {};
    const RepoBookmark &bookmark = m_bookmarks.at(index.row());
    const auto summary = m_summaries.constFind(bookmark.path);
    const bool hasSummary = summary != m_summaries.constEnd();
    switch (role) {
    case Qt::DisplayRole:
        return bookmark.name;
    case Qt::AccessibleTextRole:
        return HomeLists::repoAccessibilityLabel(bookmark, m_summaries);
    case Qt::AccessibleDescriptionRole:
        return QStringLiteral("Double-click or press Return to open");
    case Qt::ToolTipRole:
        return bookmark.path;
    case PathRole:
        return bookmark.path;
    case DisplayPathRole:
        return HomeLists::displayPath(bookmark.path, m_homeFolder);
    case HasSummaryRole:
        return hasSummary;
    case BranchRole:
        // An invalid QVariant tells "no summary yet" apart from an empty branch name, and in the
        // counts below from a real 0.
        return hasSummary ? QVariant(summary->branchName) : QVariant();
    case DirtyCountRole:
        return hasSummary ? QVariant(summary->dirtyCount) : QVariant();
    case AheadCountRole:
        return hasSummary ? QVariant(summary->aheadCount) : QVariant();
    case BehindCountRole:
        return hasSummary ? QVariant(summary->behindCount) : QVariant();
    case SelectedRole:
        // With no selection the optional is empty and equals no path, so no row is selected.
        return m_selectedPath == bookmark.path;
    default:
        return {};
    }
}

} // namespace brindlemoor

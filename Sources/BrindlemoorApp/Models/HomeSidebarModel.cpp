/*
 * Turns folders, bookmarks and summaries into one flat list of rows and serves it to a Qt view.
 * setContent has rowsOf build a fresh list, compares its keys with the rows held, then either
 * resets the model or replaces the rows that differ and signals each one. The lookups read only
 * m_rows, so what the view sees changes only through setContent.
 */
#include "Models/HomeSidebarModel.h"

#include "Models/HomeLists.h"

namespace brindlemoor {

QList<HomeSidebarModel::Row> HomeSidebarModel::rowsOf(const Content &content)
{
    // The key is built from the bookmark's id, but row.id holds its path, because summaries and
    // the selected path are matched by path. Without a summary the count stays 0, the same as for
    // a repository with no changed files.
    const auto repositoryRow = [&](const RepoBookmark &bookmark, bool indented) {
        Row row;
        row.kind = RowKind::repository;
        row.key = QStringLiteral("r:") + bookmark.id;
        row.title = bookmark.name;
        row.id = bookmark.path;
        if (const auto summary = content.summaries.constFind(bookmark.path); summary != content.summaries.constEnd())
            row.count = summary->dirtyCount;
        row.active = content.selectedPath == bookmark.path;
        row.indented = indented;
        row.accessibleText = HomeLists::repoAccessibilityLabel(bookmark, content.summaries);
        return row;
    };
    QList<Row> rows;
    for (const RepoGroupFolder &folder : content.folders) {
        const QList<RepoBookmark> inside = HomeLists::bookmarksOfFolder(content.bookmarks, folder.id);
        Row row;
        row.kind = RowKind::folder;
        // The prefixes "f:" and "r:" keep a folder and a bookmark that share an id from having one
        // key.
        row.key = QStringLiteral("f:") + folder.id;
        row.title = folder.name;
        row.id = folder.id;
        // Counted whether or not the folder is expanded, so a collapsed folder still tells how
        // many repositories it holds.
        row.count = inside.size();
        row.expanded = content.expandedFolders.contains(folder.id);
        row.active = content.folderFilterId == folder.id;
        row.accessibleText = QStringLiteral("Folder ") + folder.name + QStringLiteral(", ") +
                             HomeLists::repositoryCount(inside.size());
        rows.append(row);
        if (row.expanded) {
            for (const RepoBookmark &bookmark : inside)
                rows.append(repositoryRow(bookmark, true));
        }
    }
    const QList<RepoBookmark> ungrouped = HomeLists::ungroupedBookmarks(content.bookmarks);
    // One empty folder and two ungrouped bookmarks give four rows: folder, heading, two
    // repositories. Without folders the same bookmarks give two rows and no heading.
    if (!ungrouped.isEmpty() && !content.folders.isEmpty()) {
        Row heading;
        heading.key = QStringLiteral("other");
        heading.title = QStringLiteral("Other");
        heading.accessibleText = heading.title;
        rows.append(heading);
    }
    for (const RepoBookmark &bookmark : ungrouped)
        rows.append(repositoryRow(bookmark, false));
    return rows;
}

void HomeSidebarModel::setContent(const Content &content)
{
    QList<Row> rows = rowsOf(content);
    // Keys are compared by position, so a reorder also resets. Expanding a folder of three
    // repositories adds three rows and resets; expanding an empty one keeps the shape and updates
    // just its own row.
    bool sameShape = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameShape && i < rows.size(); ++i)
        sameShape = rows.at(i).key == m_rows.at(i).key;
    if (!sameShape) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (int i = 0; i < int(rows.size()); ++i) {
        if (rows.at(i) != m_rows.at(i)) {
            // The new row must be stored before the signal, since a view may call data() while it
            // handles dataChanged.
            m_rows[i] = rows.at(i);
            emit dataChanged(index(i), index(i));
        }
    }
}

// The id is a folder id or a repository path, depending on the kind. The first match wins, and -1
// means there is none.
int HomeSidebarModel::rowOf(RowKind kind, const QString &id) const
{
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (m_rows.at(i).kind == kind && m_rows.at(i).id == id)
            return i;
    }
    return -1;
}

int HomeSidebarModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no rows below a row, so only the invalid root index has a count.
    return parent.isValid() ? 0 : int(m_rows.size());
}

Qt::ItemFlags HomeSidebarModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    // The heading is a label: the keyboard passes over it.
    if (m_rows.at(index.row()).kind == RowKind::heading)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant HomeSidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::AccessibleTextRole:
        return row.accessibleText;
    case Qt::AccessibleDescriptionRole:
        if (row.kind == RowKind::repository)
            return QStringLiteral("Double-click or press Return to open");
        if (row.kind == RowKind::folder)
            return row.active ? QStringLiteral("Shows all repositories")
                              : QStringLiteral("Shows only this folder's repositories");
        return {};
    case KindRole:
        return int(row.kind);
    case IdRole:
        return row.id;
    case CountRole:
        return row.count;
    case ExpandedRole:
        return row.expanded;
    case ActiveRole:
        return row.active;
    case IndentedRole:
        return row.indented;
    default:
        return {};
    }
}

} // namespace brindlemoor

/*
 * Serves one folder's entries to a view as a flat list, replaced as a whole by setEntries and read
 * back by role.
 */
#include "Models/CommitTreeEntryModel.h"

namespace brindlemoor {

QString CommitTreeEntryModel::accessibleLabel(const GitTreeEntry &entry)
{
    return (entry.isDirectory() ? QStringLiteral("Folder ") : QStringLiteral("File ")) + entry.name;
}

void CommitTreeEntryModel::setEntries(const QList<GitTreeEntry> &entries)
{
    // A reset costs the view its selection and scroll position, so an equal list leaves the model
    // alone.
    if (entries == m_entries)
        return;
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

int CommitTreeEntryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant CommitTreeEntryModel::data(const QModelIndex &index, int role) const
{
    // Checked before the row is used, since m_entries may not be indexed past its end.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const GitTreeEntry &entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return entry.name;
    case Qt::AccessibleTextRole:
        return accessibleLabel(entry);
    case Qt::AccessibleDescriptionRole:
        return entry.isDirectory() ? QStringLiteral("Opens the folder") : QStringLiteral("Shows the file's contents");
    case Qt::ToolTipRole:
        return entry.path;
    case entryRole:
        return QVariant::fromValue(entry);
    default:
        return {};
    }
}

} // namespace brindlemoor

#include "Models/CommitFileListModel.h"

namespace brindlemoor {

QString CommitFileListModel::accessibilityLabel(const CommitFileStat &file)
{
    if (file.isBinary)
        return file.path + QStringLiteral(", ") + file.statusLabel() + QStringLiteral(", binary");
    return QStringLiteral("%1, %2, %3 additions, %4 deletions")
        .arg(file.path, file.statusLabel())
        .arg(file.additions)
        .arg(file.deletions);
}

void CommitFileListModel::setFiles(const QList<CommitFileStat> &files)
{
    if (files == m_files)
        return;
    beginResetModel();
    m_files = files;
    endResetModel();
}

void CommitFileListModel::setSelectedPath(const std::optional<QString> &path)
{
    if (path == m_selectedPath)
        return;
    m_selectedPath = path;
    if (!m_files.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_files.size()) - 1), {selectedRole});
}

int CommitFileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_files.size());
}

QVariant CommitFileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const CommitFileStat &file = m_files[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return file.path;
    case Qt::AccessibleTextRole:
        return accessibilityLabel(file);
    case fileRole:
        return QVariant::fromValue(file);
    case selectedRole:
        // The path alone decides; a rename's old path plays no part.
        return m_selectedPath && *m_selectedPath == file.path;
    default:
        return {};
    }
}

} // namespace brindlemoor

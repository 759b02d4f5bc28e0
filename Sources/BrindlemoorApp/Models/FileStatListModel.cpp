/*
 * Holds the files and selected path, and signals views only when either really changes.
 */
#include "Models/FileStatListModel.h"

namespace brindlemoor {

void FileStatListModel::setFiles(const QList<CommitFileStat> &files)
{
    if (files == m_files)
        return;
    beginResetModel();
    m_files = files;
    endResetModel();
}

void FileStatListModel::setSelectedPath(const std::optional<QString> &path)
{
    if (path == m_selectedPath)
        return;
    m_selectedPath = path;
    // An empty list has no last row to name; the path is kept all the same.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {selectedRole});
}

} // namespace brindlemoor

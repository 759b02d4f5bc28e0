/*
 * Answers a view's questions about a commit's changed files from the file list and selected path
 * held in the base class, which also announces their changes.
 */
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

int CommitFileListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(files().size());
}

QVariant CommitFileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= files().size())
        return {};
    const CommitFileStat &file = files().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return file.path;
    case Qt::AccessibleTextRole:
        return accessibilityLabel(file);
    case fileRole:
        return QVariant::fromValue(file);
    // With no selected path the empty optional equals no path, so every row answers false.
    case selectedRole:
        // The path alone decides; a rename's old path plays no part.
        return selectedPath() == file.path;
    default:
        return {};
    }
}

} // namespace brindlemoor

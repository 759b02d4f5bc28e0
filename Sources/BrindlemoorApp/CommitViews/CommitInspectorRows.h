#pragma once
// The rows of the commit inspector's lists: a commit's changed files (status badge, file icon, path
// and line counts) as an item model and its painting delegate, the file-type icon both lists use,
// and the texts a screen reader says for a file.

#include "CommitViews/CommitViewTheme.h"

#include "Git/CommitDetail.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

#include <optional>

namespace brindlemoor {

namespace CommitFileRows {

// "src/a.c, modified, 3 additions, 0 deletions", or "…, binary" for a binary file.
[[nodiscard]] QString accessibilityLabel(const CommitFileStat &file);
// The badge's fill: green added, red deleted, purple renamed, blue for everything else.
[[nodiscard]] QColor statusColor(const QString &status, const CommitViewColors &colors);
// The desktop's icon for the file's type by its extension, a drawn document when it has none.
[[nodiscard]] QIcon fileIcon(const QString &path, const CommitViewColors &colors);

} // namespace CommitFileRows

class CommitFileListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int fileRole = Qt::UserRole + 201;
    static constexpr int selectedRole = Qt::UserRole + 202;

    using QAbstractListModel::QAbstractListModel;

    // A new list resets the model; the same list keeps it.
    void setFiles(const QList<CommitFileStat> &files);
    void setSelectedPath(const std::optional<QString> &path);
    [[nodiscard]] const QList<CommitFileStat> &files() const { return m_files; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CommitFileStat> m_files;
    std::optional<QString> m_selectedPath;
};

class CommitFileRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 29;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace brindlemoor

#pragma once
// A stash's changed files as the detail pane lists them: an all-files row first when there are two
// or more, then one row per file, in the rows the window's file delegate paints; beside each file a
// button that applies only that file.

#include "Models/FileStatListModel.h"

#include <QListView>
#include <QStyledItemDelegate>

#include <optional>

namespace brindlemoor {

class StashFileListModel final : public FileStatListModel {
    Q_OBJECT
public:
    static constexpr int allFilesRole = Qt::UserRole + 311;

    using FileStatListModel::FileStatListModel;

    // No selected path selects the all-files row.
    [[nodiscard]] bool hasAllFilesRow() const { return files().size() >= 2; }
    // The file of a row; none for the all-files row.
    [[nodiscard]] std::optional<CommitFileStat> fileAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
};

// Paints a row with `rows`, leaving room at the trailing end for the apply button of a file row.
class StashFileRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int applyButtonWidth = 24;

    StashFileRowDelegate(QAbstractItemDelegate *rows, QObject *parent);
    [[nodiscard]] static QRect applyButtonRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QAbstractItemDelegate *m_rows;
};

// The list of the rows above: a click on a file's apply button applies it and chooses no row.
class StashFileListView final : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

signals:
    void applyClicked(int row);
    void rowClicked(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace brindlemoor

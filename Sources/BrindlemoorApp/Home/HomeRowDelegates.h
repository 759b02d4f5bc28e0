#pragma once
// The painted rows of the repositories home: the repository list's rows (icon, name, path, summary,
// open chevron) and the folder sidebar's folder, heading and repository rows. They paint from the
// models' roles alone; selection comes from the models, hover from the view.

#include <QStyledItemDelegate>

namespace brindlemoor {

class RepositoryRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The open chevron of a row drawn in `rowRect`.
    [[nodiscard]] static QRect chevronRect(const QRect &rowRect);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class HomeSidebarDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The chevron of a folder row drawn in `rowRect`, which expands and collapses it.
    [[nodiscard]] static QRect chevronRect(const QRect &rowRect);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace brindlemoor

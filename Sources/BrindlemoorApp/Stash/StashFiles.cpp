/*
 * Lists a stash's changed files, draws their rows and turns clicks and keys into row signals. The
 * model shifts its rows by one when an all-files row leads the list, and `fileAt` undoes that
 * shift for whoever receives a row number. The delegate leaves the row itself to another delegate
 * and adds the apply arrow, while the view tests clicks against the same `applyButtonRect`, so the
 * drawn button and the clickable area move together.
 */
#include "Stash/StashFiles.h"

#include "Models/CommitFileListModel.h"
#include "Theme/ViewTheme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace brindlemoor {

std::optional<CommitFileStat> StashFileListModel::fileAt(int row) const
{
    // With three files the offset is 1: row 0 gives none, row 3 gives file 2, and row 4 fails the
    // upper bound. With a single file the offset is 0 and row 0 is that file.
    const int offset = hasAllFilesRow() ? 1 : 0;
    if (row < offset || row - offset >= files().size())
        return std::nullopt;
    return files().at(row - offset);
}

int StashFileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(files().size()) + (hasAllFilesRow() ? 1 : 0);
}

QVariant StashFileListModel::data(const QModelIndex &index, int role) const
{
    // The bound must be checked here, because `fileAt` answers none both for the all-files row and
    // for a row past the end; a stale index would otherwise read as the all-files row.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::optional<CommitFileStat> file = fileAt(index.row());
    if (!file) {
        CommitFileStat all;
        all.status = QStringLiteral("ALL");
        all.path = QStringLiteral("All Changed Files (") + QString::number(files().size()) + QLatin1Char(')');
        all.additions = totalAdditions(files());
        all.deletions = totalDeletions(files());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return all.path;
        case fileRole:
            return QVariant::fromValue(all);
        case selectedRole:
            return !selectedPath().has_value();
        case allFilesRole:
            return true;
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return file->path;
    case Qt::AccessibleTextRole:
        return CommitFileListModel::accessibilityLabel(*file);
    case fileRole:
        return QVariant::fromValue(*file);
    case selectedRole:
        // An empty optional equals no path, so while nothing is chosen every file row reports
        // false.
        return selectedPath() == file->path;
    case allFilesRole:
        return false;
    default:
        return {};
    }
}

StashFileRowDelegate::StashFileRowDelegate(QAbstractItemDelegate *rows, QObject *parent)
    : QStyledItemDelegate(parent), m_rows(rows)
{
    // Reparenting passes ownership: the wrapped delegate is deleted together with this one.
    if (m_rows)
        m_rows->setParent(this);
}

QRect StashFileRowDelegate::applyButtonRect(const QRect &row)
{
    // `QRect::right()` is the last pixel inside, hence the + 1: a row from 0 to 199 puts the
    // button at 176 to 199. A row 30 high places it 4 below the top.
    return {row.right() - applyButtonWidth + 1, row.top() + (row.height() - 22) / 2, applyButtonWidth, 22};
}

void StashFileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool allFiles = index.data(StashFileListModel::allFilesRole).toBool();
    QStyleOptionViewItem narrowed = option;
    // In that 200 wide row the narrowed part ends at 173, which keeps two pixels free before the
    // button.
    narrowed.rect.setRight(option.rect.right() - applyButtonWidth - 2);
    if (m_rows)
        m_rows->paint(painter, allFiles ? option : narrowed, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
    if (allFiles)
        return;
    // An arrow out of a tray: the file's changes go up into the working copy.
    const ViewColors colors = ViewColors::from(option.palette);
    // The insets turn the 24 by 22 button into a 12 by 12 glyph.
    const QRectF box = QRectF(applyButtonRect(option.rect)).adjusted(6, 5, -6, -5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colors.secondaryText, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double middle = box.center().x();
    painter->drawLine(QPointF(middle, box.top()), QPointF(middle, box.bottom() - 3));
    painter->drawLine(QPointF(middle - 3.5, box.top() + 3.5), QPointF(middle, box.top()));
    painter->drawLine(QPointF(middle + 3.5, box.top() + 3.5), QPointF(middle, box.top()));
    painter->drawPolyline(QList<QPointF>{{box.left(), box.bottom() - 3}, {box.left(), box.bottom()},
                                         {box.right(), box.bottom()}, {box.right(), box.bottom() - 3}});
    painter->restore();
}

QSize StashFileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return m_rows ? m_rows->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
}

namespace {

// `row` is also written when the position hits a file row beside its button, so it counts only
// when the result is true.
bool onApplyButton(const QListView &view, const QPoint &position, int &row)
{
    const QModelIndex index = view.indexAt(position);
    if (!index.isValid() || index.data(StashFileListModel::allFilesRole).toBool())
        return false;
    row = index.row();
    return StashFileRowDelegate::applyButtonRect(view.visualRect(index)).contains(position);
}

} // namespace

void StashFileListView::mousePressEvent(QMouseEvent *event)
{
    int row = -1;
    // The base class never sees this press, so it changes neither the current row nor the
    // selection.
    if (event->button() == Qt::LeftButton && onApplyButton(*this, event->position().toPoint(), row))
        return;
    QListView::mousePressEvent(event);
}

void StashFileListView::mouseReleaseEvent(QMouseEvent *event)
{
    int row = -1;
    if (event->button() == Qt::LeftButton && onApplyButton(*this, event->position().toPoint(), row)) {
        emit applyClicked(row);
        return;
    }
    // The row is looked up before the base handler runs, since that can emit signals whose slots
    // change the list.
    const QModelIndex index = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        emit rowClicked(index.row());
}

void StashFileListView::keyPressEvent(QKeyEvent *event)
{
    // These keys report the current row just as a click does; without a current row they fall
    // through to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        currentIndex().isValid()) {
        emit rowClicked(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace brindlemoor

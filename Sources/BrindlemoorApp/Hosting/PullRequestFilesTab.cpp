/*
 * Shows the changed files of a pull request as a list of painted rows, or a placeholder when there
 * are none. The view hands the files to a model that keeps its own list, and each model index
 * carries a pointer to its record in that list. The delegate measures and paints a row through
 * this pointer, so an index must not be used after the model has been reset. Tooltips and
 * accessible text go through the model's data() instead.
 */
#include "Hosting/PullRequestFilesTab.h"

#include "Hosting/PullRequestBadges.h"
#include "Hosting/PullRequestVocabulary.h"
#include "Theme/RowMetrics.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>

namespace brindlemoor {

namespace {

// The true minus sign, U+2212, rather than a hyphen; painted rows and row descriptions share it.
const QChar filesMinusSign(0x2212);

QString additionsText(const PullRequestChangedFile &file)
{
    return QStringLiteral("+") + QString::number(file.additions);
}

QString deletionsText(const PullRequestChangedFile &file)
{
    return filesMinusSign + QString::number(file.deletions);
}

// Paints one changed file from the model's record; nothing is read in paint but the row itself.
class PullRequestFileDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lays the row out from both ends: the counts take their full width at the right and the
    // status letter a fixed width at the left. The path gets what remains and is the part that is
    // elided.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cast holds because the model's index() stores nothing but these records. An invalid
        // index gives null, and the return comes before save(), so save and restore stay paired.
        const auto *file = static_cast<const PullRequestChangedFile *>(index.internalPointer());
        if (!file)
            return;
        const ViewColors colors = ViewColors::from(option.palette);
        painter->save();
        // The list has selection switched off, so focus is what marks the keyboard's current row.
        if (option.state & QStyle::State_HasFocus)
            painter->fillRect(option.rect, withAlpha(colors.selectionUnfocused, 0.6));
        const RowMetrics::PullRequestFileRow &sizes = RowMetrics::pullRequestFiles;
        const QRect box = option.rect.adjusted(8, sizes.verticalPadding, -8, -sizes.verticalPadding);

        const QFont countFont = monospacedFont(11);
        const QFontMetrics countMetrics(countFont);
        const QString added = additionsText(*file);
        const QString deleted = deletionsText(*file);
        const int deletedWidth = countMetrics.horizontalAdvance(deleted);
        const int addedWidth = countMetrics.horizontalAdvance(added);
        painter->setFont(countFont);
        painter->setPen(colors.red);
        // QRect::right() is the last pixel inside the box, hence the + 1: with right at 291 and a
        // width of 20, the left edge is 272 and the text ends at 291 again.
        const QRect deletedBox(box.right() - deletedWidth + 1, box.top(), deletedWidth, box.height());
        painter->drawText(deletedBox, Qt::AlignRight | Qt::AlignVCenter, deleted);
        painter->setPen(colors.green);
        const QRect addedBox(deletedBox.left() - sizes.spacing - addedWidth, box.top(), addedWidth, box.height());
        painter->drawText(addedBox, Qt::AlignRight | Qt::AlignVCenter, added);

        painter->setFont(monospacedFont(10.5, QFont::Bold));
        painter->setPen(statusText(PullRequestFileStatus::statusHue(file->status), colors));
        painter->drawText(QRect(box.left(), box.top(), sizes.letterWidth, box.height()), Qt::AlignCenter,
                          PullRequestFileStatus::statusLetter(file->status));

        const int textLeft = box.left() + sizes.letterWidth + sizes.spacing;
        // In a very narrow row the counts can reach past the start of the path; the width then
        // becomes 0 instead of negative.
        const int textWidth = std::max(0, addedBox.left() - sizes.spacing - textLeft);
        const QFont pathFont = monospacedFont(12);
        const QFontMetrics pathMetrics(pathFont);
        const QFont fromFont = monospacedFont(10.5);
        const QFontMetrics fromMetrics(fromFont);
        // A renamed file has a second line one pixel below the first. With heights of 16 and 14
        // the block is 31 high, and in a box of 40 it starts 4 pixels down.
        const int textHeight = pathMetrics.height() + (file->previousPath ? 1 + fromMetrics.height() : 0);
        int y = box.top() + (box.height() - textHeight) / 2;
        painter->setFont(pathFont);
        painter->setPen(colors.primaryText);
        painter->drawText(QRect(textLeft, y, textWidth, pathMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          pathMetrics.elidedText(file->path, Qt::ElideMiddle, textWidth));
        if (file->previousPath) {
            y += pathMetrics.height() + 1;
            painter->setFont(fromFont);
            painter->setPen(colors.tertiaryText);
            painter->drawText(QRect(textLeft, y, textWidth, fromMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              fromMetrics.elidedText(QStringLiteral("from ") + *file->previousPath, Qt::ElideMiddle,
                                                     textWidth));
        }
        painter->restore();
    }

    // Uses the same font sizes as paint(), 12 and 10.5; change them in both places, or the lines
    // no longer fit the row. With font heights of 16 and 14 and a padding of 4, a renamed file
    // needs 16 + 15 + 8 + 2 = 41 pixels.
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const auto *file = static_cast<const PullRequestChangedFile *>(index.internalPointer());
        const int path = QFontMetrics(monospacedFont(12)).height();
        const int from = file && file->previousPath ? 1 + QFontMetrics(monospacedFont(10.5)).height() : 0;
        return {200, path + from + 2 * RowMetrics::pullRequestFiles.verticalPadding + 2};
    }
};

} // namespace

// The files as rows; the row's record is its internal pointer, valid until the next reset.
class PullRequestFilesModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setFiles(const QList<PullRequestChangedFile> &files)
    {
        // The pane passes its files on each render. Without this test each pass would reset the
        // list and lose the scroll position and the current row.
        if (files == m_files)
            return;
        // The assignment replaces the records that existing indexes point to, so it has to stand
        // between the two reset calls, which make views drop those indexes.
        beginResetModel();
        m_files = files;
        endResetModel();
    }
    [[nodiscard]] const QList<PullRequestChangedFile> &files() const { return m_files; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : int(m_files.size());
    }
    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (parent.isValid() || column != 0 || row < 0 || row >= m_files.size())
            return {};
        // createIndex() takes a pointer to non-const, but the readers cast back to const. at()
        // does not detach the list, so the address is that of the stored record.
        return createIndex(row, 0, const_cast<PullRequestChangedFile *>(&m_files.at(row)));
    }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_files.size())
            return {};
        const PullRequestChangedFile &file = m_files.at(index.row());
        // The delegate paints from the record and not from this text, which serves accessibility
        // and anything else that asks for the row's display text.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return PullRequestFilesView::rowDescription(file);
        // Gives the paths in full, since paint() may elide them. A rename reads "old.cpp →
        // new.cpp".
        if (role == Qt::ToolTipRole)
            return file.previousPath ? *file.previousPath + QStringLiteral(" → ") + file.path : file.path;
        return {};
    }

private:
    // Indexes point into this list, so it may change only within a model reset.
    QList<PullRequestChangedFile> m_files;
};

PullRequestFilesView::PullRequestFilesView(QWidget *parent)
    : QWidget(parent),
      m_model(new PullRequestFilesModel(this)),
      m_list(new QListView(this)),
      m_placeholder(new PullRequestPlaceholder(QStringLiteral("doc"), QStringLiteral("No changed files reported."), this)),
      m_stack(new QStackedLayout(this))
{
    m_list->setModel(m_model);
    m_list->setItemDelegate(new PullRequestFileDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Renamed files are a line taller than the others, so one row's height can't stand for all.
    m_list->setUniformItemSizes(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAccessibleName(QStringLiteral("Changed files"));
    // Lets the canvas colour of the whole view show behind the rows.
    m_list->viewport()->setAutoFillBackground(false);
    fillWithCanvas(*this);
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_list);
    // The model starts empty, which matches what setFiles() would show for an empty list.
    m_stack->setCurrentWidget(m_placeholder);
}

PullRequestFilesView::~PullRequestFilesView() = default;

void PullRequestFilesView::setFiles(const QList<PullRequestChangedFile> &files)
{
    m_model->setFiles(files);
    // The cast gives both branches the common type QWidget pointer; the two widget classes have no
    // conversion to each other.
    m_stack->setCurrentWidget(files.isEmpty() ? static_cast<QWidget *>(m_placeholder) : m_list);
}

// Refers to the model's own list, so the contents change with the next setFiles() that brings
// different files.
const QList<PullRequestChangedFile> &PullRequestFilesView::files() const
{
    return m_model->files();
}

// Puts into words what the row paints: the letter and path, then for a rename ", from
// src/old.cpp", then the counts as in ", +3 −1".
QString PullRequestFilesView::rowDescription(const PullRequestChangedFile &file)
{
    QString text = PullRequestFileStatus::statusLetter(file.status) + QLatin1Char(' ') + file.path;
    if (file.previousPath)
        text += QStringLiteral(", from ") + *file.previousPath;
    return text + QStringLiteral(", ") + additionsText(file) + QLatin1Char(' ') + deletionsText(file);
}

} // namespace brindlemoor

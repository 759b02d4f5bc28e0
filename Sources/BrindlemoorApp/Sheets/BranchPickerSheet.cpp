/*
 * Shows branches in a list, filters them by fuzzy score and emits the chosen one with its full
 * ref. Each change of the filter rebuilds the rows from m_branches, and the item roles carry what
 * painting and choosing need, so a row can be used without going back to the branch list. The
 * filter field keeps the focus while an event filter turns its Up and Down keys into moves of the
 * list's selection.
 */
#include "Sheets/BranchPickerSheet.h"

#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include "Text/FuzzyMatcher.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlemoor {

namespace {

// Data each item carries: applyFilter() writes all three, the delegate reads the first two, and
// choose() reads the name and the ref.
constexpr int nameRole = Qt::UserRole;
constexpr int remoteRole = Qt::UserRole + 1;
constexpr int refRole = Qt::UserRole + 2;

// A row: the symbol, the name elided in the middle, and for a remote branch the "remote" badge.
class BranchRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // At least 26 high, or more if the style asks for it; the 0 leaves the width as it was.
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 26));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // With text and icon removed the style draws just the row's background, such as the
        // selection; otherwise its own text would show beneath the one drawn below.
        background.text.clear();
        background.icon = QIcon();
        const QWidget *view = option.widget;
        view->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

        const ViewColors colors = ViewColors::from(option.palette);
        const bool selected = option.state & QStyle::State_Selected;
        const bool remote = index.data(remoteRole).toBool();
        // The left edge moves right past the symbol and the right edge moves left past the badge,
        // so what remains is the room for the name. In a row 400 wide starting at 0, the symbol
        // sits at 8 and the name starts at 8 + 14 + 8 = 30.
        QRect row = option.rect.adjusted(8, 0, -8, 0);
        const QPixmap symbol = windowSymbolPixmap(
            remote ? QStringLiteral("cloud") : QStringLiteral("arrow.triangle.branch"),
            selected ? option.palette.color(QPalette::HighlightedText) : (remote ? colors.secondaryText : colors.accent),
            14, painter->device()->devicePixelRatioF());
        // Half of the symbol's 14 is taken off to centre it on the row.
        painter->drawPixmap(QPoint(row.left(), row.center().y() - 7), symbol);
        row.setLeft(row.left() + 14 + 8);

        painter->save();
        // Drawn before the name because its width decides where the name must end. With the right
        // edge at 391 and a badge 36 wide, the badge starts at 355 and the name stops at 347.
        if (remote) {
            const QFont badgeFont = viewFont(10.5);
            const QString badge = QStringLiteral("remote");
            const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badge);
            painter->setFont(badgeFont);
            painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : colors.tertiaryText);
            painter->drawText(QRect(row.right() - badgeWidth, row.top(), badgeWidth, row.height()),
                              Qt::AlignVCenter | Qt::AlignRight, badge);
            row.setRight(row.right() - badgeWidth - 8);
        }
        const QFont nameFont = viewFont(13);
        painter->setFont(nameFont);
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : colors.primaryText);
        // Elided in the middle, so both the prefix and the end of a long branch name stay
        // readable.
        const QString name = QFontMetrics(nameFont).elidedText(index.data(nameRole).toString(), Qt::ElideMiddle,
                                                               row.width());
        painter->drawText(row, Qt::AlignVCenter | Qt::AlignLeft, name);
        painter->restore();
    }
};

} // namespace

// The branches are copied into m_branches, so the caller's list need not outlive the sheet. The
// first applyFilter() runs after the button row is added, because it also sets the confirm
// button's state.
BranchPickerSheet::BranchPickerSheet(const QString &title, const QString &subtitle, const QString &confirmLabel,
                                     const QList<BranchInfo> &branches, QWidget *parent)
    : SheetDialog(title, 420, 12, parent), m_branches(branches)
{
    addHeadline(title);
    addCaption(subtitle);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("Filter branches…"));
    m_filter->setAccessibleName(QStringLiteral("Filter branches"));
    m_filter->setClearButtonEnabled(true);
    m_filter->installEventFilter(this);
    column()->addWidget(m_filter);
    m_list = new QListWidget(this);
    m_list->setAccessibleName(QStringLiteral("Branches"));
    m_list->setFixedHeight(220);
    m_list->setAlternatingRowColors(false);
    // Lets the view measure one row and use that size for the rest, which suits rows of one height
    // and spares work on long lists.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setItemDelegate(new BranchRowDelegate(m_list));
    column()->addWidget(m_list);
    // With no row selected, as after the filter has hidden the selected one, the first row shown
    // is taken. With no rows nothing is emitted.
    addButtonRow(confirmLabel, [this] {
        const QList<QListWidgetItem *> selected = m_list->selectedItems();
        if (!selected.isEmpty())
            choose(*selected.first());
        else if (m_list->count() > 0)
            choose(*m_list->item(0));
    });
    // A double click picks that row. Return in the list is left to the confirm button, so one key
    // press confirms once.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        choose(*item);
    });
    connect(m_filter, &QLineEdit::textChanged, this, &BranchPickerSheet::applyFilter);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &BranchPickerSheet::updateConfirm);
    applyFilter();
}

QStringList BranchPickerSheet::shownNames() const
{
    QStringList names;
    for (int row = 0; row < m_list->count(); ++row)
        names.append(m_list->item(row)->data(nameRole).toString());
    return names;
}

// Empty when no row is selected, even though confirming would then still take the first row.
std::optional<QString> BranchPickerSheet::selectedName() const
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.first()->data(nameRole).toString();
}

void BranchPickerSheet::choose(const QListWidgetItem &item)
{
    emit branchChosen(item.data(nameRole).toString(), item.data(refRole).toString());
}

void BranchPickerSheet::applyFilter()
{
    // By full ref: a local branch may share its name with a remote one.
    const QList<QListWidgetItem *> selectedItems = m_list->selectedItems();
    const std::optional<QString> selected =
        selectedItems.isEmpty() ? std::nullopt : std::optional(selectedItems.first()->data(refRole).toString());
    // A filter of spaces alone counts as empty and shows each branch in its given order.
    const QString query = m_filter->text().trimmed();
    // Pointers into m_branches, valid because the list is not changed while they are in use.
    QList<const BranchInfo *> shown;
    if (query.isEmpty()) {
        for (const BranchInfo &branch : m_branches)
            shown.append(&branch);
    } else {
        QList<std::pair<qint64, const BranchInfo *>> scored;
        for (const BranchInfo &branch : m_branches) {
            // A branch without a score does not match and is left out.
            if (const std::optional<qint64> score = FuzzyMatcher::score(query, branch.name))
                scored.append({*score, &branch});
        }
        // Best score first. Being stable, the sort keeps ties in their given order: scores 5, 9, 5
        // put the second branch first, then the first, then the third.
        std::stable_sort(scored.begin(), scored.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        for (const auto &[score, branch] : scored)
            shown.append(branch);
    }
    // Silences the selection changes of the rebuild, so the button is not updated for half-filled
    // lists; updateConfirm() is called once at the end instead.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const BranchInfo *branch : shown) {
        auto *item = new QListWidgetItem(branch->name, m_list);
        item->setData(nameRole, branch->name);
        item->setData(remoteRole, branch->isRemote);
        item->setData(refRole, branch->fullRefName);
        item->setData(Qt::AccessibleTextRole,
                      branch->isRemote ? branch->name + QStringLiteral(", remote") : branch->name);
        // The selection stays on its branch while the filter shows it, and goes when it hides it.
        if (selected && branch->fullRefName == *selected) {
            m_list->setCurrentItem(item);
            item->setSelected(true);
        }
    }
    updateConfirm();
}

// Any shown row is enough, selected or not, since confirming falls back on the first.
void BranchPickerSheet::updateConfirm()
{
    if (confirmButton())
        confirmButton()->setEnabled(m_list->count() > 0);
}

void BranchPickerSheet::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    // The first row is preselected on the first showing only; a later one keeps the selection and
    // focus as they are.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
        m_list->item(0)->setSelected(true);
    }
    m_filter->setFocus(Qt::OtherFocusReason);
}

bool BranchPickerSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Up and Down in the filter move the selection, so the keyboard never has to leave the field.
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && m_list->count() > 0) {
            const int current = m_list->currentRow();
            // Stops at both ends without wrapping: in five rows, Down on row 4 gives 5, held to 4.
            // With no current row (-1), either key goes to row 0.
            const int next = current < 0 ? 0 : qBound(0, current + (key == Qt::Key_Down ? 1 : -1), m_list->count() - 1);
            m_list->setCurrentRow(next);
            m_list->item(next)->setSelected(true);
            // Consumes the key, so the field does not act on it too.
            return true;
        }
    }
    return SheetDialog::eventFilter(watched, event);
}

} // namespace brindlemoor

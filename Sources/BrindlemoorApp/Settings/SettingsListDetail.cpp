/*
 * Shows a list of named rows beside an editor, with a placeholder in the editor's place while
 * nothing is selected. The owner supplies the rows through setRows, and the widget reports back by
 * signals: add and remove are only requests, after which the owner changes its data and calls
 * setRows again. Clicks and refills both end in choose, which keeps the selected id, the remove
 * button and the visible page in step. The column and its vertical rule are also built by free
 * functions that need no SettingsListDetail.
 */
#include "Settings/SettingsListDetail.h"

#include "Settings/SettingsForm.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/FormLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// Qt::UserRole itself holds the row's id, so the further roles start one above it.
constexpr int defaultRole = Qt::UserRole + 1;
constexpr int subtitleRole = Qt::UserRole + 2;

// A row: the name (with a "DEFAULT" badge for the default item) over one secondary line.
class RowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // One size for all rows, as setUniformItemSizes requires. Of the 40 in height, paint takes off
    // 4 at top and bottom, leaving 32 for both lines of text.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {220, 40}; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // With the text cleared, the style draws just the background and selection. Both lines are
        // then painted by hand on top, and the name would appear twice if it stayed in.
        base.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);
        const ViewColors colors = ViewColors::from(option.palette);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QRect box = option.rect.adjusted(10, 4, -10, -4);
        // The view uses the same painter for the next rows, so font, pen and brush are restored at
        // the end.
        painter->save();
        const QFont nameFont = viewFont(13, QFont::Medium);
        painter->setFont(nameFont);
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : colors.primaryText);
        const QFontMetrics names(nameFont);
        const QString name = index.data(Qt::DisplayRole).toString();
        const bool isDefault = index.data(defaultRole).toBool();
        const QFont badgeFont = viewFont(9, QFont::Bold);
        // The badge is its text plus 4 on each side.
        const int badgeWidth = isDefault ? QFontMetrics(badgeFont).horizontalAdvance(QStringLiteral("DEFAULT")) + 8 : 0;
        // Reserves the badge and a gap of 5 before the name is shortened. With a box of 200 and a
        // badge of 50 the name gets at most 145, and 145 + 5 + 50 just fills the box.
        const int nameWidth = box.width() - (isDefault ? badgeWidth + 5 : 0);
        const QString shown = names.elidedText(name, Qt::ElideRight, nameWidth);
        const QRect nameRect(box.left(), box.top(), nameWidth, names.height());
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (isDefault) {
            // Placed after the text as drawn, not at the right edge: a name 60 wide puts the badge
            // 65 from the left. Measuring the unshortened name could push it out of the row.
            const QRect badge(box.left() + names.horizontalAdvance(shown) + 5, box.top() + 2, badgeWidth,
                              names.height() - 4);
            QColor fill = colors.accent;
            fill.setAlphaF(0.2);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setBrush(fill);
            painter->setPen(Qt::NoPen);
            painter->drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
            painter->setFont(badgeFont);
            painter->setPen(colors.accent);
            painter->drawText(badge, Qt::AlignCenter, QStringLiteral("DEFAULT"));
        }
        const QFont lineFont = viewFont(11);
        painter->setFont(lineFont);
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : colors.secondaryText);
        const QFontMetrics lines(lineFont);
        const QRect lineRect(box.left(), box.top() + names.height() + 2, box.width(), lines.height());
        painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter,
                          lines.elidedText(index.data(subtitleRole).toString(), Qt::ElideRight, box.width()));
        painter->restore();
    }
};

} // namespace

// Adds the column and then the rule to `row`, so the caller adds its detail side afterwards. The
// widgets in the returned struct belong to `owner`'s tree and must not be deleted through it.
SettingsListColumn addSettingsListColumn(QHBoxLayout *row, QWidget *owner, const QString &listName,
                                         const QString &addName, const QString &removeName)
{
    SettingsListColumn side;
    side.column = new QWidget(owner);
    side.column->setFixedWidth(245);
    QVBoxLayout *stack = columnLayout(side.column, 0);
    side.list = new QListWidget(side.column);
    side.list->setAccessibleName(listName);
    side.list->setFrameShape(QFrame::NoFrame);
    side.list->setSelectionMode(QAbstractItemView::SingleSelection);
    stack->addWidget(side.list, 1);
    stack->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, side.column));
    // Made without a parent, because addLayout below hands it over to the column's layout.
    QHBoxLayout *bar = rowLayout(nullptr, 8, {10, 6, 10, 6});
    side.add = settingsBarButton(QStringLiteral("+"), addName, side.column);
    side.remove = settingsBarButton(QStringLiteral("−"), removeName, side.column);
    bar->addWidget(side.add);
    bar->addWidget(side.remove);
    bar->addStretch(1);
    stack->addLayout(bar);
    row->addWidget(side.column);
    row->addWidget(settingsListRule(owner));
    return side;
}

QWidget *settingsListRule(QWidget *owner)
{
    auto *rule = new Divider(Qt::Vertical, Divider::usualOpacity, 0, owner);
    // Opens the height limits so that the line can grow with the row, while the policy keeps its
    // width fixed.
    rule->setMinimumHeight(0);
    rule->setMaximumHeight(QWIDGETSIZE_MAX);
    rule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return rule;
}

// The order of the pages matters: the placeholder is page 0 and the editor page 1, and
// showsEditor, setRows and choose use those numbers. The editor passed in is moved under the
// stack, which then owns it.
SettingsListDetail::SettingsListDetail(const QString &listName, const QString &placeholder, QWidget *editor,
                                       QWidget *parent)
    : QWidget(parent)
{
    QHBoxLayout *row = rowLayout(this, 0);

    m_side = addSettingsListColumn(row, this, listName, QStringLiteral("Add"), QStringLiteral("Remove"));
    // The view does not take ownership of a delegate, so the list is made its parent.
    m_side.list->setItemDelegate(new RowDelegate(m_side.list));
    m_side.list->setUniformItemSizes(true);

    m_detail = new QStackedWidget(this);
    auto *empty = new QLabel(placeholder, m_detail);
    empty->setAlignment(Qt::AlignCenter);
    empty->setAccessibleName(placeholder);
    setWidgetTextTone(*empty, &ViewColors::secondaryText);
    m_detail->addWidget(empty);
    editor->setParent(m_detail);
    m_detail->addWidget(editor);
    row->addWidget(m_detail, 1);

    connect(m_side.list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling)
            choose(item ? item->data(Qt::UserRole).toUuid() : QUuid());
    });
    connect(m_side.add, &QToolButton::clicked, this, &SettingsListDetail::addRequested);
    connect(m_side.remove, &QToolButton::clicked, this, [this] {
        if (!m_selected.isNull())
            emit removeRequested(m_selected);
    });
    // The id is null before and after, so this sets the disabled remove button and the placeholder
    // page without emitting selectionChanged.
    setRows({}, {});
}

void SettingsListDetail::setListWidth(int width)
{
    m_side.column->setFixedWidth(width);
}

bool SettingsListDetail::showsEditor() const
{
    return m_detail->currentIndex() == 1;
}

// Replaces all rows and selects the given id. An id that is null or not among the rows leaves
// nothing selected.
void SettingsListDetail::setRows(const QList<Row> &rows, const QUuid &selected)
{
    // Clearing the list and setting the current item both trigger the selection handler, which
    // would otherwise announce passing selections to the owner.
    m_filling = true;
    m_side.list->clear();
    QListWidgetItem *current = nullptr;
    for (const Row &entry : rows) {
        auto *item = new QListWidgetItem(entry.title, m_side.list);
        item->setData(Qt::UserRole, entry.id);
        item->setData(defaultRole, entry.isDefault);
        item->setData(subtitleRole, entry.subtitle);
        // The badge is only painted, so a default row called "Work" is read out as "Work,
        // default".
        item->setData(Qt::AccessibleTextRole,
                      entry.isDefault ? entry.title + QStringLiteral(", default") : entry.title);
        if (entry.id == selected && !selected.isNull())
            current = item;
    }
    m_side.list->setCurrentItem(current);
    m_filling = false;
    const QUuid now = current ? selected : QUuid();
    // selectionChanged is emitted only for a real change. If A is selected and the new rows lack
    // it, `now` is null and choose reports that; if A is still there, say with a new title, the
    // other branch just refreshes the button and page.
    if (now != m_selected)
        choose(now);
    else {
        m_side.remove->setEnabled(!m_selected.isNull());
        m_detail->setCurrentIndex(m_selected.isNull() ? 0 : 1);
    }
}

void SettingsListDetail::choose(const QUuid &id)
{
    // All state is set before the signal, so a slot already sees the new page. It may even call
    // setRows with the same id, which finds no difference and does not come back here.
    m_selected = id;
    m_side.remove->setEnabled(!id.isNull());
    m_detail->setCurrentIndex(id.isNull() ? 0 : 1);
    emit selectionChanged(id);
}

} // namespace brindlemoor

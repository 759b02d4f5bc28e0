/*
 * Builds the palette dialog from three stacked parts (search row, results, footer) and keeps them
 * in step with CommandPaletteModel. Typed text goes through queryChanged() to the model, whose
 * reset and selection signals come back to followSelection(), which moves the list's current row
 * and scrolls to it. The search field holds the keyboard focus, so arrow keys are passed to the
 * model from there, and the list only paints rows and reports the mouse. Return and a click both
 * end in runSelected(). The part structs hold plain pointers to widgets owned by their Qt parents,
 * and the constructor has to fill them before applyColors() and queryChanged() run.
 */
#include "Palette/CommandPaletteView.h"

#include "Palette/CommandPaletteModel.h"
#include "Theme/FormLayout.h"
#include "Theme/RowMetrics.h"
#include "Theme/SharedWidgets.h"
#include "Theme/TextStyles.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace brindlemoor {

namespace {

// Fixed height of the stack that holds both the list and the empty message, so the dialog keeps
// its size when one replaces the other.
constexpr int listHeight = 340;
constexpr int emptyStateTop = 96;

// A row: the symbol, the title over the subtitle, both elided in the middle, and the shortcut badge.
// Highlight over hover over nothing; rows are painted only as they come into view.
class CommandRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Measures with the same fonts and the same 1 pixel between the lines as paint(), so a
        // change to the text layout there has to be made here too. The index is ignored, which
        // gives every row one height.
        const int lines = QFontMetrics(textFont(TextStyle::paletteTitle)).height() + 1 + QFontMetrics(textFont(TextStyle::rowSecondary)).height();
        return QSize(0, RowMetrics::palette.verticalPadding * 2 + lines + RowMetrics::palette.gap);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ViewColors colors = ViewColors::from(option.palette);
        const bool selected = index.data(CommandPaletteModel::selectedRole).toBool();
        const bool hovered = index.data(CommandPaletteModel::hoveredRole).toBool();
        const RowMetrics::PaletteRow &sizes = RowMetrics::palette;
        // sizeHint() added the gap to the row's height; taking it off the bottom here leaves it
        // unpainted, as the space between two highlights.
        const QRect row = option.rect.adjusted(0, 0, 0, -sizes.gap);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (selected || hovered) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(row), 6, 6);
            painter->fillPath(shape, selected ? withAlpha(colors.accent, 0.20) : withAlpha(colors.primaryText, 0.06));
        }

        QRect content =
            row.adjusted(sizes.horizontalPadding, sizes.verticalPadding, -sizes.horizontalPadding, -sizes.verticalPadding);
        QString symbol = index.data(CommandPaletteModel::systemImageRole).toString();
        // An unknown or empty symbol name falls back to a general one, so the titles of all rows
        // stay aligned behind a picture.
        if (!hasWindowSymbol(symbol))
            symbol = QStringLiteral("command");
        const QPixmap image = windowSymbolPixmap(symbol, selected ? colors.accent : colors.secondaryText, sizes.symbolSize,
                                                 painter->device()->devicePixelRatioF());
        // Centres the symbol in a frame that may be wider than it. The text starts after the
        // frame, not after the symbol, so its left edge is the same in each row.
        painter->drawPixmap(QPoint(content.left() + (sizes.symbolFrame - sizes.symbolSize) / 2,
                                   content.center().y() - sizes.symbolSize / 2),
                            image);
        content.setLeft(content.left() + sizes.symbolFrame + sizes.spacing);

        const QString shortcut = index.data(CommandPaletteModel::shortcutRole).toString();
        if (!shortcut.isEmpty()) {
            const QFont font = textFont(TextStyle::monoSecondary);
            const QFontMetrics metrics(font);
            const QSize badge(metrics.horizontalAdvance(shortcut) + 12, metrics.height() + 4);
            // QRect::right() is left + width - 1, hence the + 1. With content.right() at 499 and a
            // badge 40 wide, the box starts at 460 and ends exactly at 499.
            const QRect box(content.right() - badge.width() + 1, content.center().y() - badge.height() / 2,
                            badge.width(), badge.height());
            QPainterPath shape;
            shape.addRoundedRect(QRectF(box), 4, 4);
            painter->fillPath(shape, withAlpha(colors.primaryText, 0.07));
            painter->setFont(font);
            painter->setPen(colors.secondaryText);
            painter->drawText(box, Qt::AlignCenter, shortcut);
            // Narrows the room for the text before title and subtitle are elided, so a long title
            // is shortened instead of running under the badge.
            content.setRight(box.left() - sizes.spacing);
        }

        const QFont title = textFont(TextStyle::paletteTitle);
        const QFont subtitle = textFont(TextStyle::rowSecondary);
        const int titleHeight = QFontMetrics(title).height();
        painter->setFont(title);
        painter->setPen(colors.primaryText);
        painter->drawText(QRect(content.left(), content.top(), content.width(), titleHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(title).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                                         content.width()));
        painter->setFont(subtitle);
        painter->setPen(colors.secondaryText);
        painter->drawText(QRect(content.left(), content.top() + titleHeight + 1, content.width(),
                                QFontMetrics(subtitle).height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(subtitle).elidedText(index.data(CommandPaletteModel::subtitleRole).toString(),
                                                            Qt::ElideMiddle, content.width()));
        painter->restore();
    }
};

// The list keeps its padding inside the scrolled area, so the scroll bar stays at the edge.
class PaletteListView final : public QListView {
public:
    explicit PaletteListView(QWidget *parent) : QListView(parent)
    {
        // setViewportMargins() is protected in QAbstractScrollArea, so it can be called only from
        // a subclass like this one.
        const int padding = RowMetrics::palette.listPadding;
        setViewportMargins(padding, padding, padding, padding);
    }
};

// A QToolButton is used because QDialog picks its default button among QPushButtons only. Return
// in the search field therefore runs the highlighted command and does not also click Clear or
// Close.
QToolButton *captionButton(const QString &title, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setAutoRaise(true);
    button->setFont(viewFont(11));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

struct CommandPaletteView::SearchRow {
    QLabel *symbol = nullptr;
    QLineEdit *field = nullptr;
    QToolButton *clear = nullptr;
};

// The stack's pages are fixed by the order in makeResults(): 0 is the list, 1 the empty message.
// queryChanged() switches between them by number.
struct CommandPaletteView::Results {
    QStackedWidget *stack = nullptr;
    QListView *list = nullptr;
    QLabel *emptySymbol = nullptr;
    QLabel *emptyMessage = nullptr;
};

struct CommandPaletteView::Footer {
    QLabel *text = nullptr;
    QToolButton *close = nullptr;
};

CommandPaletteView::CommandPaletteView(QList<PaletteCommand> commands, QWidget *parent)
    : QDialog(parent), m_model(new CommandPaletteModel(std::move(commands), this)),
      m_searchRow(std::make_unique<SearchRow>()), m_results(std::make_unique<Results>()),
      m_footer(std::make_unique<Footer>())
{
    setWindowTitle(QStringLiteral("Command Palette"));
    setAccessibleName(QStringLiteral("Command Palette"));
    auto *column = columnLayout(this, 0);
    column->addWidget(makeSearchRow());
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
    column->addWidget(makeResults());
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
    column->addWidget(makeFooter());
    // The width is the palette's own; the height follows the content, which never changes it.
    setFixedSize(paletteWidth, column->sizeHint().height());

    // Created before queryChanged() is called below, which stops this animation without a null
    // check. One animation serves every scroll, so a new target replaces the old one.
    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(100);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_results->list->verticalScrollBar()->setValue(value.toInt()); });
    // Both signals are needed: a new query that leaves the highlight on row 0 emits no
    // selectedIndexChanged, only the reset. The list connected itself to the model in
    // makeResults(), so on a reset it clears its own current row first and followSelection() then
    // sets it again.
    connect(m_model, &CommandPaletteModel::selectedIndexChanged, this, &CommandPaletteView::followSelection);
    connect(m_model, &QAbstractItemModel::modelReset, this, &CommandPaletteView::followSelection);
    applyColors();
    // The model already has an empty query and returns at once; the call is for the rest, which
    // hides Clear and picks the page. A palette opened without commands thus starts on the empty
    // message.
    queryChanged(QString());
}

// The parts go before the widgets they name, which must no longer reach the filter then.
CommandPaletteView::~CommandPaletteView()
{
    m_searchRow->field->removeEventFilter(this);
    m_results->list->viewport()->removeEventFilter(this);
}

QLineEdit *CommandPaletteView::searchField() const
{
    return m_searchRow->field;
}

QToolButton *CommandPaletteView::clearButton() const
{
    return m_searchRow->clear;
}

QToolButton *CommandPaletteView::closeButton() const
{
    return m_footer->close;
}

QListView *CommandPaletteView::list() const
{
    return m_results->list;
}

QLabel *CommandPaletteView::emptyMessage() const
{
    return m_results->emptyMessage;
}

QWidget *CommandPaletteView::makeSearchRow()
{
    auto *row = new QWidget(this);
    auto *layout = rowLayout(row, 8, {12, 12, 12, 12});
    m_searchRow->symbol = new QLabel(row);
    m_searchRow->symbol->setFixedSize(16, 16);
    layout->addWidget(m_searchRow->symbol);
    m_searchRow->field = new QLineEdit(row);
    m_searchRow->field->setFrame(false);
    m_searchRow->field->setPlaceholderText(QStringLiteral("Type a Git command or view…"));
    m_searchRow->field->setAccessibleName(QStringLiteral("Search commands"));
    m_searchRow->field->setFont(viewFont(14));
    // Lets eventFilter() take Up and Down before the field sees them; the other keys still edit
    // the text.
    m_searchRow->field->installEventFilter(this);
    // The field lies on the sheet, not in a box of its own.
    QPalette fieldPalette = m_searchRow->field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_searchRow->field->setPalette(fieldPalette);
    layout->addWidget(m_searchRow->field, 1);
    m_searchRow->clear = captionButton(QStringLiteral("Clear"), row);
    m_searchRow->clear->setToolTip(QStringLiteral("Clear the search"));
    m_searchRow->clear->hide();
    // Clearing the field emits textChanged, so queryChanged() restores the full list and hides
    // this button again.
    connect(m_searchRow->clear, &QToolButton::clicked, this, [this] { m_searchRow->field->clear(); });
    layout->addWidget(m_searchRow->clear);
    connect(m_searchRow->field, &QLineEdit::textChanged, this, &CommandPaletteView::queryChanged);
    connect(m_searchRow->field, &QLineEdit::returnPressed, this, &CommandPaletteView::runSelected);
    return row;
}

QWidget *CommandPaletteView::makeResults()
{
    m_results->stack = new QStackedWidget(this);
    m_results->stack->setFixedHeight(listHeight);

    m_results->list = new PaletteListView(m_results->stack);
    m_results->list->setAccessibleName(QStringLiteral("Commands"));
    m_results->list->setFrameShape(QFrame::NoFrame);
    m_results->list->setModel(m_model);
    // setItemDelegate() does not take ownership; the list is passed as parent so that the delegate
    // is deleted with it.
    m_results->list->setItemDelegate(new CommandRowDelegate(m_results->list));
    // Holds because the delegate's sizeHint() is the same for each index; the list can then
    // measure one row instead of all of them.
    m_results->list->setUniformItemSizes(true);
    // The visible highlight comes from the model's selectedRole, painted by the delegate. Qt's own
    // selection would be a second one, not tied to the arrow keys.
    m_results->list->setSelectionMode(QAbstractItemView::NoSelection);
    m_results->list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Makes the scroll bar count pixels, which scrollToSelection() relies on when it adds row
    // positions to the bar's value.
    m_results->list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_results->list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keys stay with the search field, which moves the highlight.
    m_results->list->setFocusPolicy(Qt::NoFocus);
    // Without tracking, mouse moves arrive only while a button is held, and the hover in
    // eventFilter() would not follow the pointer.
    m_results->list->setMouseTracking(true);
    // The list's current row follows the highlight for screen readers; the palette scrolls itself.
    m_results->list->setAutoScroll(false);
    m_results->list->viewport()->installEventFilter(this);
    m_results->list->setAutoFillBackground(false);
    m_results->list->viewport()->setAutoFillBackground(false);
    connect(m_results->list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The highlight moves first because runSelected() asks the model for the highlighted
        // command, not for the clicked row.
        m_model->setSelectedIndex(index.row());
        runSelected();
    });
    m_results->stack->addWidget(m_results->list);

    auto *empty = new QWidget(m_results->stack);
    const int padding = RowMetrics::palette.listPadding;
    auto *emptyColumn = columnLayout(empty, 6, {padding, emptyStateTop, padding, 0});
    m_results->emptySymbol = new QLabel(empty);
    m_results->emptySymbol->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(m_results->emptySymbol);
    m_results->emptyMessage = new QLabel(empty);
    // The message quotes the typed text, and a label left to detect the format could read a typed
    // tag as rich text instead of showing it.
    m_results->emptyMessage->setTextFormat(Qt::PlainText);
    m_results->emptyMessage->setAlignment(Qt::AlignHCenter);
    m_results->emptyMessage->setFont(viewFont(13));
    m_results->emptyMessage->setWordWrap(true);
    emptyColumn->addWidget(m_results->emptyMessage);
    emptyColumn->addStretch(1);
    m_results->stack->addWidget(empty);
    return m_results->stack;
}

QWidget *CommandPaletteView::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *layout = rowLayout(footer, 8, {12, 8, 12, 8});
    m_footer->text = new QLabel(QStringLiteral("Brindlemoor Command Palette · Shortcuts in Ctrl+, → Keybindings (Ctrl+/)"),
                              footer);
    m_footer->text->setTextFormat(Qt::PlainText);
    m_footer->text->setFont(viewFont(11));
    layout->addWidget(m_footer->text);
    layout->addStretch(1);
    m_footer->close = captionButton(QStringLiteral("Close (Esc)"), footer);
    // Escape anywhere in the palette reaches the dialog, which asks to end it as this button does.
    m_footer->close->setToolTip(QStringLiteral("Close the palette"));
    connect(m_footer->close, &QToolButton::clicked, this, &CommandPaletteView::dismissRequested);
    layout->addWidget(m_footer->close);
    return footer;
}

bool CommandPaletteView::showsEmptyState() const
{
    return m_results->stack->currentWidget() != m_results->list;
}

void CommandPaletteView::queryChanged(const QString &text)
{
    // Comes first, since the row count below must be that of the new query. The model trims the
    // text: two spaces list all commands, while Clear is still shown.
    m_model->setQuery(text);
    // Shown for any typed text, even spaces alone.
    m_searchRow->clear->setVisible(!text.isEmpty());
    const bool empty = m_model->rowCount() == 0;
    m_results->emptyMessage->setText(QStringLiteral("No matching commands for \"") + text + QStringLiteral("\""));
    m_results->emptyMessage->setAccessibleName(m_results->emptyMessage->text());
    m_results->stack->setCurrentIndex(empty ? 1 : 0);
    // The highlight is back on the first row, which sits at the top.
    m_scroll->stop();
    // Stopped first, because a running animation would write its own next value over this one. The
    // signals from setQuery() may just have started one.
    m_results->list->verticalScrollBar()->setValue(0);
}

void CommandPaletteView::runSelected()
{
    // Taken as a copy. The handler of dismissRequested may delete the palette and its model, so
    // after the signal only this local is used and no member.
    const std::optional<PaletteCommand> command = m_model->selectedCommand();
    if (!command)
        return;
    // Ended first, in the same turn: a command that opens a sheet of its own finds the window free.
    emit dismissRequested();
    // An entry may come without an action, and calling an empty std::function throws.
    if (command->action)
        command->action();
}

void CommandPaletteView::followSelection()
{
    // During a reset the old highlight can lie past the last row. index() is then invalid, which
    // leaves the list without a current row until the highlight returns to 0.
    m_results->list->setCurrentIndex(m_model->index(m_model->selectedIndex()));
    scrollToSelection();
}

void CommandPaletteView::scrollToSelection()
{
    m_scroll->stop();
    const QModelIndex index = m_model->index(m_model->selectedIndex());
    QScrollBar *bar = m_results->list->verticalScrollBar();
    if (!index.isValid()) {
        bar->setValue(bar->minimum());
        return;
    }
    const QRect row = m_results->list->visualRect(index);
    // Puts the row's middle at the middle of the viewport. visualRect() is relative to the
    // viewport, so the bar's value is added: at 100, with a row centred at 350 in a viewport 300
    // high, the target is 100 + 350 - 150 = 300. The clamp keeps the first and last rows from
    // being pulled to the centre.
    const int target =
        std::clamp(bar->value() + row.center().y() - m_results->list->viewport()->height() / 2, bar->minimum(), bar->maximum());
    // The style's animation duration is 0 when the desktop asks for reduced motion.
    const bool reduceMotion = style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, this) <= 0;
    if (reduceMotion || !isVisible() || target == bar->value()) {
        bar->setValue(target);
        return;
    }
    // Starts from where the bar stands now, so holding an arrow key carries on from an interrupted
    // scroll without a jump.
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

void CommandPaletteView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing moves the focus to the field; a later one leaves it where the user
    // had it.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_searchRow->field->setFocus(Qt::OtherFocusReason);
}

void CommandPaletteView::keyPressEvent(QKeyEvent *event)
{
    // Serves the arrow presses that reach the dialog itself; those in the search field are
    // consumed by eventFilter(). Other keys go on to QDialog, which turns Escape into reject().
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        m_model->moveSelection(event->key() == Qt::Key_Down ? 1 : -1);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CommandPaletteView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchRow->field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            m_model->moveSelection(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    // The field gets its filter before makeResults() has created the list, so events can arrive
    // here while the list pointer is still null.
    if (m_results->list && watched == m_results->list->viewport()) {
        // The row under the pointer, or none between rows and outside the list.
        if (event->type() == QEvent::MouseMove) {
            const QModelIndex under = m_results->list->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            m_model->setHoveredIndex(under.isValid() ? std::optional<int>(under.row()) : std::nullopt);
        } else if (event->type() == QEvent::Leave) {
            // No further move arrives once the pointer has left, so the last hovered row has to be
            // cleared here.
            m_model->setHoveredIndex(std::nullopt);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CommandPaletteView::reject()
{
    // QDialog::reject() is left out on purpose of the contract: it would hide the dialog at once,
    // whereas here the receiver of the signal decides when it ends.
    emit dismissRequested();
}

void CommandPaletteView::closeEvent(QCloseEvent *event)
{
    // QDialog's own handler would call reject(), find the dialog still visible and ignore the
    // close. Accepting directly lets close() go through without another dismissRequested.
    event->accept();
}

void CommandPaletteView::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Change events can arrive while the constructor is still building. The footer text is the
    // last label created of those applyColors() touches, so once it is set the others exist too.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_footer->text)
        applyColors();
}

void CommandPaletteView::applyColors()
{
    // The symbols are pixmaps with their colour drawn in, so they have to be made anew for each
    // palette. The list rows are not handled here, as their delegate reads the palette at every
    // paint.
    const ViewColors colors = ViewColors::from(palette());
    m_searchRow->symbol->setPixmap(
        windowSymbolPixmap(QStringLiteral("magnifyingglass"), colors.secondaryText, 16, devicePixelRatioF()));
    m_results->emptySymbol->setPixmap(
        windowSymbolPixmap(QStringLiteral("magnifyingglass"), colors.tertiaryText, 22, devicePixelRatioF()));
    setWidgetTextColor(*m_results->emptyMessage, colors.secondaryText);
    setWidgetTextColor(*m_footer->text, colors.secondaryText);
}

} // namespace brindlemoor

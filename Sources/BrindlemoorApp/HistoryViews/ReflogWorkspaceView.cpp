/*
 * Shows the reflog as a list of painted rows beside an inspector, and keeps the list in step with
 * the application state. State changes run render, which refills the model, switches between list
 * and empty message, and puts the state's selection back on the list. A selection made by the user
 * goes the other way, through listSelectionChanged into the state, and m_syncing keeps the two
 * directions from feeding each other. The menus are filled when they open and report the chosen
 * action through signals, apart from the copy actions, which write to the clipboard directly.
 */
#include "HistoryViews/ReflogWorkspaceView.h"

#include "HistoryViews/CommitDateText.h"
#include "HistoryViews/EntryRowDelegate.h"
#include "HistoryViews/HistoryViewStyle.h"
#include "Models/EntryListModel.h"
#include "State/AppState.h"
#include "State/Reflog/ReflogState.h"
#include "State/Session/SessionState.h"
#include "Support/StateObserver.h"
#include "Theme/AppTheme.h"
#include "Theme/FormLayout.h"
#include "Theme/MenuText.h"
#include "Theme/RowMetrics.h"
#include "Theme/SharedWidgets.h"
#include "Theme/TextStyles.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "Theme/WorkspaceHeaderBar.h"

#include "History/CommitDateLabels.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlemoor {

// The entries as the state holds them, one row each; a screen reader hears the selector, the action,
// the description and the short id.
class ReflogEntryModel final : public EntryListModel<ReflogEntry> {
public:
    using EntryListModel::EntryListModel;

    // An equal list keeps the rows and the selection as they are.
    void setEntries(const QList<ReflogEntry> &entries)
    {
        if (entries != this->entries())
            EntryListModel::setEntries(entries);
    }
    [[nodiscard]] int rowOf(const QString &selector) const
    {
        // The first match wins. A selector that is not in the list gives -1, which syncSelection
        // treats as no selection.
        const QList<ReflogEntry> &all = entries();
        for (qsizetype row = 0; row < all.size(); ++row)
            if (all[row].selector == selector)
                return int(row);
        return -1;
    }

    [[nodiscard]] static QString description(const ReflogEntry &entry)
    {
        // An entry without a message falls back on the commit's subject, and showsSubject is then
        // false, so the subject is not painted twice.
        return entry.message.isEmpty() ? entry.commitSubject : entry.message;
    }
    // The subject below the description only when it says something the message does not.
    [[nodiscard]] static bool showsSubject(const ReflogEntry &entry)
    {
        return !entry.message.isEmpty() && !entry.commitSubject.isEmpty() && entry.message != entry.commitSubject;
    }

protected:
    [[nodiscard]] QString displayText(const ReflogEntry &entry) const override { return entry.selector; }
    [[nodiscard]] QString accessibleText(const ReflogEntry &entry) const override
    {
        return entry.selector + QStringLiteral(", ") + entry.action + QStringLiteral(", ") + description(entry) +
               QStringLiteral(", ") + entry.shortOID;
    }
};

namespace {

// Up to two lines of the description, the second ended with an ellipsis when more would follow.
QStringList descriptionLines(const QString &text, double width)
{
    // The text layout decides where the first line breaks. The second line is not taken from the
    // layout: it is whatever text remains, elided to the width, so a text that needs five lines
    // still gives two entries, the last with an ellipsis.
    QStringList lines;
    QTextLayout layout(text, textFont(TextStyle::rowDescription));
    layout.beginLayout();
    qsizetype consumed = 0;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        // No second line is valid once the first has used up the text, so a short description
        // yields one entry and a lower row.
        if (!line.isValid())
            break;
        // The floor of 1 keeps the layout's width positive when the row is narrower than its
        // insets.
        line.setLineWidth(std::max(1.0, width));
        if (i == 1) {
            const QFontMetricsF metrics(textFont(TextStyle::rowDescription));
            lines.append(metrics.elidedText(text.mid(consumed).trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        // Marks where the first line stopped, which is where the remainder for the second line
        // starts.
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // At least one line is returned, so the row keeps the height of a description line even
    // without text.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

// The places of a row's parts, in the coordinates of the rectangle given to rowGeometry. The
// bottom box spans the full width and is shared by the short id and, after it, the commit's
// subject.
struct RowGeometry {
    QRectF selector;
    QRectF badge;
    QRectF date;
    QStringList description;
    QRectF descriptionBox;
    QRectF bottom;
};

// Lays out a row from top to bottom for measuring, painting and the date's tooltip alike, so a
// change here moves all three together. Only the left, right and top of the rectangle are read,
// never its height, which lets rowSize pass a height of 0 to find the height needed.
RowGeometry rowGeometry(const QRectF &rect, const ReflogEntry &entry, const QDateTime &now)
{
    RowGeometry geometry;
    const QFontMetricsF selectorMetrics(textFont(TextStyle::monoCaptionStrong));
    const QFontMetricsF badgeMetrics(textFont(TextStyle::rowBadge));
    const QFontMetricsF dateMetrics(textFont(TextStyle::rowCaption));
    const QFontMetricsF descriptionMetrics(textFont(TextStyle::rowDescription));
    const double left = rect.left() + RowMetrics::inset;
    const double right = rect.right() - RowMetrics::inset;
    double y = rect.top() + RowMetrics::reflog.verticalPadding / 2.0;
    // The first line is as high as the taller of selector and badge. With a selector height of 14
    // and a badge text height of 11 it is max(14, 13) = 14, and the 13 high badge sits 0.5 below
    // the top.
    const double firstHeight = std::max(selectorMetrics.height(), badgeMetrics.height() + 2);
    geometry.selector = QRectF(left, y, selectorMetrics.horizontalAdvance(entry.selector), firstHeight);
    geometry.badge = QRectF(geometry.selector.right() + 6, y + (firstHeight - badgeMetrics.height() - 2) / 2,
                            badgeMetrics.horizontalAdvance(entry.action) + 10, badgeMetrics.height() + 2);
    // Measured from the same label and the same time as the painted text, so the box fits the date
    // exactly at the right edge.
    const double dateWidth = dateMetrics.horizontalAdvance(abbreviatedRelativeDateLabel(entry.date, now));
    geometry.date = QRectF(right - dateWidth, y, dateWidth, firstHeight);
    y += firstHeight + RowMetrics::lineSpacing;
    geometry.description = descriptionLines(ReflogEntryModel::description(entry), right - left);
    // The height follows the number of lines returned, one or two, and what comes below moves down
    // with it.
    geometry.descriptionBox =
        QRectF(left, y, right - left, descriptionMetrics.lineSpacing() * double(geometry.description.size()));
    y = geometry.descriptionBox.bottom() + RowMetrics::lineSpacing;
    geometry.bottom = QRectF(left, y, right - left, QFontMetricsF(textFont(TextStyle::monoCaption)).height());
    return geometry;
}

// Measures, paints and answers tooltips for a reflog row. Each override computes the geometry
// again from the option's rectangle and keeps nothing between calls, so a resized list needs no
// cached layout to be thrown away.
class ReflogRowDelegate final : public EntryRowDelegate<ReflogEntryModel, ReflogEntry> {
public:
    using EntryRowDelegate::EntryRowDelegate;

protected:
    [[nodiscard]] QSize rowSize(const QStyleOptionViewItem &option, const ReflogEntry &entry) const override
    {
        // Before the list has a width, the ideal width of 420 stands in, since the description's
        // wrapping and so the row's height depend on it.
        const int width = option.rect.width() > 0 ? option.rect.width() : ReflogWorkspaceView::listIdealWidth;
        const RowGeometry geometry = rowGeometry(QRectF(0, 0, width, 0), entry, QDateTime::currentDateTimeUtc());
        // The rectangle starts at 0, so the bottom edge plus the lower half of the padding is the
        // row's height. Rounding up keeps the last line from losing a fraction of a pixel.
        return {width, int(std::ceil(geometry.bottom.bottom() + RowMetrics::reflog.verticalPadding / 2.0))};
    }

    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const ReflogEntry &entry,
                  const ViewColors &colors) const override
    {
        // Taken once, so that the date box is measured for the very label drawn in it, even if the
        // minute turns meanwhile.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const RowGeometry geometry = rowGeometry(option.rect, entry, now);

        painter->setFont(textFont(TextStyle::monoCaptionStrong));
        painter->setPen(colors.secondaryText);
        painter->drawText(geometry.selector, Qt::AlignLeft | Qt::AlignVCenter, entry.selector);

        painter->setPen(Qt::NoPen);
        painter->setBrush(HistoryViewStyle::reflogActionColor(entry.action, colors));
        painter->drawRoundedRect(geometry.badge, 3.5, 3.5);
        painter->setFont(textFont(TextStyle::rowBadge));
        // The badge's shape was drawn without a pen, and text needs one, so it is set again before
        // the action is written.
        painter->setPen(Qt::white);
        painter->drawText(geometry.badge, Qt::AlignCenter, entry.action);

        painter->setFont(textFont(TextStyle::rowCaption));
        painter->setPen(colors.tertiaryText);
        painter->drawText(geometry.date, Qt::AlignRight | Qt::AlignVCenter, abbreviatedRelativeDateLabel(entry.date, now));

        painter->setFont(textFont(TextStyle::rowDescription));
        painter->setPen(colors.primaryText);
        // The same line spacing that sized the description box, so line i starts i spacings below
        // its top and the last one ends at its bottom.
        const double lineHeight = QFontMetricsF(textFont(TextStyle::rowDescription)).lineSpacing();
        for (qsizetype i = 0; i < geometry.description.size(); ++i)
            painter->drawText(QRectF(geometry.descriptionBox.left(), geometry.descriptionBox.top() + lineHeight * double(i),
                                     geometry.descriptionBox.width(), lineHeight),
                              Qt::AlignLeft | Qt::AlignVCenter, geometry.description[i]);

        painter->setFont(textFont(TextStyle::monoCaption));
        painter->setPen(AppThemeColors::resolve(ThemeRole::hashText, AppThemeColors::appearanceOf(option.palette)));
        // The short id's width decides where the subject starts: 6 pixels after it on the same
        // line. The subject is then elided to the space left.
        const double hashWidth = QFontMetricsF(textFont(TextStyle::monoCaption)).horizontalAdvance(entry.shortOID);
        painter->drawText(geometry.bottom, Qt::AlignLeft | Qt::AlignVCenter, entry.shortOID);
        if (ReflogEntryModel::showsSubject(entry)) {
            const QRectF subject = geometry.bottom.adjusted(hashWidth + 6, 0, 0, 0);
            painter->setFont(textFont(TextStyle::rowCaption));
            painter->setPen(colors.tertiaryText);
            painter->drawText(subject, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetricsF(textFont(TextStyle::rowCaption)).elidedText(entry.commitSubject, Qt::ElideRight, subject.width()));
        }
    }

    // The date's tooltip is the full date and time; the rest of the row has none.
    [[nodiscard]] AreaTip areaTip(const QStyleOptionViewItem &option, const ReflogEntry &entry) const override
    {
        return {rowGeometry(option.rect, entry, QDateTime::currentDateTimeUtc()).date, CommitDateText::full(entry.date)};
    }
};

// Plain text is set so that a label never takes its text for rich text.
QLabel *reflogLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

// Plain pointers to widgets that belong to their Qt parents. Deleting this struct deletes none of
// them.
struct ReflogWorkspaceView::HeaderControls {
    BusyIndicator *spinner = nullptr;
    QToolButton *reload = nullptr;
    QToolButton *actions = nullptr;
    QMenu *actionsMenu = nullptr;
};

// Builds the parts, then connects them, then renders. The order matters: connectParts and render
// use the header's controls, the model, the list and the empty state without null checks, so the
// three build calls must come first.
ReflogWorkspaceView::ReflogWorkspaceView(AppState &state, QWidget *inspector, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("reflogWorkspace"));
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("reflogSplit"));
    split->setChildrenCollapsible(false);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(split);

    auto *left = new QWidget(split);
    fillWithCanvas(*left);
    left->setMinimumWidth(listMinimumWidth);
    left->setMaximumWidth(listMaximumWidth);
    auto *column = columnLayout(left, 0);

    column->addWidget(buildHeader(left));
    // The list and the empty state both take the spare height, and render shows one of them at a
    // time, so whichever is visible fills the column.
    column->addWidget(buildList(left), 1);
    column->addWidget(buildEmptyState(left), 1);

    inspector->setParent(split);
    inspector->setMinimumWidth(inspectorMinimumWidth);
    split->addWidget(left);
    split->addWidget(inspector);
    // The indexes follow the addWidget calls above: 0 is the list column, 1 the inspector. Extra
    // width in a growing window goes to the inspector.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The list asks for its ideal width and the inspector for more than it will get. The splitter
    // fits both to its real width, within the column's limits of 320 and 560.
    split->setSizes({listIdealWidth, 10000});

    connectParts();
    auto *observer = new StateObserver([this] { render(); }, this);
    observer->watch(&m_state.reflog(), {ReflogKey::reflogEntries, ReflogKey::isLoadingReflog,
                                        ReflogKey::selectedReflogSelector});
    observer->watch(&m_state.session(), {SessionKey::status});
    // The first rendering is called by hand, so the view shows the present state without waiting
    // for a change.
    render();
}

// The title, the loading spinner, reload and the actions menu.
QWidget *ReflogWorkspaceView::buildHeader(QWidget *parent)
{
    auto *header = new WorkspaceHeaderBar(parent);
    QLabel *title = reflogLabel(QStringLiteral("HEAD Reflog"), viewFont(12.5, QFont::Medium), header);
    title->setObjectName(QStringLiteral("reflogTitle"));
    title->setToolTip(QStringLiteral("Every position HEAD pointed to — recover lost commits safely"));
    header->row()->addWidget(title);
    header->row()->addStretch(1);
    m_header = std::make_unique<HeaderControls>();
    HeaderControls &controls = *m_header;
    controls.spinner = new BusyIndicator(14, header);
    controls.spinner->setAccessibleName(QStringLiteral("Loading Reflog"));
    header->row()->addWidget(controls.spinner);
    controls.reload = new QToolButton(header);
    controls.reload->setObjectName(QStringLiteral("reloadReflogButton"));
    controls.reload->setAutoRaise(true);
    controls.reload->setToolTip(QStringLiteral("Reload Reflog"));
    controls.reload->setAccessibleName(QStringLiteral("Reload Reflog"));
    header->row()->addWidget(controls.reload);
    controls.actions = new QToolButton(header);
    controls.actions->setObjectName(QStringLiteral("reflogActionsButton"));
    controls.actions->setText(QStringLiteral("Actions"));
    controls.actions->setAccessibleName(QStringLiteral("Actions"));
    controls.actions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    controls.actions->setAutoRaise(true);
    // A press anywhere on the button opens the menu at once, so the button needs no click handler.
    controls.actions->setPopupMode(QToolButton::InstantPopup);
    // Left empty here; connectParts fills it each time it is about to show.
    controls.actionsMenu = new QMenu(controls.actions);
    controls.actions->setMenu(controls.actionsMenu);
    header->row()->addWidget(controls.actions);
    return header;
}

QWidget *ReflogWorkspaceView::buildList(QWidget *parent)
{
    // A view does not take ownership of its model, so the model is a child of this widget.
    m_model = new ReflogEntryModel(this);
    m_list = new QListView(parent);
    m_list->setObjectName(QStringLiteral("reflogList"));
    m_list->setAccessibleName(QStringLiteral("Reflog Entries"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ReflogRowDelegate(*m_model, m_list));
    HistoryViewStyle::setUpEntryList(*m_list);
    return m_list;
}

QWidget *ReflogWorkspaceView::buildEmptyState(QWidget *parent)
{
    m_empty = new QWidget(parent);
    m_empty->setObjectName(QStringLiteral("reflogEmptyState"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    auto *emptyIcon = new QLabel(m_empty);
    // render looks up the icon and the text by these object names, so a name changed here must be
    // changed there too.
    emptyIcon->setObjectName(QStringLiteral("reflogEmptyIcon"));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon);
    QLabel *emptyText = reflogLabel(QStringLiteral("No reflog entries yet"), viewFont(13), m_empty);
    emptyText->setObjectName(QStringLiteral("reflogEmptyText"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    return m_empty;
}

void ReflogWorkspaceView::connectParts()
{
    connect(m_header->reload, &QToolButton::clicked, this, [this] { m_state.reflog().loadReflog(); });
    connect(m_header->actionsMenu, &QMenu::aboutToShow, this, [this] {
        // The old actions are dropped at each opening, because the selected entry and the branch
        // may have changed since. Without a selected entry the menu stays empty.
        m_header->actionsMenu->clear();
        if (const ReflogEntry *entry = selectedEntry())
            fillEntryMenu(*m_header->actionsMenu, *entry);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_list->indexAt(pos);
        if (!index.isValid())
            return;
        // The menu acts on its own copy: a reload may replace the entries while it is open.
        const ReflogEntry entry = m_model->entries().at(index.row());
        QMenu menu(this);
        fillEntryMenu(menu, entry);
        // A scroll area reports the position in its viewport's coordinates, so the viewport does
        // the mapping. The call returns once the menu is closed, which is why the menu can live on
        // the stack.
        menu.exec(m_list->viewport()->mapToGlobal(pos));
    });
    // Setting a model gives a view a new selection model, so this connection has to come after
    // setModel in buildList.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ReflogWorkspaceView::listSelectionChanged);
}

// Defined here, where HeaderControls is complete, because the unique_ptr needs the full type to
// delete it.
ReflogWorkspaceView::~ReflogWorkspaceView() = default;

QWidget *ReflogWorkspaceView::loadingIndicator() const
{
    return m_header->spinner;
}

QToolButton *ReflogWorkspaceView::actionsButton() const
{
    return m_header->actions;
}

QToolButton *ReflogWorkspaceView::reloadButton() const
{
    return m_header->reload;
}

// Looks the state's selector up in the state's entries and not in the list widget. Null means that
// nothing is selected or that the selector is no longer among the entries. The result points into
// the entries, so it must not be kept across a reload.
const ReflogEntry *ReflogWorkspaceView::selectedEntry() const
{
    const std::optional<QString> &selector = m_state.reflog().selectedReflogSelector.get();
    if (!selector)
        return nullptr;
    const QList<ReflogEntry> &entries = m_state.reflog().reflogEntries.get();
    const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                    [&](const ReflogEntry &entry) { return entry.selector == *selector; });
    return found == entries.cend() ? nullptr : &*found;
}

void ReflogWorkspaceView::fillEntryMenu(QMenu &menu, const ReflogEntry &entry)
{
    // The handlers capture copies of the ids, not the entry, so they stay valid if the entries are
    // replaced while the menu is open.
    const QString oid = entry.oid;
    connect(menu.addAction(QStringLiteral("Create Branch Here…")), &QAction::triggered, this,
            [this, oid] { emit createBranchRequested(oid); });
    connect(menu.addAction(QStringLiteral("Checkout ") + menuTitle(entry.shortOID) + QStringLiteral(" (Detached HEAD)")),
            &QAction::triggered, this, [this, oid] { emit checkoutDetachedRequested(oid); });

    const std::optional<RepositoryStatusSnapshot> &status = m_state.session().status.get();
    // Empty both without a status and without a current branch. A branch therefore implies a
    // status, which lets the enabling test below read the status's operation after testing the
    // branch.
    const std::optional<QString> branch = status ? status->branchName : std::nullopt;
    // On a branch "main" the submenu reads Reset "main" Here; without a branch it has the general
    // title and is disabled.
    QMenu *reset = menu.addMenu(branch ? QStringLiteral("Reset \"") + menuTitle(*branch) + QStringLiteral("\" Here")
                                       : QStringLiteral("Reset Current Branch Here"));
    const struct {
        const char *title;
        ResetMode mode;
    } modes[] = {{"Soft (Keep Changes Staged)", ResetMode::soft},
                 {"Mixed (Keep Changes Unstaged)", ResetMode::mixed},
                 {"Hard (Discard All Changes — Undoable)", ResetMode::hard}};
    // One title holds a dash outside ASCII, hence the conversion from UTF-8. The mode is captured
    // by value, since the table is gone when an action fires.
    for (const auto &[title, mode] : modes)
        connect(reset->addAction(QString::fromUtf8(title)), &QAction::triggered, this,
                [this, oid, mode] { emit resetRequested(oid, mode); });
    // A reset needs a branch to move, and none while a stopped operation holds the repository.
    reset->setEnabled(branch.has_value() && !status->operation.has_value());

    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Copy Commit SHA")), &QAction::triggered, this,
            [oid] { QApplication::clipboard()->setText(oid); });
    const QString selector = entry.selector;
    connect(menu.addAction(QStringLiteral("Copy Selector (") + menuTitle(selector) + QLatin1Char(')')),
            &QAction::triggered, this, [selector] { QApplication::clipboard()->setText(selector); });
}

void ReflogWorkspaceView::render()
{
    const ReflogState &reflog = m_state.reflog();
    // A selection change caused by the new rows must not be taken for the user's, so the flag is
    // up while the model is refilled.
    m_syncing = true;
    m_model->setEntries(reflog.reflogEntries.get());
    m_syncing = false;
    const bool empty = reflog.reflogEntries->isEmpty();
    const bool loading = reflog.isLoadingReflog.get();
    // Exactly one of the two is visible. An empty reflog shows the message only after loading
    // ends; while loading, the empty list stands there with the spinner above.
    m_empty->setVisible(empty && !loading);
    m_list->setVisible(!empty || loading);
    m_header->spinner->setVisible(loading);
    m_header->actions->setEnabled(selectedEntry() != nullptr);
    // Colours and icons are made again on each rendering, which is how a theme change reaches them
    // through changeEvent.
    const ViewColors colors = ViewColors::from(palette());
    m_header->reload->setIcon(windowSymbolIcon(QStringLiteral("arrow.clockwise"), &ViewColors::secondaryText, 14));
    if (auto *icon = m_empty->findChild<QLabel *>(QStringLiteral("reflogEmptyIcon")))
        icon->setPixmap(windowSymbolPixmap(QStringLiteral("clock.arrow.2.circlepath"), colors.tertiaryText, 28,
                                           devicePixelRatioF()));
    if (auto *text = m_empty->findChild<QLabel *>(QStringLiteral("reflogEmptyText"))) {
        setWidgetTextColor(*text, colors.secondaryText);
    }
    // Comes last, because the selector's row can only be found once the model holds the new
    // entries.
    syncSelection();
}

// Carries the state's selection to the list, never the reverse. The flag silences
// listSelectionChanged meanwhile, and it is lowered before returning, so no early return may be
// added between the two assignments.
void ReflogWorkspaceView::syncSelection()
{
    const std::optional<QString> &selector = m_state.reflog().selectedReflogSelector.get();
    const int row = selector ? m_model->rowOf(*selector) : -1;
    m_syncing = true;
    if (row < 0) {
        m_list->selectionModel()->clearSelection();
    } else {
        const QModelIndex index = m_model->index(row);
        // Moves the current index along with the selection, so the arrow keys go on from the
        // selected row.
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    m_syncing = false;
}

// Carries the user's selection to the state. Changes made by render and syncSelection are ignored
// through the flag.
void ReflogWorkspaceView::listSelectionChanged()
{
    if (m_syncing)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    // A cleared selection (a click into empty space) leaves the state's selection as it is.
    if (selected.isEmpty()) {
        // Selects the row of the state's selection again, so list and inspector go on showing the
        // same entry.
        syncSelection();
        return;
    }
    const int row = selected.first().row();
    if (row >= m_model->entries().size())
        return;
    // A copy, so the entry handed to the state does not depend on the model's list while the state
    // changes.
    const ReflogEntry entry = m_model->entries().at(row);
    // Choosing the entry that is already selected stops here and does not select it in the state
    // again.
    if (m_state.reflog().selectedReflogSelector.get() == entry.selector)
        return;
    m_state.reflog().selectReflogEntry(entry);
}

void ReflogWorkspaceView::changeEvent(QEvent *event)
{
    // The base class handles the event first, so the rendering that may follow works with the
    // widget already updated.
    QWidget::changeEvent(event);
    renderAfterThemeChange(*this, *event, [this] { render(); });
}

} // namespace brindlemoor

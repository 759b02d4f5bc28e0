/*
 * Joins the stash list, its filter banner and footer, and the detail side into one screen driven
 * by the shared state. Clicks, keys and buttons do not alter the widgets' picture of the selection
 * directly: they call StashState or the operations state, and a StateObserver answers changes
 * there with render, which derives every pane anew. Drops first pass through the Confirmer. The
 * panes are built once, left before right, and connectDetail and the first render come after both,
 * since they use widgets from each side.
 */
#include "Stash/StashesWorkspaceView.h"

#include "Stash/StashActionButton.h"
#include "Stash/StashComposer.h"
#include "Stash/StashList.h"
#include "Stash/StashMultiSelectionPane.h"
#include "Stash/StashPieces.h"
#include "State/AppState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "State/Stash/StashState.h"
#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/MenuText.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include "Text/CountedNoun.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

QLabel *makeLabel(const QString &name, const QString &value, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setObjectName(name);
    label->setFont(font);
    // Keeps the text literal, so nothing passed in is taken for markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QToolButton *makePlainButton(const QString &title, const QFont &font, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setAutoRaise(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Handles a left press on a row wholly here and leaves the rest to QListView. The row becomes
// current before rowClicked goes out, so the arrow keys continue from it; the selection itself is
// left to the receiver, which needs the modifiers to decide.
void StashListView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        setCurrentIndex(index);
        setFocus(Qt::MouseFocusReason);
        emit rowClicked(index.row(), event->modifiers());
        return;
    }
    QListView::mousePressEvent(event);
}

// Turns keys into the same signals the mouse sends, so both ways of working share one set of
// selection rules. The current index is just the keyboard's place in the list; the selected
// stashes live in StashState. Keys not handled here go on to QListView.
void StashListView::keyPressEvent(QKeyEvent *event)
{
    const int rows = model() ? model()->rowCount() : 0;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // Keeps only the two modifiers that matter for selecting, so the keypad flag on an arrow key,
    // for example, is not passed along.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Sent whether or not a row is current, because the receiver drops the selection and does
        // nothing when that is empty.
        emit deleteRequested();
        return;
    case Qt::Key_F10:
        if (event->modifiers() == Qt::ShiftModifier) {
            const QRect box = current >= 0 ? visualRect(currentIndex()) : QRect();
            // visualRect is in viewport coordinates, hence the mapping through the viewport.
            // Without a current row the menu opens near the list's top left corner and carries row
            // -1.
            emit menuRequested(current, viewport()->mapToGlobal(current >= 0 ? box.center() : QPoint(8, 8)));
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (rows == 0)
            return;
        // Without a current row either arrow starts at row 0. Otherwise the step stops at the
        // ends: with 5 rows, Down on row 4 gives clamp(5, 0, 4), which is 4 again. The check for
        // zero rows above keeps the upper bound from falling below the lower.
        const int next = current < 0 ? 0 : std::clamp(current + (event->key() == Qt::Key_Up ? -1 : 1), 0, rows - 1);
        setCurrentIndex(model()->index(next, 0));
        scrollTo(currentIndex());
        // Ctrl moves only the focus; Shift extends from the one selected stash, as a Shift-click does.
        if (!(modifiers & Qt::ControlModifier))
            emit rowClicked(next, modifiers);
        return;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Passing the modifiers lets Ctrl with Space toggle the row that Ctrl with an arrow
        // reached without selecting.
        if (current >= 0)
            emit rowClicked(current, modifiers);
        return;
    case Qt::Key_A:
        if (event->modifiers() == Qt::ControlModifier) {
            emit selectAllRequested();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

// A menu asked for by keyboard belongs to the current row, not to wherever the pointer rests. One
// asked for by mouse belongs to the row under the pointer, and -1 stands for empty space.
void StashListView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const int current = currentIndex().isValid() ? currentIndex().row() : -1;
        const QRect box = current >= 0 ? visualRect(currentIndex()) : QRect();
        emit menuRequested(current, viewport()->mapToGlobal(current >= 0 ? box.center() : QPoint(8, 8)));
        return;
    }
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    emit menuRequested(index.isValid() ? index.row() : -1, event->globalPos());
}

StashesWorkspaceView::StashesWorkspaceView(AppState &state, std::shared_ptr<Confirmer> confirmer,
                                           StashDiffParts diffParts, QWidget *parent)
    : QWidget(parent), m_state(state), m_confirmer(std::move(confirmer))
{
    setObjectName(QStringLiteral("stashesWorkspace"));
    setAccessibleName(QStringLiteral("Stashes"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("stashesSplit"));
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    // The left pane must come first, because buildRightPane connects a button to the composer made
    // here. For the same reason m_detail is created before buildRightPane, which puts it into its
    // stack.
    split->addWidget(buildLeftPane());
    m_detail = new StashDetailPane(std::move(diffParts), this);
    split->addWidget(buildRightPane());
    // With stretch 0 against 1, extra window width goes to the detail side and the list keeps the
    // width the user gave it. The starting 350 lies within the list pane's bounds of 290 and 460.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({350, 1000});
    column->addWidget(split);
    connectDetail();

    // Records the stash already selected before the first render. Otherwise that render would take
    // it for a new selection and clear the file filter.
    m_seenSelectedOID = m_state.stash().selectedStash.get() ? std::optional(m_state.stash().selectedStash->value().oid)
                                                            : std::nullopt;
    auto *observer = new StateObserver(
        &m_state.stash(),
        {StashKey::stashFilterQuery, StashKey::selectedStashOIDs, StashKey::selectedStash, StashKey::selectedStashDetail,
         StashKey::isLoadingStashDetail},
        [this] { render(); }, this);
    observer->watch(&m_state.session(), {SessionKey::stashes, SessionKey::status});
    // Fills the widgets from the state as it stands now, since the observer is there for later
    // changes.
    render();
}

StashesWorkspaceView::~StashesWorkspaceView() = default;

QWidget *StashesWorkspaceView::buildLeftPane()
{
    auto *pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("stashListPane"));
    pane->setMinimumWidth(290);
    pane->setMaximumWidth(460);
    auto *column = columnLayout(pane, 0);
    m_composer = new StashComposer(m_state, pane);
    column->addWidget(m_composer);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, pane));

    m_banner = new QWidget(pane);
    m_banner->setObjectName(QStringLiteral("stashFilterBanner"));
    // Needed for the accent tint, which colorTexts sets as the banner's window colour; a plain
    // child widget does not paint that colour by default.
    m_banner->setAutoFillBackground(true);
    auto *banner = rowLayout(m_banner, 6, {10, 6, 10, 6});
    m_bannerText = makeLabel(QStringLiteral("stashFilterCount"), QString(), viewFont(11, QFont::Medium), m_banner);
    banner->addWidget(m_bannerText, 1);
    QToolButton *clear = makePlainButton(QStringLiteral("Clear"), viewFont(11, QFont::Medium), m_banner);
    clear->setObjectName(QStringLiteral("clearStashFilter"));
    clear->setAccessibleName(QStringLiteral("Clear Filter"));
    connect(clear, &QToolButton::clicked, this, &StashesWorkspaceView::clearFilter);
    banner->addWidget(clear);
    column->addWidget(m_banner);
    // Kept as a member so that renderList can hide it together with the banner, leaving no doubled
    // line under the composer.
    m_bannerDivider = new Divider(Qt::Horizontal, Divider::usualOpacity, 0, pane);
    column->addWidget(m_bannerDivider);

    column->addWidget(buildListArea(), 1);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, pane));
    column->addWidget(buildFooter());
    return pane;
}

// Builds the three pages of the list stack: no stashes at all, none matching the filter, and the
// list. Which one shows is decided in renderList.
QWidget *StashesWorkspaceView::buildListArea()
{
    m_listStack = new QStackedWidget(this);

    m_noStashes = new QWidget(m_listStack);
    m_noStashes->setObjectName(QStringLiteral("noStashes"));
    fillWithCanvas(*m_noStashes);
    // The list is hidden on this page and cannot report a menu request, so the page opens the
    // context menu itself, with row -1 for no stash.
    m_noStashes->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_noStashes, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        QMenu menu(this);
        fillContextMenu(menu, -1);
        menu.exec(m_noStashes->mapToGlobal(position));
    });
    auto *none = columnLayout(m_noStashes, 10, {24, 0, 24, 0});
    none->addStretch(1);
    QLabel *title = makeLabel(QStringLiteral("noStashesTitle"), QStringLiteral("No stashes saved"),
                              viewFont(13, QFont::Medium), m_noStashes);
    setWidgetTextTone(*title, &ViewColors::secondaryText);
    none->addWidget(title, 0, Qt::AlignHCenter);
    QLabel *hint = makeLabel(QStringLiteral("noStashesHint"),
                        QStringLiteral("Stash work-in-progress changes above or from the toolbar."), viewFont(11.5),
                        m_noStashes);
    setWidgetTextTone(*hint, &ViewColors::tertiaryText);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    none->addWidget(hint);
    none->addStretch(1);
    m_listStack->addWidget(m_noStashes);

    m_noMatches = new QWidget(m_listStack);
    m_noMatches->setObjectName(QStringLiteral("noMatchingStashes"));
    fillWithCanvas(*m_noMatches);
    auto *nothing = new QVBoxLayout(m_noMatches);
    nothing->setSpacing(8);
    nothing->addStretch(1);
    nothing->addWidget(makeLabel(QStringLiteral("noMatchesTitle"), QStringLiteral("No matching stashes"),
                            viewFont(12.5, QFont::Medium), m_noMatches),
                       0, Qt::AlignHCenter);
    auto *clear = new StashActionButton(QStringLiteral("Clear Filter"), StashButtonRole::secondary,
                                        StashButtonSize::compact, m_noMatches);
    connect(clear, &QPushButton::clicked, this, &StashesWorkspaceView::clearFilter);
    nothing->addWidget(clear, 0, Qt::AlignHCenter);
    nothing->addStretch(1);
    m_listStack->addWidget(m_noMatches);

    m_model = new StashListModel(this);
    m_list = new StashListView(m_listStack);
    m_list->setObjectName(QStringLiteral("stashList"));
    m_list->setAccessibleName(QStringLiteral("Stashes"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new StashRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Qt's own selection is switched off because the selected stashes are held in StashState and
    // reach the rows through the model's setSelected. A second selection in the view could
    // disagree with it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContentsMargins(0, 2, 0, 2);
    m_list->setResizeMode(QListView::Adjust);
    fillWithCanvas(*m_list);
    fillWithCanvas(*m_list->viewport());
    connect(m_list, &StashListView::rowClicked, this, [this](int row, Qt::KeyboardModifiers modifiers) {
        // The signal carries a bare row number, so it is checked against the model's present list
        // before it is used as an index.
        if (row >= 0 && row < m_model->stashes().size())
            clickStash(m_model->stashes().at(row), modifiers);
    });
    connect(m_list, &StashListView::deleteRequested, this,
            [this] { confirmAndDrop(m_state.stash().selectedStashesInOrder()); });
    connect(m_list, &StashListView::selectAllRequested, this, &StashesWorkspaceView::selectAll);
    connect(m_list, &StashListView::menuRequested, this, [this](int row, const QPoint &position) {
        QMenu menu(this);
        fillContextMenu(menu, row);
        menu.exec(position);
    });
    m_listStack->addWidget(m_list);
    return m_listStack;
}

// Lays two sets of controls into one row: the count, Select All and the bulk menu for ordinary
// use, and the summary, Clear and Drop for a multiple selection. renderFooter shows one set or the
// other, so the row keeps its fixed height of 36.
QWidget *StashesWorkspaceView::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("stashListFooter"));
    fillWithChrome(*footer);
    footer->setFixedHeight(36);
    auto *row = rowLayout(footer, 8, {10, 0, 10, 0});
    m_count = makeLabel(QStringLiteral("stashCount"), QString(), viewFont(11), footer);
    row->addWidget(m_count);
    m_selectionSummary = makeLabel(QStringLiteral("stashSelectionSummary"), QString(), viewFont(11.5, QFont::Medium), footer);
    row->addWidget(m_selectionSummary);
    row->addStretch(1);
    m_selectAll = makePlainButton(QStringLiteral("Select All"), viewFont(11, QFont::Medium), footer);
    connect(m_selectAll, &QToolButton::clicked, this, &StashesWorkspaceView::selectAll);
    row->addWidget(m_selectAll);
    m_bulkMenu = new QToolButton(footer);
    m_bulkMenu->setObjectName(QStringLiteral("bulkStashActions"));
    m_bulkMenu->setText(QStringLiteral("⋯"));
    m_bulkMenu->setToolTip(QStringLiteral("Bulk Stash Actions"));
    m_bulkMenu->setAccessibleName(QStringLiteral("Bulk Stash Actions"));
    m_bulkMenu->setAutoRaise(true);
    m_bulkMenu->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(m_bulkMenu);
    m_bulkMenu->setFont(viewFont(12.5));
    auto *bulk = new QMenu(m_bulkMenu);
    connect(bulk, &QMenu::aboutToShow, this, [this, bulk] {
        // The menu object is reused and filled on each opening, so the old entries must go first
        // or they would pile up. Without a filler it stays empty.
        bulk->clear();
        if (m_menuFillers.bulk)
            m_menuFillers.bulk(*bulk);
    });
    m_bulkMenu->setMenu(bulk);
    row->addWidget(m_bulkMenu);
    m_clearSelection = makePlainButton(QStringLiteral("Clear"), viewFont(11), footer);
    m_clearSelection->setAccessibleName(QStringLiteral("Clear Selection"));
    connect(m_clearSelection, &QToolButton::clicked, this, &StashesWorkspaceView::clearSelection);
    row->addWidget(m_clearSelection);
    m_dropSelected = new StashActionButton(QStringLiteral("Drop"), StashButtonRole::destructive, StashButtonSize::compact,
                                           footer);
    m_dropSelected->setObjectName(QStringLiteral("footerDropSelected"));
    connect(m_dropSelected, &QPushButton::clicked, this,
            [this] { confirmAndDrop(m_state.stash().selectedStashesInOrder()); });
    row->addWidget(m_dropSelected);
    return footer;
}

// Builds the stack of the empty page, the single stash's detail and the multi-selection pane. Both
// m_composer and m_detail must exist already: the save button is connected to the first, and the
// second is added as a page.
QWidget *StashesWorkspaceView::buildRightPane()
{
    m_right = new QStackedWidget(this);
    m_right->setMinimumWidth(380);
    m_empty = new QWidget(m_right);
    m_empty->setObjectName(QStringLiteral("stashEmptyDetail"));
    fillWithCanvas(*m_empty);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setSpacing(12);
    empty->addStretch(1);
    m_emptyTitle = makeLabel(QStringLiteral("stashEmptyTitle"), QString(), viewFont(14, QFont::DemiBold), m_empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyHint = makeLabel(QStringLiteral("stashEmptyHint"), QString(), viewFont(12), m_empty);
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    empty->addWidget(m_emptyTitle);
    empty->addWidget(m_emptyHint);
    empty->addSpacing(4);
    m_emptySave = new StashActionButton(QString(), StashButtonRole::primary, StashButtonSize::regular, m_empty);
    m_emptySave->setObjectName(QStringLiteral("emptySaveStash"));
    connect(m_emptySave, &QPushButton::clicked, m_composer, &StashComposer::save);
    empty->addWidget(m_emptySave, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_right->addWidget(m_empty);
    m_right->addWidget(m_detail);
    m_multi = new StashMultiSelectionPane(m_right);
    m_right->addWidget(m_multi);
    return m_right;
}

// Routes what the two detail panes ask for. Apply and pop go straight to the stash state, while a
// drop, of one stash or several, goes through confirmAndDrop so that no route skips the question.
// Branch creation and patch export are passed on as the view's own signals.
void StashesWorkspaceView::connectDetail()
{
    StashState &topic = m_state.stash();
    connect(m_detail, &StashDetailPane::applyRequested, this,
            [&topic](const StashInfo &stash, bool restoreIndex) { topic.applyStash(stash, restoreIndex); });
    connect(m_detail, &StashDetailPane::popRequested, this, [&topic](const StashInfo &stash) { topic.popStash(stash); });
    connect(m_detail, &StashDetailPane::dropRequested, this,
            [this](const StashInfo &stash) { confirmAndDrop({stash}); });
    connect(m_detail, &StashDetailPane::createBranchRequested, this, &StashesWorkspaceView::createBranchRequested);
    connect(m_detail, &StashDetailPane::exportRequested, this, &StashesWorkspaceView::exportPatchRequested);
    connect(m_detail, &StashDetailPane::applyFileRequested, this, &StashesWorkspaceView::applyFile);
    connect(m_detail, &StashDetailPane::copyRequested, this, &StashesWorkspaceView::copyToClipboard);
    connect(m_multi, &StashMultiSelectionPane::copyReferencesRequested, this, &StashesWorkspaceView::copyReferences);
    connect(m_multi, &StashMultiSelectionPane::clearSelectionRequested, this, &StashesWorkspaceView::clearSelection);
    connect(m_multi, &StashMultiSelectionPane::dropRequested, this, &StashesWorkspaceView::confirmAndDrop);
    connect(m_multi, &StashMultiSelectionPane::inspectRequested, this,
            [&topic](const StashInfo &stash) { topic.updateStashSelection({stash.oid}); });
    connect(m_multi, &StashMultiSelectionPane::removeFromSelectionRequested, this, [&topic](const StashInfo &stash) {
        // Works on a copy and hands the whole set back through updateStashSelection. Taking one
        // stash out of two leaves a single one, at which point renderDetail leaves the
        // multi-selection page.
        QSet<QString> rest = topic.selectedStashOIDs.get();
        rest.remove(stash.oid);
        topic.updateStashSelection(rest);
    });
}

void StashesWorkspaceView::applyFile(const StashInfo &stash, const QString &path)
{
    m_state.operations().applyStashFile(stash, path);
}

// Applies the selection rules for mouse and keyboard alike: Ctrl toggles, Shift adds a range, and
// a plain click selects that stash alone. Ctrl is tested first, so Ctrl and Shift together toggle.
void StashesWorkspaceView::clickStash(const StashInfo &stash, Qt::KeyboardModifiers modifiers)
{
    StashState &topic = m_state.stash();
    if (modifiers & Qt::ControlModifier) {
        QSet<QString> selection = topic.selectedStashOIDs.get();
        // remove returns false when the stash was not in the set, and that is the case in which it
        // has to be added.
        if (!selection.remove(stash.oid))
            selection.insert(stash.oid);
        topic.updateStashSelection(selection);
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        const std::optional<StashInfo> &anchor = topic.selectedStash.get();
        const QList<StashInfo> listed = topic.filteredStashes();
        const auto position = [&](const QString &oid) {
            for (qsizetype row = 0; row < listed.size(); ++row) {
                if (listed[row].oid == oid)
                    return row;
            }
            return qsizetype(-1);
        };
        // The position is -1 when there is no anchor or the filter hides it. The click then falls
        // through and selects the clicked stash alone.
        const qsizetype from = anchor ? position(anchor->oid) : -1;
        const qsizetype to = position(stash.oid);
        if (from >= 0 && to >= 0) {
            QSet<QString> selection = topic.selectedStashOIDs.get();
            // min and max let the range run either way: an anchor at row 2 and a click on row 5
            // add rows 2, 3, 4 and 5, and so does the reverse. The rows join the existing
            // selection instead of replacing it.
            for (qsizetype row = std::min(from, to); row <= std::max(from, to); ++row)
                selection.insert(listed[row].oid);
            topic.updateStashSelection(selection);
            return;
        }
    }
    topic.updateStashSelection({stash.oid});
}

// Takes the filtered list, so stashes hidden by the filter are not swept into a later drop or
// copy.
void StashesWorkspaceView::selectAll()
{
    QSet<QString> all;
    for (const StashInfo &stash : m_state.stash().filteredStashes())
        all.insert(stash.oid);
    m_state.stash().updateStashSelection(all);
}

void StashesWorkspaceView::clearSelection()
{
    m_state.stash().updateStashSelection({});
}

void StashesWorkspaceView::clearFilter()
{
    // No redraw is needed here, as the filter query is among the keys the observer watches.
    m_state.stash().stashFilterQuery = QString();
}

// Asks before dropping and passes exactly the given stashes on. The callback holds its own copy of
// the list, so the answer applies to the stashes named in the question even if the selection
// changes meanwhile. An empty list asks nothing.
void StashesWorkspaceView::confirmAndDrop(const QList<StashInfo> &stashes)
{
    if (stashes.isEmpty())
        return;
    // The answer may arrive after the view is gone; the QPointer is null by then and the callback
    // does nothing. Only button 0 goes ahead with the drop.
    const QPointer<StashesWorkspaceView> self(this);
    m_confirmer->present(dropAlert(stashes), [self, stashes](int button) {
        if (self && button == 0)
            self->m_state.operations().dropStashesUndoable(stashes);
    });
}

void StashesWorkspaceView::confirmAndClearAllStashes()
{
    // Counts the session's full list, not the filtered one, because the removal covers the stashes
    // that a filter hides as well.
    const qsizetype count = m_state.session().stashes->size();
    if (count == 0)
        return;
    const QPointer<StashesWorkspaceView> self(this);
    m_confirmer->present(dropAllAlert(count), [self](int button) {
        if (self && button == 0)
            self->m_state.stash().clearAllStashes();
    });
}

// Puts the text on the clipboard, reports the status and marks the copied item in the detail pane
// for a while. If A is copied and then B before A's timer fires, that timer finds B's key and
// leaves the mark alone; B's own timer clears it.
void StashesWorkspaceView::copyToClipboard(const QString &text, const QString &key, const QString &status)
{
    QApplication::clipboard()->setText(text);
    m_state.statusMessage = status;
    m_copiedKey = key;
    m_detail->setCopiedKey(m_copiedKey);
    // A newer copy keeps its own mark: only this copy's key is cleared.
    QTimer::singleShot(copiedFeedbackMilliseconds, this, [this, key] {
        if (m_copiedKey == key) {
            m_copiedKey.reset();
            m_detail->setCopiedKey(m_copiedKey);
        }
    });
}

// Works out which stashes the menu is about and leaves the entries to the context filler. With a,
// b and c selected, a menu on b covers all three and one on d covers d alone. Row -1 gives an
// empty set. The last argument tells the filler whether the composer counts at least one change.
void StashesWorkspaceView::fillContextMenu(QMenu &menu, int row)
{
    StashState &topic = m_state.stash();
    QSet<QString> ids;
    if (row >= 0 && row < m_model->stashes().size()) {
        const QString &oid = m_model->stashes().at(row).oid;
        // The whole selection when the row is part of it, else the row alone; the selection stays.
        ids = topic.selectedStashOIDs->contains(oid) ? topic.selectedStashOIDs.get() : QSet<QString>{oid};
    }
    if (m_menuFillers.context)
        m_menuFillers.context(menu, ids, m_composer->changeCount() >= 1);
}

void StashesWorkspaceView::copyMessages(const QList<StashInfo> &stashes)
{
    copyToClipboard(stashMessagesText(stashes), QStringLiteral("multi-msgs"),
                    QStringLiteral("Copied ") + QString::number(stashes.size()) + QStringLiteral(" stash messages"));
}

void StashesWorkspaceView::copyReferences(const QList<StashInfo> &stashes)
{
    copyToClipboard(stashReferencesText(stashes), QStringLiteral("multi-refs"),
                    QStringLiteral("Copied ") + QString::number(stashes.size()) + QStringLiteral(" stash references"));
}

// Names the visible page by looking at the stack itself, so it reports what renderList last chose
// and not what the state would call for now.
QString StashesWorkspaceView::listPage() const
{
    if (m_listStack->currentWidget() == m_noStashes)
        return QStringLiteral("noStashes");
    return m_listStack->currentWidget() == m_noMatches ? QStringLiteral("noMatches") : QStringLiteral("list");
}

QString StashesWorkspaceView::detailPage() const
{
    if (m_right->currentWidget() == m_detail)
        return QStringLiteral("stash");
    return m_right->currentWidget() == m_multi ? QStringLiteral("several") : QStringLiteral("empty");
}

QString StashesWorkspaceView::footerText() const
{
    // isVisible also needs the parents to be shown, so the summary is returned only once the view
    // itself is on screen; before that the plain count comes back.
    return m_selectionSummary->isVisible() ? m_selectionSummary->text() : m_count->text();
}

QString StashesWorkspaceView::bannerText() const
{
    return m_banner->isVisible() ? m_bannerText->text() : QString();
}

void StashesWorkspaceView::render()
{
    const std::optional<StashInfo> &selected = m_state.stash().selectedStash.get();
    const std::optional<QString> oid = selected ? std::optional(selected->oid) : std::nullopt;
    // Compares identifiers, so a render caused by the detail arriving or the filter changing keeps
    // the user's file filter. Only another selected stash, or none, clears it, and that happens
    // before renderDetail shows the new one.
    if (oid != m_seenSelectedOID) {
        m_seenSelectedOID = oid;
        m_detail->clearFileFilter();
    }
    // The list comes before the footer, which takes its count of listed stashes from the model
    // that renderList has just filled.
    renderList();
    renderFooter();
    renderDetail();
    colorTexts();
}

void StashesWorkspaceView::renderList()
{
    const QList<StashInfo> &all = m_state.session().stashes.get();
    const QList<StashInfo> listed = m_state.stash().filteredStashes();
    // A query of nothing but spaces does not count as filtering, so the banner stays hidden.
    const bool filtering = !m_state.stash().stashFilterQuery->trimmed().isEmpty();
    m_banner->setVisible(filtering);
    m_bannerDivider->setVisible(filtering);
    m_bannerText->setText(QStringLiteral("Showing ") + QString::number(listed.size()) + QStringLiteral(" of ") +
                          QString::number(all.size()));
    m_model->setStashes(listed);
    m_model->setSelected(m_state.stash().selectedStashOIDs.get());
    // The keyboard goes on from the one stash shown, however it was chosen.
    if (const std::optional<StashInfo> &shown = m_state.stash().selectedStash.get()) {
        const int row = m_model->rowOf(shown->oid);
        // The current row is moved only when it differs and the stash is listed, so a stash hidden
        // by the filter leaves the keyboard where it was. The stashes are set above because the
        // row is looked up among them.
        if (row >= 0 && m_list->currentIndex().row() != row)
            m_list->setCurrentIndex(m_model->index(row));
    }
    // The full list is tested first. Without any stashes the filtered list is empty too, and the
    // page would wrongly speak of no matches.
    if (all.isEmpty())
        m_listStack->setCurrentWidget(m_noStashes);
    else if (listed.isEmpty())
        m_listStack->setCurrentWidget(m_noMatches);
    else
        m_listStack->setCurrentWidget(m_list);
}

// Switches the footer between its two sets of controls, the second from two selected stashes
// upwards. With 3 of 8 listed stashes selected it reads "● 3 of 8 selected" beside "Drop 3…"; with
// one selected it still shows the plain count.
void StashesWorkspaceView::renderFooter()
{
    const qsizetype listed = m_model->stashes().size();
    const qsizetype selected = m_state.stash().selectedStashesInOrder().size();
    const bool several = selected >= 2;
    m_count->setVisible(!several);
    m_count->setText(countedNoun(listed, "stash", "stashes"));
    m_selectAll->setVisible(!several && listed > 0);
    m_bulkMenu->setVisible(!several && listed > 0);
    m_selectionSummary->setVisible(several);
    m_selectionSummary->setText(QStringLiteral("● ") + QString::number(selected) + QStringLiteral(" of ") +
                                QString::number(listed) + QStringLiteral(" selected"));
    m_clearSelection->setVisible(several);
    m_dropSelected->setVisible(several);
    m_dropSelected->setText(QStringLiteral("Drop ") + QString::number(selected) + QStringLiteral("…"));
    m_dropSelected->setAccessibleName(m_dropSelected->text());
    m_dropSelected->updateGeometry();
}

// Picks the right-hand page in a fixed order: several stashes, then a loaded detail, then a detail
// being loaded, then the empty page. Each earlier case returns, so the order settles which one
// wins when more than one holds.
void StashesWorkspaceView::renderDetail()
{
    StashState &topic = m_state.stash();
    const QList<StashInfo> selected = topic.selectedStashesInOrder();
    if (selected.size() >= 2) {
        m_multi->showStashes(selected);
        m_right->setCurrentWidget(m_multi);
        return;
    }
    const std::optional<StashDetail> &detail = topic.selectedStashDetail.get();
    // Tested ahead of the loading flag, so a detail that the state still holds stays on screen
    // while loading goes on.
    if (detail) {
        m_detail->showStash(detail->stash, detail);
        m_right->setCurrentWidget(m_detail);
        return;
    }
    if (topic.isLoadingStashDetail.get() && topic.selectedStash.get()) {
        // Shows the selected stash at once without its detail; the next render after the detail
        // arrives fills in the rest.
        m_detail->showStash(*topic.selectedStash.get(), std::nullopt);
        m_right->setCurrentWidget(m_detail);
        return;
    }
    const bool hasStashes = !m_state.session().stashes->isEmpty();
    const qint64 changes = m_composer->changeCount();
    m_emptyTitle->setText(hasStashes ? QStringLiteral("Select a stash to inspect its diff")
                                     : QStringLiteral("No Stashes in Repository"));
    m_emptyHint->setText(hasStashes ? QStringLiteral("Use Ctrl-click or Shift-click to select multiple stashes for batch "
                                                     "drop or copy.")
                                    : QStringLiteral("Save uncommitted changes to set them aside without committing."));
    // The save button is offered only when the repository has no stashes and there is at least one
    // change to save. Its text is set either way, hidden or not.
    m_emptySave->setVisible(!hasStashes && changes >= 1);
    m_emptySave->setText(QStringLiteral("Save ") + countedNoun(changes, "Changed File", "Changed Files") +
                         QStringLiteral(" to Stash"));
    m_emptySave->setAccessibleName(m_emptySave->text());
    m_emptySave->updateGeometry();
    m_right->setCurrentWidget(m_empty);
}

// Sets the colours that are computed from the palette and so do not follow a theme change on their
// own. It runs at the end of each render and again from changeEvent. Buttons in the banner and
// labels on the no-matches page are found by type, so ones added there later are coloured too.
void StashesWorkspaceView::colorTexts()
{
    const ViewColors colors = ViewColors::from(palette());
    QPalette banner = m_banner->palette();
    banner.setColor(QPalette::Window, mixColors(colors.accent, colors.canvas, 0.08));
    m_banner->setPalette(banner);
    setWidgetTextColor(*m_bannerText, colors.secondaryText);
    for (QToolButton *button : m_banner->findChildren<QToolButton *>())
        setWidgetTextColor(*button, colors.accent);
    setWidgetTextColor(*m_count, colors.secondaryText);
    setWidgetTextColor(*m_selectAll, colors.secondaryText);
    setWidgetTextColor(*m_clearSelection, colors.secondaryText);
    setWidgetTextColor(*m_bulkMenu, colors.secondaryText);
    setWidgetTextColor(*m_emptyTitle, colors.secondaryText);
    setWidgetTextColor(*m_emptyHint, colors.tertiaryText);
    for (QLabel *label : m_noMatches->findChildren<QLabel *>())
        setWidgetTextColor(*label, colors.secondaryText);
}

void StashesWorkspaceView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    renderAfterThemeChange(*this, *event, [this] {
        colorTexts();
        // The rows are painted by the delegate and hold no palette of their own to update, so the
        // viewport has to be told to repaint.
        m_list->viewport()->update();
    });
}

} // namespace brindlemoor

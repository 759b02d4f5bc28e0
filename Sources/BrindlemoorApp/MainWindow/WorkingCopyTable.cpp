/*
 * Shows the changed files as a two-column table and turns clicks and keys on it into staging,
 * previews, reveals and diff loads. Input passes from the view and the delegate as signals to the
 * owning widget, which looks the row up in the model and calls the application state. Changes
 * return through observers that rebuild the rows and put the state's selected entry back. A sync
 * flag is raised while the code itself changes the selection, so that selectionChanged does not
 * mistake it for the user's choice and load a diff. Row numbers hold only until the next rebuild,
 * so entry points check them against the current entries.
 */
#include "MainWindow/WorkingCopyTable.h"

#include "Theme/AlertDialogs.h"
#include "Theme/RowMetrics.h"
#include "Theme/ViewTheme.h"
#include "MainWindow/WorkingCopyPreview.h"
#include "Models/WorkingCopyModel.h"
#include "State/AppState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "State/WindowActions.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "Support/Confirmer.h"
#include "Support/StateObserver.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace brindlemoor {

using WorkingCopyEntryRules::BadgeColor;
using WorkingCopyEntryRules::StatusBadge;

namespace {

// The switch has no default label, so a compiler that checks enum switches can point out a colour
// added later. The modified case breaks out to the shared blue return, which also catches a value
// outside the enum.
StatusHue badgeHue(BadgeColor color)
{
    switch (color) {
    case BadgeColor::added:
        return StatusHue::green;
    case BadgeColor::deleted:
        return StatusHue::red;
    case BadgeColor::renamed:
        return StatusHue::purple;
    case BadgeColor::copied:
        return StatusHue::teal;
    case BadgeColor::untracked:
        return StatusHue::gray;
    case BadgeColor::conflicted:
        return StatusHue::orange;
    case BadgeColor::modified:
        break;
    }
    return StatusHue::blue;
}

Qt::TextElideMode elideMode(FilenameTruncationMode mode)
{
    switch (mode) {
    case FilenameTruncationMode::head:
        return Qt::ElideLeft;
    case FilenameTruncationMode::tail:
        return Qt::ElideRight;
    case FilenameTruncationMode::middle:
        break;
    }
    return Qt::ElideMiddle;
}

} // namespace

void WorkingCopyTableView::keyPressEvent(QKeyEvent *event)
{
    // Shift is left out of the mask, so Shift+Space still counts as Space, while Ctrl, Alt or Meta
    // with Space falls through to the table's own handling. Taking the event here also stops the
    // base class from using Space to change the selection.
    constexpr Qt::KeyboardModifiers blocking = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->key() == Qt::Key_Space && !(event->modifiers() & blocking)) {
        emit spacebarPressed();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        emit returnPressed();
        event->accept();
        return;
    }
    // The desktop sends the menu key as a context-menu event; Shift+F10 arrives as a key.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        requestMenuAtCurrentRow();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void WorkingCopyTableView::mousePressEvent(QMouseEvent *event)
{
    // A right click acts on the clicked row without selecting it; the selection stays as it was.
    if (event->button() == Qt::RightButton) {
        // The base class is skipped on this path, so the focus is taken by hand. Nothing needs to
        // remember the clicked row, because contextMenuEvent finds it again from the pointer
        // position.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void WorkingCopyTableView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        requestMenuAtCurrentRow();
        return;
    }
    // indexAt gives an invalid index below the last row, and its row() is -1, so the receiver has
    // to accept -1. The position is in viewport coordinates, as indexAt expects.
    emit menuRequested(indexAt(event->pos()).row(), event->globalPos());
}

void WorkingCopyTableView::requestMenuAtCurrentRow()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    // Scrolling comes first: the current row may be out of sight, and visualRect would then give a
    // place outside the viewport for the menu to open at.
    scrollTo(current);
    emit menuRequested(current.row(), viewport()->mapToGlobal(visualRect(current).bottomLeft()));
}

// Shared by paintStatus and editorEvent, so the drawn box and the clickable area cannot drift
// apart. For a row with top 0 and height 24, center().y() is 11, so the box starts at 11 - 7 + 1 =
// 5 and covers 5 to 18, leaving five pixels free above and below.
QRect WorkingCopyRowDelegate::checkboxRect(const QStyleOptionViewItem &option, const QWidget *widget)
{
    Q_UNUSED(widget);
    constexpr int side = 14;
    return {option.rect.left() + 6, option.rect.center().y() - side / 2 + 1, side, side};
}

void WorkingCopyRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const ViewColors colors = ViewColors::from(option.palette);
    const bool selected = option.state & QStyle::State_Selected;
    // The background is painted here for both columns before the cell's content, since the base
    // class paint is not called. The save and restore keep painter changes out of the content
    // painting that follows.
    painter->save();
    if (selected) {
        const bool active = option.state & QStyle::State_Active;
        painter->fillRect(option.rect, active ? colors.selection : colors.selectionUnfocused);
    } else {
        painter->fillRect(option.rect, colors.canvas);
        // QRect::bottom() is the last pixel inside the row, so adding 0.5 puts the line in that
        // pixel's lower half: for a row covering 0 to 23 it runs from 23.5 to 24. Selected rows
        // get no line.
        painter->fillRect(QRectF(option.rect.left(), option.rect.bottom() + 0.5, option.rect.width(), 0.5),
                          colors.hairline);
    }
    painter->restore();
    if (index.column() == WorkingCopyModel::statusColumn)
        paintStatus(painter, option, index);
    else
        paintName(painter, option, index);
}

void WorkingCopyRowDelegate::paintStatus(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    // Drawn here rather than by the style, whose box all but vanishes on a dark canvas.
    const ViewColors colors = ViewColors::from(option.palette);
    // Moving the edges in by half a pixel centres the one-pixel outline on whole pixels, so it
    // stays sharp under antialiasing. The 14-pixel box becomes 13 wide.
    const QRectF box = QRectF(checkboxRect(option, option.widget)).adjusted(0.5, 0.5, -0.5, -0.5);
    const auto check = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (check == Qt::Unchecked) {
        painter->setPen(QPen(withAlpha(colors.secondaryText, 0.7), 1));
        painter->setBrush(colors.canvas);
        painter->drawRoundedRect(box, 3, 3);
    } else {
        painter->setPen(Qt::NoPen);
        // The system blue, legible on both canvases whatever the highlight colour.
        painter->setBrush(colors.isDark ? QColor(10, 132, 255) : QColor(0, 122, 255));
        painter->drawRoundedRect(box, 3, 3);
        painter->setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = box.center();
        // The mark scales with the box: 13 * 0.28 is 3.64, so the tick and the dash reach 3.64 to
        // either side of the centre. The tick is for Checked, and the dash is for the remaining
        // state, PartiallyChecked.
        const double r = box.width() * 0.28;
        if (check == Qt::Checked)
            painter->drawPolyline(QList<QPointF>{{c.x() - r, c.y()}, {c.x() - r * 0.3, c.y() + r * 0.75},
                                                 {c.x() + r, c.y() - r * 0.8}});
        else
            painter->drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    }
    painter->restore();

    const auto badges = index.data(WorkingCopyModel::badgesRole).value<QList<StatusBadge>>();
    QFont font = monospacedFont(10.5, QFont::Bold);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(font);
    // The badges start right of the box: with the cell at 0 the box ends at 19.5, ceil gives 20,
    // and the first badge begins at 24. An empty badge list draws nothing.
    double x = std::ceil(box.right()) + 4;
    // center().y() names a pixel's top edge, so 0.5 is added to reach that pixel's middle before
    // half a badge is taken off.
    const double y = option.rect.center().y() + 0.5 - RowMetrics::workingCopy.badgeSide / 2.0;
    for (const StatusBadge &badge : badges) {
        const QRectF square(x, y, RowMetrics::workingCopy.badgeSide, RowMetrics::workingCopy.badgeSide);
        QPainterPath path;
        path.addRoundedRect(square, 3.5, 3.5);
        painter->fillPath(path, statusFill(badgeHue(badge.color), colors));
        // Fill and letter are derived from the same hue, so the two have to be changed together to
        // stay readable.
        painter->setPen(statusLetterOn(badgeHue(badge.color), colors));
        painter->drawText(square, Qt::AlignCenter, QString(badge.code));
        // The step is one badge plus a gap of 3. Nothing here stops at the cell's edge, so the
        // status column width in RowMetrics must leave room for the longest run of badges.
        x += RowMetrics::workingCopy.badgeSide + 3;
    }
    painter->restore();
}

void WorkingCopyRowDelegate::paintName(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const QRect rect = option.rect;
    QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (icon.isNull()) {
        // A style option may come without a widget, in which case the application's style supplies
        // the file icon.
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        icon = style->standardIcon(QStyle::SP_FileIcon);
    }
    const QRect iconRect(rect.left() + 2, rect.center().y() - 7, 16, 16);
    icon.paint(painter, iconRect);
    // QRect::right() is the last pixel inside, hence the extra 1 in the left edge. With the cell
    // at 0 and 200 wide, the icon covers 2 to 17, the text starts at 24 and is 199 - 8 - 23 = 168
    // wide, so it ends at 191 and leaves 8 pixels free.
    const QRect textRect(iconRect.right() + 1 + 6, rect.top(), rect.right() - 8 - (iconRect.right() + 6), rect.height());
    const QFontMetrics metrics(m_nameFont);
    // The text is measured with the same font it is drawn in, which is why m_nameFont is set on
    // the painter below as well. Measuring with another font would cut names too early or let them
    // run over.
    const QString text = metrics.elidedText(index.data(Qt::DisplayRole).toString(), m_elide, textRect.width());
    painter->save();
    painter->setFont(m_nameFont);
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

bool WorkingCopyRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    // The toggle happens on release, and the row is only reported: the owner decides whether to
    // stage at once or ask first. The hit area is the box grown by 3 on each side, 20 by 20
    // pixels, and must match the one used for presses below.
    if (index.column() == WorkingCopyModel::statusColumn && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            checkboxRect(option, option.widget).adjusted(-3, -3, 3, 3).contains(mouse->position().toPoint())) {
            emit checkboxClicked(index.row());
            return true;
        }
    }
    // A press on the checkbox would select the row first; the click belongs to the checkbox alone.
    if (index.column() == WorkingCopyModel::statusColumn &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (checkboxRect(option, option.widget).adjusted(-3, -3, 3, 3).contains(mouse->position().toPoint()))
            return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// m_commands receives this object as its CommandWindow and is declared last, so the other members
// exist by the time it is built. The confirmer parameter has been moved from by then, so the body
// uses m_confirmer.
WorkingCopyTable::WorkingCopyTable(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_confirmer(std::move(confirmer)),
      m_view(new WorkingCopyTableView(this)),
      m_model(new WorkingCopyModel(this)),
      m_delegate(new WorkingCopyRowDelegate(this)),
      m_fileOpener(SafetyConfirmations::FileOpener::desktop(state)),
      m_commands(state, *this)
{
    m_commands.setConfirmer(m_confirmer);
    // window() is asked for when the prompt is shown, not now, because the table may not yet sit
    // in its final window while it is being constructed.
    m_textPrompt = [this](const Alert &alert, const QString &placeholder,
                          std::function<void(int, const QString &)> answered) {
        presentAlertWithTextField(alert, placeholder, window(), std::move(answered));
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_view->setObjectName(QStringLiteral("workingCopyTable"));
    m_view->setAccessibleName(QStringLiteral("Changed files"));
    // The model has to be set before the column setup and the selectionModel() connection below:
    // the header has no sections to configure until then, and setModel installs the selection
    // model that is connected to.
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab goes on to the next pane; the arrows move between rows.
    m_view->setTabKeyNavigation(false);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setShowGrid(false);
    m_view->setAlternatingRowColors(false);
    m_view->setWordWrap(false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionResizeMode(WorkingCopyModel::statusColumn, QHeaderView::Fixed);
    // The name column takes whatever width the status column leaves, so the two always fill the
    // view and the horizontal scroll bar can stay off.
    header->setSectionResizeMode(WorkingCopyModel::fileColumn, QHeaderView::Stretch);
    header->resizeSection(WorkingCopyModel::statusColumn, RowMetrics::workingCopy.statusColumnWidth);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    connect(m_view, &WorkingCopyTableView::spacebarPressed, this, [this] { handleSpacebar(); });
    connect(m_delegate, &WorkingCopyRowDelegate::checkboxClicked, this, &WorkingCopyTable::toggleCheckbox);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            activateRow(index.row());
    });
    connect(m_view, &WorkingCopyTableView::returnPressed, this, [this] {
        // Return acts on the current file as a double-click does.
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid())
            activateRow(current.row());
    });
    connect(m_view, &WorkingCopyTableView::menuRequested, this, &WorkingCopyTable::openMenu);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) { selectionChanged(selected); });

    // The selection is re-established only when the rows change, so a multiple selection the user
    // makes survives the diff load it starts.
    m_observer = new StateObserver(&state.session(), {SessionKey::status}, [this] { reloadWorkingCopyUI(); }, this);
    // The same observer covers the filter, so typing in it rebuilds the rows exactly as a new
    // status does.
    m_observer->watch(&state.workingCopy(), {WorkingCopyKey::workingCopyFilterQuery});
    // A selection the state has dropped (the repository opened again) leaves the rows as well, so
    // choosing the same row loads its diff again.
    new StateObserver(&state.workingCopy(), {WorkingCopyKey::selectedEntry}, [this] {
        // Acts only when the state has no selected entry while rows are still selected. An entry
        // being chosen is left alone here, since the rows normally led to that choice.
        if (m_state.workingCopy().selectedEntry.get() || !m_view->selectionModel()->hasSelection())
            return;
        m_isSyncingSelection = true;
        m_view->selectionModel()->clearSelection();
        m_isSyncingSelection = false;
    }, this);
    // Preferences apply as they change, so a row height follows its setting before the next paint.
    connect(&state, &AppState::preferencesDidChange, this, [this] { applyPreferences(); });
    // The worktree root given to the model depends on the open repository, so a change of service
    // runs applyPreferences as well.
    new StateObserver(&state.session(), {SessionKey::activeService}, [this] { applyPreferences(); }, this);
    // Both are run once by hand so that the table starts out with the current heights, fonts, root
    // and rows instead of waiting for the first change.
    applyPreferences();
    reloadWorkingCopyUI();
}

WorkingCopyTable::~WorkingCopyTable() = default;

void WorkingCopyTable::applyPreferences()
{
    const AppPreferences &preferences = m_state.preferences;
    // The conversion drops any fraction, as header sections are sized in whole pixels.
    const int height = int(rowHeight(preferences.workingCopyFontSize));
    // The minimum first: a default below the current minimum would be refused.
    m_view->verticalHeader()->setMinimumSectionSize(height);
    m_view->verticalHeader()->setDefaultSectionSize(height);
    m_delegate->setNameFont(viewFont(pointSize(preferences.workingCopyFontSize)));
    m_delegate->setElideMode(elideMode(preferences.workingCopyTruncation));
    m_model->setWorktreeRoot(m_state.session().currentWorktreeRoot().value_or(QString()));
    // The delegate's setters only store their values, so the repaint has to be asked for.
    m_view->viewport()->update();
}

// Makes the rows match the status and the filter, then makes the selection match the state's
// selected entry, found by path because its row number may have moved. It never writes to the
// state: an entry hidden by the filter stays selected there and is selected again here once a
// rebuild brings its row back. Every way out must lower the sync flag, or later clicks would load
// no diff.
void WorkingCopyTable::reloadWorkingCopyUI()
{
    const std::optional<RepositoryStatusSnapshot> &status = m_state.session().status.get();
    m_isSyncingSelection = true;
    if (!status) {
        // No repository: no rows, and the selection is left to the state.
        m_model->update({});
        m_isSyncingSelection = false;
        return;
    }
    m_model->update(WorkingCopyEntryRules::filtered(status->entries, m_state.workingCopy().workingCopyFilterQuery));
    QItemSelectionModel *selection = m_view->selectionModel();
    const std::optional<WorkingTreeEntry> &selected = m_state.workingCopy().selectedEntry.get();
    const std::optional<int> row = selected ? m_model->rowOfPath(selected->path) : std::nullopt;
    if (row) {
        const QModelIndex index = m_model->index(*row, WorkingCopyModel::fileColumn);
        // A selection that is already right is left untouched. Several rows still selected at this
        // point, say 2, 3 and 5 with the state holding the file of row 5, shrink to row 5 alone.
        const bool alreadyAlone = selection->selectedRows().size() == 1 && selection->isRowSelected(*row);
        if (!alreadyAlone)
            selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the keyboard's current row without altering the selection just made, so
        // the arrow keys go on from the selected file.
        if (selection->currentIndex().row() != *row)
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else {
        selection->clearSelection();
    }
    m_isSyncingSelection = false;
}

// Loads one diff even when many rows are selected. The row range is checked because the index may
// come from a selection that no longer fits the entries.
void WorkingCopyTable::selectionChanged(const QItemSelection &selected)
{
    if (m_isSyncingSelection)
        return;
    // The row selected last: the current one when it is selected, else the end of what was added.
    const QItemSelectionModel *selection = m_view->selectionModel();
    const QModelIndex current = selection->currentIndex();
    // Unselecting row 4 with Ctrl while row 2 stays selected makes 4 current but not selected, and
    // nothing was added, so the row stays -1 and the loaded diff is kept.
    int row = current.isValid() && selection->isRowSelected(current.row()) ? current.row() : -1;
    if (row < 0) {
        for (const QModelIndex &index : selected.indexes())
            row = std::max(row, index.row());
    }
    if (row < 0 || row >= m_model->entries().size())
        return;
    // A copy, so the entry stays valid even if loading the diff leads to the model's rows being
    // replaced.
    const WorkingTreeEntry entry = m_model->entries().at(row);
    m_state.workingCopy().loadDiff(entry, WorkingCopyEntryRules::isFullyStaged(entry));
}

void WorkingCopyTable::toggleCheckbox(int row)
{
    if (row < 0 || row >= m_model->entries().size())
        return;
    toggleStagingForEntry(m_model->entries().at(row));
}

void WorkingCopyTable::toggleStagingForEntry(const WorkingTreeEntry &entry)
{
    if (!entry.isConflicted) {
        m_state.workingCopy().stageOrUnstageEntry(entry);
        return;
    }
    // The answer may arrive after the table is gone or its rows have changed. The guarded pointer
    // covers the first case and the entry captured by value the second, so the file asked about is
    // the file staged.
    m_confirmer->present(markResolvedAlert(entry.path), [self = QPointer<WorkingCopyTable>(this), entry](int button) {
        if (!self)
            return;
        // Button 0 is the one that proceeds. Any other answer stages nothing and rebuilds the rows
        // from the state.
        if (button != 0) {
            self->reloadWorkingCopyUI();
            return;
        }
        self->m_state.workingCopy().stageOrUnstageEntry(entry);
    });
}

// For src/a.cpp the question reads: Mark conflicted file 'src/a.cpp' as resolved? Return confirms
// it, so the informative text has to say what staging does to the conflict.
Alert WorkingCopyTable::markResolvedAlert(const QString &path)
{
    Alert alert = proceedOrCancel(QStringLiteral("Mark as Resolved"), ReturnKey::proceeds);
    alert.message = QStringLiteral("Mark conflicted file '") + path + QStringLiteral("' as resolved?");
    alert.informativeText = QStringLiteral("Staging a conflicted file marks its merge conflict as resolved "
                                           "(including any remaining conflict markers).");
    return alert;
}

QList<WorkingTreeEntry> WorkingCopyTable::selectedEntries() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model reports rows in the order of its ranges, not of the table. Sorting makes
    // clicking row 5 and then row 2 yield 2, 5, and showPreview relies on this stable order to
    // recognise the same files.
    std::sort(rows.begin(), rows.end());
    QList<WorkingTreeEntry> entries;
    for (const int row : rows) {
        if (row < m_model->entries().size())
            entries.append(m_model->entries().at(row));
    }
    return entries;
}

// Works on copies of the entries, so staging the first file cannot disturb the rest of the loop if
// the rows are rebuilt meanwhile. With three files selected and one in conflict, two are passed on
// at once and the third brings up its own question.
void WorkingCopyTable::handleSpacebar()
{
    const QList<WorkingTreeEntry> entries = selectedEntries();
    if (entries.isEmpty())
        return;
    switch (m_state.preferences->workingCopySpacebar) {
    case WorkingCopySpacebarAction::toggleStaging:
        for (const WorkingTreeEntry &entry : entries)
            toggleStagingForEntry(entry);
        break;
    case WorkingCopySpacebarAction::quickLook:
        showPreview(entries);
        break;
    case WorkingCopySpacebarAction::disabled:
        break;
    }
}

// Serves double-click and Return alike. The conflict check comes before the preference, but it
// applies only if the resolver can be presented; otherwise a conflicted file follows the
// preference, and toggling its staging asks the mark-as-resolved question.
void WorkingCopyTable::activateRow(int row)
{
    if (row < 0 || row >= m_model->entries().size())
        return;
    if (!m_state.session().activeService.get())
        return;
    const WorkingTreeEntry entry = m_model->entries().at(row);
    // A conflict is settled in the resolver, whatever a double click does otherwise.
    if (entry.isConflicted && m_state.operations().canPresentConflictResolver()) {
        m_state.operations().requestConflictResolver(entry.path);
        return;
    }
    switch (m_state.preferences->workingCopyDoubleClick) {
    case WorkingCopyDoubleClickAction::toggleStaging:
        toggleStagingForEntry(entry);
        break;
    case WorkingCopyDoubleClickAction::openDefaultApp:
        // Repository files stay inside the program: another program could run them.
        showPreview({entry});
        break;
    case WorkingCopyDoubleClickAction::revealInFinder:
        // Entry paths are relative to the worktree, so without a root there is nothing to reveal
        // and the request is dropped.
        if (const std::optional<QString> root = m_state.session().currentWorktreeRoot())
            m_state.integrations().revealInFileManager(QDir(*root).filePath(entry.path));
        break;
    case WorkingCopyDoubleClickAction::openExternalDiff:
        m_state.integrations().openInExternalDiffTool(entry.path);
        break;
    }
}

void WorkingCopyTable::showPreview(const QList<WorkingTreeEntry> &entries)
{
    const std::optional<QString> root = m_state.session().currentWorktreeRoot();
    if (!root)
        return;
    QStringList paths;
    for (const WorkingTreeEntry &entry : entries) {
        const QString path = QDir(*root).filePath(entry.path);
        // Files missing from disk, such as deleted ones, are left out. If none remain, no preview
        // opens and one already showing is left as it is.
        if (QFileInfo::exists(path))
            paths.append(path);
    }
    if (paths.isEmpty())
        return;
    // Created on first use, owned by this widget and then reused, so preview() returns null until
    // something has been previewed.
    if (!m_preview)
        m_preview = new WorkingCopyPreview(this);
    // The lists are compared in order, path by path. A different selection therefore replaces the
    // files shown, while the same one closes the preview.
    if (m_preview->isVisible() && m_preview->files() == paths) {
        m_preview->close();
        return;
    }
    m_preview->showFiles(paths);
}

} // namespace brindlemoor

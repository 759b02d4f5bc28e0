#include "MainWindow/HistoryTable.h"

#include "Theme/FormLayout.h"
#include "Theme/RowMetrics.h"
#include "Theme/ViewTheme.h"
#include "CommitViews/HistoryRowDelegate.h"
#include "CommitViews/HistoryRowsAhead.h"
#include "Models/HistoryListModel.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"
#include "Support/OpeningTrace.h"
#include "Support/StateObserver.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <utility>

namespace brindlemoor {

namespace {

// The list model with the records the row delegate paints from, made for the rows on screen only,
// and a commit row read out as the delegate tells it: subject, author, date, id, refs and graph.
class HistoryTableItems final : public HistoryListModel {
public:
    HistoryTableItems(const AppState &state, const HistoryRowDelegate &delegate, QObject *parent)
        : HistoryListModel(state, parent), m_delegate(delegate)
    {
    }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::AccessibleTextRole && index.isValid())
            if (const CommitGraphRow *commit = commitAt(index.row()))
                return m_delegate.accessibleText(*commit);
        if (role != HistoryRowDelegate::itemRole)
            return HistoryListModel::data(index, role);
        if (!index.isValid())
            return {};
        if (const CommitGraphRow *commit = commitAt(index.row()))
            return QVariant::fromValue(HistoryRowItem(*commit));
        if (rowAt(index.row()).kind == HistoryListRow::Kind::monthHeader) {
            HistoryMonthHeader header{headerTitle(index.row()),
                                      HistoryMonthHeader::continuityLanes(commitAt(index.row() + 1))};
            return QVariant::fromValue(HistoryRowItem(std::move(header)));
        }
        return {};
    }

private:
    const HistoryRowDelegate &m_delegate;
};

QSet<QString> remoteNames(const AppState &state)
{
    QSet<QString> names;
    for (const RemoteInfo &remote : state.session().remotes.get())
        names.insert(remote.name);
    return names;
}

} // namespace

HistoryTable::HistoryTable(AppState &state, QWidget *parent) : QTableView(parent), m_state(state)
{
    setObjectName(QStringLiteral("historyTable"));
    setAccessibleName(QStringLiteral("History"));
    m_delegate = new HistoryRowDelegate(this);
    m_model = new HistoryTableItems(state, *m_delegate, this);
    // The headers are hidden before the model comes: a shown one measures its sections' texts in a
    // font of its own as the model's columns arrive.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setModel(m_model);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(commitHeight());
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab goes on to the next pane; the arrows move between rows.
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    verticalScrollBar()->setSingleStep(20);
    setAutoFillBackground(true);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryTable::historyScrollDidChange);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &HistoryTable::selectionDidChange);
    new StateObserver(&state.history(), {HistoryKey::selectedCommit}, [this] { followSelectedCommit(); }, this);
}

HistoryTable::~HistoryTable() = default;

HistoryListModel *HistoryTable::historyModel() const
{
    return m_model;
}

int HistoryTable::commitHeight() const
{
    const RowMetrics::HistoryRow &sizes = RowMetrics::history;
    return m_state.history().historyCompactRows ? sizes.compactCommitHeight : sizes.commitHeight;
}

std::optional<int> HistoryTable::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().row();
}

void HistoryTable::reloadHistoryUI()
{
    // What the delegate paints with until the next update.
    m_delegate->setShowGraph(m_state.history().historyShowGraph);
    m_delegate->setDateFormat(m_state.preferences->commitDateFormat);
    m_delegate->setRemoteNames(remoteNames(m_state));

    m_syncingSelection = true;
    m_inLayout = true;
    const int before = m_model->rowCount();
    const bool hadLoadMore = m_model->hasLoadMoreRow();
    const HistoryListModel::Update update = m_model->reloadHistoryUI(selectedRow());
    applyRowHeights(update.rebuilt, hadLoadMore ? before - 1 : before);
    placeLoadMoreCell();
    // The scroll range follows the rows' heights at once, not at the view's next timer: a scroll to
    // the end made before it would stop short of the rows just resized.
    updateGeometries();
    if (update.selectRow)
        selectDisplayRow(*update.selectRow);
    m_inLayout = false;
    m_syncingSelection = false;
    viewport()->update();
}

void HistoryTable::applyRowHeights(bool rebuilt, int firstNewRow)
{
    QHeaderView *rows = verticalHeader();
    if (rebuilt)
        rows->setDefaultSectionSize(commitHeight());
    // Every row not resized here has the commit height by default.
    for (const int header : m_model->headerRows()) {
        if (rebuilt || header >= firstNewRow)
            rows->resizeSection(header, RowMetrics::history.headerHeight);
    }
    if (m_model->hasLoadMoreRow())
        rows->resizeSection(m_model->rowCount() - 1, RowMetrics::history.loadMoreHeight);
}

void HistoryTable::placeLoadMoreCell(bool now)
{
    if (!m_model->hasLoadMoreRow())
        return;
    // The row's cell stays as further pages are inserted above it, and shows the button or the
    // spinner as the state is now. A cell made anew for each page would give its button a palette
    // of its own, and the style would cache another picture of the button's frame for every page.
    const QModelIndex index = m_model->index(m_model->rowCount() - 1, 0);
    QWidget *cell = indexWidget(index);
    if (!cell) {
        // Below the first rows a page ends out of sight: its cell waits for their paint.
        if (!now && !m_rowsPainted && visualRect(index).top() >= viewport()->height())
            return;
        cell = makeHistoryLoadMoreCell();
        setIndexWidget(index, cell);
    }
    const bool loading = m_state.history().isLoadingHistoryPage;
    auto *button = cell->findChild<QPushButton *>(QStringLiteral("loadMoreButton"));
    button->setToolTip(QStringLiteral("Load the next %1 commits (also loads automatically while scrolling)")
                           .arg(static_cast<qint64>(m_state.preferences->historyCommitLimit)));
    button->setVisible(!loading);
    cell->findChild<QProgressBar *>()->setVisible(loading);
    cell->findChild<QLabel *>()->setVisible(loading);
}

QWidget *HistoryTable::makeHistoryLoadMoreCell()
{
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("historyLoadMoreCell"));
    auto *layout = rowLayout(cell, 6);
    layout->addStretch(1);
    auto *spinner = new QProgressBar(cell);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 16);
    spinner->setAccessibleName(QStringLiteral("Loading"));
    auto *label = new QLabel(QStringLiteral("Loading more commits…"), cell);
    label->setFont(viewFont(11.5));
    setWidgetTextTone(*label, &ViewColors::secondaryText);
    layout->addWidget(spinner);
    layout->addWidget(label);
    auto *button = new QPushButton(QStringLiteral("Load More Commits"), cell);
    button->setObjectName(QStringLiteral("loadMoreButton"));
    button->setFont(viewFont(11.5));
    button->setAccessibleName(button->text());
    connect(button, &QPushButton::clicked, this, [this] { m_state.history().loadMoreHistory(); });
    layout->addWidget(button);
    layout->addStretch(1);
    return cell;
}

QWidget *HistoryTable::loadMoreCell()
{
    if (!m_model->hasLoadMoreRow())
        return nullptr;
    placeLoadMoreCell(true);
    return indexWidget(m_model->index(m_model->rowCount() - 1, 0));
}

void HistoryTable::historyScrollDidChange()
{
    if (m_inLayout)
        return;
    if (m_state.history().historyReachedEnd || m_state.history().isLoadingHistoryPage || m_state.history().historyRows->isEmpty() ||
        m_state.activeSection->kind() != WorkspaceSection::Kind::history)
        return;
    const qint64 bottom = qint64(verticalScrollBar()->value()) + viewport()->height();
    if (bottom >= qint64(verticalHeader()->length()) - pagingThreshold)
        m_state.history().loadMoreHistory();
}

void HistoryTable::selectDisplayRow(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void HistoryTable::selectionDidChange()
{
    const std::optional<int> row = selectedRow();
    if (row) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (m_syncingSelection || !row)
        return;
    if (const CommitGraphRow *commit = m_model->commitAt(*row))
        m_state.history().selectCommit(*commit);
}

void HistoryTable::followSelectedCommit()
{
    const std::optional<CommitGraphRow> &selected = m_state.history().selectedCommit.get();
    if (!selected)
        return;
    const std::optional<int> row = selectedRow();
    if (const CommitGraphRow *shown = row ? m_model->commitAt(*row) : nullptr; shown && shown->commit.oid() == selected->commit.oid())
        return;
    // A commit chosen elsewhere (the first one of a new listing, most often) is near the top.
    for (int candidate = 0; candidate < m_model->rowCount(); ++candidate) {
        const CommitGraphRow *commit = m_model->commitAt(candidate);
        if (commit && commit->commit.oid() == selected->commit.oid()) {
            m_syncingSelection = true;
            selectDisplayRow(candidate);
            m_syncingSelection = false;
            return;
        }
    }
}

void HistoryTable::updateGeometries()
{
    // The scroll bar moves while the rows are laid out; that is no scrolling.
    const bool wasInLayout = m_inLayout;
    m_inLayout = true;
    QTableView::updateGeometries();
    m_inLayout = wasInLayout;
}

void HistoryTable::paintEvent(QPaintEvent *event)
{
    // Until the first rows are painted, those the launch painted ahead are copied where they match.
    // Rows still being painted there are waited for about as long as painting them here would take.
    // A table shown before its rows came has this thread free to paint them when they come.
    std::shared_ptr<const HistoryRowStrips> ahead;
    if (!m_rowsPainted) {
        using namespace std::chrono_literals;
        if (m_model->renderedCommitCount() > 0)
            ahead = HistoryRowsAhead::painted(10ms);
        else
            HistoryRowsAhead::release();
        m_delegate->setRowsAhead(ahead);
    }
    QTableView::paintEvent(event);
    // The reads that wait for the first rows on the screen go once they are there, and the load-more
    // cell is made after them.
    if (m_model->renderedCommitCount() > 0) {
        m_state.history().historyRowsPainted();
        if (!std::exchange(m_rowsPainted, true)) {
            if (ahead && ahead->copiedCount() > 0)
                OpeningTrace::mark("history: first rows copied from those painted ahead");
            m_delegate->setRowsAhead(nullptr);
            HistoryRowsAhead::release();
            QTimer::singleShot(0, this, [this] {
                placeLoadMoreCell();
                saveRowsSize();
            });
        }
    }
}

void HistoryTable::saveRowsSize()
{
    // The next launch paints its first rows ahead at this size; the file is read and written on
    // another thread.
    EngineCall::startUpkeep(EngineCall::UpkeepPool::background,
                            [defaults = m_state.userDefaults(),
                             size = viewport()->size()](const CancellationToken &) mutable {
                                if (defaults.value(HistoryRowsAhead::rowsSizeKey).toSize() != size)
                                    defaults.setValue(HistoryRowsAhead::rowsSizeKey, size);
                            });
}

QString HistoryTable::selectedRowDescription() const
{
    const std::optional<int> row = selectedRow();
    const CommitGraphRow *commit = row ? m_model->commitAt(*row) : nullptr;
    return commit ? m_delegate->accessibleText(*commit) : QString();
}

QModelIndex HistoryTable::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    const auto reachable = [this](int row) {
        return m_model->isCommitRow(row) || (m_model->hasLoadMoreRow() && row == m_model->rowCount() - 1);
    };
    if (!next.isValid() || reachable(next.row()))
        return next;
    // Headers are passed over in the direction of the move; the load-more row can be reached, and
    // Return on it loads.
    const bool upwards = cursorAction == MoveUp || cursorAction == MovePageUp || cursorAction == MoveHome ||
                         cursorAction == MovePrevious;
    const int step = upwards ? -1 : 1;
    for (int row = next.row() + step; row >= 0 && row < m_model->rowCount(); row += step) {
        if (reachable(row))
            return m_model->index(row, 0);
    }
    for (int row = next.row() - step; row >= 0 && row < m_model->rowCount(); row -= step) {
        if (reachable(row))
            return m_model->index(row, 0);
    }
    return currentIndex();
}

QItemSelectionModel::SelectionFlags HistoryTable::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    if (index.isValid() && !m_model->isCommitRow(index.row()))
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

void HistoryTable::keyPressEvent(QKeyEvent *event)
{
    // Return on the load-more row loads, as a click on its button does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_model->hasLoadMoreRow() &&
        currentIndex().row() == m_model->rowCount() - 1) {
        m_state.history().loadMoreHistory();
        return;
    }
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        requestMenuAtCurrentRow();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void HistoryTable::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (event->reason() != QContextMenuEvent::Mouse) {
        requestMenuAtCurrentRow();
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        requestMenu(index.row(), event->globalPos());
}

void HistoryTable::requestMenuAtCurrentRow()
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        requestMenu(current.row(), viewport()->mapToGlobal(visualRect(current).bottomLeft()));
}

void HistoryTable::requestMenu(int row, const QPoint &globalPosition)
{
    if (!m_model->commitAt(row))
        return;
    if (selectedRow() != row)
        selectDisplayRow(row);
    emit commitMenuRequested(globalPosition);
}

} // namespace brindlemoor

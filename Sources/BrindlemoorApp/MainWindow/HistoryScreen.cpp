#include "MainWindow/HistoryScreen.h"

#include "CommitViews/CommitInspectorView.h"
#include "MainWindow/AdaptiveCommitDiffPane.h"
#include "Theme/FocusOrder.h"
#include "Theme/FormLayout.h"
#include "Theme/ViewTheme.h"
#include "CommitViews/ParentBranchSyncBanner.h"
#include "MainWindow/HistoryTable.h"
#include "MainWindow/OperationBanner.h"
#include "Models/HistoryListModel.h"
#include "Theme/SharedWidgets.h"
#include "Theme/WindowIcons.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "Support/OpeningTrace.h"
#include "Support/StateObserver.h"
#include "Theme/MenuText.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace brindlemoor {

namespace {

constexpr int headerBarHeight = 36;
// The inspector is built at the latest this long after the screen, for a screen that paints no rows
// (hidden, or a listing that is slow to start).
constexpr int inspectorBuildLimitMs = 250;
// A listing that shows no rows this long after the table first painted is slow to start.
constexpr int slowListingMs = 50;

QAction *addCheckItem(QMenu *menu, const QString &title, bool checked, std::function<void()> triggered)
{
    QAction *item = menu->addAction(menuTitle(title));
    item->setCheckable(true);
    item->setChecked(checked);
    QObject::connect(item, &QAction::triggered, menu, [triggered = std::move(triggered)] { triggered(); });
    return item;
}

void addHeading(QMenu *menu, const QString &title)
{
    QAction *heading = menu->addAction(title);
    heading->setEnabled(false);
}

// The header bar's fill: the window's chrome colour with a hairline along its bottom.
void paintHeaderBar(QPainter &painter, const QWidget &bar)
{
    const ViewColors colors = ViewColors::from(bar.palette());
    painter.fillRect(bar.rect(), colors.chrome);
    painter.fillRect(QRect(0, bar.height() - 1, bar.width(), 1), colors.hairline);
}

} // namespace

HistoryScreen::HistoryScreen(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : QWidget(parent), m_state(state), m_confirmer(std::move(confirmer))
{
    setObjectName(QStringLiteral("historyScreen"));
    auto *layout = columnLayout(this, 0);

    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(splitName);
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    layout->addWidget(m_split);

    auto *column = new QWidget(m_split);
    column->setObjectName(QStringLiteral("historyColumn"));
    column->setMinimumWidth(260);
    auto *columnBox = columnLayout(column, 0);
    columnBox->addWidget(makeHeaderBar(column));
    m_banners.column = column;
    m_table = new HistoryTable(state, column);
    columnBox->addWidget(m_table, 1);
    OpeningTrace::mark("history screen: table made");
    // The banners show what the status and the parent branch tell, which an open reads after the
    // first rows: until either is known they would be hidden, so they are built after those rows.
    const SessionState &session = state.session();
    if (session.status.get() || session.parentBranchSync.get()) {
        buildBanners();
    } else {
        m_banners.observer = new StateObserver(&state.session(), {SessionKey::status, SessionKey::parentBranchSync},
                                               [this] { buildBanners(); }, this);
        QTimer::singleShot(inspectorBuildLimitMs, this, &HistoryScreen::buildBanners);
    }

    // An empty pane of the inspector's colour and least width holds its place in the split and in the
    // Tab order, so the split's first sizes are the ones the inspector keeps.
    m_inspectorSlot = new QWidget(m_split);
    m_inspectorSlot->setObjectName(QStringLiteral("commitInspectorSlot"));
    m_inspectorSlot->setMinimumWidth(CommitInspectorView::leastWidth);
    fillWithCanvas(*m_inspectorSlot);
    m_split->addWidget(column);
    m_split->addWidget(m_inspectorSlot);
    m_table->viewport()->installEventFilter(this);
    m_table->installEventFilter(this);
    QTimer::singleShot(inspectorBuildLimitMs, this, &HistoryScreen::buildInspector);
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 1);
    if (const std::optional<QByteArray> saved = state.userDefaults().data(splitName); !saved || !m_split->restoreState(*saved))
        m_split->setSizes({415, 600});
    connect(m_split, &QSplitter::splitterMoved, this, [this] {
        UserDefaults defaults = m_state.userDefaults();
        defaults.setValue(splitName, m_split->saveState());
    });

    // The listing's pages, the date format and the remote names; the screen's own options render
    // as they are chosen.
    m_listingObserver = new StateObserver(&state, {StateKey::preferences}, [this] { reloadHistoryUI(); }, this);
    m_listingObserver->watch(&state.history(), {HistoryKey::historyRows, HistoryKey::isLoadingHistoryPage,
                                                HistoryKey::historyReachedEnd, HistoryKey::historyPageContext});
    m_listingObserver->watch(&state.session(), {SessionKey::remotes});
    // A page's end is drawn as it ends, so the table and its load-more row never lag the listing;
    // the rows that stream in before it render once per turn.
    connect(&state.history(), &TrackedObject::changed, this, [this](int key) {
        if (key == int(HistoryKey::isLoadingHistoryPage) && !m_state.history().isLoadingHistoryPage)
            reloadHistoryUI();
    });
    updateFirstParentButtonAppearance();
    reloadHistoryUI();
}

HistoryScreen::~HistoryScreen() = default;

bool HistoryScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Rows listed while the screen was hidden (an open lists them before its workspace shows) are in
    // the window's first paint of it, not in a second one. Rendered as the table shows, not after
    // it, the rows' scroll bars show with the table: shown on their own, each would have Qt ask the
    // X server where the pointer is.
    if (watched == m_table && event->type() == QEvent::Show)
        m_listingObserver->renderNow();
    else if (watched == m_table->viewport() && event->type() == QEvent::Paint)
        noteTablePaint();
    return QWidget::eventFilter(watched, event);
}

CommitInspectorView *HistoryScreen::inspector()
{
    buildInspector();
    return m_inspector;
}

OperationBanner *HistoryScreen::operationBanner()
{
    buildBanners();
    return m_banners.operation;
}

void HistoryScreen::buildBanners()
{
    if (m_banners.operation)
        return;
    if (m_banners.observer)
        std::exchange(m_banners.observer, nullptr)->deleteLater();
    auto *columnBox = static_cast<QVBoxLayout *>(m_banners.column->layout());
    m_banners.operation = OperationBanner::makeHosted(m_state, m_confirmer, m_banners.column);
    auto *banner = new ParentBranchSyncBanner(m_state, m_confirmer, m_banners.column);
    banner->setVisible(banner->shownInfo().has_value());
    connect(banner, &ParentBranchSyncBanner::visibilityChanged, banner, &QWidget::setVisible);
    // Between the header bar and the table, on the screen and in the Tab order.
    columnBox->insertWidget(1, m_banners.operation);
    columnBox->insertWidget(2, banner);
    QWidget *last = placeTabStopsAfter(m_header.optionsButton, tabStopsOf(*m_banners.operation));
    placeTabStopsAfter(last, tabStopsOf(*banner));
}

void HistoryScreen::noteTablePaint()
{
    if (m_inspector)
        return;
    // Once the table has painted its rows, or painted a listing that has none, and after what that
    // paint queued: the paint reaches the screen first, and the reads that waited for the rows go
    // before the inspector is built, so their git runs run meanwhile.
    if (m_table->historyModel()->renderedCommitCount() > 0 || !m_state.history().isLoadingHistoryPage)
        QMetaObject::invokeMethod(this, &HistoryScreen::endWaitForFirstRows, Qt::QueuedConnection);
    // Painted while its listing shows nothing yet: a listing that still has nothing a moment later is
    // a slow one (many refs, or a history without its commit-graph), and what waits for its rows is
    // built while git works rather than when they come, where it would hold them back.
    else if (!std::exchange(m_slowListingTimed, true))
        QTimer::singleShot(slowListingMs, this, &HistoryScreen::endWaitForFirstRows);
}

void HistoryScreen::endWaitForFirstRows()
{
    if (!std::exchange(m_firstRowsAwaited, false))
        return;
    emit firstRowsNoLongerAwaited();
    QTimer::singleShot(0, this, &HistoryScreen::buildBanners);
    QTimer::singleShot(0, this, &HistoryScreen::buildInspector);
}

void HistoryScreen::buildInspector()
{
    if (m_inspector)
        return;
    m_table->viewport()->removeEventFilter(this);
    auto *inspector = new CommitInspectorView(m_state, makeCommitDiffPane(m_state, nullptr), {}, nullptr);
    // Held, not taken from its controls' hint: that hint counts the pages it has not shown yet, and a
    // split gives a widget its least width at once.
    inspector->setMinimumWidth(CommitInspectorView::leastWidth);
    OpeningTrace::mark("history screen: inspector made");
    // Made apart, its controls' Tab order is its own; in the window they go where the slot was, not
    // after everything made since.
    const QList<QWidget *> tabStops = tabStopsOf(*inspector);
    QWidget *previous = m_inspectorSlot->previousInFocusChain();
    delete m_split->replaceWidget(m_split->indexOf(m_inspectorSlot), inspector);
    m_inspectorSlot = nullptr;
    m_inspector = inspector;
    placeTabStopsAfter(previous, tabStops);
}

QWidget *HistoryScreen::makeHeaderBar(QWidget *parent)
{
    auto *bar = new PaintedBox(&paintHeaderBar, parent);
    bar->setObjectName(QStringLiteral("historyHeaderBar"));
    bar->setFixedHeight(headerBarHeight);
    auto *layout = rowLayout(bar, 8, {14, 0, 10, 1});

    auto *title = new QLabel(QStringLiteral("History"), bar);
    title->setFont(viewFont(12.5, QFont::Medium));
    title->setAccessibleName(title->text());
    layout->addWidget(title, 1);

    m_header.firstParentButton = new QToolButton(bar);
    m_header.firstParentButton->setObjectName(QStringLiteral("historyFirstParentButton"));
    m_header.firstParentButton->setAutoRaise(true);
    m_header.firstParentButton->setCheckable(true);
    m_header.firstParentButton->setToolTip(QStringLiteral("Show First Parent Only (linear merge history)"));
    m_header.firstParentButton->setAccessibleName(QStringLiteral("Show First Parent Only"));
    connect(m_header.firstParentButton, &QToolButton::clicked, this, [this] { toggleHistoryFirstParent(); });
    layout->addWidget(m_header.firstParentButton);

    m_header.optionsButton = new QToolButton(bar);
    m_header.optionsButton->setObjectName(QStringLiteral("historyOptionsButton"));
    m_header.optionsButton->setAutoRaise(true);
    m_header.optionsButton->setIcon(
        windowSymbolIcon(QStringLiteral("slider.horizontal.3"), &ViewColors::secondaryText, 14));
    m_header.optionsButton->setToolTip(
        QStringLiteral("History View Options (Graph, First Parent, All Branches, Sort, Group By)"));
    m_header.optionsButton->setAccessibleName(QStringLiteral("History View Options"));
    connect(m_header.optionsButton, &QToolButton::clicked, this, &HistoryScreen::showHistoryOptionsMenu);
    layout->addWidget(m_header.optionsButton);
    return bar;
}

void HistoryScreen::reloadHistoryUI()
{
    m_table->reloadHistoryUI();
}

std::optional<QString> HistoryScreen::activeHistoryRef() const
{
    const WorkspaceSection section = m_state.activeSection.get();
    if (section.kind() != WorkspaceSection::Kind::history)
        return std::nullopt;
    return section.branchRef();
}

void HistoryScreen::updateFirstParentButtonAppearance()
{
    const bool on = m_state.history().historyFirstParentOnly;
    m_header.firstParentButton->setIcon(
        windowSymbolIcon(QStringLiteral("arrow.down.to.line"), on ? &ViewColors::accent : &ViewColors::secondaryText, 14));
    m_header.firstParentButton->setChecked(on);
}

QMenu *HistoryScreen::makeHistoryOptionsMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("historyOptionsMenu"));
    addCheckItem(menu, QStringLiteral("Show Graph"), m_state.history().historyShowGraph, [this] { toggleHistoryShowGraph(); });
    addCheckItem(menu, QStringLiteral("Show First Parent Only"), m_state.history().historyFirstParentOnly,
                 [this] { toggleHistoryFirstParent(); });
    const WorkspaceSection section = m_state.activeSection.get();
    if (section.kind() == WorkspaceSection::Kind::history && !section.branchRef())
        addCheckItem(menu, QStringLiteral("Show All Branches & Refs"), m_state.history().historyAllBranches,
                     [this] { toggleHistoryAllBranches(); });
    menu->addSeparator();
    addHeading(menu, QStringLiteral("Sort By"));
    addCheckItem(menu, QStringLiteral("Topo Order"), !m_state.history().historySortByDate, [this] { setHistorySortTopo(); });
    addCheckItem(menu, QStringLiteral("Date"), m_state.history().historySortByDate, [this] { setHistorySortDate(); });
    menu->addSeparator();
    addHeading(menu, QStringLiteral("Group By"));
    for (const HistoryGroupBy groupBy : allHistoryGroupBys()) {
        addCheckItem(menu, rawValue(groupBy), m_state.history().historyGroupBy.get() == groupBy,
                     [this, groupBy] { setHistoryGroupBy(groupBy); });
    }
    menu->addSeparator();
    addCheckItem(menu, QStringLiteral("Medium Commit View Size"), !m_state.history().historyCompactRows,
                 [this] { setHistorySizeMedium(); });
    addCheckItem(menu, QStringLiteral("Small Commit View Size"), m_state.history().historyCompactRows,
                 [this] { setHistorySizeSmall(); });
    return menu;
}

void HistoryScreen::showHistoryOptionsMenu()
{
    QMenu *menu = makeHistoryOptionsMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_header.optionsButton->mapToGlobal(QPoint(0, m_header.optionsButton->height() + 4)));
}

// The state writes each history setting back to the user defaults itself.
void HistoryScreen::toggleHistoryShowGraph()
{
    m_state.history().historyShowGraph = !m_state.history().historyShowGraph.get();
    reloadHistoryUI();
}

void HistoryScreen::toggleHistoryFirstParent()
{
    m_state.history().historyFirstParentOnly = !m_state.history().historyFirstParentOnly.get();
    updateFirstParentButtonAppearance();
    m_state.history().reloadHistory(activeHistoryRef());
}

void HistoryScreen::toggleHistoryAllBranches()
{
    m_state.history().historyAllBranches = !m_state.history().historyAllBranches.get();
    m_state.history().reloadHistory(activeHistoryRef());
}

void HistoryScreen::setHistorySortTopo()
{
    // Groups need date order, so topological order drops them.
    m_state.history().historySortByDate = false;
    m_state.history().historyGroupBy = HistoryGroupBy::none;
    m_state.history().reloadHistory(activeHistoryRef());
}

void HistoryScreen::setHistorySortDate()
{
    m_state.history().historySortByDate = true;
    m_state.history().reloadHistory(activeHistoryRef());
}

void HistoryScreen::setHistoryGroupBy(HistoryGroupBy groupBy)
{
    m_state.history().historyGroupBy = groupBy;
    if (groupBy != HistoryGroupBy::none && !m_state.history().historySortByDate) {
        m_state.history().historySortByDate = true;
        m_state.history().reloadHistory(activeHistoryRef());
        return;
    }
    reloadHistoryUI();
}

void HistoryScreen::setHistorySizeMedium()
{
    m_state.history().historyCompactRows = false;
    reloadHistoryUI();
}

void HistoryScreen::setHistorySizeSmall()
{
    m_state.history().historyCompactRows = true;
    reloadHistoryUI();
}

void HistoryScreen::attachSearchField(QLineEdit *field)
{
    if (!field || m_searchField == field)
        return;
    m_searchField = field;
    QAction *scope = field->addAction(windowSymbolIcon(QStringLiteral("magnifyingglass"), &ViewColors::secondaryText, 14),
                                      QLineEdit::LeadingPosition);
    scope->setObjectName(QStringLiteral("historySearchScopeAction"));
    scope->setText(QStringLiteral("Search Scope"));
    scope->setToolTip(QStringLiteral("Search Scope"));
    const QPointer<QLineEdit> guard(field);
    connect(scope, &QAction::triggered, this, [this, guard] {
        if (!guard)
            return;
        QMenu *menu = makeHistorySearchScopeMenu(guard);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(guard->mapToGlobal(QPoint(0, guard->height())));
    });
}

QMenu *HistoryScreen::makeHistorySearchScopeMenu(QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("Search Scope"), parent);
    menu->setObjectName(QStringLiteral("historySearchScopeMenu"));
    addHeading(menu, QStringLiteral("Search In"));
    for (const HistorySearchScope scope : allHistorySearchScopes()) {
        QAction *item = addCheckItem(menu, title(scope), m_state.history().historySearchScope.get() == scope,
                                     [this, raw = rawValue(scope)] { setHistorySearchScope(raw); });
        item->setData(rawValue(scope));
    }
    menu->addSeparator();
    addHeading(menu, QStringLiteral("Prefixes: author:  path:  hash:  code:  regex:"));
    return menu;
}

void HistoryScreen::setHistorySearchScope(const QString &raw)
{
    const std::optional<HistorySearchScope> scope = historySearchScopeFromRawValue(raw);
    if (!scope)
        return;
    if (*scope != m_state.history().historySearchScope.get())
        m_state.history().historySearchScope = *scope;
    if (m_searchField)
        m_searchField->setPlaceholderText(placeholder(*scope));
    const QString query = m_state.history().historySearchQuery.get();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    const bool hasQuery = std::any_of(query.cbegin(), query.cend(), [&](QChar c) { return !blank(c); });
    if (hasQuery)
        m_state.history().reloadHistory(activeHistoryRef());
}

} // namespace brindlemoor

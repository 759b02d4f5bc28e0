/*
 * Shows the pull requests of the detected remote as a list beside a detail pane, with a header, an
 * access token editor and pages for loading, errors and an empty result. Data flows one way: user
 * actions call the shared state object, its observed changes call render(), and render() fills the
 * header, picks a page, updates the list and then the detail pane. The selection is held as a pull
 * request id rather than a row, so it outlives model resets. Answers to token requests arrive
 * later through callbacks, which check that the view still exists before touching it.
 */
#include "Hosting/PullRequestsWorkspaceView.h"

#include "Hosting/HostingWebLink.h"
#include "Hosting/PullRequestBadges.h"
#include "Hosting/PullRequestRow.h"
#include "State/AppState.h"
#include "State/PullRequests/PullRequestsState.h"
#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/MenuText.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"
#include "Theme/WorkspaceHeaderBar.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brindlemoor {

// The list of pull requests: Return on the load-more row loads the next page, as its button does,
// and the menu key opens the current row's menu.
class PullRequestListView final : public QListView {
    Q_OBJECT
public:
    // The base class creates the selection model inside setModel(), so whoever builds this list
    // can connect to selectionModel() straight away.
    PullRequestListView(PullRequestListModel *model, QWidget *parent) : QListView(parent), m_model(model)
    {
        setObjectName(QStringLiteral("pullRequestList"));
        setAccessibleName(QStringLiteral("Pull Requests"));
        setModel(model);
        setItemDelegate(new PullRequestRowDelegate(this));
        setSelectionMode(QAbstractItemView::SingleSelection);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setResizeMode(QListView::Adjust);
        setMouseTracking(true);
        viewport()->setAttribute(Qt::WA_Hover);
        fillWithCanvas(*this);
        fillWithCanvas(*viewport());
    }

signals:
    void loadMoreActivated();
    void rowMenuRequested(int row, const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Without a current index the row is -1, which is not the load-more row, so Return then
        // goes on to the base class.
        const bool onLoadMore = m_model->isLoadMoreRow(currentIndex().row());
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onLoadMore) {
            emit loadMoreActivated();
            return;
        }
        if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
            requestMenuAtCurrentRow();
            return;
        }
        QListView::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        event->accept();
        // A menu asked for by keyboard has no useful pointer position, so it opens at the current
        // row instead of whatever lies under the mouse.
        if (event->reason() != QContextMenuEvent::Mouse) {
            requestMenuAtCurrentRow();
            return;
        }
        const QModelIndex index = indexAt(viewport()->mapFrom(this, event->pos()));
        if (index.isValid() && !m_model->isLoadMoreRow(index.row()))
            emit rowMenuRequested(index.row(), event->globalPos());
    }
    // Moving onto the load-more row keeps the selection where it is.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override
    {
        // The row can still become current, which Return needs, while the detail pane stays on the
        // pull request being read.
        if (index.isValid() && m_model->isLoadMoreRow(index.row()))
            return QItemSelectionModel::NoUpdate;
        return QListView::selectionCommand(index, event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QListView::resizeEvent(event);
        // Row heights follow the width: a title wraps into its second line or back.
        scheduleDelayedItemsLayout();
    }

private:
    // Opens below the current row's lower left corner. With no current row, or on the load-more
    // row, nothing happens.
    void requestMenuAtCurrentRow()
    {
        const QModelIndex current = currentIndex();
        if (current.isValid() && !m_model->isLoadMoreRow(current.row()))
            emit rowMenuRequested(current.row(), viewport()->mapToGlobal(visualRect(current).bottomLeft()));
    }

    PullRequestListModel *m_model;
};

namespace {

QPushButton *pullRequestHeaderButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(menuTitle(title), parent);
    button->setFont(viewFont(11));
    // The accessible name takes the plain title, because the visible text has gone through
    // menuTitle().
    button->setAccessibleName(title);
    button->setAutoDefault(false);
    return button;
}

// The plus sign says that only the loaded pages are counted: 30 with a further page gives "30+
// open".
QString pullRequestsCountText(qsizetype count, bool hasMore)
{
    return QString::number(count) + (hasMore ? QStringLiteral("+") : QString()) + QStringLiteral(" open");
}

} // namespace

// Several members are built from others: the token field from m_tokenRow, the pages from
// m_content, the list from m_model and m_split. Members are initialised in the order the class
// declares them, not the order written here, so the declarations must keep each one after those it
// uses.
PullRequestsWorkspaceView::PullRequestsWorkspaceView(AppState &state, DetailPaneFactory detailPane, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_detailPaneFactory(std::move(detailPane)),
      m_titleIcon(new QLabel(this)),
      m_title(new ElidedLabel(Qt::ElideMiddle, this)),
      m_count(new QLabel(this)),
      m_buttons(new QWidget(this)),
      m_reloadBusy(new BusyIndicator(12, this)),
      m_tokenRow(new QWidget(this)),
      m_tokenField(new QLineEdit(m_tokenRow)),
      m_saveToken(pullRequestHeaderButton(QStringLiteral("Save & Reload"), m_tokenRow)),
      m_content(new QStackedWidget(this)),
      m_loadingPage(new QWidget(m_content)),
      m_placeholder(new PullRequestPlaceholder(QStringLiteral("arrow.triangle.pull"), QString(), m_content)),
      m_split(new QSplitter(Qt::Horizontal, m_content)),
      m_model(new PullRequestListModel(this)),
      m_list(new PullRequestListView(m_model, m_split)),
      m_detailSide(new QStackedWidget(m_split)),
      m_noSelection(new PullRequestPlaceholder(
          QStringLiteral("sidebar.right"),
          QStringLiteral("Select a pull request to see its conversation, changed files and checks."), m_detailSide))
{
    setObjectName(QStringLiteral("pullRequestsScreen"));
    fillWithCanvas(*this);
    auto *layout = columnLayout(this, 0);
    layout->addWidget(buildHeader());
    layout->addWidget(buildTokenEditor());
    buildLoadingPage();
    buildSplit();
    m_content->addWidget(m_loadingPage);
    m_content->addWidget(m_placeholder);
    m_content->addWidget(m_split);
    layout->addWidget(m_content, 1);

    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PullRequestsWorkspaceView::selectionChangedInList);
    connect(m_list, &PullRequestListView::loadMoreActivated, this, &PullRequestsWorkspaceView::loadMore);
    connect(m_list, &PullRequestListView::rowMenuRequested, this, &PullRequestsWorkspaceView::showRowMenu);
    // A reset drops the widgets set on rows, and an insertion may bring the load-more row for the
    // first time, so both check its cell. The list got its model in the initialiser list and
    // connected first, so it has handled the change before these slots run.
    connect(m_model, &QAbstractItemModel::modelReset, this, &PullRequestsWorkspaceView::placeLoadMoreCell);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &PullRequestsWorkspaceView::placeLoadMoreCell);
    // These are the state values that the render functions read. One read there but not named here
    // would change without the screen following.
    new StateObserver(&state.pullRequests(),
                      {PullRequestsKey::detectedRemote, PullRequestsKey::pullRequests,
                       PullRequestsKey::pullRequestsNextPageURL, PullRequestsKey::pullRequestChecks,
                       PullRequestsKey::isLoadingPRs, PullRequestsKey::isLoadingMorePRs,
                       PullRequestsKey::prErrorMessage},
                      [this] { render(); }, this);
    // The observer reports changes, so the state as it is now has to be drawn once by hand.
    render();
}

QWidget *PullRequestsWorkspaceView::buildHeader()
{
    auto *header = new WorkspaceHeaderBar(this);
    m_titleIcon->setFixedSize(14, 14);
    m_titleIcon->setObjectName(QStringLiteral("titleIcon"));
    m_title->setObjectName(QStringLiteral("pullRequestsTitle"));
    m_title->setFont(viewFont(12.5, QFont::Medium));
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_count->setObjectName(QStringLiteral("pullRequestsCount"));
    m_count->setFont(viewFont(11));
    m_count->setTextFormat(Qt::PlainText);
    header->row()->addWidget(m_titleIcon);
    header->row()->addWidget(m_title, 1);
    header->row()->addWidget(m_count);
    header->row()->addStretch(0);
    auto *buttons = rowLayout(m_buttons, 8);
    auto *create = pullRequestHeaderButton(QStringLiteral("New Pull Request…"), m_buttons);
    create->setObjectName(QStringLiteral("newPullRequestButton"));
    m_createButton = create;
    create->setToolTip(QStringLiteral("Open a pull request for a branch of this repository"));
    connect(create, &QPushButton::clicked, this, &PullRequestsWorkspaceView::createSheetRequested);
    auto *token = pullRequestHeaderButton(QStringLiteral("Access Token…"), m_buttons);
    token->setObjectName(QStringLiteral("accessTokenButton"));
    connect(token, &QPushButton::clicked, this, &PullRequestsWorkspaceView::toggleTokenEditor);
    auto *reload = pullRequestHeaderButton(QStringLiteral("Reload"), m_buttons);
    reload->setObjectName(QStringLiteral("reloadButton"));
    reload->setToolTip(QStringLiteral("Reload (Ctrl+Shift+R)"));
    connect(reload, &QPushButton::clicked, this, [this] { m_state.pullRequests().loadPullRequests(); });
    m_reloadBusy->setObjectName(QStringLiteral("reloadBusy"));
    buttons->addWidget(create);
    buttons->addWidget(token);
    buttons->addWidget(m_reloadBusy);
    buttons->addWidget(reload);
    header->row()->addWidget(m_buttons);
    // Anywhere in the window while the section is shown (a hidden screen's shortcut does not fire),
    // also with the focus still in the sidebar; without a remote there is nothing to reload.
    auto *reloadShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), this);
    reloadShortcut->setContext(Qt::WindowShortcut);
    connect(reloadShortcut, &QShortcut::activated, this, [this] {
        // The shortcut belongs to the whole screen and still fires when the header buttons are
        // hidden, so it checks for a remote itself.
        if (m_state.pullRequests().detectedRemote.get())
            m_state.pullRequests().loadPullRequests();
    });
    return header;
}

QWidget *PullRequestsWorkspaceView::buildTokenEditor()
{
    m_tokenRow->setObjectName(QStringLiteral("tokenEditorRow"));
    fillWithChrome(*m_tokenRow);
    auto *tokenLine = rowLayout(m_tokenRow, 8, {14, 8, 14, 8});
    m_tokenField->setObjectName(QStringLiteral("tokenField"));
    m_tokenField->setEchoMode(QLineEdit::Password);
    m_tokenField->setAccessibleName(QStringLiteral("Access Token"));
    m_tokenField->setFont(viewFont(12));
    tokenLine->addWidget(m_tokenField, 1);
    m_saveToken->setObjectName(QStringLiteral("saveTokenButton"));
    connect(m_saveToken, &QPushButton::clicked, this, &PullRequestsWorkspaceView::saveToken);
    tokenLine->addWidget(m_saveToken);
    auto *tokenColumn = new QWidget(this);
    auto *tokenStack = columnLayout(tokenColumn, 0);
    tokenStack->addWidget(m_tokenRow);
    tokenStack->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, tokenColumn));
    // From here on m_tokenRow means the column holding both the row and its divider, so hiding it
    // hides the line too. The field and button must be placed in the original row before this.
    m_tokenRow = tokenColumn;
    return tokenColumn;
}

void PullRequestsWorkspaceView::buildLoadingPage()
{
    m_loadingPage->setObjectName(QStringLiteral("loadingPage"));
    fillWithCanvas(*m_loadingPage);
    auto *loading = new QVBoxLayout(m_loadingPage);
    loading->addStretch(1);
    loading->addWidget(new BusyIndicator(20, m_loadingPage), 0, Qt::AlignHCenter);
    auto *fetching = new QLabel(QStringLiteral("Fetching Pull Requests…"), m_loadingPage);
    fetching->setObjectName(QStringLiteral("fetchingLabel"));
    fetching->setFont(viewFont(12));
    loading->addWidget(fetching, 0, Qt::AlignHCenter);
    loading->addStretch(1);
}

// The list stays between 300 and 620 wide. The stretch factors 0 and 1 send the extra width of a
// growing window to the detail side, and neither side can be dragged shut.
void PullRequestsWorkspaceView::buildSplit()
{
    m_split->setObjectName(QStringLiteral("pullRequestsSplit"));
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    m_list->setMinimumWidth(300);
    m_list->setMaximumWidth(620);
    m_detailSide->setMinimumWidth(380);
    m_detailSide->addWidget(m_noSelection);
    m_split->addWidget(m_list);
    m_split->addWidget(m_detailSide);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({420, 10000});
}

PullRequestsWorkspaceView::~PullRequestsWorkspaceView() = default;

QString PullRequestsWorkspaceView::tokenInput() const
{
    return m_tokenField->text();
}

// Names the same host and port that the token is read and saved under.
QString PullRequestsWorkspaceView::tokenPlaceholder(const DetectedHostingRemote &remote)
{
    const QString lead = remote.provider == HostingProviderKind::bitbucket
        ? QStringLiteral("Access token or username:app-password for ")
        : QStringLiteral("Personal Access Token for ");
    return lead + remote.hostWithPort() + QStringLiteral(" (stored in the keyring)");
}

void PullRequestsWorkspaceView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Text colours and the title icon are picked from the palette while rendering, so a new
    // palette needs another render.
    if (event->type() == QEvent::PaletteChange)
        renderAfterThemeChange(*this, *event, [this] { render(); });
}

// Brings every part of the screen in line with the state and may run at any time. The list comes
// before the detail pane, because renderList() may drop the selection that renderDetail() reads.
void PullRequestsWorkspaceView::render()
{
    // While the flag is set, selectionChangedInList() ignores what the list reports, so selections
    // made by rendering are not taken for the user's. The old value is put back at the end, so a
    // render inside another does not lift the flag too early.
    const bool wasRendering = std::exchange(m_rendering, true);
    const PullRequestsState &prs = m_state.pullRequests();
    const std::optional<DetectedHostingRemote> &remote = prs.detectedRemote.get();
    renderHeader(remote);

    m_tokenRow->setVisible(m_showTokenEditor && remote.has_value());
    if (remote)
        m_tokenField->setPlaceholderText(tokenPlaceholder(*remote));
    m_saveToken->setEnabled(!m_savingToken);

    const QList<PullRequestItem> &items = prs.pullRequests.get();
    // Loading and error pages appear only while there is nothing to list. During a reload, or
    // after one that failed, the pull requests already held stay on screen. Loading is asked
    // first, so a retry replaces an earlier error with the busy page.
    if (prs.isLoadingPRs && items.isEmpty()) {
        m_content->setCurrentWidget(m_loadingPage);
    } else if (prs.prErrorMessage->has_value() && items.isEmpty()) {
        m_placeholder->setContent(QStringLiteral("network"), *prs.prErrorMessage.get());
        m_content->setCurrentWidget(m_placeholder);
    } else if (!items.isEmpty()) {
        m_content->setCurrentWidget(m_split);
    } else {
        m_placeholder->setContent(QStringLiteral("arrow.triangle.pull"), QStringLiteral("No open pull requests found."));
        m_content->setCurrentWidget(m_placeholder);
    }
    renderList();
    renderDetail();
    m_rendering = wasRendering;
}

void PullRequestsWorkspaceView::renderHeader(const std::optional<DetectedHostingRemote> &remote)
{
    const PullRequestsState &prs = m_state.pullRequests();
    const ViewColors colors = ViewColors::from(palette());
    const QString title = remote ? rawValue(remote->provider) + QStringLiteral(" · ") + remote->owner +
                                       QLatin1Char('/') + remote->repo
                                 : QStringLiteral("Pull Requests (GitHub · GitLab · Bitbucket · Forgejo)");
    m_title->setText(title);
    m_title->setAccessibleName(title);
    m_title->setColor(colors.primaryText);
    m_titleIcon->setVisible(remote.has_value());
    m_titleIcon->setPixmap(windowSymbolPixmap(QStringLiteral("arrow.triangle.pull"), colors.primaryText, 14,
                                              devicePixelRatioF()));
    const qsizetype count = prs.pullRequests->size();
    // Without a remote the count and the buttons are hidden, and the title lists the supported
    // providers instead.
    m_count->setVisible(remote && count > 0);
    m_count->setText(pullRequestsCountText(count, prs.pullRequestsNextPageURL->has_value()));
    setWidgetTextColor(*m_count, colors.secondaryText);
    m_buttons->setVisible(remote.has_value());
    m_createButton->setIcon(windowSymbolIcon(QStringLiteral("plus"), &ViewColors::primaryText, 12));
    m_reloadBusy->setVisible(prs.isLoadingPRs.get());
}

void PullRequestsWorkspaceView::renderList()
{
    const PullRequestsState &prs = m_state.pullRequests();
    const QList<PullRequestItem> &items = prs.pullRequests.get();
    QStringList ids;
    ids.reserve(items.size());
    for (const PullRequestItem &item : items)
        ids.append(item.id);
    // A selection whose pull request is no longer listed goes; one still listed survives reloads
    // and further pages.
    if (m_shownIds && *m_shownIds != ids && m_selectedPRID && !ids.contains(*m_selectedPRID))
        m_selectedPRID.reset();
    m_shownIds = ids;

    m_model->setNow(QDateTime::currentDateTimeUtc());
    m_model->setContent(items, prs.pullRequestChecks.get(), prs.pullRequestsNextPageURL->has_value());
    // Also called directly, because a change of the loading flag alone sends no model signal and
    // the cell would keep its old look.
    placeLoadMoreCell();

    const int row = m_selectedPRID ? m_model->rowOf(*m_selectedPRID) : -1;
    QItemSelectionModel *selection = m_list->selectionModel();
    // Clears only what the list highlights. m_selectedPRID stays, since the change is ignored
    // during rendering.
    if (row < 0) {
        selection->clearSelection();
    } else if (!selection->isRowSelected(row, {})) {
        selection->select(m_model->index(row), QItemSelectionModel::ClearAndSelect);
        m_list->setCurrentIndex(m_model->index(row));
    }
}

// Makes sure that the load-more row, if there is one, has its cell and shows the right half of it.
// Safe to repeat, as an existing cell is reused.
void PullRequestsWorkspaceView::placeLoadMoreCell()
{
    const int last = m_model->rowCount() - 1;
    if (last < 0 || !m_model->isLoadMoreRow(last))
        return;
    // The row's cell stays as further pages are inserted above it, and shows the button or the busy
    // indicator as the state is now. A cell made anew for each page would give its button a palette
    // of its own, and the style would cache another picture of the button for every page.
    const QModelIndex index = m_model->index(last);
    QWidget *cell = m_list->indexWidget(index);
    // There is no cell the first time, after a reset, or when the row had gone and came back.
    // setIndexWidget() gives the new one to the list, which is why it is made without a parent.
    if (!cell) {
        cell = makeLoadMoreCell();
        m_list->setIndexWidget(index, cell);
    }
    const bool loading = m_state.pullRequests().isLoadingMorePRs.get();
    // Both children are found by object name and used without a null test, so the names must match
    // those set in makeLoadMoreCell().
    cell->findChild<QPushButton *>(QStringLiteral("loadMoreButton"))->setVisible(!loading);
    cell->findChild<BusyIndicator *>(QStringLiteral("loadingMoreIndicator"))->setVisible(loading);
}

QWidget *PullRequestsWorkspaceView::makeLoadMoreCell()
{
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("loadMoreCell"));
    auto *line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 6, 0, 6);
    line->addStretch(1);
    auto *busy = new BusyIndicator(14, cell);
    busy->setObjectName(QStringLiteral("loadingMoreIndicator"));
    line->addWidget(busy);
    auto *button = pullRequestHeaderButton(QStringLiteral("Load More Pull Requests"), cell);
    button->setObjectName(QStringLiteral("loadMoreButton"));
    connect(button, &QPushButton::clicked, this, &PullRequestsWorkspaceView::loadMore);
    line->addWidget(button);
    line->addStretch(1);
    return cell;
}

// Matches the right side to the selected id. The id is looked up in the state's list, and without
// a match or a factory the pane goes and the hint page shows. For the same id the existing pane is
// kept, even if the pull request's record has changed, so whatever the pane holds survives
// reloads.
void PullRequestsWorkspaceView::renderDetail()
{
    const QList<PullRequestItem> &items = m_state.pullRequests().pullRequests.get();
    const PullRequestItem *selected = nullptr;
    if (m_selectedPRID) {
        for (const PullRequestItem &item : items) {
            if (item.id == *m_selectedPRID) {
                selected = &item;
                break;
            }
        }
    }
    if (!selected || !m_detailPaneFactory) {
        if (m_detailPane) {
            m_detailPane->deleteLater();
            m_detailPane = nullptr;
            m_detailPaneId.clear();
        }
        m_detailSide->setCurrentWidget(m_noSelection);
        return;
    }
    // Another pull request gets a pane of its own, whose values start anew.
    if (!m_detailPane || m_detailPaneId != selected->id) {
        // deleteLater() leaves the old pane alive until control returns to the event loop, so code
        // of its own that is still running can finish. The new pane becomes the current page
        // before then.
        if (m_detailPane)
            m_detailPane->deleteLater();
        m_detailPane = m_detailPaneFactory(*selected, m_detailSide);
        m_detailPaneId = selected->id;
        m_detailSide->addWidget(m_detailPane);
    }
    m_detailSide->setCurrentWidget(m_detailPane);
}

// Handles selections made by the user. The id is compared with the one held, so picking the same
// row again does not touch the pane.
void PullRequestsWorkspaceView::selectionChangedInList()
{
    if (m_rendering)
        return;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    std::optional<QString> id;
    // Single selection leaves at most one row here, and the load-more row cannot be it. An emptied
    // selection gives no id and brings the hint page back.
    if (!rows.isEmpty())
        id = rows.first().data(PullRequestListModel::IdRole).toString();
    if (id == m_selectedPRID)
        return;
    m_selectedPRID = id;
    renderDetail();
}

QMenu *PullRequestsWorkspaceView::makeRowMenu(const PullRequestItem &pr, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pullRequestRowMenu"));
    const QPointer<PullRequestsWorkspaceView> self(this);
    // The action holds its own copy of the pull request, because the list may be reloaded while
    // the menu is open.
    menu->addAction(QStringLiteral("Checkout #") + QString::number(pr.number), this, [self, pr] {
        if (self)
            self->checkout(pr);
    });
    // Parsed as the detail pane and the cards parse links, so the row offers what the pane offers.
    if (const std::optional<QUrl> url = HostingWebLink::safeURL(pr.url)) {
        menu->addAction(QStringLiteral("Open in Browser"), this, [self, url = *url] {
            if (self)
                emit self->openURLRequested(url);
        });
        // Copies the link as the provider wrote it, while the browser entry passes on the parsed
        // form. Both are missing when the link does not parse.
        menu->addAction(QStringLiteral("Copy Link"), this, [text = pr.url] {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(text);
        });
    }
    return menu;
}

void PullRequestsWorkspaceView::showRowMenu(int row, const QPoint &globalPos)
{
    const std::optional<PullRequestRow> shown = m_model->rowAt(row);
    if (!shown)
        return;
    QMenu *menu = makeRowMenu(shown->pr, this);
    // popup() returns at once, so the menu has to outlive this function and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void PullRequestsWorkspaceView::checkout(const PullRequestItem &pr)
{
    m_state.pullRequests().checkoutPullRequest(pr);
}

// Opens or closes the editor and, on opening, asks for the saved token of the current host.
// Without a remote the flag still flips, but nothing is read and render() keeps the row hidden.
void PullRequestsWorkspaceView::toggleTokenEditor()
{
    m_showTokenEditor = !m_showTokenEditor;
    const std::optional<DetectedHostingRemote> &remote = m_state.pullRequests().detectedRemote.get();
    if (m_showTokenEditor && remote) {
        // Each read carries its own number. Opening, closing and opening again starts reads 1 and
        // 2; if the answer to 1 arrives late, it no longer equals the current 2 and is dropped.
        // Closing does not raise the number, so the callback also tests that the editor is open.
        const quint64 serial = ++m_tokenReadSerial;
        const QPointer<PullRequestsWorkspaceView> self(this);
        m_state.pullRequests().readSavedHostingToken(remote->hostWithPort(), [self, serial](const EngineOutcome<QString> &read) {
            // A read that a later toggle overtook, or that failed, leaves the field as it is.
            if (!self || serial != self->m_tokenReadSerial || !self->m_showTokenEditor || !read.value)
                return;
            self->m_tokenField->setText(*read.value);
        });
    }
    render();
    // Comes after render(), which is what makes the row visible; a hidden field could not take the
    // focus yet.
    if (m_showTokenEditor && m_tokenRow->isVisible())
        m_tokenField->setFocus();
}

// Sends the field's text to be stored for the current host. Only one save runs at a time: the flag
// turns further calls away, and the render below disables the button until the answer arrives.
void PullRequestsWorkspaceView::saveToken()
{
    const std::optional<DetectedHostingRemote> &remote = m_state.pullRequests().detectedRemote.get();
    if (!remote || m_savingToken)
        return;
    m_savingToken = true;
    // A read still on its way must not refill the field after the save.
    ++m_tokenReadSerial;
    render();
    const QPointer<PullRequestsWorkspaceView> self(this);
    m_state.pullRequests().saveHostingToken(m_tokenField->text(), remote->hostWithPort(),
                                            [self](const EngineOutcome<std::monostate> &saved) {
                                                if (!self)
                                                    return;
                                                self->m_savingToken = false;
                                                // Only a successful save empties and closes the
                                                // editor. After a failure the text stays in the
                                                // field and the button is enabled again for another
                                                // try.
                                                if (saved.value) {
                                                    self->m_tokenField->clear();
                                                    self->m_showTokenEditor = false;
                                                }
                                                self->render();
                                            });
}

void PullRequestsWorkspaceView::loadMore()
{
    m_state.pullRequests().loadMorePullRequests();
}

// Selects the new pull request by id, even if the list does not contain it yet. Until it does, no
// row is highlighted and the hint page shows; the render that first lists it selects its row and
// builds its pane. An empty result leaves the selection as it was.
void PullRequestsWorkspaceView::createSheetFinished(const std::optional<PullRequestItem> &created)
{
    if (!created)
        return;
    m_selectedPRID = created->id;
    render();
}

} // namespace brindlemoor

#include "PullRequestsWorkspaceView.moc"

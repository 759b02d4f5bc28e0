/*
 * Joins the home's two panes: the sidebar and a content pane that switches between the repository
 * list and the drop zone. An observer on the home and app state calls render, which pushes the
 * bookmarks, summaries and filter into the models and picks the page. Mouse, key, drag and context
 * menu events come in through eventFilter and end in changes to the state, signals to the owner,
 * or an opened repository. The selected path, the expanded folders and the drop zone flag live in
 * this view, so their setters redraw by themselves.
 */
#include "Home/RepositoriesHomeView.h"
#include "Home/RepositoryListView.h"

#include "Home/HomeDropBox.h"
#include "Home/HomeRowDelegates.h"
#include "Home/HomeStatusArea.h"
#include "Models/HomeLists.h"
#include "Models/HomeSidebarModel.h"
#include "Models/RepositoryListModel.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Session/SessionState.h"
#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/MenuText.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleHints>
#include <QUrl>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The first URL a drop carries: its URLs, else its text when that reads as an address.
std::optional<QUrl> droppedURL(const QMimeData &data)
{
    // Empty and invalid entries are skipped; if no usable URL is left, the text below is still
    // tried.
    if (data.hasUrls()) {
        for (const QUrl &url : data.urls()) {
            if (url.isValid() && !url.isEmpty())
                return url;
        }
    }
    if (data.hasText()) {
        // Text counts with its first line alone, so a copied address followed by other lines still
        // works.
        const QString text = data.text().trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
        const QUrl url(text, QUrl::StrictMode);
        // Ordinary text can parse as a relative URL, so a scheme is required, and a host too
        // unless it is a file URL. An https address with a host passes; "hello world" has no
        // scheme and a mailto address has no host, so both are turned down.
        if (url.isValid() && !url.scheme().isEmpty() && (url.isLocalFile() || !url.host().isEmpty()))
            return url;
    }
    return std::nullopt;
}

} // namespace

// The order matters: the models come before the panes that attach to them, and both panes before
// the first render, which touches widgets of each.
RepositoriesHomeView::RepositoriesHomeView(AppState &state, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent), m_state(state)
{
    setObjectName(QStringLiteral("RepositoriesHome"));
    setAccessibleName(QStringLiteral("Repositories"));
    setChildrenCollapsible(false);
    setHandleWidth(1);
    m_listModel = new RepositoryListModel(QDir::homePath(), this);
    m_sidebarModel = new HomeSidebarModel(this);
    addWidget(buildSidebar());
    addWidget(buildContentPane());
    // When the window grows, the extra width goes to the content pane and the sidebar keeps its
    // own.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setSizes({240, 800});

    // One callback serves both sources: the home's folders, bookmarks, filter, summaries and
    // search, and the app state's three keys that the status area reports.
    auto *observer = new StateObserver(&state.home(),
                                       {HomeKey::folders, HomeKey::bookmarks, HomeKey::selectedFolderFilterId,
                                        HomeKey::repoSummaries, HomeKey::repoSearchQuery},
                                       [this] { render(); }, this);
    observer->watch(&state, {StateKey::activeActivities, StateKey::lastError, StateKey::transientStatusMessage});
    // Fills the panes for the first time, before any watched key has changed.
    render();
}

RepositoriesHomeView::~RepositoriesHomeView() = default;

QWidget *RepositoriesHomeView::buildContentPane()
{
    m_contentPane = new QWidget(this);
    m_contentPane->setObjectName(QStringLiteral("homeContentPane"));
    m_contentPane->setMinimumWidth(500);
    fillWithCanvas(*m_contentPane);
    // The whole pane takes drops, whether it shows the list or the drop zone.
    m_contentPane->setAcceptDrops(true);
    // The pane has no drag handlers of its own; eventFilter handles its enter, move, leave and
    // drop.
    m_contentPane->installEventFilter(this);
    auto *layout = new QVBoxLayout(m_contentPane);
    layout->setContentsMargins(0, 0, 0, 0);
    m_contentStack = new QStackedWidget(m_contentPane);
    layout->addWidget(m_contentStack);

    m_listPage = new QWidget(m_contentStack);
    auto *page = columnLayout(m_listPage, 0);
    auto *header = rowLayout(nullptr, 8, {16, 9, 16, 9});
    m_listTitle = new QLabel(m_listPage);
    m_listTitle->setTextFormat(Qt::PlainText);
    m_listTitle->setFont(viewFont(12.5, QFont::DemiBold));
    m_listCount = new QLabel(m_listPage);
    m_listCount->setFont(viewFont(11));
    header->addWidget(m_listTitle);
    header->addWidget(m_listCount);
    header->addStretch(1);
    // Each button gets its title as accessible name too. The emitters read the folder filter when
    // clicked, so the folder is the one filtered by at that moment.
    const auto headerButton = [this](const QString &title, auto emitter) {
        auto *button = new QPushButton(title, m_listPage);
        button->setAccessibleName(title);
        button->setFont(viewFont(11));
        connect(button, &QPushButton::clicked, this, emitter);
        return button;
    };
    header->addWidget(headerButton(QStringLiteral("Add…"),
                                   [this] { emit openLocalRequested(m_state.home().selectedFolderFilterId.get()); }));
    header->addWidget(headerButton(QStringLiteral("Create…"),
                                   [this] { emit createRequested(m_state.home().selectedFolderFilterId.get()); }));
    header->addWidget(headerButton(QStringLiteral("Clone…"), [this] {
        emit cloneRequested(QString(), m_state.home().selectedFolderFilterId.get());
    }));
    page->addLayout(header);
    page->addWidget(new Divider(Qt::Horizontal, 0.5, 0, m_listPage));

    // The local variable keeps the concrete type for connecting openRequested; the member is used
    // as a plain list view from here on.
    auto *list = new RepositoryListView(m_listPage);
    connect(list, &RepositoryListView::openRequested, this, [this](const QString &path) { openRepository(path); });
    m_list = list;
    m_list->setObjectName(QStringLiteral("homeRepositoryList"));
    m_list->setAccessibleName(QStringLiteral("Repositories"));
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new RepositoryRowDelegate(m_list));
    // Lets the view measure one row for all, which holds because the delegate's height does not
    // depend on the index.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // The rows draw the selection the home keeps; the view's own would follow the keyboard only.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContentsMargins(0, 4, 0, 4);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    // Arrow keys move the current index, and this turns the move into the home's selection. It
    // must be connected after setModel, which gives the view a new selection model. An invalid
    // index, as after a model reset, leaves the stored path alone.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            setSelectedRepoPath(current.data(RepositoryListModel::PathRole).toString());
    });
    page->addWidget(m_list, 1);
    m_contentStack->addWidget(m_listPage);

    m_dropPage = buildDropZone(m_contentStack);
    m_contentStack->addWidget(m_dropPage);
    return m_contentPane;
}

// Builds the page with the drop box and its three buttons, held in the middle by stretches. Drops
// are not handled here, as the whole content pane takes them.
QWidget *RepositoriesHomeView::buildDropZone(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(18);
    column->addStretch(1);
    m_dropBox = new HomeDropBox(page);
    column->addWidget(m_dropBox, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch(1);
    // Captures by reference, which is fine because it is called within this function only; the
    // connected emitters capture `this` alone.
    const auto button = [&](const QString &title, auto emitter) {
        auto *push = new QPushButton(title, page);
        push->setFlat(true);
        push->setAccessibleName(title);
        push->setFont(viewFont(12, QFont::Medium));
        push->setCursor(Qt::PointingHandCursor);
        connect(push, &QPushButton::clicked, this, emitter);
        buttons->addWidget(push);
    };
    button(QStringLiteral("Add"), [this] { emit openLocalRequested(m_state.home().selectedFolderFilterId.get()); });
    button(QStringLiteral("Create"), [this] { emit createRequested(m_state.home().selectedFolderFilterId.get()); });
    button(QStringLiteral("Clone"),
           [this] { emit cloneRequested(QString(), m_state.home().selectedFolderFilterId.get()); });
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return page;
}

// The bookmarks left by the folder filter and the search query together. The list, its count and
// the first selection all use this, so they agree with each other.
QList<RepoBookmark> RepositoriesHomeView::filteredBookmarks() const
{
    const HomeState &home = m_state.home();
    return HomeLists::filteredBookmarks(home.bookmarks.get(), home.selectedFolderFilterId.get(),
                                        home.repoSearchQuery.get());
}

// Asks the stack and not the flag, because an empty list shows the drop zone even while
// m_showAddDropZone is off.
bool RepositoriesHomeView::isShowingDropZone() const
{
    return m_contentStack->currentWidget() == m_dropPage;
}

// Redraws everything from the current state, so it may be called at any time once both panes
// exist, and more than once without harm.
void RepositoriesHomeView::render()
{
    const HomeState &home = m_state.home();
    // Any change in the number of folders expands them all, from 2 to 3 as well as from 3 to 2.
    // While m_folderCount is negative the number is merely taken over, and showEvent does the
    // first expansion.
    if (home.folders->size() != m_folderCount) {
        // A new folder shows expanded; so do all the others again.
        if (m_folderCount >= 0)
            expandAllFolders();
        m_folderCount = home.folders->size();
    }
    const QList<RepoBookmark> shown = filteredBookmarks();
    m_listModel->setBookmarks(shown);
    m_listModel->setSummaries(home.repoSummaries.get());
    m_listModel->setSelectedPath(m_selectedRepoPath);
    // Stays the title when there is no filter, and also when the filter's id matches none of the
    // folders.
    QString title = QStringLiteral("All Repositories");
    if (const std::optional<QString> &filter = home.selectedFolderFilterId.get()) {
        for (const RepoGroupFolder &folder : home.folders.get()) {
            if (folder.id == *filter) {
                title = folder.name;
                break;
            }
        }
    }
    m_listTitle->setText(title);
    m_listCount->setText(QString::number(shown.size()));
    m_listCount->setAccessibleName(HomeLists::repositoryCount(shown.size()));
    // The drop zone also shows when the filter or the search leaves nothing: ten bookmarks and a
    // query that matches none give the same page as no bookmarks at all.
    const bool dropZone = shown.isEmpty() || m_showAddDropZone;
    // Must be read before the page changes, because hiding the list takes its focus away. The
    // sidebar then gets the focus, so the keyboard is not left on a hidden widget.
    const bool listHadFocus = m_list->hasFocus();
    m_contentStack->setCurrentWidget(dropZone ? m_dropPage : m_listPage);
    if (dropZone && listHadFocus)
        m_sidebar->setFocus(Qt::OtherFocusReason);
    renderSidebar();
    m_statusArea->refresh();
}

// Updates the row highlight and the sidebar without a full render, as the title, the count and the
// page do not depend on the selection. An unchanged path returns early and saves rebuilding the
// sidebar.
void RepositoriesHomeView::setSelectedRepoPath(const QString &path)
{
    if (m_selectedRepoPath == path)
        return;
    m_selectedRepoPath = path;
    m_listModel->setSelectedPath(m_selectedRepoPath);
    renderSidebar();
}

// The flag is this view's own and not observed, so a change has to call render itself.
void RepositoriesHomeView::setShowAddDropZone(bool shown)
{
    if (m_showAddDropZone == shown)
        return;
    m_showAddDropZone = shown;
    render();
}

void RepositoriesHomeView::setDropTargeted(bool targeted)
{
    m_isDropTargeted = targeted;
    m_dropBox->setTargeted(targeted);
}

void RepositoriesHomeView::openRepository(const QString &path)
{
    m_state.session().openRepository(path, true);
}

// Returns a copy, so a caller can go on using it after the state or the models change. Nothing
// comes back for a path that is not bookmarked, and the callers then do nothing.
std::optional<RepoBookmark> RepositoriesHomeView::bookmarkOfPath(const QString &path) const
{
    for (const RepoBookmark &bookmark : m_state.home().bookmarks.get()) {
        if (bookmark.path == path)
            return bookmark;
    }
    return std::nullopt;
}

void RepositoriesHomeView::handleRepoClick(const RepoBookmark &bookmark, bool hideDropZone, bool platformDoubleClick)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A double click is either what the platform reports or two clicks on the same path within its
    // double-click interval. With an interval of 400 ms, clicks 300 ms apart open the repository;
    // 500 ms apart, the second one selects and starts a new pair.
    const bool doubleClick =
        platformDoubleClick || (m_lastClickPath == bookmark.path && m_lastClickTime.isValid() &&
                                m_lastClickTime.msecsTo(now) <= QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // Selection comes first, so the row is already marked when the repository opens, and a single
    // click does just this.
    setSelectedRepoPath(bookmark.path);
    if (hideDropZone)
        setShowAddDropZone(false);
    if (!doubleClick) {
        m_lastClickPath = bookmark.path;
        m_lastClickTime = now;
        return;
    }
    // Forgets the pair, so a quick third click starts afresh instead of opening the repository
    // again.
    m_lastClickPath.reset();
    m_lastClickTime = QDateTime();
    openRepository(bookmark.path);
}

// Takes the first URL of the drop into the folder that is the current filter, or into none. A
// local path is added right away; another address is passed on as a clone request. False means
// there was no usable URL, and the caller refuses the drop.
bool RepositoriesHomeView::handleDrop(const QMimeData &dropped)
{
    const std::optional<QUrl> url = droppedURL(dropped);
    if (!url)
        return false;
    const std::optional<QString> folderId = m_state.home().selectedFolderFilterId.get();
    if (url->isLocalFile())
        m_state.home().addLocalRepository(url->toLocalFile(), folderId, true);
    else
        emit cloneRequested(url->toString(QUrl::FullyEncoded), folderId); // "%20" stays "%20"
    return true;
}

// The caller owns the menu. Its actions hold copies of the path and the folder ids, since the menu
// is shown without waiting and the bookmark and folders passed in may be gone when one fires.
std::unique_ptr<QMenu> RepositoriesHomeView::repoContextMenu(const RepoBookmark &bookmark, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    const QString path = bookmark.path;
    QPointer<RepositoriesHomeView> self(this);
    menu->addAction(QStringLiteral("Open Repository"), this, [this, path] { openRepository(path); });
    QMenu *move = menu->addMenu(QStringLiteral("Move to Folder"));
    // An empty folder id takes the bookmark out of its folder.
    move->addAction(QStringLiteral("None (Ungrouped)"), this,
                    [this, path] { m_state.home().assignBookmark(path, std::nullopt); });
    if (!m_state.home().folders->isEmpty())
        move->addSeparator();
    for (const RepoGroupFolder &folder : m_state.home().folders.get()) {
        const QString id = folder.id;
        move->addAction(menuTitle(folder.name), this, [this, path, id] { m_state.home().assignBookmark(path, id); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Show in File Manager"), this,
                    [this, path] { m_state.integrations().revealInFileManager(path); });
    menu->addAction(QStringLiteral("Remove Bookmark"), this, [this, path] { m_state.home().removeBookmark(path); });
    return menu;
}

void RepositoriesHomeView::showContextMenu(QListView *view, const QModelIndex &index, const QPoint &globalPosition)
{
    if (!index.isValid())
        return;
    // Stays null for headings and for rows whose folder or bookmark no longer exists, and then no
    // menu appears.
    std::unique_ptr<QMenu> menu;
    if (view == m_sidebar &&
        HomeSidebarModel::RowKind(index.data(HomeSidebarModel::KindRole).toInt()) == HomeSidebarModel::RowKind::folder) {
        const QString id = index.data(HomeSidebarModel::IdRole).toString();
        for (const RepoGroupFolder &folder : m_state.home().folders.get()) {
            if (folder.id == id)
                menu = folderContextMenu(folder, this);
        }
    } else {
        // The list keeps a repository's path under PathRole, the sidebar under IdRole. A sidebar
        // heading gets this far too, so the kind is checked again below.
        const QString path = index.data(view == m_list ? int(RepositoryListModel::PathRole) : int(HomeSidebarModel::IdRole))
                                 .toString();
        if (const std::optional<RepoBookmark> bookmark = bookmarkOfPath(path);
            bookmark && (view == m_list || HomeSidebarModel::RowKind(index.data(HomeSidebarModel::KindRole).toInt()) ==
                                               HomeSidebarModel::RowKind::repository))
            menu = repoContextMenu(*bookmark, this);
    }
    if (!menu)
        return;
    // popup returns at once, so the menu has to outlive this function: ownership passes to its
    // parent widget, and it deletes itself when closed.
    QMenu *shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(globalPosition);
}

// True swallows the event, so the view does not handle the press itself. Other buttons and clicks
// below the last row return false and go on to the view.
bool RepositoriesHomeView::handleListMouse(QListView *view, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const QModelIndex index = view->indexAt(event->position().toPoint());
    if (!index.isValid())
        return false;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (view == m_list) {
        const QString path = index.data(RepositoryListModel::PathRole).toString();
        // The chevron opens at once, without selecting the row first.
        if (RepositoryRowDelegate::chevronRect(view->visualRect(index)).contains(event->position().toPoint())) {
            openRepository(path);
            return true;
        }
        view->setFocus(Qt::MouseFocusReason);
        if (const std::optional<RepoBookmark> bookmark = bookmarkOfPath(path)) {
            // The list is on screen when one of its rows is clicked, so there is no drop zone to
            // hide; clicks in the sidebar pass true.
            handleRepoClick(*bookmark, false, doubleClick);
            // The keyboard goes on from the clicked row.
            QSignalBlocker quiet(view->selectionModel());
            // The path is already selected, so the signal is blocked to keep currentChanged from
            // setting it a second time.
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
        return true;
    }
    view->setFocus(Qt::MouseFocusReason);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // Kind and id are copied out first, because the toggles below redraw the sidebar and may
    // replace the rows behind the index.
    const auto kind = HomeSidebarModel::RowKind(index.data(HomeSidebarModel::KindRole).toInt());
    const QString id = index.data(HomeSidebarModel::IdRole).toString();
    if (kind == HomeSidebarModel::RowKind::folder) {
        // Qt sends a press and then a double-click event. The press has toggled already, and
        // acting on the second event would undo it.
        if (doubleClick)
            return true;
        // The 12 by 14 chevron takes clicks on an area of 20 by 22, which makes it easier to hit;
        // the rest of the row sets the filter.
        if (HomeSidebarDelegate::chevronRect(view->visualRect(index)).adjusted(-4, -4, 4, 4).contains(
                event->position().toPoint()))
            toggleExpanded(id);
        else
            toggleFolderFilter(id);
    } else if (kind == HomeSidebarModel::RowKind::repository) {
        // Shows the list again if the drop zone was up, so the selected row can be seen.
        if (const std::optional<RepoBookmark> bookmark = bookmarkOfPath(id))
            handleRepoClick(*bookmark, true, doubleClick);
    }
    return true;
}

// Returns true for keys it has used up. The others go back to the view, which keeps its own arrow
// key navigation.
bool RepositoriesHomeView::handleListKey(QListView *view, QKeyEvent *event)
{
    const int key = event->key();
    const QModelIndex current = view->currentIndex();
    if (view == m_sidebar && current.isValid() &&
        HomeSidebarModel::RowKind(current.data(HomeSidebarModel::KindRole).toInt()) == HomeSidebarModel::RowKind::folder) {
        const QString id = current.data(HomeSidebarModel::IdRole).toString();
        const bool expanded = current.data(HomeSidebarModel::ExpandedRole).toBool();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            toggleFolderFilter(id);
            return true;
        }
        // Left only collapses and Right only expands, so a key that would change nothing is left
        // to the view.
        if ((key == Qt::Key_Left && expanded) || (key == Qt::Key_Right && !expanded)) {
            toggleExpanded(id);
            return true;
        }
    }
    // Folders have returned above, so this is a repository or a heading. On a heading the key is
    // swallowed without effect. On a repository it counts as a click: one press selects, and two
    // within the double-click interval open it.
    if (key == Qt::Key_Space && view == m_sidebar && current.isValid()) {
        if (const std::optional<RepoBookmark> bookmark = bookmarkOfPath(current.data(HomeSidebarModel::IdRole).toString()))
            handleRepoClick(*bookmark, true);
        return true;
    }
    // Works from either list and opens the stored selection, not the row the keyboard is on. In
    // the sidebar the arrow keys do not change that selection; Space does.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Opens the selection even while the search hides its row; without one the key travels on.
        if (!m_selectedRepoPath)
            return false;
        openRepository(*m_selectedRepoPath);
        return true;
    }
    return false;
}

// Handles the content pane's drags first, then both lists: mouse, tooltip and context menu on the
// viewport, keys and the keyboard's context menu on the list itself. What is not used up goes to
// QSplitter's own filter.
bool RepositoriesHomeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_contentPane) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto *drag = static_cast<QDragEnterEvent *>(event);
            // The same test as in handleDrop, so the box lights up for exactly those drags that
            // carry a usable URL.
            const bool acceptable = drag->mimeData() && droppedURL(*drag->mimeData());
            if (acceptable)
                drag->acceptProposedAction();
            else
                drag->ignore();
            setDropTargeted(acceptable);
            return true;
        }
        case QEvent::DragMove:
            // Moves follow an accepted enter, so the URL is not looked at again.
            static_cast<QDragMoveEvent *>(event)->acceptProposedAction();
            return true;
        case QEvent::DragLeave:
            setDropTargeted(false);
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            // The highlight goes before the drop is handled, so it is cleared whether or not the
            // drop is taken.
            setDropTargeted(false);
            if (drop->mimeData() && handleDrop(*drop->mimeData()))
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        default:
            return QSplitter::eventFilter(watched, event);
        }
    }
    // The sidebar is built first and installs its filter at once, so events can arrive while
    // m_list is still null.
    for (QListView *view : {m_list, m_sidebar}) {
        if (!view)
            continue; // while the other is being built
        if (watched == view->viewport()) {
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
                return handleListMouse(view, static_cast<QMouseEvent *>(event));
            // Only the chevron of a repository row has a tip. Elsewhere in the list one still on
            // screen is hidden, and the event ends here.
            if (event->type() == QEvent::ToolTip && view == m_list) {
                auto *help = static_cast<QHelpEvent *>(event);
                const QModelIndex index = view->indexAt(help->pos());
                if (index.isValid() && RepositoryRowDelegate::chevronRect(view->visualRect(index)).contains(help->pos()))
                    QToolTip::showText(help->globalPos(), QString::fromLatin1(RepositoryListView::openAction), view->viewport());
                else
                    QToolTip::hideText();
                return true;
            }
            if (event->type() == QEvent::ContextMenu) {
                auto *menuEvent = static_cast<QContextMenuEvent *>(event);
                showContextMenu(view, view->indexAt(menuEvent->pos()), menuEvent->globalPos());
                return true;
            }
        } else if (watched == view) {
            // A key that handleListKey leaves falls through to the end and so reaches the list's
            // own handling.
            if (event->type() == QEvent::KeyPress && handleListKey(view, static_cast<QKeyEvent *>(event)))
                return true;
            // Without a current row the rectangle is empty, but showContextMenu returns on the
            // invalid index before using the position.
            if (event->type() == QEvent::ContextMenu) {
                // From the keyboard: the menu of the row the keyboard is on, beside it.
                const QModelIndex current = view->currentIndex();
                const QRect row = view->visualRect(current);
                showContextMenu(view, current, view->viewport()->mapToGlobal(row.bottomLeft() + QPoint(16, 0)));
                return true;
            }
        }
    }
    return QSplitter::eventFilter(watched, event);
}

// The first time the home appears, all folders open and the first shown repository is selected
// unless a path is selected already. Later shows keep what the user has folded and chosen.
void RepositoriesHomeView::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    expandAllFolders();
    if (!m_selectedRepoPath) {
        // Uses the filtered list, so the chosen repository is one that can be seen. If nothing is
        // shown, the selection stays empty.
        const QList<RepoBookmark> shown = filteredBookmarks();
        if (!shown.isEmpty())
            setSelectedRepoPath(shown.first().path);
    }
}

void RepositoriesHomeView::changeEvent(QEvent *event)
{
    QSplitter::changeEvent(event);
    // Icons and text colours are resolved from the palette when they are set, so a new palette
    // needs both steps again.
    if (event->type() == QEvent::PaletteChange)
        renderAfterThemeChange(*this, *event, [this] {
            refreshIcons();
            render();
        });
}

} // namespace brindlemoor

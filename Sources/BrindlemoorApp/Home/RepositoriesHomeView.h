#pragma once
// The repositories home: the window's start screen. On the left a sidebar with the folder tree, the
// status area and a footer; on the right the list of bookmarked repositories under the folder filter
// and the search, or the drop zone. Dropped folders are added and opened, dropped addresses go to
// the clone sheet. The folders, bookmarks, filter, search and summaries are the home state's; the
// view keeps only its selection, expansion, hover and drop-zone choice, which survive mode switches.

#include "Store/BrindlemoorStore.h"
#include "Store/RepoGroupFolder.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QSplitter>

#include <memory>
#include <optional>

class QLabel;
class QListView;
class QMenu;
class QMimeData;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace brindlemoor {

class AppState;
class HomeDropBox;
class HomeSidebarModel;
class HomeStatusArea;
class RepositoryListModel;

class RepositoriesHomeView final : public QSplitter {
    Q_OBJECT
public:
    explicit RepositoriesHomeView(AppState &state, QWidget *parent = nullptr);
    ~RepositoriesHomeView() override;

    // What the content pane lists now.
    [[nodiscard]] QList<RepoBookmark> filteredBookmarks() const;
    [[nodiscard]] const std::optional<QString> &selectedRepoPath() const { return m_selectedRepoPath; }
    [[nodiscard]] const QSet<QString> &expandedFolders() const { return m_expandedFolders; }
    [[nodiscard]] bool isShowingDropZone() const;
    [[nodiscard]] bool isDropTargeted() const { return m_isDropTargeted; }

    // A click on a repository row of the list or the sidebar (which also hides the drop zone). A second
    // click on the same row within the double-click interval, or one the platform counts double, opens it.
    void handleRepoClick(const RepoBookmark &bookmark, bool hideDropZone, bool platformDoubleClick = false);
    // The first URL of the drop: a local location is added into the viewed folder and opened, any
    // other address prefills the clone sheet. False when nothing in it reads as a URL.
    bool handleDrop(const QMimeData &dropped);
    [[nodiscard]] std::unique_ptr<QMenu> repoContextMenu(const RepoBookmark &bookmark, QWidget *parent);
    [[nodiscard]] std::unique_ptr<QMenu> folderContextMenu(const RepoGroupFolder &folder, QWidget *parent);
    void presentNewFolderSheet();
    void commitNewFolder();

    [[nodiscard]] QListView *repositoryList() const { return m_list; }
    [[nodiscard]] QListView *sidebarList() const { return m_sidebar; }
    [[nodiscard]] RepositoryListModel *repositoryModel() const { return m_listModel; }
    [[nodiscard]] HomeSidebarModel *sidebarModel() const { return m_sidebarModel; }
    [[nodiscard]] QWidget *contentPane() const { return m_contentPane; }
    [[nodiscard]] HomeDropBox *dropBox() const { return m_dropBox; }
    [[nodiscard]] QLabel *listTitle() const { return m_listTitle; }
    [[nodiscard]] QLabel *listCount() const { return m_listCount; }
    [[nodiscard]] QPushButton *showAllButton() const { return m_showAll; }
    [[nodiscard]] QToolButton *addMenuButton() const { return m_addMenuButton; }
    [[nodiscard]] QToolButton *dropZoneToggle() const { return m_dropZoneToggle; }
    [[nodiscard]] HomeStatusArea *statusArea() const { return m_statusArea; }
    [[nodiscard]] QDialog *newFolderSheet() const { return m_newFolderSheet; }

signals:
    // The window presents its folder chooser, clone sheet or create sheet; the new bookmark goes into
    // the folder given (none: no folder).
    void openLocalRequested(const std::optional<QString> &folderId);
    void cloneRequested(const QString &initialURL, const std::optional<QString> &folderId);
    void createRequested(const std::optional<QString> &folderId);
    void feedbackRequested();
    // The version badge pressed while no update is known.
    void updateSettingsRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildSidebar();
    QWidget *buildFooter(QWidget *parent);
    QWidget *buildContentPane();
    QWidget *buildDropZone(QWidget *parent);
    void render();
    void renderSidebar();
    void refreshIcons();
    void openRepository(const QString &path);
    void setSelectedRepoPath(const QString &path);
    void setShowAddDropZone(bool shown);
    void setDropTargeted(bool targeted);
    void toggleFolderFilter(const QString &folderId);
    void toggleExpanded(const QString &folderId);
    void expandAllFolders();
    void showContextMenu(QListView *view, const QModelIndex &index, const QPoint &globalPosition);
    [[nodiscard]] std::optional<RepoBookmark> bookmarkOfPath(const QString &path) const;
    bool handleListKey(QListView *view, QKeyEvent *event);
    bool handleListMouse(QListView *view, QMouseEvent *event);

    AppState &m_state;
    // View-local state: the rest is the home state's.
    QSet<QString> m_expandedFolders;
    std::optional<QString> m_selectedRepoPath;
    std::optional<QString> m_lastClickPath;
    QDateTime m_lastClickTime;
    bool m_showAddDropZone = false;
    bool m_isDropTargeted = false;
    bool m_shownOnce = false;
    qsizetype m_folderCount = -1;

    RepositoryListModel *m_listModel = nullptr;
    HomeSidebarModel *m_sidebarModel = nullptr;
    QListView *m_list = nullptr;
    QListView *m_sidebar = nullptr;
    QWidget *m_contentPane = nullptr;
    QStackedWidget *m_contentStack = nullptr;
    QWidget *m_listPage = nullptr;
    QWidget *m_dropPage = nullptr;
    HomeDropBox *m_dropBox = nullptr;
    QLabel *m_listTitle = nullptr;
    QLabel *m_listCount = nullptr;
    QPushButton *m_showAll = nullptr;
    QToolButton *m_addMenuButton = nullptr;
    QToolButton *m_dropZoneToggle = nullptr;
    HomeStatusArea *m_statusArea = nullptr;
    QPointer<QDialog> m_newFolderSheet;
};

} // namespace brindlemoor

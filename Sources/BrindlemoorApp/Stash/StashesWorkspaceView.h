#pragma once
// The screen of the stashes section: on the left the composer, the filter's banner, the stash list
// (plain, Ctrl and Shift selection, its context menus) and a footer with counts and bulk actions; on
// the right nothing selected, one stash (loading, then its header, files and diff) or the cards of
// several. The selection and the filter live in the stash topic; removals ask first, and copies say
// so in the status line and mark their control for a moment.

#include "Stash/StashDetailPane.h"
#include "Stash/StashMenus.h"
#include "Support/Confirmer.h"

#include <QListView>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace brindlemoor {

class AppState;
class StashActionButton;
class StashComposer;
class StashListModel;
class StashMultiSelectionPane;

// The stash list: a click reports its modifiers; the keyboard selects as the mouse does, Delete
// drops the selection, the menu key and Shift+F10 open the current row's menu.
class StashListView final : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

signals:
    void rowClicked(int row, Qt::KeyboardModifiers modifiers);
    void deleteRequested();
    void selectAllRequested();
    // Row -1: the empty area below the rows.
    void menuRequested(int row, const QPoint &globalPosition);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

class StashesWorkspaceView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int copiedFeedbackMilliseconds = 1200;

    StashesWorkspaceView(AppState &state, std::shared_ptr<Confirmer> confirmer, StashDiffParts diffParts,
                         QWidget *parent = nullptr);
    ~StashesWorkspaceView() override;

    // --- What the screen's controls do, for its menus, keys and buttons ---
    void clickStash(const StashInfo &stash, Qt::KeyboardModifiers modifiers);
    void selectAll();
    void clearSelection();
    void clearFilter();
    void confirmAndDrop(const QList<StashInfo> &stashes);
    void confirmAndClearAllStashes();
    void copyToClipboard(const QString &text, const QString &key, const QString &status);
    // The copies of several stashes' messages or references, each line one stash.
    void copyMessages(const QList<StashInfo> &stashes);
    void copyReferences(const QList<StashInfo> &stashes);
    // What the window fills the screen's menus with: a row's menu for the stashes the ids name (none:
    // the empty area's), told whether the composer has changes to save, and the footer's bulk menu.
    struct MenuFillers {
        std::function<void(QMenu &menu, const QSet<QString> &ids, bool canSave)> context;
        std::function<void(QMenu &menu)> bulk;
    };
    void setMenuFillers(MenuFillers fillers) { m_menuFillers = std::move(fillers); }
    // The menu a row (or the empty area, for -1) opens.
    void fillContextMenu(QMenu &menu, int row);

    [[nodiscard]] const std::optional<QString> &copiedKey() const { return m_copiedKey; }
    [[nodiscard]] StashListView *list() const { return m_list; }
    [[nodiscard]] StashListModel *listModel() const { return m_model; }
    [[nodiscard]] StashComposer *composer() const { return m_composer; }
    [[nodiscard]] StashDetailPane *detailPane() const { return m_detail; }
    [[nodiscard]] StashMultiSelectionPane *multiSelectionPane() const { return m_multi; }
    // "list", "noStashes" or "noMatches".
    [[nodiscard]] QString listPage() const;
    // "empty", "stash" (loading or loaded) or "several".
    [[nodiscard]] QString detailPage() const;
    [[nodiscard]] QString footerText() const;
    [[nodiscard]] QString bannerText() const;

signals:
    void createBranchRequested(const StashInfo &stash);
    void exportPatchRequested(const StashInfo &stash);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildLeftPane();
    QWidget *buildListArea();
    QWidget *buildFooter();
    QWidget *buildRightPane();
    void connectDetail();
    void render();
    void renderList();
    void renderFooter();
    void renderDetail();
    void colorTexts();
    void applyFile(const StashInfo &stash, const QString &path);

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;
    std::optional<QString> m_copiedKey;
    std::optional<QString> m_seenSelectedOID;
    MenuFillers m_menuFillers;

    StashComposer *m_composer = nullptr;
    QWidget *m_banner = nullptr;
    QWidget *m_bannerDivider = nullptr;
    QLabel *m_bannerText = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QWidget *m_noStashes = nullptr;
    QWidget *m_noMatches = nullptr;
    StashListView *m_list = nullptr;
    StashListModel *m_model = nullptr;

    QLabel *m_count = nullptr;
    QToolButton *m_selectAll = nullptr;
    QToolButton *m_bulkMenu = nullptr;
    QLabel *m_selectionSummary = nullptr;
    QToolButton *m_clearSelection = nullptr;
    StashActionButton *m_dropSelected = nullptr;

    QStackedWidget *m_right = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    StashActionButton *m_emptySave = nullptr;
    StashDetailPane *m_detail = nullptr;
    StashMultiSelectionPane *m_multi = nullptr;
};

} // namespace brindlemoor

#pragma once
// The reflog section: every position HEAD pointed to, newest first, beside the inspector of the
// selected entry's commit, so that a lost commit can be found and recovered. An entry can become a
// branch, be checked out detached or become the target of a reset of the current branch; the view
// asks its host to do these and runs nothing itself.

#include "CommitViews/CommitInspectorView.h"
#include "State/WindowActions.h"

#include "History/Reflog.h"

#include <QWidget>

#include <memory>

class QListView;
class QMenu;
class QToolButton;

namespace brindlemoor {

class AppState;
class ReflogEntryModel;

class ReflogWorkspaceView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int listMinimumWidth = 320;
    static constexpr int listIdealWidth = 420;
    static constexpr int listMaximumWidth = 560;
    static constexpr int inspectorMinimumWidth = CommitInspectorView::leastWidth;

    // `inspector` shows the commit of the selected entry; the view takes it over.
    ReflogWorkspaceView(AppState &state, QWidget *inspector, QWidget *parent = nullptr);
    ~ReflogWorkspaceView() override;

    // The entry actions in menu order, for the actions menu and each row's context menu.
    void fillEntryMenu(QMenu &menu, const ReflogEntry &entry);

    [[nodiscard]] QListView *entryList() const { return m_list; }
    [[nodiscard]] QToolButton *actionsButton() const;
    [[nodiscard]] QToolButton *reloadButton() const;
    [[nodiscard]] QWidget *emptyState() const { return m_empty; }
    [[nodiscard]] QWidget *loadingIndicator() const;

signals:
    void createBranchRequested(const QString &oid);
    void checkoutDetachedRequested(const QString &oid);
    void resetRequested(const QString &oid, ResetMode mode);

protected:
    void changeEvent(QEvent *event) override;

private:
    // The header's loading spinner, reload and the actions menu.
    struct HeaderControls;

    [[nodiscard]] QWidget *buildHeader(QWidget *parent);
    [[nodiscard]] QWidget *buildList(QWidget *parent);
    [[nodiscard]] QWidget *buildEmptyState(QWidget *parent);
    void connectParts();
    void render();
    void syncSelection();
    void listSelectionChanged();
    [[nodiscard]] const ReflogEntry *selectedEntry() const;

    AppState &m_state;
    ReflogEntryModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    std::unique_ptr<HeaderControls> m_header;
    bool m_syncing = false;
};

} // namespace brindlemoor

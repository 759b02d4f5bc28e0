#pragma once
// The sidebar outline of a repository window: the node tree drawn by a painting delegate, reloaded
// after every sidebar change with expansion and selection kept by node key, the sections opened
// once by themselves, and a selection that follows the section the window shows.

#include "Models/SidebarItemModel.h"

#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <optional>

class QAbstractButton;

namespace brindlemoor {

class AppState;

class SidebarOutline final : public QTreeView {
    Q_OBJECT
public:
    explicit SidebarOutline(AppState &state, QWidget *parent = nullptr);

    // Its title is the number of branches to clean up after every reload.
    void setCleanupButton(QAbstractButton *button) { m_cleanupButton = button; }

    // Rebuilds the nodes and the outline, keeping expansion and selection.
    void reloadSidebar();
    // The sections open by themselves again at the next reload, as for a newly opened repository.
    void forgetAutoExpansion() { m_autoExpandedKinds.clear(); }
    // Selects the node of the state's active section when the outline shows it.
    void syncSelectionToActiveSection();

    [[nodiscard]] SidebarItemModel &sidebarModel() { return m_model; }
    [[nodiscard]] const std::optional<QString> &lastClickedKey() const { return m_lastClickedKey; }
    [[nodiscard]] bool isSyncingSelection() const { return m_syncingSelection; }
    // The key of the selected node, if one is selected.
    [[nodiscard]] std::optional<QString> selectedKey() const;
    // Whether the node has a row a person can see: no collapsed ancestor hides it.
    [[nodiscard]] bool isNodeShown(const QString &key) const;

signals:
    // The section a user's activation selects.
    void sectionSelected(const brindlemoor::WorkspaceSection &section);
    // A double click, or Return, on a node.
    void nodeOpened(const brindlemoor::SidebarNode &node);
    // The context menu of a node (from the mouse or the keyboard), at a global position.
    void contextMenuRequested(const brindlemoor::SidebarNode &node, const QPoint &globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void selectionDidChange();
    void activateNode(const SidebarNode &node);
    // Selects the node's row alone when it is shown; false when it is not.
    bool selectShownNode(const QString &key);

    AppState &m_state;
    SidebarItemModel m_model;
    QSet<SidebarSectionKind> m_autoExpandedKinds;
    QSet<QString> m_expandedKeys;
    std::optional<QString> m_lastClickedKey;
    bool m_syncingSelection = false;
    // Whether the click under way has selected, and so activated, its row.
    bool m_clickSelected = false;
    QPointer<QAbstractButton> m_cleanupButton;
};

// Draws one sidebar node: icon, title and badge, the "HEAD" badge of the current branch, and the
// two-line worktree cell.
class SidebarNodeDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SidebarNodeDelegate(const AppState &state, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), m_state(state)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The badge text beside a branch: "HEAD", "✓ Merged", the ahead and behind counts, or empty.
    [[nodiscard]] static QString branchBadge(const BranchInfo &branch);
    // The "HEAD" badge's fill, decided when painting so it follows an appearance change.
    [[nodiscard]] static QColor headBadgeFill(bool isDark);

private:
    const AppState &m_state;
};

} // namespace brindlemoor

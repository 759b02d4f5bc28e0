#pragma once
// The item model of the sidebar outline over the node tree: one item per node, the section nodes at
// the top level. The tree is rebuilt in place, so a reload resets the model and the outline restores
// what it kept by node key.

#include "Models/SidebarNodes.h"

#include <QAbstractItemModel>

namespace brindlemoor {

class SidebarItemModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1 };

    explicit SidebarItemModel(QObject *parent = nullptr);

    [[nodiscard]] SidebarTree &tree() { return m_tree; }
    [[nodiscard]] const SidebarTree &tree() const { return m_tree; }

    // Rebuilds the nodes from the state inside one model reset.
    void rebuild(const AppState &state);

    [[nodiscard]] static SidebarNode *nodeAt(const QModelIndex &index);
    // The index of the node, or an invalid index when it is not in the tree.
    [[nodiscard]] QModelIndex indexOf(const SidebarNode *node) const;
    [[nodiscard]] QModelIndex indexOf(const QString &key) const;
    // The text that names the node, for its display and its accessible name.
    [[nodiscard]] static QString title(const SidebarNode &node);

    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex &child) const override;
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    [[nodiscard]] int rowOf(const SidebarNode *node) const;

    SidebarTree m_tree;
};

} // namespace brindlemoor

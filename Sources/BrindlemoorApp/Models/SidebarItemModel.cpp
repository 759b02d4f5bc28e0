/*
 * Presents a SidebarTree to Qt as a one-column item model. Each index carries a raw pointer to its
 * node, and nodeAt turns it back, so rows, parents and texts are read straight from the tree. The
 * tree owns the nodes, so a pointer from before a rebuild may no longer be valid, which is why
 * rebuild runs inside a model reset.
 */
#include "Models/SidebarItemModel.h"

#include "Models/HeaderTitles.h"

namespace brindlemoor {

SidebarItemModel::SidebarItemModel(QObject *parent) : QAbstractItemModel(parent) {}

void SidebarItemModel::rebuild(const AppState &state)
{
    // The reset has to begin before the tree changes: it makes views drop their indexes, whose
    // pointers may name nodes that the rebuild releases.
    beginResetModel();
    m_tree.rebuild(state);
    endResetModel();
}

SidebarNode *SidebarItemModel::nodeAt(const QModelIndex &index)
{
    // Null stands for the invisible root, and callers such as index() and rowCount() then use the
    // section nodes.
    return index.isValid() ? static_cast<SidebarNode *>(index.internalPointer()) : nullptr;
}

int SidebarItemModel::rowOf(const SidebarNode *node) const
{
    // A node without a parent is looked up among the sections. The search is linear in the number
    // of siblings.
    const auto &siblings = node->parent() ? node->parent()->children : m_tree.sectionNodes();
    for (qsizetype row = 0; row < siblings.size(); ++row) {
        if (siblings[row].get() == node)
            return static_cast<int>(row);
    }
    return -1;
}

QModelIndex SidebarItemModel::indexOf(const SidebarNode *node) const
{
    if (!node)
        return {};
    // A released node may still name a parent of an older tree; only nodes reachable now count.
    if (!node->isSection() && m_tree.childNodeCache().value(node->key()).get() != node)
        return {};
    // The row is found anew on each call, as nodes do not store their position. A section node
    // that is not one of this tree's own gives -1 and so an invalid index.
    const int row = rowOf(node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<SidebarNode *>(node));
}

QModelIndex SidebarItemModel::indexOf(const QString &key) const
{
    return indexOf(m_tree.node(key));
}

QModelIndex SidebarItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const SidebarNode *parentNode = nodeAt(parent);
    const auto &children = parentNode ? parentNode->children : m_tree.sectionNodes();
    if (row >= children.size())
        return {};
    return createIndex(row, 0, children[row].get());
}

QModelIndex SidebarItemModel::parent(const QModelIndex &child) const
{
    const SidebarNode *node = nodeAt(child);
    // A section has no parent node, so indexOf receives null and returns the invalid index that Qt
    // reads as top level.
    return node ? indexOf(node->parent()) : QModelIndex();
}

int SidebarItemModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only the first column of a row has children.
    if (parent.column() > 0)
        return 0;
    const SidebarNode *node = nodeAt(parent);
    return static_cast<int>(node ? node->children.size() : m_tree.sectionNodes().size());
}

QVariant SidebarItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return headerTitle(*this, section, orientation, role, {QStringLiteral("Sidebar")});
}

int SidebarItemModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool SidebarItemModel::hasChildren(const QModelIndex &parent) const
{
    const SidebarNode *node = nodeAt(parent);
    // The root holds the section nodes, which the tree creates in its constructor, so it has
    // children even before the first rebuild.
    if (!node)
        return true;
    // Only sections and folders open, and only with content.
    return (node->isSection() || node->isFolder()) && !node->children.isEmpty();
}

QString SidebarItemModel::title(const SidebarNode &node)
{
    // The last branch serves worktrees, which are named by the final part of their path. Empty
    // parts are skipped, so "/src/app-fix/" gives "app-fix" despite the slash at the end.
    return std::visit(
        [](const auto &payload) -> QString {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, SidebarSectionKind>)
                return rawValue(payload);
            else if constexpr (std::is_same_v<T, SidebarWorkspaceItem>)
                return payload.title;
            else if constexpr (std::is_same_v<T, SidebarFolder>)
                return payload.name;
            else if constexpr (std::is_same_v<T, SidebarBranch>)
                return payload.info.isPinned ? QStringLiteral("★ ") + payload.leafName : payload.leafName;
            else if constexpr (std::is_same_v<T, TagInfo>)
                return payload.name;
            else if constexpr (std::is_same_v<T, SubmoduleInfo>)
                return payload.path;
            else
                return payload.path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        },
        node.payload);
}

QVariant SidebarItemModel::data(const QModelIndex &index, int role) const
{
    const SidebarNode *node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return title(*node);
    case KeyRole:
        return node->key();
    case Qt::ToolTipRole:
        // Only worktrees have a tooltip, since their title drops most of the path: title and
        // branch on the first line, full path on the second.
        if (const auto *worktree = std::get_if<WorktreeInfo>(&node->payload))
            return title(*node) + QStringLiteral(" — ") + worktree->shortBranchName() + QLatin1Char('\n') +
                   worktree->path;
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags SidebarItemModel::flags(const QModelIndex &index) const
{
    const SidebarNode *node = nodeAt(index);
    if (!node)
        return Qt::NoItemFlags;
    // A section is a heading: it can be opened, but the selection never rests on it.
    if (node->isSection())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace brindlemoor

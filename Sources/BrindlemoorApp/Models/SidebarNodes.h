#pragma once
// The node tree behind a repository window's sidebar: seven fixed sections whose children are rebuilt
// from the state object after every change. Nodes are reused by key, so the outline keeps its
// expansion and selection across rebuilds; branch names with "/" become folders.

#include "State/AppStateTypes.h"

#include "Git/RemotesAndSubmodules.h"
#include "Git/WorktreeParser.h"
#include "Repository/RepositoryTypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <variant>

namespace brindlemoor {

class AppState;

// The case order is the display order.
enum class SidebarSectionKind { workspace, branches, archivedBranches, tags, remotes, submodules, worktrees };
[[nodiscard]] const QList<SidebarSectionKind> &allSidebarSectionKinds();
// Also the section's title.
[[nodiscard]] QString rawValue(SidebarSectionKind kind);
[[nodiscard]] bool isExpandedAutomatically(SidebarSectionKind kind);

struct SidebarWorkspaceItem {
    WorkspaceSection section;
    QString title;
    QString symbol;
    std::optional<QString> badge; // a decimal count
    bool operator==(const SidebarWorkspaceItem &) const = default;
};
struct SidebarFolder {
    QString name; // one component of a "/"-separated branch name
    bool operator==(const SidebarFolder &) const = default;
};
struct SidebarBranch {
    BranchInfo info;
    QString leafName; // the text shown for the branch
    bool operator==(const SidebarBranch &) const = default;
};

using SidebarPayload =
    std::variant<SidebarSectionKind, SidebarWorkspaceItem, SidebarFolder, SidebarBranch, TagInfo, SubmoduleInfo, WorktreeInfo>;

class SidebarNode final {
public:
    SidebarNode(QString key, SidebarPayload initialPayload) : payload(std::move(initialPayload)), m_key(std::move(key))
    {
    }

    [[nodiscard]] const QString &key() const { return m_key; }
    [[nodiscard]] bool isSection() const { return std::holds_alternative<SidebarSectionKind>(payload); }
    [[nodiscard]] bool isFolder() const { return std::holds_alternative<SidebarFolder>(payload); }
    // The node whose children list this one; none for a section.
    [[nodiscard]] SidebarNode *parent() const { return m_parent; }

    SidebarPayload payload;
    QList<std::shared_ptr<SidebarNode>> children;

private:
    friend class SidebarTree;
    QString m_key;
    SidebarNode *m_parent = nullptr;
};

class SidebarTree final {
public:
    SidebarTree();

    [[nodiscard]] const QList<std::shared_ptr<SidebarNode>> &sectionNodes() const { return m_sectionNodes; }
    [[nodiscard]] SidebarNode *sectionNode(SidebarSectionKind kind) const;
    // Every non-section node of the last rebuild, by key.
    [[nodiscard]] const QHash<QString, std::shared_ptr<SidebarNode>> &childNodeCache() const { return m_cache; }
    // Section nodes and cached nodes.
    [[nodiscard]] SidebarNode *node(const QString &key) const;

    // Rebuilds the children of every section node from the state.
    void rebuild(const AppState &state);
    std::shared_ptr<SidebarNode> cachedNode(const QString &key, SidebarPayload payload);
    // `folderPaths` stand as folders even when no branch is in them, after the branches' own (a
    // remote before anything was fetched from it).
    QList<std::shared_ptr<SidebarNode>> buildHierarchicalBranchNodes(const QList<BranchInfo> &branches,
                                                                     const QString &keyPrefix, QSet<QString> &liveKeys,
                                                                     const QStringList &folderPaths = {});

    // The key of the node that stands for the state's active section; `lastClickedKey` keeps a clicked
    // worktree selected while the worktrees section shows.
    [[nodiscard]] QString keyForActiveSection(const AppState &state, const std::optional<QString> &lastClickedKey) const;

private:
    QList<std::shared_ptr<SidebarNode>> m_sectionNodes;
    QHash<QString, std::shared_ptr<SidebarNode>> m_cache;
};

// The order of branch names in the sidebar: case ignored, numbers by value ("v2" before "v10").
[[nodiscard]] int naturalCompare(QStringView a, QStringView b);

// Node keys.
// The row key of a section's own sidebar item: the tree's rows and the selection that follows the
// active section both take it from here.
[[nodiscard]] QString sidebarSectionKey(WorkspaceSection::Kind kind);
[[nodiscard]] QString sidebarBranchKey(const BranchInfo &branch);
[[nodiscard]] QString sidebarTagKey(const TagInfo &tag);
[[nodiscard]] QString sidebarWorktreeKey(const WorktreeInfo &worktree);
// The ref whose history a tag shows.
[[nodiscard]] QString tagRefName(const TagInfo &tag);
// A full ref as the person reads it ("refs/heads/x" is "x"); other revisions as they are.
[[nodiscard]] QString shownRefName(const QString &ref);
// The section a node selects when the user activates it; none for folders, submodules and sections.
[[nodiscard]] std::optional<WorkspaceSection> sectionForSidebarNode(const SidebarNode &node);
// The worktree root of the window's open repository; none without one.
[[nodiscard]] std::optional<QString> openWorktreeRoot(const AppState &state);

} // namespace brindlemoor

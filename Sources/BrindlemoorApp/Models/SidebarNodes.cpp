/*
 * Builds the sidebar's tree of nodes from the app state and translates between nodes, string keys
 * and workspace sections. A rebuild splits the branches into local, archived and remote, fills
 * each section through cachedNode, drops cached nodes whose key was not used in this pass, and
 * links parents last. Because nodes are cached by key, an item that survives a reload keeps its
 * node object and only its payload is replaced. The free key functions and the tree builder must
 * produce the same strings, or keyForActiveSection would return keys that find no node.
 */
#include "Models/SidebarNodes.h"

#include "State/AppState.h"
#include "State/Hooks/HooksState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Repository/RefNames.h"


#include <algorithm>
#include <functional>

namespace brindlemoor {

namespace {

// Used both by sidebarBranchKey and by the hierarchical builder, which put the same leaf key
// together separately: a change to the format of one must be made in the other.
const QString localPrefix = QStringLiteral("local");
const QString remotePrefix = QStringLiteral("remote");

// Gives no badge below the minimum. With a minimum of 2, as for worktrees, a count of 1 shows
// nothing and a count of 2 shows "2".
std::optional<QString> countBadge(qint64 count, qint64 minimum)
{
    if (count < minimum)
        return std::nullopt;
    return QString::number(count);
}

QString sectionKey(SidebarSectionKind kind)
{
    return QStringLiteral("section:") + rawValue(kind);
}

} // namespace

// Returns -1, 0 or 1. "v9" sorts before "v10" because one digit is fewer than two. A result of 0
// does not mean identical text: "V1" and "v01" compare equal.
int naturalCompare(QStringView a, QStringView b)
{
    // Case ignored and runs of digits compared by value, as file browsers order names; the C
    // locale's collator knows no numeric mode, so this does not depend on the session's locale.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            QStringView digitsA = a.sliced(i, endA - i);
            QStringView digitsB = b.sliced(j, endB - j);
            // Leading zeros go so that length can stand for size: "007" becomes "7" and sorts
            // before "10". The last digit stays, so "000" becomes "0" rather than an empty run.
            while (digitsA.size() > 1 && digitsA.front() == QLatin1Char('0'))
                digitsA = digitsA.sliced(1);
            while (digitsB.size() > 1 && digitsB.front() == QLatin1Char('0'))
                digitsB = digitsB.sliced(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare digit by digit. Nothing is converted to an integer, so a run of any length
            // cannot overflow.
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size() ? -1 : 1;
            if (const int order = digitsA.compare(digitsB); order != 0)
                return order < 0 ? -1 : 1;
            // Each side skips its own run, as equal values can differ in length: after "01" and
            // "1" the two positions are no longer the same.
            i = endA;
            j = endB;
            continue;
        }
        const char32_t left = QChar::toCaseFolded(a[i].unicode());
        const char32_t right = QChar::toCaseFolded(b[j].unicode());
        if (left != right)
            return left < right ? -1 : 1;
        ++i;
        ++j;
    }
    // Up to here the two were equal, so the one with text left over sorts later: "main" comes
    // before "main-2".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// The constructor creates the section nodes in this order and sectionNode uses the enum value as a
// position in them, so the list must follow the order of the enum's values and leave none out.
const QList<SidebarSectionKind> &allSidebarSectionKinds()
{
    static const QList<SidebarSectionKind> kinds{
        SidebarSectionKind::workspace, SidebarSectionKind::branches,   SidebarSectionKind::archivedBranches,
        SidebarSectionKind::tags,      SidebarSectionKind::remotes,    SidebarSectionKind::submodules,
        SidebarSectionKind::worktrees,
    };
    return kinds;
}

// These texts are both the shown titles and part of the section keys. Rewording one also changes
// its key, so state kept under the old key no longer finds the section.
QString rawValue(SidebarSectionKind kind)
{
    switch (kind) {
    case SidebarSectionKind::workspace:
        return QStringLiteral("Workspace");
    case SidebarSectionKind::branches:
        return QStringLiteral("Branches");
    case SidebarSectionKind::archivedBranches:
        return QStringLiteral("Archived Branches");
    case SidebarSectionKind::tags:
        return QStringLiteral("Tags");
    case SidebarSectionKind::remotes:
        return QStringLiteral("Remotes");
    case SidebarSectionKind::submodules:
        return QStringLiteral("Submodules");
    case SidebarSectionKind::worktrees:
        return QStringLiteral("Worktrees");
    }
    return {};
}

bool isExpandedAutomatically(SidebarSectionKind kind)
{
    return kind == SidebarSectionKind::workspace || kind == SidebarSectionKind::branches ||
           kind == SidebarSectionKind::remotes || kind == SidebarSectionKind::worktrees;
}

// Remote is tested before archived, just as rebuild splits the branches, so a branch that is both
// gets the key of the section it is shown in. A local main becomes "local:br:refs/heads/main".
QString sidebarBranchKey(const BranchInfo &branch)
{
    if (branch.isRemote)
        return remotePrefix + QStringLiteral(":br:") + branch.fullRefName;
    if (branch.isArchived)
        return QStringLiteral("arch:") + branch.fullRefName;
    return localPrefix + QStringLiteral(":br:") + branch.fullRefName;
}

QString sidebarTagKey(const TagInfo &tag)
{
    return QStringLiteral("tag:") + tag.name;
}

QString sidebarWorktreeKey(const WorktreeInfo &worktree)
{
    return QStringLiteral("wt:") + worktree.path;
}

QString tagRefName(const TagInfo &tag)
{
    return tagFullRefName(tag);
}

QString shownRefName(const QString &ref)
{
    return displayRefName(ref);
}

// Empty while the session has no active service.
std::optional<QString> openWorktreeRoot(const AppState &state)
{
    const auto &service = state.session().activeService.get();
    if (!service)
        return std::nullopt;
    return service->context().worktreeRoot;
}

// Gives the workspace section that a node stands for. Section headings, folders and submodules
// have none and yield an empty result. All worktree nodes map to the same section, which is why
// keyForActiveSection needs the last clicked key to tell them apart.
std::optional<WorkspaceSection> sectionForSidebarNode(const SidebarNode &node)
{
    // Histories are selected by full ref name, so a tag and a branch of one name, or a local branch
    // called "origin/x", each show their own history.
    if (const auto *item = std::get_if<SidebarWorkspaceItem>(&node.payload))
        return item->section;
    if (const auto *branch = std::get_if<SidebarBranch>(&node.payload))
        return WorkspaceSection::history(branch->info.fullRefName);
    if (const auto *tag = std::get_if<TagInfo>(&node.payload))
        return WorkspaceSection::history(tagRefName(*tag));
    if (std::holds_alternative<WorktreeInfo>(node.payload))
        return WorkspaceSection::of(WorkspaceSection::Kind::worktrees);
    return std::nullopt;
}

// Section nodes are made once and stay outside the cache. A rebuild replaces only their children,
// so the sweep of unused keys cannot release them.
SidebarTree::SidebarTree()
{
    for (const SidebarSectionKind kind : allSidebarSectionKinds())
        m_sectionNodes.append(std::make_shared<SidebarNode>(sectionKey(kind), kind));
}

SidebarNode *SidebarTree::sectionNode(SidebarSectionKind kind) const
{
    // QList::value returns a null pointer for a position outside the list, so the result is null
    // instead of an access out of range.
    return m_sectionNodes.value(static_cast<qsizetype>(kind)).get();
}

// The cache holds the nodes below the sections, so the sections are searched separately. An
// unknown key gives null.
SidebarNode *SidebarTree::node(const QString &key) const
{
    if (const auto found = m_cache.constFind(key); found != m_cache.constEnd())
        return found->get();
    for (const auto &section : m_sectionNodes) {
        if (section->key() == key)
            return section.get();
    }
    return nullptr;
}

// Reuses the node of this key with a new payload, so pointers to it stay good across rebuilds. The
// children are left as they were, so the caller has to clear them, and it must add the key to the
// live keys or the sweep at the end of rebuild drops the node.
std::shared_ptr<SidebarNode> SidebarTree::cachedNode(const QString &key, SidebarPayload payload)
{
    if (const auto found = m_cache.constFind(key); found != m_cache.constEnd()) {
        (*found)->payload = std::move(payload);
        return *found;
    }
    auto node = std::make_shared<SidebarNode>(key, std::move(payload));
    m_cache.insert(key, node);
    return node;
}

// Turns names with slashes into nested folders. Local branches "feature/login" and
// "feature/signup" share one folder with the key "local:dir:feature", holding the leaves "login"
// and "signup". Returns the top-level nodes and adds the key of each node used to liveKeys.
QList<std::shared_ptr<SidebarNode>> SidebarTree::buildHierarchicalBranchNodes(const QList<BranchInfo> &branches,
                                                                              const QString &keyPrefix,
                                                                              QSet<QString> &liveKeys,
                                                                              const QStringList &folderPaths)
{
    QList<BranchInfo> sorted = branches;
    // The current branch comes first, then pinned ones, then natural order. A folder is created
    // when its first branch is met, so it takes that branch's place: if "feature/x" is current,
    // the folder "feature" leads the list. The stable sort keeps the given order for names that
    // compare equal.
    std::stable_sort(sorted.begin(), sorted.end(), [](const BranchInfo &a, const BranchInfo &b) {
        if (a.isCurrent != b.isCurrent)
            return a.isCurrent;
        if (a.isPinned != b.isPinned)
            return a.isPinned;
        return naturalCompare(a.name, b.name) < 0;
    });

    QList<std::shared_ptr<SidebarNode>> topLevel;
    QHash<QString, std::shared_ptr<SidebarNode>> folders;
    // The folder of these components, made with the ones above it where they do not exist yet.
    const auto folderOf = [&](const QStringList &components) {
        std::shared_ptr<SidebarNode> parentFolder;
        QString path;
        for (qsizetype index = 0; index < components.size(); ++index) {
            path = index == 0 ? components[0] : path + QLatin1Char('/') + components[index];
            // A folder already met in this pass is only stepped into. Clearing it again would lose
            // the branches added to it so far.
            if (const auto found = folders.constFind(path); found != folders.constEnd()) {
                parentFolder = *found;
                continue;
            }
            const QString folderKey = keyPrefix + QStringLiteral(":dir:") + path;
            liveKeys.insert(folderKey);
            auto folder = cachedNode(folderKey, SidebarFolder{components[index]});
            // A folder from the cache still holds the children of the previous rebuild, so it is
            // emptied once, when this pass first meets it.
            folder->children.clear();
            folders.insert(path, folder);
            (parentFolder ? parentFolder->children : topLevel).append(folder);
            parentFolder = folder;
        }
        return parentFolder;
    };
    for (const BranchInfo &branch : sorted) {
        const QStringList components = branch.name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QString leafKey = keyPrefix + QStringLiteral(":br:") + branch.fullRefName;
        liveKeys.insert(leafKey);
        // A name without any non-empty part is shown whole, and the size test below puts it at the
        // top level.
        const QString leafName = components.isEmpty() ? branch.name : components.last();
        auto leaf = cachedNode(leafKey, SidebarBranch{branch, leafName});
        leaf->children.clear();
        if (components.size() <= 1) {
            topLevel.append(leaf);
            continue;
        }
        // At least two components remain here, so folderOf gets one or more and returns a folder,
        // not null.
        folderOf(components.mid(0, components.size() - 1))->children.append(leaf);
    }
    // Runs after the branches, so a path that already has a folder adds nothing. Only folders
    // without branches are created here, empty and behind the rest: a remote "origin" with no
    // branches still gets its row.
    for (const QString &path : folderPaths) {
        if (const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts); !components.isEmpty())
            (void)folderOf(components);
    }
    return topLevel;
}

void SidebarTree::rebuild(const AppState &state)
{
    const qint64 dirtyCount = state.session().status.get() ? state.session().status.get()->dirtyCount() : 0;
    QList<BranchInfo> local;
    QList<BranchInfo> archived;
    QList<BranchInfo> remote;
    for (const BranchInfo &branch : state.session().branches.get()) {
        if (branch.isRemote)
            remote.append(branch);
        else if (branch.isArchived)
            archived.append(branch);
        else
            local.append(branch);
    }

    // Collects the keys used in this pass across all sections. What is missing from it at the end
    // is dropped from the cache.
    QSet<QString> liveKeys;
    const auto add = [this, &liveKeys](QList<std::shared_ptr<SidebarNode>> &children, const QString &key,
                                       SidebarPayload payload) {
        liveKeys.insert(key);
        auto node = cachedNode(key, std::move(payload));
        // A reused node may carry children from before, and the items added here are leaves.
        node->children.clear();
        children.append(std::move(node));
    };
    using Kind = WorkspaceSection::Kind;

    for (const auto &section : m_sectionNodes) {
        const SidebarSectionKind kind = std::get<SidebarSectionKind>(section->payload);
        QList<std::shared_ptr<SidebarNode>> children;
        switch (kind) {
        case SidebarSectionKind::workspace: {
            // The key comes from the section kind alone, so each of these items keeps its node
            // while its badge changes.
            const auto item = [&](WorkspaceSection workspaceSection, const char *title, const char *symbol,
                                  std::optional<QString> badge) {
                add(children, sidebarSectionKey(workspaceSection.kind()),
                    SidebarWorkspaceItem{std::move(workspaceSection), QString::fromUtf8(title),
                                         QString::fromLatin1(symbol), std::move(badge)});
            };
            item(WorkspaceSection::of(Kind::workingCopy), "Working Copy", "tray.full",
                 countBadge(dirtyCount, 1));
            item(WorkspaceSection::history(), "History", "clock.arrow.circlepath", std::nullopt);
            item(WorkspaceSection::of(Kind::reflog), "Reflog", "clock.arrow.2.circlepath", std::nullopt);
            item(WorkspaceSection::of(Kind::stashes), "Stashes", "archivebox",
                 countBadge(state.session().stashes.get().size(), 1));
            item(WorkspaceSection::of(Kind::pullRequests), "Pull Requests", "arrow.triangle.pull",
                 std::nullopt);
            item(WorkspaceSection::of(Kind::branchesReview), "Branches Review", "arrow.triangle.branch",
                 countBadge(state.session().cleanupBranchCount(), 1));
            item(WorkspaceSection::of(Kind::worktrees), "Worktrees", "square.stack.3d.up",
                 countBadge(state.session().worktrees.get().size(), 2));
            {
                const std::optional<GitHooksSnapshot> &hooks = state.hooks().hooksSnapshot.get();
                // Without a hooks snapshot there is no badge, the same as with no active hook.
                item(WorkspaceSection::of(Kind::hooks), "Hooks", "bolt.horizontal",
                     hooks ? countBadge(hooks->activeCount(), 1) : std::nullopt);
            }
            item(WorkspaceSection::of(Kind::settings), "Settings", "gearshape", std::nullopt);
            break;
        }
        case SidebarSectionKind::branches:
            children = buildHierarchicalBranchNodes(local, localPrefix, liveKeys);
            break;
        case SidebarSectionKind::archivedBranches:
            // Archived branches stay a flat list, so the full name with its slashes serves as the
            // leaf name.
            for (const BranchInfo &branch : archived)
                add(children, sidebarBranchKey(branch), SidebarBranch{branch, branch.name});
            break;
        case SidebarSectionKind::tags:
            for (const TagInfo &tag : state.session().tags.get())
                add(children, sidebarTagKey(tag), tag);
            break;
        case SidebarSectionKind::remotes: {
            // A remote shows before its first fetch too, as a fresh clone of an empty repository has it.
            QStringList remoteNames;
            for (const RemoteInfo &info : state.session().remotes.get())
                remoteNames.append(info.name);
            children = buildHierarchicalBranchNodes(remote, remotePrefix, liveKeys, remoteNames);
            break;
        }
        case SidebarSectionKind::submodules:
            for (const SubmoduleInfo &submodule : state.session().submodules.get())
                add(children, QStringLiteral("sub:") + submodule.path, submodule);
            break;
        case SidebarSectionKind::worktrees:
            for (const WorktreeInfo &worktree : state.session().worktrees.get())
                add(children, sidebarWorktreeKey(worktree), worktree);
            break;
        }
        // Replacing the old list does not yet release its nodes, as the cache still shares them
        // until the sweep below.
        section->children = std::move(children);
    }

    // The sweep has to wait until all sections are filled, since a key is known to be unused only
    // then. erase returns the next entry, so the iterator advances in just one of the two
    // branches.
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (liveKeys.contains(it.key()))
            ++it;
        else
            it = m_cache.erase(it);
    }
    // Parents follow the new tree; a released node keeps none.
    const std::function<void(SidebarNode *)> link = [&link](SidebarNode *parent) {
        // Set anew for the whole tree, since a reused node may now sit under another parent. The
        // recursion goes as deep as the folders are nested.
        for (const auto &child : parent->children) {
            child->m_parent = parent;
            link(child.get());
        }
    };
    for (const auto &section : m_sectionNodes)
        link(section.get());
}

// Finds the key of the row to mark for the active section. A history of one ref leads to its
// branch or tag, a worktree keeps the row last clicked, and anything else falls back to the
// section's own item under Workspace.
QString SidebarTree::keyForActiveSection(const AppState &state, const std::optional<QString> &lastClickedKey) const
{
    const WorkspaceSection section = state.activeSection.get();
    using Kind = WorkspaceSection::Kind;
    switch (section.kind()) {
    case Kind::history: {
        const std::optional<QString> &ref = section.branchRef();
        if (!ref)
            break;
        // Full ref names are tried over all branches and tags before any short name, so a branch
        // whose short name happens to equal the ref cannot win over an exact match.
        const QList<BranchInfo> &branches = state.session().branches.get();
        for (const BranchInfo &branch : branches) {
            if (branch.fullRefName == *ref)
                return sidebarBranchKey(branch);
        }
        for (const TagInfo &tag : state.session().tags.get()) {
            if (tagRefName(tag) == *ref)
                return sidebarTagKey(tag);
        }
        // A ref given by its short name (a reveal from elsewhere) matches by name.
        for (const BranchInfo &branch : branches) {
            // Branches go before tags here, so a short "v1" that names both selects the branch.
            if (branch.name == *ref)
                return sidebarBranchKey(branch);
        }
        for (const TagInfo &tag : state.session().tags.get()) {
            if (tag.name == *ref)
                return sidebarTagKey(tag);
        }
        // A ref that matches nothing, such as a branch deleted since, leaves the plain History
        // item marked.
        break;
    }
    case Kind::worktrees:
        // The worktrees section can be opened from its Workspace item or from a single worktree
        // row. The clicked row is kept only while its key is still cached, so a worktree that is
        // gone falls back to the item. The item's own key "ws:wt" does not begin with "wt:" and
        // takes the same way.
        if (lastClickedKey && lastClickedKey->startsWith(QLatin1String("wt:")) && m_cache.contains(*lastClickedKey))
            return *lastClickedKey;
        break;
    case Kind::workingCopy:
    case Kind::stashes:
    case Kind::pullRequests:
    case Kind::branchesReview:
    case Kind::hooks:
    case Kind::reflog:
    case Kind::settings:
        break;
    }
    return sidebarSectionKey(section.kind());
}

// Keys of the items under Workspace. rebuild creates the nodes with them and keyForActiveSection
// returns them, so both stay in step by calling this one function.
QString sidebarSectionKey(WorkspaceSection::Kind kind)
{
    using Kind = WorkspaceSection::Kind;
    switch (kind) {
    case Kind::history:
        return QStringLiteral("ws:hist");
    case Kind::workingCopy:
        return QStringLiteral("ws:wc");
    case Kind::stashes:
        return QStringLiteral("ws:stash");
    case Kind::pullRequests:
        return QStringLiteral("ws:pr");
    case Kind::branchesReview:
        return QStringLiteral("ws:br");
    case Kind::worktrees:
        return QStringLiteral("ws:wt");
    case Kind::hooks:
        return QStringLiteral("ws:hooks");
    case Kind::reflog:
        return QStringLiteral("ws:reflog");
    case Kind::settings:
        return QStringLiteral("ws:set");
    }
    // Reached only for a value outside the enumerators; History then stands in, so the key still
    // names an existing item once the tree is built.
    return QStringLiteral("ws:hist");
}

} // namespace brindlemoor

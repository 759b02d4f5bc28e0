// The sidebar: the branch tree built from names with "/", its order, the keys and badges of a rebuild,
// nodes reused by key, the outline's automatic opening, expansion and selection kept across reloads,
// histories selected by full ref name, the branch badges, and the outline rendered light and dark.

#include "MainWindow/SidebarOutline.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "ScreenCapture.h"
#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Keeps name and fullRefName in step, because the sidebar's keys are built from the full ref.
// branch("origin/x") gives refs/heads/origin/x and branch("origin/x", true) gives
// refs/remotes/origin/x, so two branches shown under one name still get different keys. The other
// fields keep their defaults, so a branch is neither current, pinned nor archived unless a test
// sets it.
BranchInfo branch(const QString &name, bool remote = false)
{
    BranchInfo info;
    info.name = name;
    info.isRemote = remote;
    info.fullRefName = (remote ? QStringLiteral("refs/remotes/") : QStringLiteral("refs/heads/")) + name;
    return info;
}

// Only the path is set, and it decides both things the tests look at: /tmp/one is titled "one",
// and its key is "wt:" followed by the whole path.
WorktreeInfo worktree(const QString &path)
{
    WorktreeInfo info;
    info.path = path;
    return info;
}

// Sets a flag inside a braced case list, where no statement can stand. The branch comes in by
// value, so the mark changes a copy that is then returned. The plain function pointer accepts only
// lambdas that capture nothing.
BranchInfo marked(BranchInfo info, void (*mark)(BranchInfo &))
{
    mark(info);
    return info;
}

// "name" for a leaf, "name/" for a folder, children in brackets.
QString shape(const QList<std::shared_ptr<SidebarNode>> &nodes)
{
    QStringList parts;
    for (const auto &node : nodes) {
        // The payload decides what counts as a folder, not the number of children, so a folder
        // without children still prints its brackets. AFreshCloneOfAnEmptyRepositoryListsItsRemote
        // relies on this for "origin/[]".
        if (const auto *folder = std::get_if<SidebarFolder>(&node->payload))
            parts.append(folder->name + QStringLiteral("/[") + shape(node->children) + QLatin1Char(']'));
        else
            parts.append(SidebarItemModel::title(*node));
    }
    // Siblings are joined in the order given, so comparing one string checks nesting, titles and
    // order together.
    return parts.join(QLatin1Char(' '));
}

// Checks the branch tree alone, without any application state: first its shape for several lists
// of branches, then the keys it reports as in use.
TEST(SidebarBranchTree, FoldersOrderAndKeys)
{
    struct Case {
        QList<BranchInfo> branches;
        QString expected;
    };
    // The inputs are deliberately not in the expected order. In the second case "lead" stands
    // before the folder "a" because the full names are what fit the order: "/lead" sorts before
    // "a//b", although the titles alone would sort the other way.
    const QList<Case> cases{
        {{branch(QStringLiteral("feature/ui/login")), branch(QStringLiteral("feature/api")), branch(QStringLiteral("main"))},
         QStringLiteral("feature/[api ui/[login]] main")},
        // Empty components vanish; a name of slashes alone stands at the top as it is.
        {{branch(QStringLiteral("a//b")), branch(QStringLiteral("/lead")), branch(QStringLiteral("//"))},
         QStringLiteral("// lead a/[b]")},
        // Numbers by value, case ignored.
        {{branch(QStringLiteral("v10")), branch(QStringLiteral("V2")), branch(QStringLiteral("v1"))},
         QStringLiteral("v1 V2 v10")},
        // The current branch, then pinned ones, lead, and pull their folder to the front.
        {{branch(QStringLiteral("alpha")), marked(branch(QStringLiteral("zeta/pin")), [](BranchInfo &b) { b.isPinned = true; }),
          marked(branch(QStringLiteral("topic/x/current")), [](BranchInfo &b) { b.isCurrent = true; })},
         QStringLiteral("topic/[x/[current]] zeta/[★ pin] alpha")},
    };
    for (const Case &c : cases) {
        // A tree reuses nodes by key, so each case gets its own tree and its own key set.
        // Otherwise a folder left by one case could turn up in the next.
        SidebarTree tree;
        QSet<QString> live;
        EXPECT_EQ(shape(tree.buildHierarchicalBranchNodes(c.branches, QStringLiteral("local"), live)), c.expected);
    }

    // One branch two folders deep puts three keys into the set. A folder's key holds its path from
    // the top, "feature/ui" and not "ui", so folders of one name under different parents stay
    // apart, while the leaf is keyed by its full ref name.
    SidebarTree tree;
    QSet<QString> live;
    tree.buildHierarchicalBranchNodes({branch(QStringLiteral("feature/ui/login"))}, QStringLiteral("local"), live);
    EXPECT_EQ(live, (QSet<QString>{QStringLiteral("local:br:refs/heads/feature/ui/login"),
                                   QStringLiteral("local:dir:feature"), QStringLiteral("local:dir:feature/ui")}));
}

// Adds nothing to the base; it gives these tests their suite name and the fixture's state.
class Sidebar : public test::StateFixture {};

// Drives one tree through two rebuilds of changed state. The first checks how the data is spread
// over the sections, the second which nodes survive.
TEST_F(Sidebar, RebuildSplitsBranchesReusesNodesAndReleasesVanishedOnes)
{
    BranchInfo archived = branch(QStringLiteral("old/work"));
    archived.isArchived = true;
    // One list feeds three sections: isArchived sends old/work to the archived branches, isRemote
    // sends origin/main to the remotes, and main stays with the local ones. The archived branch is
    // titled by its whole name, without a folder, unlike the remote one.
    state->session().branches = QList<BranchInfo>{branch(QStringLiteral("main")), archived, branch(QStringLiteral("origin/main"), true)};
    state->session().tags = QList<TagInfo>{{QStringLiteral("v1"), QStringLiteral("abc")}};
    state->session().worktrees = QList<WorktreeInfo>{worktree(QStringLiteral("/tmp/one"))};

    SidebarTree tree;
    tree.rebuild(*state);
    // Looks the section up on every call and holds no node, so it reads whatever the latest
    // rebuild left.
    const auto titles = [&](SidebarSectionKind kind) {
        return shape(tree.sectionNode(kind)->children);
    };
    EXPECT_EQ(titles(SidebarSectionKind::branches), QStringLiteral("main"));
    EXPECT_EQ(titles(SidebarSectionKind::archivedBranches), QStringLiteral("old/work"));
    EXPECT_EQ(titles(SidebarSectionKind::remotes), QStringLiteral("origin/[main]"));
    EXPECT_EQ(titles(SidebarSectionKind::tags), QStringLiteral("v1"));
    EXPECT_EQ(titles(SidebarSectionKind::worktrees), QStringLiteral("one"));
    EXPECT_NE(tree.node(QStringLiteral("arch:refs/heads/old/work")), nullptr);
    EXPECT_NE(tree.node(QStringLiteral("remote:br:refs/remotes/origin/main")), nullptr);

    // The key must name a node that exists and carries a workspace item: the pointer is
    // dereferenced unchecked, and std::get throws on another payload.
    const auto badge = [&](const char *key) {
        return std::get<SidebarWorkspaceItem>(tree.node(QString::fromLatin1(key))->payload).badge;
    };
    EXPECT_EQ(badge("ws:wc"), std::nullopt); // no status: clean
    EXPECT_EQ(badge("ws:wt"), std::nullopt); // one worktree carries no count
    // Counts the fixed entries of the Workspace section, so adding or removing one there means
    // changing this number too.
    EXPECT_EQ(tree.sectionNode(SidebarSectionKind::workspace)->children.size(), 9);

    // Kept only to be compared after the second rebuild. The same address shows that the node was
    // reused by its key and not built anew.
    SidebarNode *mainNode = tree.node(QStringLiteral("local:br:refs/heads/main"));
    // The new list drops both old/work and origin/main. The origin folder existed only for its one
    // branch, so its key has to vanish along with the branch's own.
    state->session().branches = QList<BranchInfo>{branch(QStringLiteral("main")), branch(QStringLiteral("renamed"))};
    state->session().worktrees = QList<WorktreeInfo>{worktree(QStringLiteral("/tmp/one")), worktree(QStringLiteral("/tmp/two"))};
    tree.rebuild(*state);
    EXPECT_EQ(tree.node(QStringLiteral("local:br:refs/heads/main")), mainNode);
    EXPECT_EQ(tree.node(QStringLiteral("arch:refs/heads/old/work")), nullptr);
    EXPECT_EQ(tree.node(QStringLiteral("remote:dir:origin")), nullptr);
    EXPECT_EQ(badge("ws:wt"), QStringLiteral("2"));
}

// Maps sections to sidebar keys and back, with names chosen so that a lookup by short name would
// find the wrong node.
TEST_F(Sidebar, ActiveSectionKeyFollowsFullRefNames)
{
    // A tag and a branch of one name, and a local branch whose name looks like a remote one.
    state->session().branches = QList<BranchInfo>{branch(QStringLiteral("release")), branch(QStringLiteral("origin/x")),
                                        branch(QStringLiteral("origin/x"), true)};
    state->session().tags = QList<TagInfo>{{QStringLiteral("release"), QStringLiteral("abc")}};
    SidebarTree tree;
    tree.rebuild(*state);

    struct Case {
        WorkspaceSection section;
        QString key;
    };
    // "release" is both a branch and a tag, and "origin/x" is both local and remote, so only the
    // prefix of the ref tells them apart. A ref that no node carries, such as "gone", falls back
    // to the plain history entry.
    const QList<Case> cases{
        {WorkspaceSection::history(), QStringLiteral("ws:hist")},
        {WorkspaceSection::history(QStringLiteral("refs/heads/release")), QStringLiteral("local:br:refs/heads/release")},
        {WorkspaceSection::history(QStringLiteral("refs/tags/release")), QStringLiteral("tag:release")},
        {WorkspaceSection::history(QStringLiteral("refs/heads/origin/x")), QStringLiteral("local:br:refs/heads/origin/x")},
        {WorkspaceSection::history(QStringLiteral("refs/remotes/origin/x")),
         QStringLiteral("remote:br:refs/remotes/origin/x")},
        {WorkspaceSection::history(QStringLiteral("gone")), QStringLiteral("ws:hist")},
        {WorkspaceSection::of(WorkspaceSection::Kind::reflog), QStringLiteral("ws:reflog")},
    };
    for (const Case &c : cases) {
        state->activeSection = c.section;
        EXPECT_EQ(tree.keyForActiveSection(*state, std::nullopt), c.key) << c.key.toStdString();
        // Activating the node that key names leads back to the same section.
        if (c.section.branchRef() && c.key != QStringLiteral("ws:hist")) {
            // The way back is checked only where a ref was found. "gone" is left out because it
            // resolved to ws:hist, whose section no longer holds that ref, and the reflog has no
            // ref at all.
            EXPECT_EQ(sectionForSidebarNode(*tree.node(c.key)), c.section);
        }
    }
}

// Follows one outline through several reloads. Each step starts from the expansion and selection
// the previous one left, so the blocks cannot be reordered.
TEST_F(Sidebar, OutlineOpensSectionsOnceAndKeepsExpansionAndSelection)
{
    state->session().branches = QList<BranchInfo>{branch(QStringLiteral("main")), branch(QStringLiteral("feature/a")),
                                        branch(QStringLiteral("feature/b"))};
    state->session().tags = QList<TagInfo>{{QStringLiteral("v1"), QStringLiteral("abc")}};
    QList<WorkspaceSection> chosen;
    SidebarOutline outline(*state);
    QObject::connect(&outline, &SidebarOutline::sectionSelected,
                     [&](const WorkspaceSection &section) { chosen.append(section); });
    // Declared after the outline and therefore destroyed before it. If the outline becomes its
    // parent, the opposite order would make Qt delete an object that lives on the stack.
    QPushButton cleanup;
    // Handed over before the first reload, which is what writes the count "0" into its text.
    outline.setCleanupButton(&cleanup);
    outline.reloadSidebar();

    auto &model = outline.sidebarModel();
    // Asks the model for the index at each use. A QModelIndex must not be kept across changes to
    // the model, and the reloads below change it.
    const auto sectionIndex = [&](SidebarSectionKind kind) { return model.indexOf(model.tree().sectionNode(kind)); };
    EXPECT_TRUE(outline.isExpanded(sectionIndex(SidebarSectionKind::workspace)));
    EXPECT_TRUE(outline.isExpanded(sectionIndex(SidebarSectionKind::branches)));
    EXPECT_FALSE(outline.isExpanded(sectionIndex(SidebarSectionKind::tags)));
    EXPECT_FALSE(outline.isNodeShown(QStringLiteral("local:br:refs/heads/feature/a"))); // folders stay closed
    EXPECT_EQ(outline.selectedKey(), QStringLiteral("ws:hist"));
    EXPECT_TRUE(chosen.isEmpty()); // the controller's own selection loads nothing
    EXPECT_EQ(cleanup.text(), QStringLiteral("0"));
    EXPECT_FALSE(model.flags(sectionIndex(SidebarSectionKind::branches)) & Qt::ItemIsSelectable);

    // The user opens the folder and a tag section, closes Branches' sibling Workspace, picks a branch.
    outline.expand(model.indexOf(QStringLiteral("local:dir:feature")));
    outline.expand(sectionIndex(SidebarSectionKind::tags));
    outline.collapse(sectionIndex(SidebarSectionKind::workspace));
    outline.setCurrentIndex(model.indexOf(QStringLiteral("local:br:refs/heads/feature/b")));
    // Exactly one signal, from the branch: opening the folder and Tags and closing Workspace must
    // not count as choosing a section.
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.last(), WorkspaceSection::history(QStringLiteral("refs/heads/feature/b")));

    state->session().branches = QList<BranchInfo>{branch(QStringLiteral("main")), branch(QStringLiteral("feature/a")),
                                        branch(QStringLiteral("feature/b")), branch(QStringLiteral("new"))};
    outline.reloadSidebar();
    EXPECT_FALSE(outline.isExpanded(sectionIndex(SidebarSectionKind::workspace))); // collapsed stays collapsed
    EXPECT_TRUE(outline.isExpanded(sectionIndex(SidebarSectionKind::tags)));
    EXPECT_TRUE(outline.isNodeShown(QStringLiteral("local:br:refs/heads/feature/a")));
    // The selection is found again by key after the rebuild. The size check that follows shows
    // that restoring it emits no second sectionSelected.
    EXPECT_EQ(outline.selectedKey(), QStringLiteral("local:br:refs/heads/feature/b"));
    EXPECT_EQ(chosen.size(), 1);

    // The selected branch is renamed: the selection follows the active section instead.
    state->activeSection = WorkspaceSection::history(QStringLiteral("refs/tags/v1"));
    // Without feature/b the remembered key names no node. The active section was set before the
    // reload because that is where the replacement selection comes from: refs/tags/v1 gives
    // tag:v1.
    state->session().branches = QList<BranchInfo>{branch(QStringLiteral("main")), branch(QStringLiteral("feature/a"))};
    outline.reloadSidebar();
    EXPECT_EQ(outline.selectedKey(), QStringLiteral("tag:v1"));

    // A branch hidden in a closed folder is not selected; the previous selection stays.
    outline.collapse(model.indexOf(QStringLiteral("local:dir:feature")));
    state->activeSection = WorkspaceSection::history(QStringLiteral("refs/heads/feature/a"));
    outline.syncSelectionToActiveSection();
    EXPECT_EQ(outline.selectedKey(), QStringLiteral("tag:v1"));
}

// Each worktree row leads to the same worktrees section, so the section alone cannot tell which
// row was clicked. The selection has to remember the row itself.
TEST_F(Sidebar, ClickedWorktreeStaysSelectedUntilItIsRemoved)
{
    state->session().worktrees = QList<WorktreeInfo>{worktree(QStringLiteral("/tmp/main")), worktree(QStringLiteral("/tmp/side"))};
    SidebarOutline outline(*state);
    // Writes the chosen section back into the state, so the sync below runs with worktrees active.
    // It must then leave the clicked row alone and not jump to the general ws:wt entry.
    QObject::connect(&outline, &SidebarOutline::sectionSelected,
                     [&](const WorkspaceSection &section) { state->activeSection = section; });
    outline.reloadSidebar();
    outline.setCurrentIndex(outline.sidebarModel().indexOf(QStringLiteral("wt:/tmp/side")));
    EXPECT_EQ(state->activeSection.get(), WorkspaceSection::of(WorkspaceSection::Kind::worktrees));
    outline.syncSelectionToActiveSection();
    EXPECT_EQ(outline.selectedKey(), QStringLiteral("wt:/tmp/side"));

    // With the clicked row gone there is nothing left to keep, so the selection moves to ws:wt,
    // the entry of the section that is still active.
    state->session().worktrees = QList<WorktreeInfo>{worktree(QStringLiteral("/tmp/main"))};
    outline.reloadSidebar();
    EXPECT_EQ(outline.selectedKey(), QStringLiteral("ws:wt"));
}

TEST(SidebarBadges, BranchBadgeAndHeadFill)
{
    struct Case {
        bool current;
        bool merged;
        qint64 ahead;
        qint64 behind;
        QString badge;
    };
    // The rows fix the precedence: the first is current, merged and diverged at once and shows
    // only HEAD, the second shows only the merge. Counts appear for the rest, and a zero count is
    // left out, so 3 and 0 give "↑3" while 0 and 0 give no badge text.
    const QList<Case> cases{
        {true, true, 2, 1, QStringLiteral("HEAD")},
        {false, true, 2, 1, QStringLiteral("✓ Merged")},
        {false, false, 3, 0, QStringLiteral("↑3")},
        {false, false, 3, 4, QStringLiteral("↑3 ↓4")},
        {false, false, 0, 0, QString()},
    };
    for (const Case &c : cases) {
        BranchInfo info = branch(QStringLiteral("x"));
        info.isCurrent = c.current;
        info.isMerged = c.merged;
        info.aheadCount = c.ahead;
        info.behindCount = c.behind;
        EXPECT_EQ(SidebarNodeDelegate::branchBadge(info), c.badge);
    }
    // The flag picks translucent black or translucent white. The expected colours are compared
    // with their alpha, so a change of opacity alone also fails here.
    EXPECT_EQ(SidebarNodeDelegate::headBadgeFill(false), QColor::fromRgbF(0, 0, 0, 0.08f));
    EXPECT_EQ(SidebarNodeDelegate::headBadgeFill(true), QColor::fromRgbF(1, 1, 1, 0.14f));
}

// Runs the outline on refs and a status read from a real repository instead of lists put into the
// state by hand.
TEST_F(Sidebar, RealRepositoryRendersLightAndDark)
{
    auto repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
    repository.createBranch(QStringLiteral("feature/sidebar-with-a-rather-long-descriptive-name"));
    repository.createBranch(QStringLiteral("feature/api"));
    repository.git({QStringLiteral("tag"), QStringLiteral("v1.0")});
    // Written after the commit and left uncommitted: this one changed file is the "1" on the
    // working copy entry below.
    repository.writeFile(QStringLiteral("a.txt"), "two\n");
    // Replaces the fixture's state, so it has to happen before the outline is built on it. The
    // refresh is awaited too, because the outline shows what the state holds at the reload.
    state = harness.started();
    test::showRepository(*state, repository.path());
    ASSERT_TRUE(test::refreshes(*state));

    SidebarOutline outline(*state);
    outline.reloadSidebar();
    outline.expand(outline.sidebarModel().indexOf(QStringLiteral("local:dir:feature")));
    const SidebarNode *wc = outline.sidebarModel().tree().node(QStringLiteral("ws:wc"));
    EXPECT_EQ(std::get<SidebarWorkspaceItem>(wc->payload).badge, QStringLiteral("1"));
    EXPECT_TRUE(outline.isNodeShown(QStringLiteral("local:br:refs/heads/") + repository.currentBranch()));
    // Two widths, so the long branch name is drawn both with more room and with less. Only the
    // saving of the images is checked, not how they look.
    EXPECT_FALSE(test::saveScreens(outline, QStringLiteral("sidebar-outline"), QSize(260, 640)).isEmpty());
    EXPECT_FALSE(test::saveScreens(outline, QStringLiteral("sidebar-outline"), QSize(180, 420)).isEmpty());
}

TEST_F(Sidebar, AFreshCloneOfAnEmptyRepositoryListsItsRemote)
{
    // A bare repository without commits: its clone knows the remote "origin" but has no remote
    // branches. The folder therefore cannot come from branch names and has to come from the remote
    // itself.
    const auto empty = test::TestRepository::initBare();
    const test::TemporaryDirectory folder;
    test::runGit(folder.path(), {QStringLiteral("clone"), QStringLiteral("--quiet"), empty.path(), QStringLiteral("copy")});
    state = harness.started();
    test::showRepository(*state, folder.filePath(QStringLiteral("copy")));
    // Waits for the callback, so the refs and remotes are loaded before the outline reads them.
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->session().refreshWorkingCopyAndRefs(std::move(done)); }));

    SidebarOutline outline(*state);
    outline.reloadSidebar();
    EXPECT_EQ(shape(outline.sidebarModel().tree().sectionNode(SidebarSectionKind::remotes)->children),
              QStringLiteral("origin/[]"));
    // It opens by itself as the section does when it has content, and its menu fetches it.
    EXPECT_TRUE(outline.isNodeShown(QStringLiteral("remote:dir:origin")));
}

} // namespace
} // namespace brindlemoor

// The sidebar's context menu and double click on a repository with a remote, a second branch, a tag
// and a linked worktree: which commands each node offers, and that they run through real git.

#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "MainWindow/SidebarOutline.h"
#include "Commands/SidebarMenuItems.h"
#include "Models/SidebarNodes.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"

#include "QStringPrinter.h"
#include "TestRepository.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Exercises the sidebar's context menus, its double click and the footer's add menu against a real
// repository with a branch, a tag and a linked worktree. Nodes are found by key: the tests read a
// node's menu titles or choose an item, wait with ended() for the status message, then check git,
// the disk or the session state. The session does not have to follow a change by itself, so a test
// calls refresh() before it relies on nodes that a command has altered.
class SidebarMenu : public test::PushedWindowFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below add to its repository.
        PushedWindowFixture::SetUp();
        // The branch is created here and not pushed, which is why its node is expected to offer
        // the menu of an unpublished branch.
        repository.createBranch(QStringLiteral("topic"));
        repository.git({QStringLiteral("tag"), QStringLiteral("v1")});
        linked = std::make_unique<test::TestRepository>(repository.addWorktree(QStringLiteral("side")));
        state = harness.started();
        test::showRepository(*state, repository.path());
        refresh();
        window = std::make_unique<MainWindowController>(state.get());
        window->commands().setConfirmer(harness.confirmer);
        QCoreApplication::processEvents(); // the window renders what changed
    }
    // Worktree summaries have a refresh of their own, so both are awaited. SetUp calls this before
    // the window exists, hence the check on it. A failed ASSERT returns only from this helper, and
    // the calling test goes on.
    void refresh()
    {
        ASSERT_TRUE(test::refreshes(*state));
        ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->session().refreshWorktreeSummaries(std::move(done)); }));
        if (window)
            QCoreApplication::processEvents(); // the window renders what changed
    }
    const SidebarNode &node(const QString &key) { return test::sidebarNode(*window, key); }
    QStringList titles(const QString &key) { return test::sidebarMenuTitles(*window, key); }
    void choose(const QString &key, const QString &title) { test::chooseSidebarItem(*window, key, title); }
    // The space after the title keeps one name from matching a longer one: "Switch to topic" does
    // not accept "Switch to topic2 succeeded". Success and failure both end the wait, so a test
    // that cares must check the outcome itself.
    bool ended(const QString &title)
    {
        return eventually([&] {
            return state->statusMessage.get().startsWith(title + QLatin1Char(' ')) && state->activeActivities.get().isEmpty();
        });
    }

    std::unique_ptr<test::TestRepository> linked;
};

TEST_F(SidebarMenu, EachNodeOffersTheCommandsThatFitIt)
{
    const QString current = repository.currentBranch();
    struct Case {
        QString key;
        QStringList titles;
    };
    // The keys join a node kind and a full ref or name, and the titles are compared in order. The
    // empty list for "ws:wc" states that this node has no menu items.
    const QList<Case> cases{
        {QStringLiteral("remote:dir:origin"), {QStringLiteral("Fetch \"origin\""), QStringLiteral("Copy Remote URL")}},
        {QStringLiteral("local:br:refs/heads/topic"), test::unpublishedBranchMenu(QStringLiteral("topic"), QStringLiteral("origin"))},
        // The current branch cannot be checked out again; it pulls and pushes instead.
        {QStringLiteral("local:br:refs/heads/") + current, test::currentBranchMenu(current, test::DisabledItems::unmarked)},
        {QStringLiteral("remote:br:refs/remotes/origin/") + current, test::remoteBranchMenu(QStringLiteral("origin"), current)},
        {QStringLiteral("tag:v1"), test::tagMenu(QStringLiteral("v1"), QStringLiteral("origin"))},
        {QStringLiteral("ws:wc"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titles(c.key), c.titles) << c.key.toStdString();

    // The linked worktree can be removed; the one open in this window cannot.
    QString linkedKey;
    QString openKey;
    // The set-up gives two worktrees, so the one that is not the linked folder is the one open
    // here. The keys use the path as the session spells it, not as the test repository does.
    for (const WorktreeInfo &worktree : state->session().worktrees.get()) {
        if (SessionState::isSameFolder(worktree.path, linked->path()))
            linkedKey = QStringLiteral("wt:") + worktree.path;
        else
            openKey = QStringLiteral("wt:") + worktree.path;
    }
    ASSERT_FALSE(linkedKey.isEmpty());
    ASSERT_FALSE(openKey.isEmpty());
    EXPECT_EQ(titles(linkedKey), (QStringList{QStringLiteral("Open Worktree"), QStringLiteral("Show in File Manager"),
                                              QStringLiteral("-"), QStringLiteral("Remove Worktree…")}));
    EXPECT_EQ(titles(openKey), (QStringList{QStringLiteral("Open Worktree"), QStringLiteral("Show in File Manager")}));
}

TEST_F(SidebarMenu, CommandsRunThroughGit)
{
    const QString current = repository.currentBranch();
    // The menu puts the branch name in quotes while the status message does not: choosing Pin
    // "topic" ends with a message that starts "Pin topic".
    choose(QStringLiteral("local:br:refs/heads/topic"), QStringLiteral("Pin \"topic\""));
    ASSERT_TRUE(ended(QStringLiteral("Pin topic")));
    refresh();
    EXPECT_EQ(titles(QStringLiteral("local:br:refs/heads/topic")).first(), QStringLiteral("Unpin \"topic\""));

    choose(QStringLiteral("local:br:refs/heads/topic"), QStringLiteral("Checkout \"topic\""));
    ASSERT_TRUE(ended(QStringLiteral("Switch to topic")));
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("topic"));

    // A double click on another local branch switches to it.
    refresh();
    // The refresh above lets the sidebar learn that "topic" is now current, so the original branch
    // is an ordinary one to switch to.
    window->openSidebarNode(node(QStringLiteral("local:br:refs/heads/") + current));
    ASSERT_TRUE(ended(QStringLiteral("Switch to ") + current));
    EXPECT_EQ(repository.currentBranch(), current);

    choose(QStringLiteral("tag:v1"), QStringLiteral("Reveal in History"));
    // Revealing only changes the active section, so there is no git action to wait for.
    EXPECT_EQ(state->activeSection.get(), WorkspaceSection::history(QStringLiteral("refs/tags/v1")));

    // Removing the linked worktree asks first; cancelled, it stays.
    QString linkedKey;
    for (const WorktreeInfo &worktree : state->session().worktrees.get())
        if (SessionState::isSameFolder(worktree.path, linked->path()))
            linkedKey = QStringLiteral("wt:") + worktree.path;
    // Answer 1 cancels the question and answer 0, used below, confirms it. The single alert also
    // shows that the earlier pin and checkouts asked nothing.
    harness.confirmer->answers = {1};
    choose(linkedKey, QStringLiteral("Remove Worktree…"));
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_TRUE(QDir(linked->path()).exists());
    harness.confirmer->answers = {0};
    // A removal leaves the summaries as the last summary refresh read them.
    RepoSummaryStatus marker;
    // No real refresh would produce a summary for the path "marker". If the removal or the refresh
    // after it read the summaries again, this entry would be lost and the last comparison would
    // fail.
    marker.path = QStringLiteral("marker");
    const QMap<QString, RepoSummaryStatus> summaries{{marker.path, marker}};
    state->session().worktreeSummaries = summaries;
    choose(linkedKey, QStringLiteral("Remove Worktree…"));
    ASSERT_TRUE(ended(QStringLiteral("Remove Worktree")));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Remove Worktree succeeded"));
    EXPECT_FALSE(QDir(linked->path()).exists());
    // Awaiting this refresh before comparing means that it, too, is shown to leave the summaries
    // alone.
    ASSERT_TRUE(test::finishes([&](auto done) { state->session().refreshWorkingCopyAndRefs(done); }));
    EXPECT_EQ(state->session().worktreeSummaries.get(), summaries);
}

// The question is answered with yes, so the refusal comes from git, which does not remove a
// worktree with changes unless forced. The failed status and the surviving edit show that the
// removal was not forced.
TEST_F(SidebarMenu, AWorktreeWithChangesIsNotRemovedAndTheQuestionNamesIt)
{
    linked->writeFile(QStringLiteral("a.txt"), "changed\n");
    refresh();
    QString linkedKey;
    for (const WorktreeInfo &worktree : state->session().worktrees.get())
        if (SessionState::isSameFolder(worktree.path, linked->path()))
            linkedKey = QStringLiteral("wt:") + worktree.path;
    ASSERT_FALSE(linkedKey.isEmpty());
    harness.confirmer->answers = {0};
    choose(linkedKey, QStringLiteral("Remove Worktree…"));
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts.first().message, QStringLiteral("Remove worktree “side”?"));
    ASSERT_TRUE(ended(QStringLiteral("Remove Worktree")));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Remove Worktree failed"));
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_EQ(linked->readFile(QStringLiteral("a.txt")), "changed\n");
}

TEST_F(SidebarMenu, TheFooterAddMenuOffersABranchAStashAndAWorktree)
{
    ASSERT_NE(window->sidebarAddButton(), nullptr);
    EXPECT_EQ(window->sidebarAddButton()->accessibleName(), QStringLiteral("Add"));
    // The menu is deleted when the test body ends, before the fixture's window. Deleting a QObject
    // takes it off its parent's list, so the window does not delete it again.
    const std::unique_ptr<QMenu> menu(window->makeSidebarAddMenu(window.get()));
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("New Branch…"), QStringLiteral("Save Stash"),
                                   QStringLiteral("Add Worktree…")}));
    window->show();
    // Index 2 is the third title checked above, "Add Worktree…". Its sheet is expected as soon as
    // trigger() returns, with no polling.
    menu->actions().at(2)->trigger();
    EXPECT_NE(window->sheets()->activeSheet(), nullptr);
    EXPECT_EQ(window->sheets()->activeSheet()->windowTitle(), QStringLiteral("Add Linked Worktree"));
}

} // namespace
} // namespace brindlemoor

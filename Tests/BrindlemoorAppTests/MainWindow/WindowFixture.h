#pragma once
// A window on a repository of the test's own, for the tests that drive the window's commands: the
// state started on the harness, the repository shown and refreshed, and the window's controller
// answering its questions with the harness's confirmer. Also the sidebar's nodes and their menus,
// read and chosen as a person sees them.

#include "Commands/SidebarMenuItems.h"
#include "Home/RepositoriesHomeView.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/SidebarOutline.h"
#include "Models/SidebarNodes.h"
#include "State/AppState.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "TestRepository.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

namespace brindlemoor::test {

// The window's sidebar node of that key; a test failure, and an empty node, where it has none.
inline const SidebarNode &sidebarNode(MainWindowController &window, const QString &key)
{
    const SidebarNode *found = SidebarItemModel::nodeAt(window.sidebarOutline()->sidebarModel().indexOf(key));
    EXPECT_NE(found, nullptr) << key.toStdString();
    static const SidebarNode none(QString(), SidebarSectionKind::workspace);
    return found ? *found : none;
}

// A menu item's title as the menu shows it: a doubled "&" is one.
inline QString shownTitle(const QAction &action)
{
    return QString(action.text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

enum class DisabledItems { unmarked, marked };

// The titles of the node's menu as shown, "-" for a separator; marked, a disabled item's title
// follows "off: ".
inline QStringList sidebarMenuTitles(MainWindowController &window, const QString &key,
                                     DisabledItems disabled = DisabledItems::unmarked)
{
    QStringList titles;
    const std::unique_ptr<QMenu> menu = window.makeSidebarMenu(sidebarNode(window, key), &window);
    for (QAction *action : menu->actions()) {
        const bool off = disabled == DisabledItems::marked && !action->isEnabled();
        titles.append(action->isSeparator() ? QStringLiteral("-") : (off ? QStringLiteral("off: ") : QString()) + shownTitle(*action));
    }
    return titles;
}

// The sidebar's menus of refs as sidebarMenuTitles reads them, each ref named as its titles quote it.
inline QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}
inline QStringList createFromTitles(const QString &name)
{
    return {QStringLiteral("Create New Branch from ") + quoted(name) + QStringLiteral("…"),
            QStringLiteral("Create New Tag from ") + quoted(name) + QStringLiteral("…")};
}
// Every ref's menu ends with its comparisons (against HEAD unless it is the current branch, which
// has no name here), then where it is.
inline QStringList refMenuTail(const QString &name)
{
    QStringList items{QStringLiteral("-")};
    if (!name.isEmpty())
        items.append(QStringLiteral("Compare ") + quoted(name) + QStringLiteral(" with HEAD…"));
    return items + QStringList{QStringLiteral("Compare Refs…"), QStringLiteral("-"), QStringLiteral("Reveal in History"),
                               QStringLiteral("Copy Branch Name")};
}
// A local branch other than the current one, without an upstream: it is published to `remote`.
inline QStringList unpublishedBranchMenu(const QString &branch, const QString &remote)
{
    const QString b = quoted(branch);
    return QStringList{QStringLiteral("Pin ") + b, QStringLiteral("-"), QStringLiteral("Checkout ") + b,
                       QStringLiteral("Publish ") + b + QStringLiteral(" to ") + quoted(remote) + QStringLiteral("…"),
                       QStringLiteral("-"), QStringLiteral("Merge ") + b + QStringLiteral(" into HEAD"),
                       QStringLiteral("Rebase HEAD onto ") + b, QStringLiteral("-"), QStringLiteral("Archive ") + b,
                       QStringLiteral("Rename ") + b + QStringLiteral("…"), QStringLiteral("Delete ") + b + QStringLiteral("…"),
                       QStringLiteral("-")} +
           createFromTitles(branch) + QStringList{QStringLiteral("-"), QStringLiteral("Export Files from ") + b + QStringLiteral("…")} +
           refMenuTail(branch);
}
// The current branch with an upstream: its remote commands; it cannot be checked out again, nor deleted.
inline QStringList currentBranchMenu(const QString &branch, DisabledItems disabled)
{
    const QString b = quoted(branch);
    const QString off = disabled == DisabledItems::marked ? QStringLiteral("off: ") : QString();
    return QStringList{QStringLiteral("Pin ") + b, QStringLiteral("-"), QStringLiteral("Pull…"), QStringLiteral("Push…"),
                       QStringLiteral("Force Push with Lease…"), QStringLiteral("Sync (Pull + Push)…"), QStringLiteral("-"),
                       QStringLiteral("Rename ") + b + QStringLiteral("…"), off + QStringLiteral("Delete ") + b + QStringLiteral("…"),
                       QStringLiteral("-")} +
           createFromTitles(branch) + QStringList{QStringLiteral("-"), QStringLiteral("Export Files from ") + b + QStringLiteral("…")} +
           refMenuTail({});
}
// The branch `branch` of the remote `remote`.
inline QStringList remoteBranchMenu(const QString &remote, const QString &branch)
{
    const QString full = remote + QLatin1Char('/') + branch;
    return QStringList{QStringLiteral("Checkout & Track ") + quoted(branch), QStringLiteral("-"),
                       QStringLiteral("Merge ") + quoted(full) + QStringLiteral(" into HEAD"),
                       QStringLiteral("Rebase HEAD onto ") + quoted(full), QStringLiteral("-"),
                       QStringLiteral("Fetch ") + quoted(remote),
                       QStringLiteral("Delete Remote Branch ") + quoted(full) + QStringLiteral("…"), QStringLiteral("-")} +
           createFromTitles(full) + refMenuTail(full);
}
inline QStringList tagMenu(const QString &tag, const QString &remote)
{
    const QString t = quoted(tag);
    return {QStringLiteral("Checkout Tag ") + t + QStringLiteral(" (Detached HEAD)"),
            QStringLiteral("Push Tag ") + t + QStringLiteral(" to ") + quoted(remote),
            QStringLiteral("-"),
            QStringLiteral("Create New Branch from ") + t + QStringLiteral("…"),
            QStringLiteral("Export Files from ") + t + QStringLiteral("…"),
            QStringLiteral("-"),
            QStringLiteral("Delete Tag ") + t + QStringLiteral("…"),
            QStringLiteral("-"),
            QStringLiteral("Compare ") + t + QStringLiteral(" with HEAD…"),
            QStringLiteral("Compare Refs…"),
            QStringLiteral("-"),
            QStringLiteral("Reveal in History"),
            QStringLiteral("Copy Tag Name")};
}

// Shows the window at `size` and answers the home it hosts; null when it shows something else.
inline RepositoriesHomeView *homeShownIn(MainWindowController &window, QSize size)
{
    window.resize(size);
    window.show();
    QCoreApplication::processEvents();
    return qobject_cast<RepositoriesHomeView *>(window.mainContentHost()->currentWidget());
}

// Chooses the node's menu item shown with that title; a test failure where there is none.
inline void chooseSidebarItem(MainWindowController &window, const QString &key, const QString &title)
{
    const std::unique_ptr<QMenu> menu = window.makeSidebarMenu(sidebarNode(window, key), &window);
    for (QAction *action : menu->actions())
        if (shownTitle(*action) == title)
            return action->trigger();
    ADD_FAILURE() << "no item " << title.toStdString() << " for " << key.toStdString();
}

// The entry of that title the state offers for the node; a test failure, and an empty entry, where
// there is none.
inline SidebarMenuEntry sidebarMenuEntry(MainWindowController &window, const QString &key, const QString &title)
{
    for (const SidebarMenuEntry &entry : sidebarMenuEntries(sidebarNode(window, key), *window.state()))
        if (entry.title == title)
            return entry;
    ADD_FAILURE() << "no item " << title.toStdString() << " for " << key.toStdString();
    return {};
}

class WindowFixture : public RepositoryStateFixture {
protected:
    // A window made again on `path`, after the one before it is gone.
    void openWindow(const QString &path)
    {
        window.reset();
        state = harness.started();
        showRepository(*state, path);
        refresh();
        window = std::make_unique<MainWindowController>(state.get());
        window->commands().setConfirmer(harness.confirmer);
    }
    void openWindow() { openWindow(repository.path()); }
    // The window and its state go before the repositories a test adds, which they show.
    void TearDown() override
    {
        window.reset();
        state.reset();
    }
    void refresh() { ASSERT_TRUE(refreshes(*state)); }
    // Waits for the action's end and answers its status text.
    [[nodiscard]] QString outcome(const QString &title) { return actionOutcome(*state, title); }

    std::unique_ptr<MainWindowController> window;
};

// The repository's first commit pushed to a bare "origin", which its branch tracks; the window is
// still to open.
class PushedWindowFixture : public WindowFixture {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
        remote = std::make_unique<TestRepository>(repository.addBareRemote());
        repository.git({QStringLiteral("push"), QStringLiteral("-u"), QStringLiteral("origin"), QStringLiteral("HEAD")});
    }

    // Someone else's clone commits c.txt onto the remote's `branch` and pushes it; returns that commit.
    QString pushFromElsewhere(const QString &branch, const QString &message) const
    {
        TestRepository other = TestRepository::init();
        other.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), remote->path()});
        other.git({QStringLiteral("fetch"), QStringLiteral("origin")});
        other.git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("origin/") + branch});
        const QString commit = other.commitFile(QStringLiteral("c.txt"), "c\n", message);
        other.git({QStringLiteral("push"), QStringLiteral("origin"), QStringLiteral("HEAD:") + branch});
        return commit;
    }

    std::unique_ptr<TestRepository> remote;
};

} // namespace brindlemoor::test

#pragma once
// A window on a repository of the test's own, for the tests that drive the window's commands: the
// state started on the harness, the repository shown and refreshed, and the window's controller
// answering its questions with the harness's confirmer. Also the sidebar's nodes and their menus,
// read and chosen as a person sees them.

#include "Commands/SidebarMenuItems.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/SidebarOutline.h"
#include "Models/SidebarNodes.h"
#include "State/AppState.h"

#include "State/StateTestSupport.h"

#include "TestRepository.h"

#include <QAction>
#include <QMenu>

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

class WindowFixture : public ::testing::Test {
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

    TestRepository repository = TestRepository::init();
    StateHarness harness;
    std::unique_ptr<AppState> state;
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

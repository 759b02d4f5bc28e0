// The menu bar: its menus in order, every shortcut action but commit bound to exactly one item with
// the preferences' keys, a rebinding or a cleared binding re-applied at once, and the proxy items
// validated from the active window (the sidebar item retitled, disabled on the home), the section
// items, which outside a repository say why they show nothing and in one load what they show (as a
// branch chosen in the sidebar does), and titles with an ampersand read and shown as they stand.

#include "WindowsTestSupport.h"

#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "MainWindow/SidebarOutline.h"
#include "State/History/HistoryState.h"
#include "State/Operations/OperationsState.h"
#include "State/Reflog/ReflogState.h"
#include "State/Session/SessionState.h"
#include "Windows/ActiveWindowActionProxy.h"
#include "Windows/AppDelegate.h"
#include "Windows/MainMenu.h"
#include "Windows/RepositoryWindow.h"
#include "Windows/ShortcutKeys.h"

#include "TestRepository.h"

#include <QAccessible>
#include <QAction>
#include <QMenuBar>

#include <QApplication>

#include "ScreenCapture.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::TemporaryDirectory;
using test::TestRepository;

TEST(ShortcutKeys, CombinationsAsKeySequences)
{
    struct Case {
        KeyCombo combo;
        QString expected;
    };
    const Case cases[] = {
        {KeyCombo::make(QStringLiteral("r"), true, false, false, false), QStringLiteral("Ctrl+R")},
        {KeyCombo::make(QStringLiteral("p"), true, true, true, false), QStringLiteral("Ctrl+Alt+Shift+P")},
        {KeyCombo::make(QStringLiteral("t"), true, false, false, true), QStringLiteral("Meta+Ctrl+T")},
        {KeyCombo::make(QStringLiteral(","), true, false, false, false), QStringLiteral("Ctrl+,")},
        {KeyCombo::make(QStringLiteral("["), true, false, false, false), QStringLiteral("Ctrl+[")},
        {KeyCombo{}, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keySequence(c.combo).toString(QKeySequence::PortableText), c.expected) << c.combo.key.toStdString();
}

class MainMenuTest : public test::AppMenuFixture {};

TEST_F(MainMenuTest, MenusAndBoundItemsFollowTheKeyBindings)
{
    QStringList titles;
    for (const MainMenu::Menu &each : menu->menus())
        titles.append(each.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Brindlemoor"), QStringLiteral("File"), QStringLiteral("Edit"),
                                   QStringLiteral("Repository"), QStringLiteral("View"), QStringLiteral("Window"),
                                   QStringLiteral("Help")}));
    EXPECT_EQ(harness.manager->windowOf(first)->menuBar()->actions().size(), 7);

    QList<ShortcutAction> bound;
    for (const auto &[shortcut, item] : menu->keyboundMenuItems()) {
        EXPECT_FALSE(bound.contains(shortcut));
        bound.append(shortcut);
        EXPECT_EQ(item->shortcut(), keySequence(defaultCombo(shortcut))) << item->text().toStdString();
    }
    EXPECT_EQ(bound.size(), 37);
    EXPECT_FALSE(bound.contains(ShortcutAction::commit));
    EXPECT_TRUE(menu->action(QStringLiteral("Force Push with Lease…"))->shortcut().isEmpty());
    EXPECT_EQ(menu->action(QStringLiteral("Fetch All"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));

    // Rebinding in any window changes the item at once; clearing removes its keys but keeps the item.
    MainWindowController *second = harness.manager->makeWindow(WindowManager::Placement::window);
    second->state()->updatePreferences([](AppPreferences &p) {
        p.setCombo(KeyCombo::make(QStringLiteral("g"), true, false, false, false), ShortcutAction::fetchAll);
        p.setCombo(KeyCombo{}, ShortcutAction::push);
    });
    EXPECT_EQ(menu->action(QStringLiteral("Fetch All"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    EXPECT_TRUE(menu->action(QStringLiteral("Push"))->shortcut().isEmpty());
    EXPECT_NE(menu->action(QStringLiteral("Push")), nullptr);
}

TEST_F(MainMenuTest, ItemsReadAndShowTheirTitlesWithAnAmpersand)
{
    QStringList names;
    for (QAction *top : harness.manager->windowOf(first)->menuBar()->actions()) {
        QAccessibleInterface *items = top->menu() ? QAccessible::queryAccessibleInterface(top->menu()) : nullptr;
        for (int i = 0; items && i < items->childCount(); ++i)
            names.append(items->child(i)->text(QAccessible::Name));
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Services & Accounts Hub"))) << names.join(QLatin1Char('|')).toStdString();
    // No item of any menu or submenu shows an "&" as a mnemonic.
    const QStringList faults = test::mnemonicFaults(harness.manager->windowOf(first)->menuBar()->actions());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MainMenuTest, ProxyItemsAreValidatedFromTheActiveWindow)
{
    QAction *sidebar = menu->action(QStringLiteral("Hide Sidebar"));
    QAction *refresh = menu->action(QStringLiteral("Refresh"));
    QAction *home = menu->action(QStringLiteral("Repositories Home"));
    QAction *undo = menu->action(QStringLiteral("Undo Git Operation"));
    menu->validate({sidebar, refresh, home});
    EXPECT_FALSE(sidebar->isEnabled()); // on the home
    EXPECT_TRUE(refresh->isEnabled());   // checks its own preconditions
    EXPECT_TRUE(home->isEnabled());

    TestRepository repository = TestRepository::init();
    test::showRepository(*first->state(), repository.path());
    menu->validate({sidebar});
    EXPECT_TRUE(sidebar->isEnabled());
    EXPECT_EQ(sidebar->text(), QStringLiteral("Hide Sidebar"));
    sidebar->trigger();
    EXPECT_TRUE(first->isWorkspaceSidebarCollapsed());
    menu->validate({sidebar});
    EXPECT_EQ(sidebar->text(), QStringLiteral("Show Sidebar"));

    // The undo item names the step it would take back, its "&" shown as it stands.
    first->state()->operations().latestUndoLabel = QStringLiteral("Stash a & b");
    menu->validate({undo});
    EXPECT_EQ(undo->text(), QStringLiteral("Undo: Stash a && b"));
    EXPECT_TRUE(undo->isEnabled());
    first->state()->operations().latestUndoLabel = std::nullopt;
    menu->validate({undo});
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Git Operation"));
    EXPECT_FALSE(undo->isEnabled());

    // The branch sheets and the lease are offered in a repository, and a menu item opens its sheet.
    QList<QAction *> branchItems;
    for (const char *title : {"New Branch…", "Switch Branch…", "Merge Branch…", "Rebase Onto Branch…",
                              "Push with Options (Force / Tags / Upstream)…", "Force Push with Lease…"})
        branchItems.append(menu->action(QString::fromUtf8(title)));
    menu->validate(branchItems);
    for (const QAction *item : branchItems) {
        EXPECT_TRUE(item->isVisible() && item->isEnabled()) << item->text().toStdString();
    }
    branchItems.first()->trigger();
    ASSERT_NE(first->sheets()->activeSheet(), nullptr);
    EXPECT_EQ(first->sheets()->activeSheet()->windowTitle(), QStringLiteral("Create New Branch"));
    first->sheets()->endActiveSheet();

    // A key press on an item that is not valid does nothing.
    home->trigger();
    EXPECT_EQ(first->state()->appMode.get(), AppViewMode::repositoriesHome);
}

TEST_F(MainMenuTest, SectionItemsSayWhyOutsideARepository)
{
    // The home has no sections to show: the item says so in the status line and the home stays.
    menu->action(QStringLiteral("Working Copy"))->trigger();
    EXPECT_EQ(first->state()->appMode.get(), AppViewMode::repositoriesHome);
    EXPECT_EQ(first->state()->statusMessage.get(), QStringLiteral("Open a repository to show its Working Copy"));

    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    test::showRepository(*first->state(), repository.path());
    first->state()->statusMessage = QStringLiteral("Ready");
    menu->action(QStringLiteral("Reflog"))->trigger();
    EXPECT_EQ(first->state()->activeSection.get(), WorkspaceSection::of(WorkspaceSection::Kind::reflog));
    EXPECT_FALSE(first->state()->statusMessage.get().startsWith(QStringLiteral("Open a repository")))
        << first->state()->statusMessage.get().toStdString();
}

TEST_F(MainMenuTest, SectionItemsAndTheSidebarLoadWhatTheSectionShows)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    repository.createBranch(QStringLiteral("topic"));
    AppState &state = *first->state();
    test::showRepository(state, repository.path());
    ASSERT_TRUE(test::refreshes(state));

    menu->action(QStringLiteral("Reflog"))->trigger();
    EXPECT_TRUE(test::eventually(
        [&] { return state.reflog().hasLoadedReflog.get() && !state.reflog().reflogEntries->isEmpty(); }));

    const QString topic = QStringLiteral("refs/heads/topic");
    SidebarOutline *outline = first->sidebarOutline();
    const QString key = QStringLiteral("local:br:") + topic;
    ASSERT_TRUE(test::eventually([&] { return outline->sidebarModel().indexOf(key).isValid(); }));
    outline->setCurrentIndex(outline->sidebarModel().indexOf(key));
    EXPECT_EQ(state.activeSection.get(), WorkspaceSection::history(topic));
    ASSERT_TRUE(state.history().historyPageContext->has_value());
    EXPECT_EQ(state.history().historyPageContext.get()->ref, topic);
    EXPECT_TRUE(test::eventually([&] { return !state.history().historyRows->isEmpty(); }));
}

TEST_F(MainMenuTest, SectionItemsMakeAWindowWhenNoneIsOpen)
{
    harness.manager->windowOf(first)->close();
    QApplication::processEvents();
    ASSERT_TRUE(harness.manager->controllers().isEmpty());
    menu->action(QStringLiteral("Stashes"))->trigger();
    ASSERT_EQ(harness.manager->controllers().size(), 1);
    EXPECT_EQ(harness.manager->controllers().first()->state()->activeSection.get(),
              WorkspaceSection::of(WorkspaceSection::Kind::stashes));
}

} // namespace
} // namespace brindlemoor

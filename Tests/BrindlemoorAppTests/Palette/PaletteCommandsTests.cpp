// The window's palette commands over real repositories: the fixed list with its key texts, the
// commands of a stopped merge or rebase, a switch for every other local branch, the bookmarked and
// indexed repositories, what a chosen command runs once the palette is gone, and repositories opened
// from the palette through the window manager, which reviews them first.

#include "Commands/CommandRegistry.h"
#include "Commands/RepositoryCommands.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "Palette/CommandPaletteModel.h"
#include "Palette/CommandPaletteView.h"
#include "Sheets/ConflictResolverSheet.h"
#include "Sheets/PushSheet.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "State/Session/SessionState.h"
#include "Windows/AppDelegate.h"
#include "Windows/MainMenu.h"
#include "Windows/RepositoryWindow.h"
#include "Windows/WindowManager.h"

#include "Repository/GitRepositoryService.h"
#include "Repository/RepositoryBranches.h"
#include "Store/BrindlemoorStore.h"

#include "ScreenCapture.h"
#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"
#include "TestRepository.h"
#include "Windows/WindowsTestSupport.h"
#include "ListValues.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using test::TestRepository;

QStringList titles(const QList<PaletteCommand> &commands) { return test::valuesOf(commands, &PaletteCommand::title); }

const PaletteCommand *find(const QList<PaletteCommand> &commands, const QString &title)
{
    for (const PaletteCommand &command : commands)
        if (command.title == title)
            return &command;
    return nullptr;
}

// The fixed commands in their order, with the terminal's name; comparing refs is listed only once
// the window has that command.
QStringList staticTitles(const QString &terminal)
{
    QStringList list{QStringLiteral("Services & Accounts Hub"), QStringLiteral("Repositories Home"),
                     QStringLiteral("Settings & Preferences…"), QStringLiteral("Keyboard Shortcuts…")};
    list += {QStringLiteral("Add Local Repository…"), QStringLiteral("Clone Git Repository…"),
             QStringLiteral("Open Repository in ") + terminal, QStringLiteral("Working Copy"),
             QStringLiteral("History & Commit Inspector"), QStringLiteral("Stashes"), QStringLiteral("Pull Requests")};
    list += {QStringLiteral("Compare Refs…"), QStringLiteral("Branches Review"), QStringLiteral("Worktrees Dashboard"), QStringLiteral("Git Hooks"),
             QStringLiteral("Repository Settings"), QStringLiteral("Reflog"), QStringLiteral("Refresh Repository"),
             QStringLiteral("Stage All Changes"), QStringLiteral("Save Stash"), QStringLiteral("Pop Latest Stash"),
             QStringLiteral("Undo Last Git Operation"), QStringLiteral("Create New Branch…"),
             QStringLiteral("Switch Branch…"), QStringLiteral("Merge Branch…"), QStringLiteral("Rebase Onto Branch…"),
             QStringLiteral("Fetch All Remotes"), QStringLiteral("Pull"), QStringLiteral("Pull (Rebase)"),
             QStringLiteral("Push"), QStringLiteral("Push with Options… (Force Push / Tags / Upstream)"),
             QStringLiteral("Force Push with Lease"), QStringLiteral("Toggle Git Command Transcript")};
    return list;
}

CommandPaletteView *shownPalette(const MainWindowController &window)
{
    return qobject_cast<CommandPaletteView *>(window.sheets()->activeSheet());
}

// Opens the window's palette, types `query`, moves down to the row of `title` (and `subtitle`, when
// given) and presses Return.
void runFromPalette(MainWindowController &window, const QString &query, const QString &title,
                    const QString &subtitle = {})
{
    window.run(CommandId::commandPalette);
    CommandPaletteView *palette = shownPalette(window);
    ASSERT_TRUE(palette);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
    QTest::keyClicks(palette->searchField(), query);
    const CommandPaletteModel &model = *palette->model();
    int row = 0;
    while (row < model.rowCount() &&
           (model.commandAt(row).title != title || (!subtitle.isEmpty() && model.commandAt(row).subtitle != subtitle)))
        ++row;
    ASSERT_LT(row, model.rowCount()) << query.toStdString();
    for (int i = 0; i < row; ++i)
        QTest::keyClick(palette->searchField(), Qt::Key_Down);
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
}

class PaletteCommands : public test::WindowFixture {
protected:
    void SetUp() override { repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first")); }
    void open() { openWindow(); }
};

TEST_F(PaletteCommands, TheHomeListsTheFixedCommandsThenBookmarksThenIndexedRepositoriesOnce)
{
    harness.storePreferences([](AppPreferences &preferences) {
        preferences.terminalApplication = QStringLiteral("Kitty");
        preferences.setCombo(KeyCombo(), ShortcutAction::refresh);
    });
    repository.createBranch(QStringLiteral("feature"));
    open();
    // The repository's branches are still known on the home, and yet not offered there.
    state->showRepositoriesHome();
    ASSERT_EQ(state->appMode.get(), AppViewMode::repositoriesHome);
    ASSERT_FALSE(state->session().branches->isEmpty());
    test::TemporaryDirectory folders(QStringLiteral("palette-home"));
    const QString alpha = folders.filePath(QStringLiteral("alpha"));
    const QString beta = folders.filePath(QStringLiteral("beta"));
    const QString gamma = folders.filePath(QStringLiteral("gamma"));
    for (const auto &[name, path] : {std::pair{QStringLiteral("Alpha"), alpha}, std::pair{QStringLiteral("Beta"), beta},
                                     std::pair{QStringLiteral("Gamma"), gamma}})
        state->store()->upsertBookmark(name, path, std::nullopt);
    state->home().reloadFoldersAndBookmarks();
    const QString delta = folders.filePath(QStringLiteral("delta"));
    const QString epsilon = folders.filePath(QStringLiteral("tools/epsilon"));
    state->home().indexedLocalRepositories = QStringList{delta, beta, epsilon, delta};

    const QList<PaletteCommand> commands = RepositoryCommands::paletteCommands(window->commands());
    QStringList expected = staticTitles(QStringLiteral("Kitty"));
    for (const RepoBookmark &bookmark : state->home().bookmarks.get())
        expected.append(QStringLiteral("Open Repo: ") + bookmark.name);
    expected += {QStringLiteral("Quick Open: delta"), QStringLiteral("Quick Open: epsilon")};
    EXPECT_EQ(titles(commands), expected);
    EXPECT_EQ(commands.at(expected.indexOf(QStringLiteral("Quick Open: epsilon"))).subtitle, epsilon);
    const PaletteCommand *beta_ = find(commands, QStringLiteral("Open Repo: Beta"));
    ASSERT_TRUE(beta_);
    EXPECT_EQ(beta_->subtitle, QDir::cleanPath(beta));
    EXPECT_TRUE(beta_->keywords.isEmpty());

    struct Shortcut {
        QString title;
        QString text;
    };
    for (const Shortcut &c : {Shortcut{QStringLiteral("Services & Accounts Hub"), QString()},
                              Shortcut{QStringLiteral("Repositories Home"), QStringLiteral("Ctrl+0")},
                              Shortcut{QStringLiteral("Settings & Preferences…"), QStringLiteral("Ctrl+,")},
                              Shortcut{QStringLiteral("Keyboard Shortcuts…"), QStringLiteral("Ctrl+/")},
                              Shortcut{QStringLiteral("Pull"), QStringLiteral("Ctrl+Shift+P")},
                              Shortcut{QStringLiteral("Pop Latest Stash"), QStringLiteral("Ctrl+Alt+Shift+S")},
                              Shortcut{QStringLiteral("Open Repository in Kitty"), QStringLiteral("Meta+Ctrl+T")},
                              // Removed by the user, and never bound.
                              Shortcut{QStringLiteral("Refresh Repository"), QStringLiteral("Unbound")},
                              Shortcut{QStringLiteral("Force Push with Lease"), QStringLiteral("Unbound")},
                              Shortcut{QStringLiteral("Push with Options… (Force Push / Tags / Upstream)"), QString()}}) {
        const PaletteCommand *command = find(commands, c.title);
        ASSERT_TRUE(command) << c.title.toStdString();
        EXPECT_EQ(command->shortcut, c.text) << c.title.toStdString();
    }
    EXPECT_EQ(find(commands, QStringLiteral("Undo Last Git Operation"))->subtitle, QStringLiteral("No operation recorded"));
    // Every opening makes new entries.
    EXPECT_NE(RepositoryCommands::paletteCommands(window->commands()).first().id, commands.first().id);
}

TEST_F(PaletteCommands, AStoppedRebaseOrMergePutsItsCommandsFirst)
{
    repository.commitFile(QStringLiteral("b.txt"), "one\n", QStringLiteral("second"));
    repository.commitOnNewBranch(QStringLiteral("theirs"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")}, "theirs\n",
                                 QStringLiteral("theirs"));
    repository.writeFile(QStringLiteral("a.txt"), "ours\n");
    repository.writeFile(QStringLiteral("b.txt"), "ours\n");
    repository.commitAll(QStringLiteral("ours"));
    ASSERT_NE(repository.gitAllowingFailure({QStringLiteral("rebase"), QStringLiteral("theirs")}).exitCode, 0);
    open();
    ASSERT_TRUE(state->session().status->has_value() && state->session().status->value().operation);

    QStringList head{QStringLiteral("Resolve Conflict: b.txt"), QStringLiteral("Resolve Conflict: a.txt"),
                     QStringLiteral("Continue Rebase"), QStringLiteral("Abort Rebase"),
                     QStringLiteral("Skip Current Rebase Commit"), QStringLiteral("Services & Accounts Hub")};
    QList<PaletteCommand> commands = RepositoryCommands::paletteCommands(window->commands());
    EXPECT_EQ(titles(commands).mid(0, head.size()), head);
    EXPECT_EQ(commands.at(head.indexOf(QStringLiteral("Continue Rebase"))).subtitle,
              state->session().status->value().operation->summary());
    // The resolver is a sheet of its own, which the ended palette leaves room for.
    runFromPalette(*window, QStringLiteral("resolve a.txt"), QStringLiteral("Resolve Conflict: a.txt"));
    EXPECT_TRUE(qobject_cast<ConflictResolverSheet *>(window->sheets()->activeSheet()));
    window->sheets()->endActiveSheet();

    repository.git({QStringLiteral("rebase"), QStringLiteral("--abort")});
    repository.makeMergeConflict(QStringLiteral("c.txt"));
    refresh();
    head = {QStringLiteral("Resolve Conflict: c.txt"), QStringLiteral("Continue Merge"), QStringLiteral("Abort Merge"),
            QStringLiteral("Services & Accounts Hub")};
    commands = RepositoryCommands::paletteCommands(window->commands());
    EXPECT_EQ(titles(commands).mid(0, head.size()), head);

    // Files still conflicted once git forgot the merge: no operation, so no operation commands.
    QFile::remove(repository.filePath(QStringLiteral(".git/MERGE_HEAD")));
    refresh();
    ASSERT_TRUE(state->session().status->value().hasConflicts());
    EXPECT_EQ(RepositoryCommands::paletteCommands(window->commands()).first().title, QStringLiteral("Services & Accounts Hub"));
}

TEST_F(PaletteCommands, OtherLocalBranchesCanBeSwitchedToAndTheSwitchRunsAfterThePaletteIsGone)
{
    auto remote = repository.addBareRemote();
    repository.git({QStringLiteral("push"), QStringLiteral("origin"), QStringLiteral("HEAD:shared")});
    repository.git({QStringLiteral("fetch"), QStringLiteral("origin")});
    repository.createBranch(QStringLiteral("feature"));
    repository.createBranch(QStringLiteral("old"));
    open();
    state->session().activeService.get()->branches().setBranchArchived(QStringLiteral("old"), true);
    refresh();

    const QList<PaletteCommand> commands = RepositoryCommands::paletteCommands(window->commands());
    QStringList switches;
    for (const QString &title : titles(commands))
        if (title.startsWith(QStringLiteral("Switch Branch: ")))
            switches.append(title);
    EXPECT_EQ(switches, QStringList{QStringLiteral("Switch Branch: feature")});
    const PaletteCommand *feature = find(commands, QStringLiteral("Switch Branch: feature"));
    EXPECT_EQ(feature->subtitle, QStringLiteral("git switch feature"));
    EXPECT_EQ(feature->keywords,
              (QStringList{QStringLiteral("checkout"), QStringLiteral("branch"), QStringLiteral("feature")}));

    runFromPalette(*window, QStringLiteral("switch branch: feature"), QStringLiteral("Switch Branch: feature"));
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Switch to feature")), QStringLiteral("Switch to feature succeeded"));
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("feature"));
}

TEST_F(PaletteCommands, ThePaletteReplacesTheShowingSheetAndACommandMayOpenOneOfItsOwn)
{
    repository.addBareRemote();
    open();
    window->run(CommandId::pushWithOptions);
    QPointer<QDialog> push = window->sheets()->activeSheet();
    ASSERT_TRUE(qobject_cast<PushSheet *>(push));
    window->run(CommandId::commandPalette);
    EXPECT_TRUE(shownPalette(*window));
    EXPECT_TRUE(!push || !push->isVisible());

    runFromPalette(*window, QStringLiteral("push options"), QStringLiteral("Push with Options… (Force Push / Tags / Upstream)"));
    EXPECT_TRUE(qobject_cast<PushSheet *>(window->sheets()->activeSheet()));

    // A section command on the home says why it cannot show.
    state->showRepositoriesHome();
    runFromPalette(*window, QStringLiteral("reflog"), QStringLiteral("Reflog"));
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Open a repository to show its Reflog"));

    // Escape ends the palette through the window.
    window->run(CommandId::commandPalette);
    CommandPaletteView *palette = shownPalette(*window);
    ASSERT_TRUE(palette);
    QTest::keyClick(palette->searchField(), Qt::Key_Escape);
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);
}

TEST(PaletteMenu, TheMenuItemAndItsKeysOpenThePaletteOfTheActiveWindow)
{
    test::WindowsHarness harness;
    BrindlemoorAppDelegate delegate(*harness.manager);
    MainWindowController *window = harness.manager->makeWindow(WindowManager::Placement::window);
    ASSERT_TRUE(test::waitForStartup(*window->state()));
    QAction *item = delegate.menu()->action(QStringLiteral("Command Palette…"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));

    RepositoryWindow *frame = harness.manager->windowOf(window);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(eventually([&] { return shownPalette(*window) != nullptr; }));
    CommandPaletteView *palette = shownPalette(*window);
    EXPECT_EQ(test::saveScreens(*palette, QStringLiteral("command-palette-window"), palette->size()).size(), 2);
    window->sheets()->endActiveSheet();
    item->trigger();
    EXPECT_TRUE(shownPalette(*window));
}

TEST(PaletteRepositories, OpenThroughTheWindowManagerWhichReviewsThemFirst)
{
    test::StateHarness states;
    TestRepository app = TestRepository::init();
    app.commitFile(QStringLiteral("main.c"), "int main;\n", QStringLiteral("first"));
    // Something the review has to ask about before the repository opens.
    app.git({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), QStringLiteral("/bin/false")});
    TestRepository other = TestRepository::init();
    other.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("first"));

    WindowManager::Opening opening;
    opening.openInState = [](AppState &state, const QString &root, std::function<void()> done) {
        state.session().openRepository(root, true, std::move(done));
    };
    WindowManager manager([&states](const std::shared_ptr<UpdateChecks> &) { return states.make(); }, opening,
                          states.confirmer);
    MainWindowController *first = manager.makeWindow(WindowManager::Placement::window);
    ASSERT_TRUE(test::waitForStartup(*first->state()));
    first->state()->store()->upsertBookmark(QStringLiteral("app"), app.path(), std::nullopt);
    first->state()->home().reloadFoldersAndBookmarks();
    first->state()->home().indexedLocalRepositories = QStringList{other.path()};

    auto openRoot = [](MainWindowController *window) {
        return window->state()->session().currentWorktreeRoot().value_or(QString());
    };
    runFromPalette(*first, QStringLiteral("open repo: app"), QStringLiteral("Open Repo: app"));
    ASSERT_TRUE(eventually([&] { return openRoot(first) == app.path(); }));
    ASSERT_EQ(states.confirmer->alerts.size(), 1);
    EXPECT_TRUE(states.confirmer->alerts.first().informativeText.contains(QStringLiteral("core.fsmonitor")));
    EXPECT_EQ(manager.controllers().size(), 1);

    // Another repository goes to a tab of its own; the open one is focused rather than opened twice.
    runFromPalette(*first, QStringLiteral("quick open"), QStringLiteral("Quick Open: ") + QFileInfo(other.path()).fileName());
    ASSERT_TRUE(eventually([&] { return manager.controllers().size() == 2 && openRoot(manager.controllers().last()) == other.path(); }));
    EXPECT_EQ(openRoot(first), app.path());
    MainWindowController *second = manager.controllers().last();
    second->state()->home().reloadFoldersAndBookmarks();
    // The open named the bookmark after its folder.
    const QString appName = QFileInfo(app.path()).fileName();
    runFromPalette(*second, QStringLiteral("open repo: ") + appName, QStringLiteral("Open Repo: ") + appName, app.path());
    ASSERT_TRUE(eventually([&] { return manager.windowOf(first)->currentController() == first; }));
    EXPECT_EQ(manager.controllers().size(), 2);
    EXPECT_EQ(openRoot(second), other.path());
}

} // namespace
} // namespace brindlemoor

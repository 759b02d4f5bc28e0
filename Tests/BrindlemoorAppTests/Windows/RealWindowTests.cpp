// The program's own window, made by the window manager with its own screen factory and the delegate's
// menu bar: each section shows its real screen from every place that offers it, the menu's keys work
// in a window whose menus were never opened, and the screens' requests reach the window.

#include "WindowsTestSupport.h"
#include "Commands/RepositoryCommands.h"

#include "Commands/CommandRegistry.h"
#include "Commands/ContextMenus.h"
#include "CommitViews/CommitComposerView.h"
#include "HistoryViews/ReflogWorkspaceView.h"
#include "Hosting/PullRequestsWorkspaceView.h"
#include "MainWindow/HistoryScreen.h"
#include "MainWindow/HistoryTable.h"
#include "Models/HistoryListModel.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "MainWindow/SidebarOutline.h"
#include "MainWindow/WindowToolbar.h"
#include "MainWindow/WorkingCopyScreen.h"
#include "MainWindow/WorkingCopyTable.h"
#include "Models/WorkingCopyModel.h"
#include "Palette/PaletteCommand.h"
#include "Models/SidebarItemModel.h"
#include "Models/SidebarNodes.h"
#include "Settings/SettingsWindow.h"
#include "Sheets/BranchPickerSheet.h"
#include "Stash/StashList.h"
#include "Stash/StashesWorkspaceView.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "State/WindowActions.h"
#include "Windows/AppDelegate.h"
#include "Windows/MainMenu.h"
#include "Windows/RepositoryWindow.h"
#include "Workspaces/BranchesReviewView.h"
#include "Workspaces/HooksWorkspaceView.h"
#include "Workspaces/RepositorySettingsView.h"
#include "Workspaces/WorktreesView.h"

#include "FakeExecutable.h"
#include "ScreenCapture.h"
#include "TestRepository.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QUrl>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::TestRepository;
using Kind = WorkspaceSection::Kind;

// Drives one real window over a small repository holding one commit and the branch topic, and
// checks that what a person does there reaches the right screen, sheet or git command. The fixture
// builds the window before each test, and the tests then act through the sidebar, menus, palette,
// buttons or key presses. Most effects arrive through the event loop, so a test acts, then polls
// the window or its state until the change shows. The tests about whole sections and whole command
// sets rely on the tables and snapshots declared between them.
class RealWindow : public ::testing::Test {
protected:
    // A failed assertion in here makes GoogleTest skip the test body, so a test can count on a
    // started, active window. Nothing waits after the repository is shown: a test that needs
    // refreshed lists or enabled items waits for them itself.
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        repository.createBranch(QStringLiteral("topic"));
        delegate = std::make_unique<BrindlemoorAppDelegate>(*harness.manager);
        controller = harness.manager->makeWindow(WindowManager::Placement::window);
        ASSERT_TRUE(test::waitForStartup(*controller->state()));
        // The window's questions are answered from the script, with its acting button.
        controller->commands().setConfirmer(harness.states.confirmer);
        window = harness.manager->windowOf(controller);
        window->resize(1100, 720);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        test::showRepository(*controller->state(), repository.path());
        menu = delegate->menu();
    }

    // Ends the window's sheet; the window is active again, as the desktop makes it.
    void endSheet() const
    {
        // Without this step a later wait for an active sheet would be met at once by the old one.
        // The assertion below leaves this helper, not the test that called it.
        controller->sheets()->endActiveSheet();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Read it again after a change of section, as the current page is then another widget. The
    // waits in the tests therefore call this inside their condition and do not keep the pointer
    // from before.
    [[nodiscard]] QWidget *shownScreen() const { return controller->workspaceDetailHost()->currentWidget(); }

    // Presses the keys where the focus is, as a person would: in a later turn of the event loop than
    // the change the press follows.
    void press(const QKeySequence &keys) const
    {
        QApplication::processEvents();
        // With no focused widget in the program the window itself takes the key, so a press still
        // has a target.
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        // One chord is sent, the first, so a sequence of several would be cut short, and an empty
        // one must not be passed. Ctrl+Shift+B, for example, becomes Key_B with the Control and
        // Shift modifiers. QTest::keyClick offers the key to the shortcuts before the widget gets
        // it, which is how a menu item's keys fire without its menu.
        const QKeyCombination combination = keys[0];
        QTest::keyClick(focus, combination.key(), combination.keyboardModifiers());
    }

    // Members are destroyed from the last to the first: the delegate goes before the harness whose
    // manager it was built on, and the repository goes after both. Keep this order when adding
    // members. The three raw pointers at the end are borrowed and are not deleted here.
    TestRepository repository = TestRepository::init();
    test::WindowsHarness harness;
    std::unique_ptr<BrindlemoorAppDelegate> delegate;
    MainWindowController *controller = nullptr;
    RepositoryWindow *window = nullptr;
    MainMenu *menu = nullptr;
};

// Where one section is offered and how its screen is recognised. The two titles can differ, as
// with "Hooks" in the menu and "Git Hooks" in the palette, and both are compared as whole strings,
// so a reworded item has to be reworded here too.
struct SectionPlaces {
    const char *menuTitle;
    const char *paletteTitle;
    const QMetaObject *screen;
    // One control of the screen, by its accessible name.
    const char *control;
};

// No default: a new section does not compile until it says where it is offered and what it shows.
SectionPlaces placesOf(Kind kind)
{
    switch (kind) {
    case Kind::history:
        return {"History", "History & Commit Inspector", &HistoryScreen::staticMetaObject, "History View Options"};
    case Kind::workingCopy:
        return {"Working Copy", "Working Copy", &WorkingCopyScreen::staticMetaObject, "Commit subject"};
    case Kind::stashes:
        return {"Stashes", "Stashes", &StashesWorkspaceView::staticMetaObject, "Bulk Stash Actions"};
    case Kind::pullRequests:
        return {"Pull Requests", "Pull Requests", &PullRequestsWorkspaceView::staticMetaObject, "Pull Requests"};
    case Kind::branchesReview:
        return {"Branches Review", "Branches Review", &BranchesReviewView::staticMetaObject, "Branch Filter"};
    case Kind::worktrees:
        return {"Worktrees", "Worktrees Dashboard", &WorktreesView::staticMetaObject, "Add Worktree"};
    case Kind::hooks:
        return {"Hooks", "Git Hooks", &HooksWorkspaceView::staticMetaObject, "Filter Hooks"};
    case Kind::reflog:
        return {"Reflog", "Reflog", &ReflogWorkspaceView::staticMetaObject, "Reflog Entries"};
    case Kind::settings:
        return {"Repository Settings", "Repository Settings", &RepositorySettingsView::staticMetaObject,
                "Optimize Repository"};
    }
    // Reached only by a value that is none of the enumerators. Its pointers are null, and the
    // callers use them unchecked, so they must pass a real section.
    return {};
}

// Kept by hand: the switch above stops the build for a new section, but this array does not, and a
// section left out of it is not walked by the test below.
constexpr Kind allKinds[] = {Kind::history,   Kind::workingCopy, Kind::stashes, Kind::pullRequests, Kind::branchesReview,
                             Kind::worktrees, Kind::hooks,       Kind::reflog,  Kind::settings};

// Each of the three ways in starts from another section. Otherwise the screen opened by the way
// before would still be showing, and the next check would pass without its item doing anything.
TEST_F(RealWindow, EverySectionShowsItsScreenFromTheSidebarTheViewMenuAndThePalette)
{
    SidebarOutline *outline = controller->sidebarOutline();
    // Searches the rows under the first top-level node, skipping those whose payload is not a
    // workspace item, and gives an invalid index when the section has no row. It is called again
    // at each use because a QModelIndex must not be kept across changes of the model.
    const auto sidebarIndex = [&](Kind kind) {
        SidebarItemModel &model = outline->sidebarModel();
        const QModelIndex workspace = model.index(0, 0);
        for (int row = 0; row < model.rowCount(workspace); ++row) {
            const QModelIndex index = model.index(row, 0, workspace);
            const auto *item = std::get_if<SidebarWorkspaceItem>(&SidebarItemModel::nodeAt(index)->payload);
            if (item && item->section.kind() == kind)
                return index;
        }
        return QModelIndex();
    };
    // Builds the palette's commands afresh and runs the first with exactly this title. False means
    // that the palette does not offer it, which is a different failure from a command that runs
    // and shows the wrong screen.
    const auto runPalette = [&](const QString &title) {
        for (const PaletteCommand &command : RepositoryCommands::paletteCommands(controller->commands()))
            if (command.title == title) {
                command.action();
                return true;
            }
        return false;
    };
    for (const Kind kind : allKinds) {
        const SectionPlaces places = placesOf(kind);
        const QString control = QString::fromUtf8(places.control);
        // The meta-objects are compared by address, so a subclass or a placeholder in the screen's
        // place does not count. The named control must be there as well, which tells a filled
        // screen from an empty one of the right type.
        const auto shows = [&] {
            QWidget *screen = shownScreen();
            if (!screen || screen->metaObject() != places.screen)
                return false;
            for (const QWidget *child : screen->findChildren<QWidget *>())
                if (child->accessibleName() == control)
                    return true;
            // The name may also belong to the screen itself, which findChildren leaves out.
            return screen->accessibleName() == control;
        };
        // Reflog is the place to step aside to, except for reflog itself, which steps aside to
        // settings. The wait makes sure that the old screen is gone before the next way in is
        // tried.
        const auto away = [&] {
            controller->selectSection(WorkspaceSection::of(kind == Kind::reflog ? Kind::settings : Kind::reflog));
            ASSERT_TRUE(test::eventually([&] { return !shows(); }));
        };
        const std::string name = places.screen->className();

        away();
        ASSERT_TRUE(test::eventually([&] { return sidebarIndex(kind).isValid(); })) << name;
        // Making the row current is enough to switch the section, with no click or key press.
        outline->setCurrentIndex(sidebarIndex(kind));
        EXPECT_TRUE(test::eventually(shows)) << name << " from the sidebar";

        away();
        menu->action(QString::fromUtf8(places.menuTitle))->trigger();
        EXPECT_TRUE(test::eventually(shows)) << name << " from the View menu";

        away();
        EXPECT_TRUE(runPalette(QString::fromUtf8(places.paletteTitle))) << name;
        EXPECT_TRUE(test::eventually(shows)) << name << " from the palette";
    }
}

TEST_F(RealWindow, CleanupButtonOpensTheBranchesReview)
{
    // Clicked where a person clicks: the press goes to whatever lies on top there.
    QToolButton *cleanup = controller->sidebarCleanupButton();
    // The button's centre is taken to screen coordinates and back into the window's, because
    // childAt expects a point of the window. It returns the deepest widget there, which may be a
    // part inside the button, so a descendant is accepted too. With nothing at that point the
    // result is null and the expectation fails.
    const QPoint at = window->mapFromGlobal(cleanup->mapToGlobal(cleanup->rect().center()));
    QWidget *hit = window->childAt(at);
    EXPECT_TRUE(hit == cleanup || cleanup->isAncestorOf(hit))
        << (hit ? hit->metaObject()->className() : "nothing") << " " << (hit ? hit->objectName().toStdString() : "");
    // The click goes to the native window, so Qt finds the widget under the point by itself. Sent
    // straight to the button it would arrive even with another widget lying over it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(test::eventually([&] { return qobject_cast<BranchesReviewView *>(shownScreen()) != nullptr; }));
    test::saveScreens(*window, QStringLiteral("window-branches-review"), QSize(1100, 720));
}

// What a person sees change when a command ran: a command whose item does nothing leaves all of it.
struct WindowFace {
    AppViewMode mode;
    WorkspaceSection section;
    // Compared by address: one sheet replaced by another counts as a change, even when both have
    // the same title.
    const QDialog *sheet;
    bool settingsShown;
    QString status;
    std::optional<QString> error;
    // The number of transcript entries, so a command that just runs git shows up here even if
    // nothing else in the window moves.
    qsizetype gitRuns;
    // How many times a file panel or the browser was asked for. The scripted confirmer's questions
    // are counted apart, in a later field.
    qsizetype asked;
    bool transcriptShown;
    bool sidebarCollapsed;
    bool searchFocused;
    qsizetype back;
    qsizetype forward;
    qsizetype activities;
    qsizetype questions;
    bool terminalStarted;
    // Compares all members, so a new field takes part without further work. The snapshot is filled
    // by position, though, so the field must be added at the same place there.
    bool operator==(const WindowFace &) const = default;
};

// The commands of every item of the menu and its submenus.
QSet<CommandId> menuCommands(const QMenu &menu)
{
    // Goes down into submenus and gathers ids in a set, so a command found twice counts once.
    // Items without a command, such as separators, add nothing. Whether an item is enabled is not
    // looked at: being in the menu is what counts as offered.
    QSet<CommandId> ids;
    for (const QAction *action : menu.actions()) {
        if (const std::optional<CommandId> id = itemCommand(*action))
            ids.insert(*id);
        if (action->menu())
            ids += menuCommands(*action->menu());
    }
    return ids;
}

// Each command is offered somewhere, and its menu item runs it in the window: by its keys where it
// has them, pressed in a window whose menus were never opened, else by choosing the item.
TEST_F(RealWindow, EveryCommandIsOfferedAndItsMenuItemRunsIt)
{
    // Works in two halves. The first opens many kinds of context menu and gathers their commands,
    // putting the repository back after each group. The second goes through the registry, checks
    // that every command is offered somewhere, and runs those that have a menu item, comparing the
    // window before and after.
    AppState &state = *controller->state();
    // What the context menus are opened on: beside the branches a remote that tracks one of them and
    // the current one, a tag, a linked worktree, a submodule, and a commit of the history.
    const TestRepository remote = repository.addBareRemote();
    repository.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"), QStringLiteral("HEAD")});
    repository.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"), QStringLiteral("topic")});
    // Made after the two pushes, so it has no upstream, while the current branch and topic track
    // origin. The sidebar then holds both kinds of local branch for the menus built below.
    repository.createBranch(QStringLiteral("solo"));
    repository.git({QStringLiteral("tag"), QStringLiteral("v1")});
    const TestRepository linked = repository.addWorktree(QStringLiteral("side"));
    TestRepository library = TestRepository::init();
    library.commitFile(QStringLiteral("lib.txt"), "lib\n", QStringLiteral("first"));
    repository.addSubmodule(library, QStringLiteral("lib"));
    ASSERT_TRUE(test::refreshes(state));
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state.session().refreshWorktreeSummaries(std::move(done)); }));
    // The callback's bool is dropped, so this waits for the inspection to end, not for it to
    // succeed. It comes before the history menu is built, which needs a commit to be about.
    ASSERT_TRUE(test::finishes([&](auto done) { state.history().inspectCommit(repository.headOid(), [done](bool) { done(); }); }));
    QApplication::processEvents(); // the sidebar shows what the refresh read
    // The temporary unique_ptr lives to the end of the whole expression, so the menu is still
    // there while its items are read and is freed right after.
    QSet<CommandId> inContextMenus = menuCommands(*std::unique_ptr<QMenu>(controller->makeSidebarAddMenu(nullptr)));
    inContextMenus += menuCommands(*controller->makeHistoryMenu(nullptr));
    // And the files of the working copy: a conflicted, a changed, a staged and an untracked one; put
    // back before the commands run.
    repository.makeMergeConflict(QStringLiteral("c.txt"));
    // With the conflicted c.txt from the merge, these writes give four entries: a.txt changed,
    // s.txt staged and new.txt untracked. The wait for four and the loop over rows 0 to 3 below
    // depend on that number.
    repository.writeFile(QStringLiteral("a.txt"), "changed\n");
    repository.writeFile(QStringLiteral("s.txt"), "staged\n");
    repository.git({QStringLiteral("add"), QStringLiteral("s.txt")});
    repository.writeFile(QStringLiteral("new.txt"), "new\n");
    ASSERT_TRUE(test::refreshes(state));
    controller->selectSection(WorkspaceSection::of(Kind::workingCopy));
    ASSERT_TRUE(test::eventually([&] { return qobject_cast<WorkingCopyScreen *>(shownScreen()) != nullptr; }));
    WorkingCopyTable *files = qobject_cast<WorkingCopyScreen *>(shownScreen())->table();
    ASSERT_TRUE(test::eventually([&] { return files->model()->entries().size() == 4; }));
    for (int row = 0; row < 4; ++row)
        inContextMenus += menuCommands(*std::unique_ptr<QMenu>(files->makeContextMenu(row, nullptr)));
    // The abort ends the merge, and the hard reset drops what is left of the changes to tracked
    // and staged files. Neither touches an untracked file, so new.txt is deleted by hand.
    repository.git({QStringLiteral("merge"), QStringLiteral("--abort")});
    repository.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard")});
    repository.removeFile(QStringLiteral("new.txt"));
    ASSERT_TRUE(test::refreshes(state));
    controller->selectSection(WorkspaceSection::history(std::nullopt));
    // And the stash screen's: a row's menu on one stash with its files shown, on two, and the empty
    // area's; the stashes are dropped again before the commands run.
    for (const QByteArray &content : {QByteArray("one\n"), QByteArray("two\n")}) {
        // Each round writes content other than the committed "a\n", as there would be nothing to
        // stash otherwise. The stash is known to be done when the list has grown by one: from 0 to
        // 1, then from 1 to 2.
        const qsizetype before = state.session().stashes.get().size();
        repository.writeFile(QStringLiteral("a.txt"), content);
        ASSERT_TRUE(test::refreshes(state));
        WindowActions::stash(state);
        ASSERT_TRUE(test::eventually([&] { return state.session().stashes.get().size() == before + 1; }));
    }
    controller->selectSection(WorkspaceSection::of(Kind::stashes));
    ASSERT_TRUE(test::eventually([&] { return qobject_cast<StashesWorkspaceView *>(shownScreen()) != nullptr; }));
    auto *stashScreen = qobject_cast<StashesWorkspaceView *>(shownScreen());
    ASSERT_TRUE(test::eventually([&] { return stashScreen->listModel()->stashes().size() == 2; }));
    const StashInfo newest = stashScreen->listModel()->stashes().first();
    stashScreen->clickStash(newest, {});
    // The detail arrives later than the click. Matching its oid keeps the detail of another stash
    // from being taken for this one, and the files must be in as well before the menu is built.
    ASSERT_TRUE(test::eventually([&] {
        const std::optional<StashDetail> &detail = state.stash().selectedStashDetail.get();
        return detail && detail->stash.oid == newest.oid && !detail->files.isEmpty();
    }));
    // Fills a menu on the stack and reads its ids before it goes. The result depends on the
    // selection at the time of the call: row 0 is asked for once with one stash selected and again
    // after the Ctrl click has added the second.
    const auto stashMenu = [&](int row) {
        QMenu shown;
        stashScreen->fillContextMenu(shown, row);
        return menuCommands(shown);
    };
    inContextMenus += stashMenu(0) + stashMenu(-1);
    stashScreen->clickStash(stashScreen->listModel()->stashes().at(1), Qt::ControlModifier);
    inContextMenus += stashMenu(0);
    repository.git({QStringLiteral("stash"), QStringLiteral("clear")});
    ASSERT_TRUE(test::refreshes(state));
    controller->selectSection(WorkspaceSection::history(std::nullopt));
    SidebarItemModel &sidebar = controller->sidebarOutline()->sidebarModel();
    // The tree is walked with a list of nodes still to visit, starting from the invalid index,
    // which stands for the root. Each row is added as a parent in its turn, so nested branches and
    // folders are reached at whatever depth. The model must not change during the walk, as these
    // indexes would not follow it.
    QList<QModelIndex> nodes{QModelIndex()};
    while (!nodes.isEmpty()) {
        const QModelIndex parent = nodes.takeLast();
        for (int row = 0; row < sidebar.rowCount(parent); ++row) {
            const QModelIndex index = sidebar.index(row, 0, parent);
            nodes.append(index);
            if (const SidebarNode *node = SidebarItemModel::nodeAt(index))
                inContextMenus += menuCommands(*controller->makeSidebarMenu(*node, nullptr));
        }
    }
    // What would leave the window: the file panels and the browser, logged instead.
    QStringList asked;
    // The handlers log the request and leave the callback they are given uncalled, so no folder or
    // file is ever chosen. The command counts as having run because the log grew.
    controller->commands().setFolderChooser([&](const QString &prompt, auto) { asked.append(prompt); });
    controller->commands().setSaveChooser([&](const SaveRequest &request, auto) { asked.append(request.title); });
    controller->commands().setURLOpener([&](const QUrl &url) { asked.append(url.toString()); });
    // The terminal the window starts: one that leaves a mark.
    const test::TemporaryDirectory bin;
    const QString started = bin.filePath(QStringLiteral("started"));
    test::writeFakeExecutable(bin.path(), QStringLiteral("xterm"), ": > '" + started.toUtf8() + "'");
    // The variable belongs to the whole process, so its old value is kept for the end of the test.
    // Until then a search of PATH finds just the directory with the fake terminal.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    const auto face = [&] {
        bool settingsShown = false;
        // The settings are a window of their own, so they are looked for among the top-level
        // widgets. They may exist while closed, hence the test for visibility.
        for (QWidget *top : QApplication::topLevelWidgets())
            settingsShown = settingsShown || (qobject_cast<SettingsWindow *>(top) && top->isVisible());
        QWidget *search = controller->toolbar()->searchField();
        return WindowFace{state.appMode.get(), state.activeSection.get(), controller->sheets()->activeSheet(),
                          settingsShown, state.statusMessage.get(), state.lastError.get(),
                          state.transcriptEntries.get().size(), asked.size(), state.isTranscriptVisible.get(),
                          controller->isWorkspaceSidebarCollapsed(), search->hasFocus(),
                          state.navBackStack.get().size(), state.navForwardStack.get().size(),
                          state.activeActivities.get().size(), harness.states.confirmer->alerts.size(), QFile::exists(started)};
    };
    // Brings the window back to a common start: no sheet, no settings window, the workspace and
    // not the home. Waiting for the activities to end matters most, since one that finished late
    // would change the snapshot and be credited to the next command.
    const auto settle = [&] {
        controller->sheets()->endActiveSheet();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<SettingsWindow *>(top))
                top->close();
        if (state.appMode.get() != AppViewMode::repositoryWorkspace)
            state.appMode = AppViewMode::repositoryWorkspace;
        ASSERT_TRUE(test::eventually([&] { return state.activeActivities.get().isEmpty(); }));
        window->activateWindow();
        QApplication::processEvents();
    };
    // What a command needs before it can run: changes to stash, a stash to pop, a step named for
    // undo, a place to go forward to.
    const auto prepare = [&](CommandId id) {
        if (id == CommandId::saveStash || id == CommandId::stageAll) {
            repository.writeFile(QStringLiteral("a.txt"), "changed\n");
            ASSERT_TRUE(test::finishes([&](auto done) { state.session().refreshWorkingCopyAndRefs(done); }));
        }
        if (id == CommandId::popStash || id == CommandId::undoGit) {
            // A stash left by an earlier command is used again, and one is made only when the list
            // is empty. Undo takes this path too, so that there is a real step behind its label.
            if (state.session().stashes.get().isEmpty()) {
                repository.writeFile(QStringLiteral("a.txt"), "stashed\n");
                ASSERT_TRUE(test::finishes([&](auto done) { state.session().refreshWorkingCopyAndRefs(done); }));
                WindowActions::stash(state);
                ASSERT_TRUE(test::eventually([&] { return !state.session().stashes.get().isEmpty(); }));
            }
        }
        // A label that is already there is kept, and the made-up one fills in only when there is
        // none.
        if (id == CommandId::undoGit && !state.operations().latestUndoLabel.get())
            state.operations().latestUndoLabel = QStringLiteral("Stash");
        // Going back is what fills the forward stack. It needs a place to go back to, which the
        // sections selected earlier in the test provide.
        if (id == CommandId::navigateForward) {
            state.goBack();
            ASSERT_TRUE(test::eventually([&] { return !state.navForwardStack.get().isEmpty(); }));
        }
    };

    // Commands a screen's own button runs rather than the menu, the palette or a key.
    const QList<CommandId> buttons{CommandId::loadMoreHistory, CommandId::clearTranscript,
                                   CommandId::copyTranscript, CommandId::exportTranscript};
    QStringList paletteTitles;
    for (const PaletteCommand &command : RepositoryCommands::paletteCommands(controller->commands()))
        paletteTitles.append(command.title);
    for (const CommandInfo &command : CommandRegistry::all()) {
        const std::string name = std::to_string(int(command.id)) + " " + command.title.toStdString() + " " +
                                 command.paletteTitle.toStdString();
        QAction *item = menu->action(command.id);
        const bool inPalette = !command.paletteTitle.isEmpty();
        const bool byKey = command.shortcut.has_value() || !command.fixedKeys.isEmpty();
        // Asked of every command, with or without a menu item. The running below is for menu items
        // alone, so a command offered just in a context menu or the palette is checked here for
        // being offered, not for what it does.
        EXPECT_TRUE(item || inPalette || byKey || buttons.contains(command.id) || inContextMenus.contains(command.id))
            << name << " is offered nowhere";
        // A palette title that ends in a space is left out of this comparison, though it still
        // counts as offered in the check above.
        if (inPalette && !command.paletteTitle.endsWith(QLatin1Char(' '))) {
            EXPECT_TRUE(paletteTitles.contains(command.paletteTitle)) << name << " is missing from the palette";
        }
        // The harness's update checks cannot check; their item is tested with a real update manager.
        if (!item || command.id == CommandId::checkForUpdates)
            continue;
        settle();
        prepare(command.id);
        QApplication::processEvents();
        ASSERT_TRUE(test::eventually([&] { return item->isEnabled(); })) << name << " stays disabled";
        // Taken after the preparation, which itself changes stashes, the transcript or the
        // navigation stacks. Taken any earlier, those changes would pass for the command's own.
        const WindowFace before = face();
        if (item->shortcut().isEmpty()) {
            item->trigger();
        } else {
            // The sidebar is not a text field, so it does not keep editing keys such as undo for
            // itself.
            controller->sidebarOutline()->setFocus(Qt::OtherFocusReason);
            press(item->shortcut());
        }
        // One changed field is enough, so this shows that the command did something, not that it
        // did the right thing. Commands that select a section get the stricter check below.
        EXPECT_TRUE(test::eventually([&] { return face() != before; })) << name << " changed nothing";
        if (const std::optional<WorkspaceSection::Kind> kind = sectionOf(command.id)) {
            EXPECT_TRUE(test::eventually([&] { return shownScreen()->metaObject() == placesOf(*kind).screen; })) << name;
        }
    }
    // Lets the last command's activities end while the fake terminal is still the one found, and
    // only then is PATH put back for the tests that follow.
    settle();
    qputenv("PATH", path);
}

// A right click on a row opens its context menu, as a person opens it, and a chosen item runs its
// command: the history's menu is for the commit the click selected, not the one selected before.
TEST_F(RealWindow, ContextMenuItemsRunTheirCommands)
{
    // The second commit is made so that the history has a selected commit other than the one
    // clicked. The first commit's row is then right-clicked and checked out, and afterwards a
    // sidebar row gets the same treatment.
    AppState &state = *controller->state();
    const QString first = repository.headOid();
    const QString second = repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second"));
    ASSERT_TRUE(test::refreshes(state));
    controller->selectSection(WorkspaceSection::history(std::nullopt));
    ASSERT_TRUE(test::eventually([&] { return qobject_cast<HistoryScreen *>(shownScreen()) != nullptr; }));
    HistoryTable *table = qobject_cast<HistoryScreen *>(shownScreen())->table();
    // Rows that hold no commit give a null pointer and are skipped. The result is -1 until the
    // commit is listed, so the wait below checks for a row of 0 or more.
    const auto rowOf = [&](const QString &oid) {
        for (int row = 0; row < table->historyModel()->rowCount(); ++row)
            if (const CommitGraphRow *commit = table->historyModel()->commitAt(row); commit && commit->commit.oid() == oid)
                return row;
        return -1;
    };
    ASSERT_TRUE(test::eventually([&] { return rowOf(first) >= 0 && state.history().selectedCommit.get(); }));
    // Fixes the starting point: with the second commit selected, finding the first selected after
    // the click proves that the click moved the selection.
    ASSERT_EQ(state.history().selectedCommit.get()->commit.oid(), second);
    // The box is in the viewport's coordinates, and a scrolling view gets its context menu events
    // through its viewport, so the event is sent there. The menu has to be shown without blocking:
    // if it ran its own loop, sendEvent would not return and the wait would never start.
    const auto rightClick = [](QAbstractItemView &view, const QRect &box) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, box.center(), view.viewport()->mapToGlobal(box.center()));
        QApplication::sendEvent(view.viewport(), &click);
        return test::eventually([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; });
    };
    // Wants the exact title on an enabled item, and gives false when no menu is open or none
    // matches. Triggering an action does not close its menu, so that is done by hand. Left open,
    // it would satisfy the next right click's wait in place of the new menu.
    const auto choose = [](const QString &title) {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (QAction *action : popup ? popup->actions() : QList<QAction *>())
            if (action->text() == title && action->isEnabled()) {
                action->trigger();
                popup->close();
                return true;
            }
        return false;
    };

    ASSERT_TRUE(rightClick(*table, table->visualRect(table->historyModel()->index(rowOf(first), 0))));
    EXPECT_EQ(state.history().selectedCommit.get()->commit.oid(), first);
    // Git decides how many characters the short form has, so it is asked for and not cut to a
    // fixed length.
    const QString shortFirst = repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("--short"), first});
    ASSERT_TRUE(choose(QStringLiteral("Checkout \"") + shortFirst + QStringLiteral("\" (Detached HEAD)")));
    EXPECT_TRUE(test::eventually([&] { return repository.headOid() == first && state.activeActivities.get().isEmpty(); }));
    // For a detached head git prints the word HEAD here, and otherwise the branch's name. The
    // commit id checked above cannot tell the two apart, as a branch moved to the same commit
    // would have it too.
    EXPECT_EQ(repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")}),
              QStringLiteral("HEAD"));

    SidebarOutline *outline = controller->sidebarOutline();
    const QString topic = QStringLiteral("local:br:refs/heads/topic");
    ASSERT_TRUE(test::eventually([&] { return outline->sidebarModel().indexOf(topic).isValid(); }));
    const QModelIndex topicRow = outline->sidebarModel().indexOf(topic);
    // The rectangle of a row scrolled out of sight lies outside the viewport, so the row is
    // brought into view before its rectangle is asked for.
    outline->scrollTo(topicRow);
    ASSERT_TRUE(rightClick(*outline, outline->visualRect(topicRow)));
    ASSERT_TRUE(choose(QStringLiteral("Pin \"topic\"")));
    // Reads the pin from the session's branches and not from the sidebar, so it shows that the
    // command reached the state. A missing branch counts as not yet pinned.
    EXPECT_TRUE(test::eventually([&] {
        for (const BranchInfo &branch : state.session().branches.get())
            if (branch.name == QLatin1String("topic"))
                return branch.isPinned;
        return false;
    }));
}

TEST_F(RealWindow, MenuKeysWorkBeforeTheirMenuWasOpened)
{
    AppState &state = *controller->state();
    ASSERT_TRUE(test::eventually([&] { return state.appMode.get() == AppViewMode::repositoryWorkspace; }));

    // The window has taken in the open repository once its items follow it; no menu was opened.
    ASSERT_TRUE(test::eventually([&] { return menu->action(QStringLiteral("New Branch…"))->isEnabled(); }));
    press(QKeySequence(QStringLiteral("Ctrl+B")));
    ASSERT_TRUE(test::eventually([&] { return controller->sheets()->activeSheet() != nullptr; }));
    EXPECT_EQ(controller->sheets()->activeSheet()->windowTitle(), QStringLiteral("Create New Branch"));
    endSheet();

    press(QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    ASSERT_TRUE(test::eventually([&] { return controller->sheets()->activeSheet() != nullptr; }));
    // This sheet is known by its type, so its title may change without breaking the test.
    EXPECT_NE(qobject_cast<BranchPickerSheet *>(controller->sheets()->activeSheet()), nullptr);
    endSheet();

    // Back from the history goes to the home; forward comes back.
    press(QKeySequence(QStringLiteral("Ctrl+[")));
    EXPECT_TRUE(test::eventually([&] { return state.appMode.get() == AppViewMode::repositoriesHome; }));
    press(QKeySequence(QStringLiteral("Ctrl+]")));
    EXPECT_TRUE(test::eventually([&] { return state.appMode.get() == AppViewMode::repositoryWorkspace; }));
}

// The undo key reaches its command wherever the focus is, but in a text field: in the stash list, and
// right after the reflog's reset question was answered.
TEST_F(RealWindow, UndoKeyWorksFromTheStashListAndAfterTheReflogsQuestion)
{
    AppState &state = *controller->state();
    const QKeySequence undoKeys(QStringLiteral("Ctrl+Alt+Z"));
    ASSERT_EQ(menu->action(CommandId::undoGit)->shortcut(), undoKeys);
    // Clears the status and the error first, so that a message from an earlier step cannot pass
    // for an answer to this key press. The fragment "ndo" matches both "Undo" and "undo", and an
    // error counts as well, since it too shows that the command was tried.
    const auto undoRuns = [&] {
        state.statusMessage = QString();
        state.lastError = std::nullopt;
        press(undoKeys);
        // Whether the step could be undone is the journal's concern; that it was tried is the key's.
        return test::eventually([&] {
            const QString &status = state.statusMessage.get();
            return status.startsWith(QStringLiteral("Undid")) || status.contains(QStringLiteral("ndo")) ||
                   state.lastError.get().has_value();
        });
    };

    repository.writeFile(QStringLiteral("a.txt"), "stashed\n");
    ASSERT_TRUE(test::finishes([&](auto done) { state.session().refreshWorkingCopyAndRefs(done); }));
    WindowActions::stash(state);
    ASSERT_TRUE(test::eventually([&] { return !state.session().stashes.get().isEmpty(); }));
    controller->selectSection(WorkspaceSection::of(Kind::stashes));
    ASSERT_TRUE(test::eventually([&] { return qobject_cast<StashesWorkspaceView *>(shownScreen()) != nullptr; }));
    auto *list = shownScreen()->findChild<StashListView *>();
    ASSERT_NE(list, nullptr);
    list->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::finishes([&](auto done) { state.session().refreshWorkingCopyAndRefs(done); }));
    // Set after the refresh, so that the refresh cannot replace it, and before the key press, as
    // the undo item is disabled while there is no label.
    state.operations().latestUndoLabel = QStringLiteral("Stash");
    EXPECT_TRUE(undoRuns()) << "from the stash list: " << state.statusMessage.get().toStdString();

    controller->selectSection(WorkspaceSection::of(Kind::reflog));
    ASSERT_TRUE(test::eventually([&] { return qobject_cast<ReflogWorkspaceView *>(shownScreen()) != nullptr; }));
    auto *reflog = qobject_cast<ReflogWorkspaceView *>(shownScreen());
    const qsizetype asked = harness.states.confirmer->alerts.size();
    // The signal is emitted in place of a click in the view, so what is tested starts at the
    // window's handling of the request. The target is the commit that HEAD already names, so the
    // branch stays where it is, while the question is still asked and answered.
    emit reflog->resetRequested(repository.headOid(), ResetMode::mixed);
    ASSERT_TRUE(test::eventually([&] { return harness.states.confirmer->alerts.size() == asked + 1; }));
    ASSERT_TRUE(test::eventually([&] { return state.activeActivities.get().isEmpty(); }));
    // The step's label as the refresh after it would read it from the journal.
    ASSERT_TRUE(test::finishes([&](auto done) { state.session().refreshWorkingCopyAndRefs(done); }));
    state.operations().latestUndoLabel = QStringLiteral("Reset");
    EXPECT_TRUE(undoRuns()) << "after the reset question: " << state.statusMessage.get().toStdString() << " enabled "
                            << menu->action(CommandId::undoGit)->isEnabled() << " focus "
                            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
                            << " active " << (QApplication::activeWindow() == window);
}

TEST_F(RealWindow, ComposerSetUpButtonOpensTheSettings)
{
    // The button is found by its object name, not its text, and clicked through its own method, so
    // this shows that the composer's request reaches the window, not that the button can be hit
    // with the mouse.
    controller->selectSection(WorkspaceSection::of(Kind::workingCopy));
    ASSERT_TRUE(test::eventually([&] { return qobject_cast<WorkingCopyScreen *>(shownScreen()) != nullptr; }));
    auto *screen = qobject_cast<WorkingCopyScreen *>(shownScreen());
    auto *setUp = screen->composer()->findChild<QToolButton *>(QStringLiteral("aiMessage"));
    ASSERT_NE(setUp, nullptr);
    setUp->click();
    EXPECT_TRUE(test::eventually([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<SettingsWindow *>(top) && top->isVisible())
                return true;
        return false;
    }));
}

} // namespace
} // namespace brindlemoor

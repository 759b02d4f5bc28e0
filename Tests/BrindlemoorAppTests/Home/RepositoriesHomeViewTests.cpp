// The repositories home over a real store: its rows with live summaries (a repository ahead, behind
// and changed, a missing folder, a folder that is no repository), the folder sidebar and its menu,
// selection and opening by mouse and keyboard, the repository menu, the status area, the new-folder
// sheet, drops of folders and addresses, and the screens rendered light and dark.

#include "Home/HomeDropBox.h"
#include "Home/HomeStatusArea.h"
#include "Home/HomeRowDelegates.h"
#include "Home/RepositoriesHomeView.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/WindowFixture.h"
#include "Sheets/CloneRepositorySheet.h"
#include "Commands/SheetPresenter.h"
#include "Models/HomeSidebarModel.h"
#include "Models/RepositoryListModel.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "State/Session/SessionState.h"

#include "State/StateTestSupport.h"

#include "ScreenCapture.h"
#include "Support/TemporaryDirectory.h"
#include "TestRepository.h"

#include <QApplication>
#include <QToolTip>
#include <QHelpEvent>
#include <QAccessible>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace brindlemoor {
namespace {

using test::eventually;

// Separators come out as "-", so comparing one list checks a menu's titles, their order and their
// grouping together.
QStringList actionTitles(const QMenu &menu)
{
    QStringList titles;
    for (const QAction *action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// Matches the whole visible text, so a title ending in "…" must be given with that character.
// Gives nullptr when no action has the title; the tests call straight through the result, so a
// renamed menu entry has to be renamed here as well.
QAction *actionNamed(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// GoogleTest builds a new fixture object for each test, so folders, bookmarks and selection
// changed by one test don't reach the next. The tests act through the view or through the state
// and then read the other side, running the event loop in between where an update may be queued.
class HomeView : public ::testing::Test {
protected:
    // Builds the repositories on disk first, then the store's entries, then the summaries and last
    // the view, as each stage reads the one before. A failed ASSERT here keeps the test body from
    // running, so the tests can use state and view without checking them.
    void SetUp() override
    {
        // "app": one commit ahead of its upstream, two behind, one changed file.
        app.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
        // The name is read back, not assumed, because the checkout, the remote ref and the
        // upstream below must all name the branch the repository really started on.
        const QString branch = app.currentBranch();
        (void)app.addBareRemote();
        // Both sides grow from "base": this branch gets two commits, and the starting branch then
        // gets one of its own, so the histories diverge and neither contains the other.
        app.createBranch(QStringLiteral("theirs"));
        app.checkout(QStringLiteral("theirs"));
        app.commitFile(QStringLiteral("t.txt"), "1\n", QStringLiteral("theirs one"));
        app.commitFile(QStringLiteral("t.txt"), "2\n", QStringLiteral("theirs two"));
        app.checkout(branch);
        app.commitFile(QStringLiteral("o.txt"), "o\n", QStringLiteral("ours"));
        // Points the remote-tracking ref at "theirs" by hand, without a push or fetch. Measured
        // against it, the local branch has "ours" alone (1 ahead) and lacks "theirs one" and
        // "theirs two" (2 behind).
        app.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/") + branch, QStringLiteral("theirs")});
        // Git accepts only an existing ref as upstream, so this follows the update-ref. Without an
        // upstream there would be nothing to count ahead or behind against.
        app.git({QStringLiteral("branch"), QStringLiteral("--set-upstream-to=origin/") + branch});
        // A tracked file rewritten and left uncommitted is the "1 changed" of the label. It comes
        // after the last commit and checkout, so that neither takes the change up or trips over
        // it.
        app.writeFile(QStringLiteral("a.txt"), "changed\n");
        plain.commitFile(QStringLiteral("p.txt"), "p\n", QStringLiteral("first"));
        // The folder must exist without being a repository, which sets it apart from missingPath,
        // which the fixture never creates. mkpath also succeeds when the folder is already there.
        QDir().mkpath(notRepository.path());

        state = harness.started();
        ASSERT_TRUE(state);
        // Work is kept for its id, which the filter, move and drop tests use. Clients gets no
        // repository and serves as the empty folder; though created second, it is expected first
        // in the sidebar and in the menus.
        work = state->store()->createFolder(QStringLiteral("Work"));
        (void)state->store()->createFolder(QStringLiteral("Clients"));
        (void)state->store()->upsertBookmark(QStringLiteral("app"), app.path(), work.id);
        (void)state->store()->upsertBookmark(QStringLiteral("plain"), plain.path(), std::nullopt);
        (void)state->store()->upsertBookmark(QStringLiteral("not-a-repository"), notRepository.path(), std::nullopt);
        (void)state->store()->upsertBookmark(QStringLiteral("gone"), missingPath, std::nullopt);
        // The entries above went straight into the store, past HomeState, so its lists must be
        // read again before the summaries are asked for.
        state->home().reloadFoldersAndBookmarks();
        bool summarised = false;
        // The refresh reports through a callback, so the test waits for the flag. Building the
        // view only afterwards means its first rows already carry branch and counts.
        state->home().refreshAllRepoSummaries([&] { summarised = true; });
        ASSERT_TRUE(eventually([&] { return summarised; }));
        view = std::make_unique<RepositoriesHomeView>(*state);
        view->resize(1100, 700);
        view->show();
        QCoreApplication::processEvents();
    }

    // An unknown name records a failure and returns an empty bookmark. ADD_FAILURE is used because
    // the fatal macros, such as FAIL, return without a value and so don't compile in a function
    // that returns one.
    [[nodiscard]] RepoBookmark bookmarkNamed(const QString &name) const
    {
        for (const RepoBookmark &bookmark : state->home().bookmarks.get()) {
            if (bookmark.name == name)
                return bookmark;
        }
        ADD_FAILURE() << name.toStdString();
        return {};
    }
    // Read from the view's model, not from the state, so the folder filter and the search have
    // already been applied. The order is the order on screen.
    [[nodiscard]] QStringList listedNames() const
    {
        QStringList names;
        for (const RepoBookmark &bookmark : view->repositoryModel()->bookmarks())
            names.append(bookmark.name);
        return names;
    }
    // Two leading spaces stand for an indented row, so one string list checks nesting, order and
    // spoken text. A repository inside Work reads "  app, branch …", while one under Other has no
    // indent.
    [[nodiscard]] QStringList sidebarRows() const
    {
        QStringList rows;
        for (const HomeSidebarModel::Row &row : view->sidebarModel()->rows())
            rows.append((row.indented ? QStringLiteral("  ") : QString()) + row.accessibleText);
        return rows;
    }
    // Gives -1 for a name the list doesn't show at the moment, for instance one hidden by the
    // filter, so look rows up while they are listed.
    [[nodiscard]] int listRow(const QString &name) const { return int(listedNames().indexOf(name)); }
    // Clicks 60 pixels in from the row's left edge. In the sidebar that lands on the folder's
    // name, past the chevron, which the filter test hits at 20 pixels. Events run afterwards so
    // that the view has caught up when the caller checks it.
    void clickRow(QListView *list, int row, bool twice = false)
    {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const QPoint at(rect.x() + 60, rect.center().y());
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    // Opening finishes some time after the click or key, so this polls until the mode has changed
    // and a worktree root is set. The root is compared as a folder, not as text, so two spellings
    // of one path still match.
    [[nodiscard]] bool opened(const QString &path) const
    {
        return eventually([&] {
            const std::optional<QString> root = state->session().currentWorktreeRoot();
            return state->appMode.get() == AppViewMode::repositoryWorkspace && root &&
                   SessionState::isSameFolder(*root, path);
        });
    }

    // Members are destroyed in reverse order: the view goes before the state it refers to, and the
    // state before the harness and the folders on disk. Keep that order when adding members.
    test::StateHarness harness;
    test::TestRepository app = test::TestRepository::init();
    test::TestRepository plain = test::TestRepository::init();
    test::TemporaryDirectory scratch{QStringLiteral("home")};
    test::TemporaryDirectory notRepository{QStringLiteral("loose-folder")};
    // Must stay below scratch, whose path it is built from. It is only a path: nothing creates the
    // folder, which makes "gone" the missing repository.
    const QString missingPath = scratch.filePath(QStringLiteral("gone"));
    std::unique_ptr<AppState> state;
    RepoGroupFolder work;
    std::unique_ptr<RepositoriesHomeView> view;
};

TEST_F(HomeView, RowsShowTheSummariesAndTheSidebarTheFolders)
{
    // In the store's order, which the bookmarks made within one second leave open.
    QStringList stored;
    for (const RepoBookmark &bookmark : state->home().bookmarks.get())
        stored.append(bookmark.name);
    EXPECT_EQ(listedNames(), stored);
    EXPECT_EQ(stored.size(), 4);
    EXPECT_EQ(view->listTitle()->text(), QStringLiteral("All Repositories"));
    EXPECT_EQ(view->listCount()->text(), QStringLiteral("4"));
    RepositoryListModel &model = *view->repositoryModel();
    const QString branch = app.currentBranch();
    // The counts follow from SetUp: a.txt rewritten, "ours" ahead, and the two commits on "theirs"
    // behind. Change the commits there and this text changes too.
    const QString appLabel = QStringLiteral("app, branch ") + branch + QStringLiteral(", 1 changed, 1 ahead, 2 behind");
    EXPECT_EQ(model.index(listRow(QStringLiteral("app"))).data(Qt::AccessibleTextRole).toString(), appLabel);
    // Neither the plain folder nor the missing one has a summary.
    EXPECT_EQ(model.index(listRow(QStringLiteral("not-a-repository"))).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("not-a-repository"));
    EXPECT_FALSE(model.index(listRow(QStringLiteral("gone"))).data(RepositoryListModel::HasSummaryRole).toBool());
    // Shown first, the first row is selected and every folder expanded.
    EXPECT_EQ(view->selectedRepoPath(), state->home().bookmarks->first().path);
    // Builds the expected rows under Other in the store's order. The plain repository has a branch
    // but no changes and no upstream, so its label ends after the branch; app is left out because
    // it is listed under Work.
    QStringList others;
    for (const QString &name : stored) {
        if (name == QLatin1String("plain"))
            others.append(QStringLiteral("plain, branch ") + branch);
        else if (name != QLatin1String("app"))
            others.append(name);
    }
    EXPECT_EQ(sidebarRows(), (QStringList{"Folder Clients, 0 repositories", "Folder Work, 1 repository", "  " + appLabel,
                                          "Other"} +
                              others));
    // isVisibleTo asks whether the button would show within the view, whatever the state of the
    // window around it. With no folder filter set there is nothing to go back from, so the button
    // is hidden.
    EXPECT_FALSE(view->showAllButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->isShowingDropZone());
    EXPECT_TRUE(test::layoutFaults(*view).isEmpty()) << test::layoutFaults(*view).join(QLatin1Char('\n')).toStdString();
}

TEST_F(HomeView, FolderFilterSearchAndDropZoneToggle)
{
    QListView *sidebar = view->sidebarList();
    // Rows are looked up by kind and id, because a folder's position shifts as folders above it
    // expand, collapse or appear.
    clickRow(sidebar, view->sidebarModel()->rowOf(HomeSidebarModel::RowKind::folder, work.id));
    EXPECT_EQ(state->home().selectedFolderFilterId.get(), work.id);
    QCoreApplication::processEvents();
    EXPECT_EQ(listedNames(), QStringList{"app"});
    EXPECT_EQ(view->listTitle()->text(), QStringLiteral("Work"));
    ASSERT_TRUE(view->showAllButton()->isVisibleTo(view.get()));
    // The button counts the whole collection, not the filtered list: Work shows one row, yet the
    // text says 4.
    EXPECT_EQ(view->showAllButton()->text(), QStringLiteral("All (4)"));
    // The empty folder shows the drop zone, and its own name again clears the filter.
    const QString clients = view->sidebarModel()->rows().at(0).id;
    clickRow(sidebar, 0);
    EXPECT_TRUE(view->isShowingDropZone());
    clickRow(sidebar, 0);
    EXPECT_FALSE(state->home().selectedFolderFilterId->has_value());
    EXPECT_FALSE(view->isShowingDropZone());

    // The chevron collapses; a new folder expands every folder again.
    const int workRow = view->sidebarModel()->rowOf(HomeSidebarModel::RowKind::folder, work.id);
    // At 20 pixels the click falls on the chevron, which collapses the folder without choosing it
    // as filter. The sidebar had 7 rows, namely Clients, Work, app, Other and three repositories;
    // without app 6 are left.
    const QRect rect = sidebar->visualRect(view->sidebarModel()->index(workRow));
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, QPoint(rect.x() + 20, rect.center().y()));
    EXPECT_FALSE(view->expandedFolders().contains(work.id));
    EXPECT_EQ(view->sidebarModel()->rows().size(), 6);
    state->home().createFolder(QStringLiteral("New"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->expandedFolders().contains(work.id));

    // The drop zone also stands in for a search without a match, even though bookmarks exist. The
    // next query, "plain", finds one row and brings the list back.
    state->home().repoSearchQuery = QStringLiteral("nomatchatall");
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->isShowingDropZone());
    state->home().repoSearchQuery = QStringLiteral("plain");
    QCoreApplication::processEvents();
    EXPECT_EQ(view->listCount()->text(), QStringLiteral("1"));
    EXPECT_EQ(view->dropZoneToggle()->accessibleName(), QStringLiteral("Show Drop Zone"));
    // Here the drop zone is asked for while the list has a row to show, so it is the user's choice
    // and not the empty list that puts it up. The button's texts name what the next click would
    // show.
    view->dropZoneToggle()->click();
    EXPECT_TRUE(view->isShowingDropZone());
    EXPECT_EQ(view->dropZoneToggle()->toolTip(), QStringLiteral("Show Repository List"));
    // A click on a sidebar repository brings the list back.
    clickRow(sidebar, view->sidebarModel()->rowOf(HomeSidebarModel::RowKind::repository, plain.path()));
    EXPECT_FALSE(view->isShowingDropZone());

    // Deleting the viewed folder clears the filter; its repository goes among the others.
    state->home().selectedFolderFilterId = work.id;
    state->home().deleteFolder(work.id);
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->home().selectedFolderFilterId->has_value());
    EXPECT_EQ(bookmarkNamed(QStringLiteral("app")).folderId, std::nullopt);
}

TEST_F(HomeView, ClicksSelectAndDoubleClicksOpen)
{
    QListView *list = view->repositoryList();
    clickRow(list, listRow(QStringLiteral("plain")));
    EXPECT_EQ(view->selectedRepoPath(), plain.path());
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoriesHome);
    // A click on another row within the interval only moves the selection.
    clickRow(list, listRow(QStringLiteral("not-a-repository")));
    EXPECT_EQ(view->selectedRepoPath(), notRepository.path());
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoriesHome);
    clickRow(list, listRow(QStringLiteral("plain")), true);
    EXPECT_TRUE(opened(plain.path()));
}

TEST_F(HomeView, ARowOffersOpenRepositoryAndItsChevronSaysWhatItOpens)
{
    QListView *list = view->repositoryList();
    const int row = listRow(QStringLiteral("plain"));
    const QModelIndex index = list->model()->index(row, 0);
    // Asks for the same interface a screen reader gets. Rows are its children by row number and
    // the chevron is a child of its row, so both can be found and activated without the mouse.
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(rows);
    QAccessibleInterface *item = rows->child(row);
    ASSERT_TRUE(item && item->actionInterface());
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), index.data(Qt::AccessibleTextRole).toString());
    EXPECT_EQ(rows->indexOfChild(item), row);
    EXPECT_EQ(item->actionInterface()->actionNames(), QStringList{QStringLiteral("Open Repository")});
    QAccessibleInterface *chevron = item->child(0);
    ASSERT_TRUE(chevron);
    EXPECT_EQ(chevron->role(), QAccessible::Button);
    EXPECT_EQ(chevron->text(QAccessible::Name), QStringLiteral("Open plain"));

    // The delegate itself works out where the chevron lies, so the test follows a change of its
    // layout. The help event is sent directly, which spares the wait for a real hover.
    const QPoint onChevron = RepositoryRowDelegate::chevronRect(list->visualRect(index)).center();
    QHelpEvent help(QEvent::ToolTip, onChevron, list->viewport()->mapToGlobal(onChevron));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Open Repository"));
    // The tool tip is shared by the whole application, so it is hidden before it can linger into
    // later checks.
    QToolTip::hideText();

    // A home left behind shows no row to a reader.
    EXPECT_FALSE(item->state().invisible);
    EXPECT_FALSE(chevron->state().invisible);
    // Hides the view while the two interfaces are still held: they must report the current
    // visibility and not the one they were fetched with. The view is shown again before the row's
    // action is tried.
    view->hide();
    EXPECT_TRUE(item->state().invisible);
    EXPECT_TRUE(chevron->state().invisible);
    view->show();

    item->actionInterface()->doAction(QStringLiteral("Open Repository"));
    EXPECT_TRUE(opened(plain.path()));
}

TEST_F(HomeView, ReturnOpensTheSelectionEvenWhenTheSearchHidesIt)
{
    QListView *list = view->repositoryList();
    // Bookmarks added within the same instant may list in either order: step towards a neighbour.
    const int row = listRow(QStringLiteral("plain"));
    // With four rows and "plain" in the last one, row 3, 3 + 1 < 4 is false, so the test steps up
    // to row 2 and back down. Anywhere else it steps down and back up, and so never runs off the
    // list's end.
    const bool hasRowBelow = row + 1 < listedNames().size();
    const QString neighbour = listedNames().at(hasRowBelow ? row + 1 : row - 1);
    clickRow(list, row);
    EXPECT_EQ(view->selectedRepoPath(), plain.path());
    QTest::keyClick(list, hasRowBelow ? Qt::Key_Down : Qt::Key_Up); // the keyboard moves the selection on
    EXPECT_EQ(view->selectedRepoPath(), bookmarkNamed(neighbour).path);
    QTest::keyClick(list, hasRowBelow ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(view->selectedRepoPath(), plain.path());
    // The selection is held as a path and not as a row, so it outlives the search that takes
    // "plain" off the list. Return must then open "plain", not "app", the only row still listed.
    state->home().repoSearchQuery = QStringLiteral("app");
    QCoreApplication::processEvents();
    ASSERT_EQ(listedNames(), QStringList{"app"});
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(opened(plain.path()));
}

TEST_F(HomeView, ReturnWithoutSelectionTravelsOn)
{
    // A view never shown has selected nothing.
    RepositoriesHomeView unshown(*state);
    // Sent directly, because an unshown view can't have the keyboard focus. A key event nobody
    // accepts is offered on to the parents; finding it still unaccepted shows that the view didn't
    // swallow Return when it had nothing to open.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(unshown.repositoryList(), &press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_FALSE(unshown.selectedRepoPath().has_value());
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoriesHome);
}

TEST_F(HomeView, RepositoryMenuMovesRemovesAndMatchesTheSidebars)
{
    const RepoBookmark plainBookmark = bookmarkNamed(QStringLiteral("plain"));
    std::unique_ptr<QMenu> menu = view->repoContextMenu(plainBookmark, view.get());
    EXPECT_EQ(actionTitles(*menu), (QStringList{"Open Repository", "Move to Folder", "-", "Show in File Manager",
                                                "Remove Bookmark"}));
    QMenu *move = actionNamed(*menu, QStringLiteral("Move to Folder"))->menu();
    EXPECT_EQ(actionTitles(*move), (QStringList{"None (Ungrouped)", "-", "Clients", "Work"}));
    // Work is the viewed folder while "plain" moves into it and out again, so the list has to gain
    // and lose the row without the filter being chosen anew.
    state->home().selectedFolderFilterId = work.id;
    actionNamed(*move, QStringLiteral("Work"))->trigger();
    QCoreApplication::processEvents();
    QStringList inWork = listedNames();
    // Sorted before comparing, since the store's order of bookmarks made within the same second
    // isn't fixed.
    inWork.sort();
    EXPECT_EQ(inWork, (QStringList{"app", "plain"}));
    // Moved out of the viewed folder, the row leaves at once.
    std::unique_ptr<QMenu> again = view->repoContextMenu(bookmarkNamed(QStringLiteral("plain")), view.get());
    actionNamed(*actionNamed(*again, QStringLiteral("Move to Folder"))->menu(), QStringLiteral("None (Ungrouped)"))
        ->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(listedNames(), QStringList{"app"});

    // The menu is a temporary held by a unique_ptr. It lives until the end of the whole statement,
    // so the action is still valid when it is triggered.
    actionNamed(*view->repoContextMenu(bookmarkNamed(QStringLiteral("app")), view.get()), QStringLiteral("Remove Bookmark"))
        ->trigger();
    QCoreApplication::processEvents();
    // With app gone, Work is empty and shows the drop zone. Removing a bookmark drops the entry
    // and its summary but leaves the repository's folder on disk.
    EXPECT_TRUE(view->isShowingDropZone());
    EXPECT_TRUE(QFileInfo::exists(app.path()));
    EXPECT_FALSE(state->home().repoSummaries->contains(app.path()));

    const RepoGroupFolder clients = state->home().folders->first();
    EXPECT_EQ(actionTitles(*view->folderContextMenu(clients, view.get())),
              (QStringList{"Add Local Repository Here…", "Clone Repository Here…", "-", "Delete Folder"}));
    QSignalSpy clone(view.get(), &RepositoriesHomeView::cloneRequested);
    actionNamed(*view->folderContextMenu(clients, view.get()), QStringLiteral("Clone Repository Here…"))->trigger();
    ASSERT_EQ(clone.count(), 1);
    // The signal carries the address first and the folder second. Here the folder comes from the
    // menu that was opened, so the clone can be filed under Clients although Work is the viewed
    // folder.
    EXPECT_EQ(clone.at(0).at(1).value<std::optional<QString>>(), clients.id);
}

TEST_F(HomeView, StatusAreaShowsActivityThenErrorThenMessage)
{
    HomeStatusArea &area = *view->statusArea();
    EXPECT_EQ(area.shownLine(), HomeStatusArea::Line::none);
    EXPECT_FALSE(area.isVisibleTo(view.get()));
    // A message, an error and three activities are all pending at once, so the line shown reveals
    // which of them takes precedence.
    state->transientStatusMessage = QStringLiteral("Added app");
    state->lastError = QStringLiteral("Something failed");
    std::vector<QUuid> activities;
    for (const char *title : {"One", "Two", "Three"})
        activities.push_back(state->beginActivity(QString::fromLatin1(title), 0.5, 0));
    harness.clock->advance(std::chrono::milliseconds(10));
    QCoreApplication::processEvents();
    ASSERT_EQ(area.shownLine(), HomeStatusArea::Line::activity);
    // The latest activity gives the text and the others are only counted: of One, Two and Three,
    // "Three" is shown with "+2". The progress of 0.5 is checked as half the bar's maximum,
    // whatever scale the bar uses.
    EXPECT_EQ(area.shownText(), QStringLiteral("Three"));
    EXPECT_EQ(area.countLabel()->text(), QStringLiteral("+2"));
    EXPECT_EQ(area.progressBar()->value(), area.progressBar()->maximum() / 2);
    test::saveScreens(*view, QStringLiteral("home-activity"), QSize(1100, 700));
    for (const QUuid &activity : activities)
        state->endActivity(activity, std::nullopt);
    // Set again so that a message is waiting beside the error once the activities have ended. The
    // error must still win, and dismissing it must uncover the message.
    state->transientStatusMessage = QStringLiteral("Added app");
    QCoreApplication::processEvents();
    ASSERT_EQ(area.shownLine(), HomeStatusArea::Line::error);
    test::saveScreens(*view, QStringLiteral("home-error"), QSize(1100, 700));
    area.dismissButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(area.shownLine(), HomeStatusArea::Line::message);
}

TEST_F(HomeView, NewFolderSheetCreatesAndReportsADuplicate)
{
    QMenu *menu = view->addMenuButton()->menu();
    EXPECT_EQ(actionTitles(*menu), (QStringList{"New Folder…", "-", "Add Local Repository…", "Create New Repository…",
                                                "Clone Git Repository…"}));
    // Runs the whole sheet once: open it from the menu, press Return on the empty field, which
    // must do nothing, then type and press Return. The sheet must be gone afterwards whether the
    // folder was created or refused.
    const auto typeAndReturn = [&](const QString &name) {
        actionNamed(*menu, QStringLiteral("New Folder…"))->trigger();
        QDialog *sheet = view->newFolderSheet();
        EXPECT_TRUE(sheet && sheet->isVisible());
        auto *field = sheet->findChild<QLineEdit *>();
        QTest::keyClick(field, Qt::Key_Return); // nothing typed: the sheet stays
        EXPECT_TRUE(sheet->isVisible());
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_FALSE(view->newFolderSheet());
    };
    typeAndReturn(QStringLiteral("  OSS "));
    // The typed "  OSS " is stored without its outer spaces and sorts between Clients and Work, at
    // index 1. Its sidebar row is 1 as well, because Clients above it has no repositories that
    // would take up rows.
    EXPECT_EQ(view->sidebarModel()->rowOf(HomeSidebarModel::RowKind::folder, state->home().folders->at(1).id), 1);
    EXPECT_EQ(state->home().folders->at(1).name, QStringLiteral("OSS"));
    // Work exists already, so the count stays at 3. The refusal shows as an error in the status
    // area and not in the sheet, which has closed by then.
    typeAndReturn(QStringLiteral("Work"));
    EXPECT_EQ(state->home().folders->size(), 3);
    EXPECT_EQ(view->statusArea()->shownLine(), HomeStatusArea::Line::error);

    // Cancel comes first and the default last, both plain text without the style's icons.
    actionNamed(*menu, QStringLiteral("New Folder…"))->trigger();
    // findChildren follows the object tree, not the screen, so the buttons are sorted by their x
    // position before their order is checked.
    QList<QPushButton *> buttons = view->newFolderSheet()->findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons.at(0)->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(buttons.at(1)->text(), QStringLiteral("Create"));
    EXPECT_TRUE(buttons.at(1)->isDefault());
    for (const QPushButton *button : buttons)
        EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);

    // Escape closes without creating.
    QTest::keyClicks(view->newFolderSheet()->findChild<QLineEdit *>(), QStringLiteral("Other"));
    QTest::keyClick(view->newFolderSheet()->findChild<QLineEdit *>(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->home().folders->size(), 3);
}

TEST_F(HomeView, DroppedFoldersAreAddedIntoTheViewedFolderAndOpened)
{
    auto dropped = test::TestRepository::init();
    // The file lies in a subfolder so that "src" exists and can be dropped in place of the root.
    // The repository opened and bookmarked must be the one that contains it.
    dropped.commitFile(QStringLiteral("src/x.txt"), "x\n", QStringLiteral("first"));
    state->home().selectedFolderFilterId = work.id;
    QCoreApplication::processEvents();
    ASSERT_FALSE(view->isShowingDropZone()); // dropping onto the list works as onto the drop zone

    // The drag events only point at this data, so it must outlive both of them. Two folders are
    // offered, and "src" comes first.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped.filePath(QStringLiteral("src"))), QUrl::fromLocalFile(plain.path())});
    QWidget *pane = view->contentPane();
    const QPoint centre = pane->rect().center();
    // Entering and dropping are sent as separate events, as Qt delivers them in a real drag: the
    // first must switch the drop highlight on, the second must switch it off again.
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(view->isDropTargeted());
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(view->isDropTargeted());
    EXPECT_TRUE(opened(dropped.path()));
    // The bookmark is named after the repository's root folder, not after the "src" that was
    // dropped, and goes into Work because that folder is being viewed.
    const RepoBookmark added = bookmarkNamed(QFileInfo(dropped.path()).fileName());
    EXPECT_EQ(added.folderId, work.id);
    // Only the first readable item is taken.
    EXPECT_EQ(bookmarkNamed(QStringLiteral("plain")).folderId, std::nullopt);
}

TEST_F(HomeView, DroppedNonRepositoryAddressesAndOtherText)
{
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(notRepository.path())});
    // True means only that the drop was taken. Whether the folder is a repository is found out
    // later and reported as a status message, hence the wait on the next line.
    EXPECT_TRUE(view->handleDrop(folder));
    ASSERT_TRUE(eventually([&] { return state->statusMessage->startsWith(QStringLiteral("Not a Git repository: ")); }));
    EXPECT_EQ(state->statusMessage.get(),
              QStringLiteral("Not a Git repository: ") + QFileInfo(notRepository.path()).fileName());
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoriesHome);

    QSignalSpy clone(view.get(), &RepositoriesHomeView::cloneRequested);
    state->home().selectedFolderFilterId = work.id;
    QMimeData address;
    // The address arrives as plain text here, as when dragged from a text field, while the next
    // case passes it as a URL. Both must end in the same clone request.
    address.setText(QStringLiteral("https://git.example.org/team/tool.git"));
    ASSERT_TRUE(view->handleDrop(address));
    ASSERT_EQ(clone.count(), 1);
    // An address goes on as it is encoded.
    QMimeData encoded;
    encoded.setUrls({QUrl(QStringLiteral("https://git.example.org/team/my%20repo.git"))});
    ASSERT_TRUE(view->handleDrop(encoded));
    ASSERT_EQ(clone.count(), 2);
    // The "%20" must come through unchanged; decoded to a space, it would be a different address
    // from the one dropped.
    EXPECT_EQ(clone.at(1).at(0).toString(), QStringLiteral("https://git.example.org/team/my%20repo.git"));
    // Emptying the spy lets the same address be sent again as real drag events and checked at
    // index 0, apart from the direct calls above.
    clone.clear();
    QWidget *pane = view->contentPane();
    QDragEnterEvent entered(pane->rect().center(), Qt::CopyAction, &address, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &entered);
    EXPECT_TRUE(entered.isAccepted());
    QDropEvent drop(pane->rect().center(), Qt::CopyAction, &address, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(clone.count(), 1);
    EXPECT_EQ(clone.at(0).at(0).toString(), QStringLiteral("https://git.example.org/team/tool.git"));
    EXPECT_EQ(clone.at(0).at(1).value<std::optional<QString>>(), work.id);
    // Still the four bookmarks from SetUp: an address only asks for a clone, and the folder
    // without a repository was turned away.
    EXPECT_EQ(state->home().bookmarks->size(), 4);

    QMimeData words;
    words.setText(QStringLiteral("just some words"));
    // Text that is neither a folder nor an address is refused on entering already, so the pane
    // doesn't offer itself as a target, and a direct call returns false.
    QDragEnterEvent enter(pane->rect().center(), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(view->handleDrop(words));
}

TEST_F(HomeView, TheWindowHostsTheHomeAndItsSheets)
{
    // The fixture's view is dropped first, so that the window's own home is the only one reacting
    // to the shared state. The window is local and therefore goes before the state it points to.
    view.reset();
    MainWindowController window(state.get());
    auto *home = test::homeShownIn(window, QSize(1280, 800));
    ASSERT_TRUE(home);
    // Emitting the signal takes the place of the menu entry or the drop, so what is checked is
    // only the window's part: the request must open the clone sheet with the address filled in.
    emit home->cloneRequested(QStringLiteral("https://git.example.org/a.git"), work.id);
    auto *sheet = qobject_cast<CloneRepositorySheet *>(window.sheets()->activeSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->addressField()->text(), QStringLiteral("https://git.example.org/a.git"));
    // Closed before the capture, so that the picture shows the home and not the sheet.
    window.sheets()->endActiveSheet();
    test::saveScreens(window, QStringLiteral("main-window-home-built"), QSize(1280, 800));
}

TEST_F(HomeView, Screens)
{
    (void)state->store()->upsertBookmark(
        QStringLiteral("a-repository-with-a-name-far-too-long-for-any-row-of-the-list-or-sidebar"),
        scratch.filePath(QStringLiteral("deep/nested/folders/that/make/the/path/long/enough/to/be/cut/in/the/middle")),
        work.id);
    // The long entry was written straight to the store, so the state must reload before the view
    // can list it. Its name and path are there to test how rows cut text that doesn't fit.
    state->home().reloadFoldersAndBookmarks();
    QCoreApplication::processEvents();
    clickRow(view->repositoryList(), listRow(QStringLiteral("plain")));
    test::saveScreens(*view, QStringLiteral("home"), QSize(1100, 700));
    // expandedTo takes the larger value for width and height separately: a hint of 600 × 500 would
    // give 715 × 500. The picture is thus never smaller than the view's own minimum.
    test::saveScreens(*view, QStringLiteral("home-minimum"), view->minimumSizeHint().expandedTo(QSize(715, 420)));
    state->home().repoSearchQuery = QStringLiteral("nomatchatall");
    QCoreApplication::processEvents();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(plain.path())});
    // The drag enters and neither leaves nor drops, so the highlight stays on while the screens
    // are captured. The check at the end confirms that the pictures show the targeted state.
    QDragEnterEvent enter(view->contentPane()->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->contentPane(), &enter);
    test::saveScreens(*view, QStringLiteral("home-drop-zone-targeted"), QSize(1100, 700));
    EXPECT_TRUE(view->dropBox()->isTargeted());
}

} // namespace
} // namespace brindlemoor

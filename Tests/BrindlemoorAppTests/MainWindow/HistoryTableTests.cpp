// The history screen over real repositories: paging through thousands of commits by scrolling, with
// the selection and the scroll position kept on every append and the list equal to one big page;
// rows that cannot be selected and the load-more button; the options menu and the first-parent
// toggle; the search scope and the debounced search of the window's search field; the screen with a
// graph of merges rendered light and dark.

#include "CommitViews/CommitInspectorView.h"
#include "CommitViews/HistoryRowDelegate.h"
#include "CommitViews/HistoryRowsAhead.h"
#include "Theme/MenuText.h"
#include "MainWindow/HistoryScreen.h"
#include "MainWindow/HistoryTable.h"
#include "MainWindow/OperationBanner.h"
#include "MainWindow/WorkingCopyScreen.h"
#include "CommitViews/CommitComposerView.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/WindowToolbar.h"
#include "Models/HistoryListModel.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/LaunchHistoryPage.h"
#include "State/Session/SessionState.h"
#include "Theme/RowMetrics.h"
#include "Theme/AppTheme.h"

#include "Git/RepositoryContext.h"
#include "History/HistoryLogStreamer.h"
#include "Repository/GitRepositoryService.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "ScreenCapture.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestRepository.h"
#include "ListValues.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace brindlemoor {
namespace {

// A main line of `commits` commits with a topic branch forked every 40 and merged back a few
// commits later, and two branches left open; made by fast-import, with dates a day apart from
// late 2023 into 2024 so groups cross a year boundary.
void importHistory(const test::TestRepository &repository, int commits)
{
    // The whole history is built as one fast-import stream in memory and fed to a single git
    // process at the end. Marks number the commits from 1 in stream order, so a parent is named by
    // its mark and 0 is free to mean "no parent". The two branches at the end fork from `mainTip -
    // 3` and `mainTip - 8`, so `commits` has to be at least nine for both marks to exist.
    QByteArray stream;
    const auto commit = [&](const QByteArray &ref, int mark, const QByteArray &subject, int from, int merge) {
        // The date follows from the mark, seven hours further on for each one, so a child is newer
        // than its parents. Date order and stream order therefore agree: mark 121 lies 35 days
        // after mark 1.
        const QByteArray when = QByteArray::number(1700000000 + qint64(mark) * 3600 * 7) + " +0000";
        // Marks divisible by three get the second author, so an author search has something to
        // tell apart. The number after `data` is the subject's length in bytes; fast-import reads
        // exactly that many, so a wrong count would make it take part of the subject for commands.
        stream += "commit " + ref + "\nmark :" + QByteArray::number(mark) + "\nauthor " +
                  (mark % 3 ? "Ann Example <ann@example.com> " : "Bo Sample <bo@example.com> ") + when +
                  "\ncommitter C <c@example.com> " + when + "\ndata " + QByteArray::number(subject.size()) + "\n" +
                  subject + "\n";
        // Without a `from` line a commit on a new branch has no parent. Just the first commit of
        // the main line comes here with 0.
        if (from)
            stream += "from :" + QByteArray::number(from) + "\n";
        // `from` has to come before `merge`: the first parent is the main line and the second the
        // topic, which is what a first-parent listing relies on.
        if (merge)
            stream += "merge :" + QByteArray::number(merge) + "\n";
        // Blobs make fast-import slow, so only small histories change a file.
        if (commits <= 400)
            stream += "M 644 inline file.txt\ndata " + QByteArray::number(QByteArray::number(mark).size()) + "\n" +
                      QByteArray::number(mark) + "\n";
        stream += "\n";
    };
    // `mark` counts all commits, while `mainTip` and `topicTip` hold the mark of each line's
    // newest commit. `topicTip` is 0 while no topic is open.
    int mark = 0;
    int mainTip = 0;
    int topicTip = 0;
    for (int i = 0; i < commits; ++i) {
        ++mark;
        // The topic commit leaves `mainTip` alone, so the main line goes on from the same parent.
        // At i = 5, mark 6 forks from mark 5; at i = 6, mark 7 also has parent 5; at i = 9, mark
        // 10 merges marks 9 and 6. The next round starts at i = 45.
        if (i % 40 == 5) {
            commit("refs/heads/topic", mark, "Topic work " + QByteArray::number(i), mainTip, 0);
            topicTip = mark;
        } else if (i % 40 == 9 && topicTip) {
            commit("refs/heads/main", mark, "Merge topic " + QByteArray::number(i), mainTip, topicTip);
            mainTip = mark;
            topicTip = 0;
        } else {
            commit("refs/heads/main", mark, "Change " + QByteArray::number(i) + ": tune the frobnicator", mainTip, 0);
            mainTip = mark;
        }
    }
    // These two commits take marks after the loop and are not merged, so main's history leaves
    // them out. With 30 commits, main ends at mark 30, this branch forks from mark 27 and the
    // release from mark 22. Once the last topic is merged, main reaches exactly `commits` commits,
    // and the tests count on that number.
    commit("refs/heads/feature/open-work", ++mark, "Open work on a side branch", mainTip - 3, 0);
    commit("refs/heads/release", ++mark, "Release candidate", mainTip - 8, 0);
    stream += "reset refs/heads/main\nfrom :" + QByteArray::number(mainTip) + "\n\n";
    stream += "reset refs/tags/v1.0\nfrom :" + QByteArray::number(mainTip - 2) + "\n\n";
    repository.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    // fast-import writes objects and refs but not the index or the working tree, so the checkout
    // is what puts main's files in place.
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("main")});
}

// A started window of `size` on a repository of `commits` imported commits, which it shows.
struct ImportedHistoryWindow {
    // Without a page size the harness's own preference stays as it is.
    ImportedHistoryWindow(int commits, QSize size, std::optional<HistoryCommitLimit> pageSize = std::nullopt)
    {
        importHistory(repository, commits);
        // The page size has to be stored before the state is started below, so that the state
        // comes up with it.
        if (pageSize)
            harness.storePreferences([&](AppPreferences &p) { p.historyCommitLimit = *pageSize; });
        state = harness.started();
        window = std::make_unique<MainWindowController>(state.get());
        window->resize(size);
        window->show();
        test::showRepository(*state, repository.path());
    }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // window goes before the state it points to, and the state before the repository and the
    // harness.
    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindowController> window;
};

QStringList oidsOf(const QList<CommitGraphRow> &rows)
{
    return test::valuesOf(rows, [](const CommitGraphRow &row) { return row.commit.oid(); });
}

// The fixture drives a history screen on its own, without a main window. `open` brings up the
// repository, the state and the screen, then `reload` lists the first page and waits until its
// selection has settled, so a test may click and compare at once after `open`.
class HistoryScreenTest : public test::RepositoryStateFixture {
protected:
    void open(int commits, HistoryCommitLimit pageSize = HistoryCommitLimit::fiveHundred)
    {
        importHistory(repository, commits);
        // As the page size is stored before the start, the first page already has the size the
        // test asked for.
        harness.storePreferences([&](AppPreferences &p) { p.historyCommitLimit = pageSize; });
        state = harness.started();
        test::showRepository(*state, repository.path());
        screen = std::make_unique<HistoryScreen>(*state, harness.confirmer);
        screen->resize(1100, 700);
        screen->show();
        reload();
    }
    void reload()
    {
        // The branch comes from the section being shown, so a reload lists what the screen is
        // about. The assertions below leave the function on failure, which is why it returns
        // nothing.
        state->history().reloadHistory(state->historySectionBranch());
        ASSERT_TRUE(pageLoaded());
        // The first commit is selected as it arrives, and the table then shows it.
        ASSERT_TRUE(test::eventually([&] {
            // The state's selection and the table's are compared by commit, since one can be set a
            // turn before the other. A test that read `selectedOid` without this wait could get an
            // empty string.
            return state->history().selectedCommit->has_value() && selectedOid() == state->history().selectedCommit->value().commit.oid();
        }));
    }
    [[nodiscard]] bool pageLoaded() const
    {
        // Both halves are needed: before a load starts nothing is loading either, and rows that
        // have already arrived do not mean their page is complete.
        return test::eventually([&] { return !state->history().isLoadingHistoryPage && !state->history().historyRows->isEmpty(); });
    }
    [[nodiscard]] HistoryTable &table() const { return *screen->table(); }
    [[nodiscard]] const HistoryListModel &model() const { return *table().historyModel(); }
    [[nodiscard]] QString selectedOid() const
    {
        // A header or the load-more row has no commit, so `commitAt` gives null there and the
        // result is an empty string, the same as with no selection at all.
        const std::optional<int> row = table().selectedRow();
        const CommitGraphRow *commit = row ? model().commitAt(*row) : nullptr;
        return commit ? commit->commit.oid() : QString();
    }
    void click(int row) const
    {
        // The click goes through the viewport as a user's would, so the table itself decides
        // whether the row may be selected. The rectangle is in viewport coordinates, so the row
        // has to be scrolled into view first.
        const QRect rect = table().visualRect(model().index(row, 0));
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, rect.center());
    }
    [[nodiscard]] QAction *menuItem(QMenu &menu, const QString &title) const
    {
        // The title goes through `menuTitle` before the comparison, as menu texts do when they are
        // made. The result is null when no item matches, and it must not be used once the menu has
        // been replaced.
        for (QAction *item : menu.actions()) {
            if (item->text() == menuTitle(title))
                return item;
        }
        return nullptr;
    }

    // Declared in the derived fixture, so it is destroyed before the state and the harness it was
    // built on, which belong to the base.
    std::unique_ptr<HistoryScreen> screen;
};

TEST_F(HistoryScreenTest, ScrollingPagesThroughThousandsOfCommitsKeepingSelectionAndPosition)
{
    // 3000 commits in pages of 500 make six pages, the first of which `open` has already listed.
    open(3000);
    ASSERT_EQ(state->history().historyRows->size(), 500);
    // The first commit is selected as the first batch arrives; the user then picks the sixth row.
    click(5);
    const QString picked = selectedOid();
    ASSERT_FALSE(picked.isEmpty());
    // The table's selection reaches the state in its own time, so the test waits for it. Scrolling
    // sooner could append a page while the pick was still on its way.
    ASSERT_TRUE(test::eventually([&] { return state->history().selectedCommit.get() && state->history().selectedCommit->value().commit.oid() == picked; }));

    int pages = 1;
    // The loop ends when the state reports the end. Should a scroll start no page, the assertion
    // inside stops the test instead of letting it spin for ever.
    while (!state->history().historyReachedEnd) {
        QScrollBar *bar = table().verticalScrollBar();
        bar->setValue(bar->maximum());
        // Read after the move, this is the position the append has to keep, even though the bar's
        // maximum grows with the new rows.
        const int value = bar->value();
        // A plain model index compares by row, so it equals the later one just when no row was put
        // in above the top of the screen.
        const QModelIndex top = table().indexAt(QPoint(2, 2));
        // No event loop runs between the scroll and this check, so the page has to be requested
        // within the scroll itself.
        ASSERT_TRUE(state->history().isLoadingHistoryPage) << "page " << pages;
        ASSERT_TRUE(test::eventually([&] { return !state->history().isLoadingHistoryPage; }));
        ++pages;
        // Appended below: the same rows stay on screen and the selection stays on the same commit.
        EXPECT_EQ(bar->value(), value);
        EXPECT_EQ(table().indexAt(QPoint(2, 2)), top);
        EXPECT_EQ(selectedOid(), picked);
        EXPECT_FALSE(model().renderedSignature() == std::nullopt);
    }
    // Two branches left open, all branches off: main's commits only, in pages of 500.
    EXPECT_GE(pages, 6);
    const QStringList paged = oidsOf(state->history().historyRows.get());

    // One big page of the same listing.
    auto whole = state->session().activeService.get()->history().streamHistory(std::nullopt, false, std::nullopt, false, true,
                                                                     std::nullopt);
    // This list comes straight from the service without pages, so a commit lost, doubled or moved
    // where two pages meet shows up as a difference.
    QStringList big;
    // `next` hands over the rows in batches and gives no value once the listing is finished.
    while (std::optional<std::vector<CommitGraphRow>> batch = whole->next()) {
        for (const CommitGraphRow &row : *batch)
            big.append(row.commit.oid());
    }
    EXPECT_EQ(paged, big);
    // Git's own count is a third source. It would catch a mistake that the paged and the whole
    // listing had in common.
    EXPECT_EQ(qsizetype(paged.size()), repository.gitText({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("main")}).toLongLong());

    // Every commit once, in order, between the headers; no load-more row at the end.
    QStringList shown;
    // The model's rows include the headers, which have no commit and are passed over, so this
    // compares what the table shows rather than what the state holds.
    for (int row = 0; row < model().rowCount(); ++row) {
        if (const CommitGraphRow *commit = model().commitAt(row))
            shown.append(commit->commit.oid());
    }
    EXPECT_EQ(shown, paged);
    EXPECT_FALSE(model().hasLoadMoreRow());
    // The header's length is the sum of all row heights. A row left at a default height, or a
    // load-more row still there at the end, would change the sum even if the commits were right.
    EXPECT_EQ(table().verticalHeader()->length(),
              qint64(paged.size()) * RowMetrics::history.commitHeight +
                  qint64(model().headerRows().size()) * RowMetrics::history.headerHeight);
}

TEST_F(HistoryScreenTest, RowsListedWhileHiddenAreInTheTableAsItShowsBeforeAnyPaint)
{
    open(30);
    ASSERT_EQ(model().renderedCommitCount(), 30);
    screen->hide();
    // The listing changes while the screen is hidden: its render waits for the next turn.
    state->history().historyRows = QList<CommitGraphRow>{test::commitRow(QStringLiteral("a1"))};
    // This proves that the change has not been rendered yet. Without it the check after `show`
    // could pass for the wrong reason.
    ASSERT_EQ(model().renderedCommitCount(), 30);

    // No events are processed between showing and checking, so the new rows have to be rendered as
    // part of showing the screen.
    screen->show();
    EXPECT_EQ(model().renderedCommitCount(), 1) << "the first paint after showing would draw the old rows";
}

TEST_F(HistoryScreenTest, HeadersAndTheLoadMoreRowAreNotSelectedAndItsButtonLoads)
{
    // With 700 commits and pages of 500, one page is left: the load-more row is there now, and a
    // single load of 200 commits removes it.
    open(700);
    // Grouping by month makes row 0 a header and row 1 the first commit, which the row numbers
    // below depend on.
    state->history().historyGroupBy = HistoryGroupBy::month;
    screen->setHistorySizeMedium();
    const QString before = selectedOid();
    ASSERT_EQ(model().rowAt(0).kind, HistoryListRow::Kind::monthHeader);
    click(0);
    EXPECT_EQ(selectedOid(), before);
    EXPECT_EQ(table().rowHeight(0), RowMetrics::history.headerHeight);
    EXPECT_EQ(table().rowHeight(1), RowMetrics::history.commitHeight);

    ASSERT_TRUE(model().hasLoadMoreRow());
    // The load-more row is the model's last row, below the last commit.
    const int last = model().rowCount() - 1;
    EXPECT_EQ(table().rowHeight(last), RowMetrics::history.loadMoreHeight);
    table().scrollToBottom();
    auto *button = table().loadMoreCell()->findChild<QPushButton *>(QStringLiteral("loadMoreButton"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Load the next 500 commits (also loads automatically while scrolling)"));
    // Scrolling to the bottom may already have asked for the page; the button then shows the spinner.
    if (!state->history().isLoadingHistoryPage)
        button->click();
    // By either way the load has begun by now, without a turn of the event loop.
    EXPECT_TRUE(state->history().isLoadingHistoryPage);
    ASSERT_TRUE(test::eventually([&] { return !state->history().isLoadingHistoryPage; }));
    EXPECT_TRUE(state->history().historyReachedEnd);
    EXPECT_EQ(state->history().historyRows->size(), 700);
    EXPECT_EQ(selectedOid(), before);

    // Small rows, and the keyboard passes over headers.
    screen->setHistorySizeSmall();
    EXPECT_EQ(table().rowHeight(1), RowMetrics::history.compactCommitHeight);
    table().setFocus();
    // Row 1 is the first commit and row 0 its month's header. The Up key finds no row above that
    // can be selected, so the current row stays at 1.
    table().setCurrentIndex(model().index(1, 0));
    QTest::keyClick(&table(), Qt::Key_Up);
    EXPECT_EQ(table().currentIndex().row(), 1);
}

TEST_F(HistoryScreenTest, NoPagingAtTheEndWhileLoadingOrInAnotherSection)
{
    // 1200 commits leave 700 to load after the first page, so nothing but the arranged condition
    // can hold paging back.
    open(1200);
    struct Case {
        const char *name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"another section", [&] { state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::stashes); }},
        {"a page loading", [&] { state->history().isLoadingHistoryPage = true; }},
        {"the end reached", [&] { state->history().historyReachedEnd = true; }},
    };
    for (const Case &c : cases) {
        c.arrange();
        // A new page would put another task here, so an unchanged handle shows that the scroll
        // asked for nothing.
        const TaskHandle task = state->history().historyTask.get();
        // The bar reports a scroll just when its value changes. Going to the top first makes the
        // move to the maximum a real one in each case.
        table().scrollToTop();
        table().verticalScrollBar()->setValue(table().verticalScrollBar()->maximum());
        EXPECT_TRUE(state->history().historyTask.get() == task) << c.name;
        // All three conditions are put back after each case, so the next one is tested alone.
        state->activeSection = WorkspaceSection::history();
        state->history().isLoadingHistoryPage = false;
        state->history().historyReachedEnd = false;
    }
}

// A listing that has shown nothing a moment after the table's first paint (git walking many refs)
// lets what waits for its rows be built meanwhile, once, rather than when the rows come.
TEST_F(HistoryScreenTest, ASlowListingLetsWhatWaitsForItsRowsBeBuiltWhileGitStillLists)
{
    // `open` is not used here: the slow git has to be set up after the repository is shown but
    // before the screen asks for its rows.
    importHistory(repository, 30);
    state = harness.started();
    test::showRepository(*state, repository.path());
    test::TemporaryDirectory folder(QStringLiteral("git"));
    // The script waits for this file to appear, so creating it is how the test lets git go on.
    const QByteArray release = folder.filePath(QStringLiteral("release")).toUtf8();
    const QByteArray git = "\"" + test::gitExecutablePath().toUtf8() + "\"";
    // The script holds back git commands that have `log` as a word of their own and passes the
    // others straight on. The spaces put around the arguments let the word match at either end
    // too. Once the file exists, the real git replaces the script and gets the arguments
    // unchanged.
    state->runner()->updateRuntimeConfiguration(
        test::writeGitScript(folder, "#!/bin/sh\ncase \" $* \" in\n  *\" log \"*)\n    while [ ! -e \"" + release
                                         + "\" ]; do sleep 0.02; done ;;\nesac\nexec " + git + " \"$@\"\n"),
        std::nullopt, {});
    screen = std::make_unique<HistoryScreen>(*state, harness.confirmer);
    int awaitedNoLonger = 0;
    // Connected before the screen is shown, so that an early signal is counted as well.
    QObject::connect(screen.get(), &HistoryScreen::firstRowsNoLongerAwaited, [&] { ++awaitedNoLonger; });
    screen->resize(1100, 700);
    screen->show();
    state->history().reloadHistory(state->historySectionBranch());

    ASSERT_TRUE(test::eventually([&] { return awaitedNoLonger == 1; }));
    // The signal came while git was still held back, so it cannot have been caused by rows
    // arriving.
    EXPECT_TRUE(state->history().isLoadingHistoryPage);
    EXPECT_TRUE(state->history().historyRows->isEmpty());
    // The inspector is built during the same wait, as the release file does not exist yet.
    ASSERT_TRUE(test::eventually([&] { return screen->findChild<CommitInspectorView *>() != nullptr; }));

    QFile(QString::fromUtf8(release)).open(QIODevice::WriteOnly);
    ASSERT_TRUE(pageLoaded());
    ASSERT_TRUE(test::eventually([&] { return model().renderedCommitCount() > 0 && table().selectedRow(); }));
    // A few more turns give a second signal, queued by the arrival of the rows, the chance to show
    // itself before the count is checked.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(awaitedNoLonger, 1);
}

TEST_F(HistoryScreenTest, OptionsMenuAndFirstParentToggle)
{
    open(120);
    // The plain history offers all branches; a branch's history does not.
    std::unique_ptr<QMenu> menu(screen->makeHistoryOptionsMenu(nullptr));
    EXPECT_TRUE(menuItem(*menu, QStringLiteral("Show All Branches & Refs")));
    state->activeSection = WorkspaceSection::history(QStringLiteral("release"));
    // The menu is made anew for each check, because its items are chosen and ticked for the state
    // at the moment it is made.
    menu.reset(screen->makeHistoryOptionsMenu(nullptr));
    EXPECT_FALSE(menuItem(*menu, QStringLiteral("Show All Branches & Refs")));
    QStringList titles;
    // Separators are written as "-", so the comparison covers the order and the grouping of the
    // items as well as their texts.
    for (QAction *item : menu->actions())
        titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Show Graph"), QStringLiteral("Show First Parent Only"), QStringLiteral("-"),
                                   QStringLiteral("Sort By"), QStringLiteral("Topo Order"), QStringLiteral("Date"),
                                   QStringLiteral("-"), QStringLiteral("Group By"), QStringLiteral("Day"),
                                   QStringLiteral("Week"), QStringLiteral("Month"), QStringLiteral("No Groups"),
                                   QStringLiteral("-"), QStringLiteral("Medium Commit View Size"),
                                   QStringLiteral("Small Commit View Size")}));
    state->activeSection = WorkspaceSection::history();

    // Topological order drops the groups; a group in topological order switches to date order.
    menu.reset(screen->makeHistoryOptionsMenu(nullptr));
    menuItem(*menu, QStringLiteral("Topo Order"))->trigger();
    EXPECT_EQ(state->history().historyGroupBy.get(), HistoryGroupBy::none);
    // The page context is replaced as soon as the item is triggered; the rows follow later, which
    // is why the test waits for them before the next change.
    EXPECT_FALSE(state->history().historyPageContext->value().sortByDate);
    ASSERT_TRUE(pageLoaded());
    menu.reset(screen->makeHistoryOptionsMenu(nullptr));
    // Groups are runs of neighbouring rows from the same period, and that needs date order.
    // Choosing a group therefore has to turn date sorting back on and list again.
    menuItem(*menu, QStringLiteral("Week"))->trigger();
    EXPECT_EQ(state->history().historyGroupBy.get(), HistoryGroupBy::week);
    EXPECT_TRUE(state->history().historySortByDate);
    EXPECT_TRUE(state->history().historyPageContext->value().sortByDate);
    ASSERT_TRUE(pageLoaded());
    // Week groups use the same header kind as month groups.
    EXPECT_EQ(model().rowAt(0).kind, HistoryListRow::Kind::monthHeader);

    // The button and the menu item always agree.
    screen->firstParentButton()->click();
    EXPECT_TRUE(state->history().historyFirstParentOnly);
    EXPECT_TRUE(screen->firstParentButton()->isChecked());
    EXPECT_TRUE(state->history().historyPageContext->value().firstParentOnly);
    menu.reset(screen->makeHistoryOptionsMenu(nullptr));
    QAction *firstParent = menuItem(*menu, QStringLiteral("Show First Parent Only"));
    EXPECT_TRUE(firstParent->isChecked());
    firstParent->trigger();
    EXPECT_FALSE(state->history().historyFirstParentOnly);
    EXPECT_FALSE(screen->firstParentButton()->isChecked());
    ASSERT_TRUE(pageLoaded());

    // Hiding the graph only redraws.
    const std::optional<HistoryPageContext> context = state->history().historyPageContext.get();
    screen->toggleHistoryShowGraph();
    EXPECT_FALSE(table().rowDelegate()->showGraph());
    EXPECT_FALSE(state->history().isLoadingHistoryPage);
    EXPECT_EQ(state->history().historyPageContext.get(), context);
}

TEST_F(HistoryScreenTest, SearchScopeReloadsOnlyWithAQuery)
{
    open(60);
    QLineEdit field;
    screen->attachSearchField(&field);
    QList<HistoryPageContext> reloads;
    // Each new page context stands for one reload, so the list records how many there were and
    // what each asked for. A context that was cleared is not counted.
    QObject::connect(&state->history(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(HistoryKey::historyPageContext) && state->history().historyPageContext->has_value())
            reloads.append(*state->history().historyPageContext.get());
    });
    // A query of nothing but blanks counts as none, so the change of scope below updates the
    // placeholder but lists nothing.
    state->history().historySearchQuery = QStringLiteral(" \t ");
    screen->setHistorySearchScope(QStringLiteral("author"));
    EXPECT_EQ(state->history().historySearchScope.get(), HistorySearchScope::author);
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Search Author Name or Email"));
    EXPECT_TRUE(reloads.isEmpty());
    // An unknown scope name is ignored and the scope set before stays.
    screen->setHistorySearchScope(QStringLiteral("nonsense"));
    EXPECT_EQ(state->history().historySearchScope.get(), HistorySearchScope::author);

    std::unique_ptr<QMenu> menu(screen->makeHistorySearchScopeMenu(nullptr));
    QAction *author = menuItem(*menu, QStringLiteral("Author"));
    ASSERT_TRUE(author);
    EXPECT_TRUE(author->isChecked());
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Prefixes: author:  path:  hash:  code:  regex:"));

    // Setting the query directly does not reload, so the one reload counted below comes from the
    // change of scope.
    state->history().historySearchQuery = QStringLiteral("Bo");
    menuItem(*menu, QStringLiteral("Commit Hash"))->trigger();
    ASSERT_EQ(reloads.size(), 1);
    EXPECT_EQ(reloads[0].search, (HistorySearchQuery{HistorySearchScope::hash, QStringLiteral("Bo")}));
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Search Commit Hash Prefix"));
}

TEST(HistorySearchField, TypingReloadsOnceAfterAPause)
{
    ImportedHistoryWindow shown(50, QSize(1200, 800));
    const std::unique_ptr<AppState> &state = shown.state;
    MainWindowController &window = *shown.window;
    state->activeSection = WorkspaceSection::history(QStringLiteral("release"));
    // The search has to go to the history, so the test types once the history screen is the one on
    // show.
    ASSERT_TRUE(test::eventually([&] { return window.workspaceDetailHost()->currentWidget()->objectName() == QStringLiteral("historyScreen"); }));

    QList<HistoryPageContext> reloads;
    QObject::connect(&state->history(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(HistoryKey::historyPageContext) && state->history().historyPageContext->has_value())
            reloads.append(*state->history().historyPageContext.get());
    });
    QLineEdit *field = window.toolbar()->searchField();
    QTest::keyClicks(field, QStringLiteral("Change 4"));
    // The state follows each key at once; the reload alone is put off until the typing pauses.
    EXPECT_EQ(state->history().historySearchQuery.get(), QStringLiteral("Change 4"));
    EXPECT_TRUE(reloads.isEmpty());
    ASSERT_TRUE(test::eventually([&] { return !reloads.isEmpty(); }));
    // Eight keys were typed, and just one reload came of them, carrying the full text.
    ASSERT_EQ(reloads.size(), 1);
    // The search stays within the branch on show instead of falling back to the plain history.
    EXPECT_EQ(reloads[0].ref, QStringLiteral("release"));
    EXPECT_EQ(reloads[0].search, (HistorySearchQuery{HistorySearchScope::message, QStringLiteral("Change 4")}));
    ASSERT_TRUE(test::eventually([&] { return !state->history().isLoadingHistoryPage; }));
    // The release branch forks from mark 42, whose subject is "Change 41", so "Change 4", "Change
    // 40" and "Change 41" can match, while "Change 42" and later lie outside the branch.
    for (const CommitGraphRow &row : state->history().historyRows.get())
        EXPECT_TRUE(row.commit.subject().contains(QStringLiteral("Change 4"))) << row.commit.subject().toStdString();
    // An empty result would let the loop above pass without checking anything.
    EXPECT_FALSE(state->history().historyRows->isEmpty());
}

TEST(ColumnBanners, AStoppedRebaseShowsInTheHistoryAndWorkingCopyColumns)
{
    test::StateHarness harness;
    auto repository = test::TestRepository::init();
    const QString upstream = repository.makeDivergingBranches(QStringLiteral("c.txt"));
    std::unique_ptr<AppState> state = harness.started();
    test::showRepository(*state, repository.path());
    const auto refresh = [&] {
        return test::refreshes(*state);
    };
    // Both screens are built on one state, so a single refresh has to reach both banners.
    HistoryScreen history(*state, harness.confirmer);
    WorkingCopyScreen workingCopy(*state, harness.confirmer);
    for (QWidget *screen : {static_cast<QWidget *>(&history), static_cast<QWidget *>(&workingCopy)}) {
        screen->resize(1000, 600);
        screen->show();
    }
    OperationBanner &overHistory = *history.operationBanner();
    OperationBanner &overFiles = *workingCopy.operationBanner();
    ASSERT_TRUE(refresh());
    EXPECT_FALSE(overHistory.isVisible());
    EXPECT_FALSE(overFiles.isVisible());

    // The exit code is not 0 because the rebase stops at a conflict. It runs outside the
    // application, so the state learns of it at the next refresh.
    EXPECT_NE(repository.gitAtNextDate({QStringLiteral("rebase"), upstream}).exitCode, 0);
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(test::eventually([&] { return overHistory.isVisible() && overFiles.isVisible(); }));
    // Inside each column: under the history's header bar, above the commit composer.
    EXPECT_EQ(overHistory.parentWidget()->objectName(), QStringLiteral("historyColumn"));
    EXPECT_EQ(overFiles.parentWidget()->objectName(), QStringLiteral("workingCopyColumn"));
    EXPECT_EQ(overFiles.height(), OperationBanner::shownHeight);
    // The banner's geometry is in its parent's coordinates, so the composer's top edge is mapped
    // to that parent before the two are compared.
    EXPECT_LE(overFiles.geometry().bottom(), workingCopy.composer()->mapTo(overFiles.parentWidget(), QPoint(0, 0)).y());
    EXPECT_GT(overHistory.geometry().top(), 0);
    // In the Tab order too: after the header bar's buttons, before the table.
    QWidget *afterOptions = history.optionsButton()->nextInFocusChain();
    // The focus chain also runs through widgets that Tab skips. The walk passes over those and
    // stops at the first real Tab stop, or at the table if none comes before it.
    while (afterOptions != history.table() && !(afterOptions->focusPolicy() & Qt::TabFocus))
        afterOptions = afterOptions->nextInFocusChain();
    EXPECT_TRUE(overHistory.isAncestorOf(afterOptions)) << afterOptions->metaObject()->className();
    test::saveScreens(workingCopy, "working-copy-stopped-rebase", QSize(1000, 600));

    // Git keeps the state of a stopped rebase in this folder, so its presence tells whether the
    // rebase is still under way, independently of the banners.
    const QString rebaseFolder = QDir(repository.path()).filePath(QStringLiteral(".git/rebase-merge"));
    // Answer 1 declines the question and answer 0 further down accepts it. After declining, the
    // rebase has to be left as it was.
    harness.confirmer->answers = {1};
    overFiles.skipButton()->click();
    ASSERT_FALSE(harness.confirmer->alerts.isEmpty());
    EXPECT_EQ(harness.confirmer->alerts.last().message, QStringLiteral("Skip the commit currently being applied?"));
    EXPECT_TRUE(QDir(rebaseFolder).exists());

    harness.confirmer->answers = {0};
    overHistory.abortButton()->click();
    EXPECT_EQ(harness.confirmer->alerts.last().message, QStringLiteral("Abort the Rebase?"));
    // The abort was clicked in one column, and both banners go, since they show the same
    // operation.
    ASSERT_TRUE(test::eventually([&] { return !overHistory.isVisible() && !overFiles.isVisible(); }));
    EXPECT_FALSE(QDir(rebaseFolder).exists());
}

TEST(HistorySearchField, TheWindowsFieldKeepsTheScopesPlaceholder)
{
    ImportedHistoryWindow shown(30, QSize(1100, 700));
    const std::unique_ptr<AppState> &state = shown.state;
    MainWindowController &window = *shown.window;
    state->activeSection = WorkspaceSection::history();
    // The history screen is made when its section is shown, so it has to be waited for before it
    // is looked up.
    ASSERT_TRUE(test::eventually([&] { return window.findChild<HistoryScreen *>() != nullptr; }));
    HistoryScreen &screen = *window.findChild<HistoryScreen *>();
    QLineEdit &field = *window.findChild<WindowToolbar *>()->searchField();
    ASSERT_NE(field.findChild<QAction *>(QStringLiteral("historySearchScopeAction")), nullptr);

    screen.setHistorySearchScope(QStringLiteral("path"));
    const QString scoped = QStringLiteral("Search File Path (globs allowed)");
    EXPECT_EQ(field.placeholderText(), scoped);
    // Refreshes, typing and another section and back all keep it.
    ASSERT_TRUE(test::refreshes(*state));
    QCoreApplication::processEvents();
    EXPECT_EQ(field.placeholderText(), scoped);
    QTest::keyClicks(&field, QStringLiteral("file"));
    ASSERT_TRUE(test::eventually([&] { return !state->history().isLoadingHistoryPage; }));
    EXPECT_EQ(field.placeholderText(), scoped);
    // The working copy uses the same field with a placeholder of its own. That is what makes the
    // return to the history a real check.
    state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);
    ASSERT_TRUE(test::eventually([&] { return field.placeholderText() == QStringLiteral("Filter Changed Files"); }));
    state->activeSection = WorkspaceSection::history();
    EXPECT_TRUE(test::eventually([&] { return field.placeholderText() == scoped; })) << field.placeholderText().toStdString();
}

// Notes, at the table's first paint of a listing with a load-more row, whether the row's cell was made.
class LoadMoreCellProbe final : public QObject {
public:
    // The filter sits on the application because the table may not exist yet when the probe is
    // made. It then sees the events of all widgets and picks out the table's.
    explicit LoadMoreCellProbe(MainWindowController &window) : m_window(window) { qApp->installEventFilter(this); }
    ~LoadMoreCellProbe() override { qApp->removeEventFilter(this); }
    // Empty until the first paint that counts. The first answer is kept, so later paints, by which
    // time the cell exists, cannot change it.
    std::optional<bool> cellMadeAtRows;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The table is looked up anew for each event, as it may be made while the probe is
        // watching.
        const auto *table = m_window.findChild<HistoryTable *>();
        // The filter runs before the viewport handles its paint, so it notes whether the cell was
        // already there when the first rows were about to be drawn.
        if (event->type() == QEvent::Paint && !cellMadeAtRows && table && watched == table->viewport()
            && table->historyModel()->renderedCommitCount() > 0 && table->historyModel()->hasLoadMoreRow())
            cellMadeAtRows = table->findChild<QWidget *>(QStringLiteral("historyLoadMoreCell")) != nullptr;
        // The event is passed on, so the probe watches the painting without changing it.
        return false;
    }

private:
    MainWindowController &m_window;
};

// A page that ends out of sight makes its load-more cell on the turn after the table's first rows are
// painted, not for them.
TEST(HistoryScreens, APageEndingOutOfSightMakesItsLoadMoreCellAfterTheFirstRows)
{
    // 150 commits in pages of 100 leave a load-more row, and a hundred rows are far more than a
    // window 700 high can show.
    ImportedHistoryWindow shown(150, QSize(1100, 700), HistoryCommitLimit::hundred);
    AppState &state = *shown.state;
    // The page is listed whole while the window is hidden, so the first rows' paint has its end.
    shown.window->hide();
    state.activeSection = WorkspaceSection::history();
    state.history().reloadHistory(std::nullopt);
    ASSERT_TRUE(test::eventually([&] {
        return !state.history().isLoadingHistoryPage && !state.history().historyRows->isEmpty();
    }));
    // Installed after the listing and before the window is shown, so the first paint it can note
    // is the one that has all the rows of the page.
    LoadMoreCellProbe probe(*shown.window);
    shown.window->show();
    ASSERT_TRUE(test::eventually([&] { return probe.cellMadeAtRows.has_value(); }));
    EXPECT_FALSE(*probe.cellMadeAtRows);
    ASSERT_TRUE(test::eventually([&] {
        return shown.window->findChild<QWidget *>(QStringLiteral("historyLoadMoreCell")) != nullptr;
    }));
}

// Each further page in the window paints the load-more row's button under the palette it had: the
// style keeps a picture of a button's frame for each palette it is drawn with, so a button made for
// every page would add a picture to the application's cache for every page scrolled.
TEST(HistoryScreens, TheLoadMoreButtonIsPaintedUnderOnePaletteAcrossPages)
{
    // In the program's own style and palette, whose widgets each resolve a palette of their own.
    applyAppTheme(ThemeAppearance{});
    ImportedHistoryWindow shown(700, QSize(1100, 700), HistoryCommitLimit::hundred);
    AppState &state = *shown.state;
    state.activeSection = WorkspaceSection::history();
    ASSERT_TRUE(test::eventually([&] { return shown.window->findChild<HistoryTable *>() != nullptr; }));
    state.history().reloadHistory(std::nullopt);
    HistoryTable *table = nullptr;
    ASSERT_TRUE(test::eventually([&] {
        table = shown.window->findChild<HistoryTable *>();
        return table && table->isVisible() && !state.history().isLoadingHistoryPage &&
               table->historyModel()->hasLoadMoreRow();
    }));
    // The cache key tells palettes apart by identity, much as the style's own picture cache does.
    // One key for the whole run means that the pages added no further pictures.
    QSet<qint64> palettes;
    int pages = 0;
    while (!state.history().historyReachedEnd) {
        // The cell is asked for again on each page, so a cell remade for the new page would be
        // found here with its new palette.
        QWidget *cell = table->loadMoreCell();
        ASSERT_TRUE(cell);
        const auto *button = cell->findChild<QPushButton *>(QStringLiteral("loadMoreButton"));
        ASSERT_TRUE(button);
        // Between loads the row offers its button, not the spinner, so the palette noted is that
        // of the button being painted.
        EXPECT_TRUE(button->isVisible()) << "page " << pages;
        const auto *spinner = cell->findChild<QProgressBar *>();
        EXPECT_FALSE(spinner && spinner->isVisible()) << "page " << pages;
        palettes.insert(button->palette().cacheKey());
        QScrollBar *bar = table->verticalScrollBar();
        bar->setValue(bar->maximum());
        ASSERT_TRUE(state.history().isLoadingHistoryPage);
        ASSERT_TRUE(test::eventually([&] { return !state.history().isLoadingHistoryPage; }));
        // Pending changes are handled first and the viewport is then painted at once, so the next
        // round looks at a button that has been drawn in its new place.
        QCoreApplication::processEvents();
        table->viewport()->repaint();
        ++pages;
    }
    // 700 commits in pages of 100 leave six pages after the first, so the palettes are compared
    // over a fair number of loads.
    EXPECT_GE(pages, 5);
    EXPECT_EQ(palettes.size(), 1);
}

// The launch paints its first rows ahead for the size the table last showed its rows at, from a
// copy of git's first page, and the table copies them in place of painting them: the same pixels,
// light and dark. Rows painted for another width or other colours are painted by the table itself.
TEST(HistoryScreens, RowsPaintedAheadAreCopiedAsTheTablePaintsThem)
{
    applyAppTheme(ThemeAppearance{});
    ImportedHistoryWindow shown(120, QSize(1100, 700));
    AppState &state = *shown.state;
    state.activeSection = WorkspaceSection::history();
    state.history().reloadHistory(std::nullopt);
    HistoryTable *table = nullptr;
    // The selected row is drawn differently from the others, so the selection has to be settled
    // before pictures are compared pixel by pixel.
    ASSERT_TRUE(test::eventually([&] {
        table = shown.window->findChild<HistoryTable *>();
        return table && table->isVisible() && !state.history().isLoadingHistoryPage &&
               state.history().selectedCommit->has_value() && table->selectedRow().has_value();
    }));
    QWidget *viewport = table->viewport();
    // The table keeps the size it showed its first rows at for the next launch.
    ASSERT_TRUE(test::eventually(
        [&] { return state.userDefaults().value(HistoryRowsAhead::rowsSizeKey).toSize() == viewport->size(); }));

    // The launch as main runs it: the page's first rows, the table's size from the defaults, the
    // window's colours.
    HistoryRowsAhead::start(state.userDefaults());
    const QString root = shown.repository.path();
    // The request is built from the state's own opening context and page size, so the rows painted
    // ahead come from the same listing as the table's. They are handed over by the callback while
    // git's output is read.
    auto page = CommitLogStreamer::streamHistoryPage(
        RepositoryContext(root, root + QStringLiteral("/.git"), root + QStringLiteral("/.git")), state.runner(),
        LaunchHistoryPage::openingRequest(state.history().openingPageContext(),
                                          static_cast<qint64>(state.preferences->historyCommitLimit)),
        &HistoryRowsAhead::offerRows);
    // The look is read anew at each call, so after the change of theme it gives the dark colours.
    const auto lookOf = [&] {
        return HistoryRowStrips::Look{ViewColors::from(table->palette()), viewport->devicePixelRatio()};
    };
    HistoryRowsAhead::offerLook(lookOf());
    std::shared_ptr<const HistoryRowStrips> ahead;
    // The painting ends in its own time. The result is kept in `ahead`, which holds the strips
    // even after they are released at the end.
    ASSERT_TRUE(test::eventually([&] { return (ahead = HistoryRowsAhead::painted()) != nullptr; }));
    page.reset();

    // Rows that are partly in view count too, as do headers, since each of them has to be drawn
    // for the picture.
    int visibleRows = 0;
    for (int row = 0; row < table->historyModel()->rowCount(); ++row)
        visibleRows += table->visualRect(table->historyModel()->index(row, 0)).intersects(viewport->rect()) ? 1 : 0;
    ASSERT_GT(visibleRows, 10);
    // The strips are installed for one picture and taken out again, so no comparison affects the
    // next. With null the table paints all rows itself, which gives the reference picture.
    const auto grabbed = [&](std::shared_ptr<const HistoryRowStrips> rows) {
        table->rowDelegate()->setRowsAhead(std::move(rows));
        QImage image = viewport->grab().toImage();
        table->rowDelegate()->setRowsAhead(nullptr);
        return image;
    };
    const QImage light = grabbed(nullptr);
    EXPECT_EQ(grabbed(ahead), light);
    EXPECT_EQ(ahead->copiedCount(), visibleRows) << "every row on the screen was copied";

    // The first 64 rows are enough to fill the viewport; the listing has 120, so the range exists.
    const std::vector<CommitGraphRow> firstRows(state.history().historyRows->cbegin(),
                                                state.history().historyRows->cbegin() + 64);
    const auto paintedAhead = [&](int width, const HistoryRowStrips::Look &look) {
        return HistoryRowStrips::paint(*table->rowDelegate(),
                                       HistoryRowsAhead::screenfulRows(firstRows, state.history().historyGroupBy,
                                                                       false, viewport->height()),
                                       width, look);
    };
    // One pixel less in width is enough for the strips to be refused. The picture is still right,
    // because the table paints the rows itself, and the count of 0 shows that none were copied.
    const std::shared_ptr<HistoryRowStrips> narrower = paintedAhead(viewport->width() - 1, lookOf());
    EXPECT_EQ(grabbed(narrower), light);
    EXPECT_EQ(narrower->copiedCount(), 0);

    applyAppTheme(ThemeAppearance{true, false});
    // The new palette has to reach the widgets before the next picture is taken.
    QCoreApplication::processEvents();
    const QImage dark = grabbed(nullptr);
    // If the themes gave the same picture, the check that light strips are refused would prove
    // nothing.
    EXPECT_NE(dark, light);
    EXPECT_EQ(grabbed(ahead), dark) << "rows painted in the light colours are not copied";
    const std::shared_ptr<HistoryRowStrips> darkAhead = paintedAhead(viewport->width(), lookOf());
    EXPECT_EQ(grabbed(darkAhead), dark);
    EXPECT_EQ(darkAhead->copiedCount(), visibleRows);
    // The theme belongs to the whole application, so it is put back for the tests that run after
    // this one.
    applyAppTheme(ThemeAppearance{});

    HistoryRowsAhead::release();
    EXPECT_EQ(HistoryRowsAhead::painted(), nullptr);
}

TEST(HistoryScreens, RenderAGraphOfMerges)
{
    test::StateHarness harness;
    auto repository = test::TestRepository::init();
    // 400 is the largest history in which commits still change a file, so the inspector has a
    // change to show.
    importHistory(repository, 400);
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), QStringLiteral("https://example.com/r.git")});
    // The remote branch is set by hand one commit behind main, so its label appears on a row of
    // its own without anything being fetched.
    repository.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), QStringLiteral("main~1")});
    auto state = harness.started();
    // With all branches on, the two open branches and the remote one join the graph beside the
    // merged topics.
    state->history().historyAllBranches = true;
    MainWindowController window(state.get());
    test::showRepository(*state, repository.path());
    ASSERT_TRUE(test::refreshes(*state));
    state->activeSection = WorkspaceSection::history();
    ASSERT_TRUE(test::eventually([&] { return window.workspaceDetailHost()->currentWidget()->objectName() == QStringLiteral("historyScreen"); }));
    state->history().reloadHistory(std::nullopt);
    // The commit's detail arrives separately from the rows, and a picture taken before it came
    // would show an unfinished inspector.
    ASSERT_TRUE(test::eventually([&] {
        return !state->history().isLoadingHistoryPage && !state->history().historyRows->isEmpty() && state->history().selectedCommitDetail->has_value();
    }));
    // The inspector follows the first rows.
    ASSERT_TRUE(test::eventually([&] { return window.findChild<CommitInspectorView *>() != nullptr; }));
    QCoreApplication::processEvents();
    // Two pictures are expected for each size, light and dark. The second size shows how the same
    // screen copes with a small window.
    EXPECT_EQ(test::saveScreens(window, QStringLiteral("history"), QSize(1440, 900)).size(), 2);
    EXPECT_EQ(test::saveScreens(window, QStringLiteral("history"), QSize(720, 480)).size(), 2);
}

} // namespace
} // namespace brindlemoor

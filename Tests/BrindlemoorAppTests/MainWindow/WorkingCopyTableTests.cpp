// The working-copy file list: the rows and checkboxes that real statuses give (added, renamed,
// untracked, conflicted, partially staged), the model's by-path updates, the checkbox and Space
// staging through real git, the selection and scroll position kept across refreshes, the filter, and
// previews that stay inside the program.

#include "MainWindow/WorkingCopyPreview.h"
#include "MainWindow/WorkingCopyTable.h"
#include "Models/WorkingCopyModel.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "MainWindow/WorkingCopyTableFixture.h"
#include "State/StateTestSupport.h"
#include "State/Operations/OperationsState.h"

#include "TestRepository.h"
#include "ListValues.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using WorkingCopyEntryRules::BadgeColor;
using WorkingCopyEntryRules::StatusBadge;

// Builds a row from the two sides of a git status: the index against HEAD, then the working tree
// against the index. An edit not yet staged is (unmodified, modified); once staged it becomes
// (modified, unmodified).
WorkingTreeEntry entry(const QString &path, FileStatusCode index, FileStatusCode worktree)
{
    WorkingTreeEntry e;
    e.path = path;
    e.indexStatus = index;
    e.worktreeStatus = worktree;
    return e;
}

// Keeps list order, so comparing two results checks the order of the rows as well as which files
// are present, but not their statuses.
QStringList paths(const QList<WorkingTreeEntry> &entries) { return test::valuesOf(entries, &WorkingTreeEntry::path); }

TEST(WorkingCopyModelUpdates, ChangesOnlyTheRowsThatDiffer)
{
    WorkingCopyModel model;
    // Fatal mode ends the process at the first inconsistent row signal. The tester is attached
    // before the first update so that it watches the model from its empty state onwards.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto M = FileStatusCode::modified;
    const auto U = FileStatusCode::unmodified;
    model.update({entry("a", U, M), entry("b", U, M), entry("c", U, M), entry("d", U, M)});
    // A persistent index is carried along by row insertions, removals and moves, but a reset would
    // invalidate it. It therefore shows whether the row of "c" was kept or replaced.
    const QPersistentModelIndex c = model.index(2, WorkingCopyModel::fileColumn);
    // Both spies start after the first fill, so they count the signals of the second update alone.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // "a" goes, "b" is staged now, "x" is new before "c", "d" moves in front (staged files come first).
    model.update({entry("d", M, U), entry("b", M, U), entry("x", U, M), entry("c", U, M)});
    EXPECT_EQ(paths(model.entries()), (QStringList{"d", "b", "x", "c"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_FALSE(model.lastUpdateReset());
    EXPECT_EQ(c.row(), 3); // the unchanged row followed its file
    EXPECT_EQ(changed.count(), 2); // "b" and "d" changed status; "c" did not
    EXPECT_EQ(model.rowOfPath("x"), 1 + 1);
    EXPECT_EQ(model.rowOfPath("a"), std::nullopt);

    // Many files changing places at once is cheaper as one reset.
    QList<WorkingTreeEntry> forward;
    // Reversing a list leaves one row at most that need not move. With a bound of n there are 2n
    // rows, so going from forward to backward takes 2n - 1 moves, which is past n for any bound
    // above 1.
    for (int i = 0; i < 2 * WorkingCopyModel::maxMovesPerUpdate; ++i)
        forward.append(entry(QString::number(i), U, M));
    model.update(forward);
    QList<WorkingTreeEntry> backward(forward.crbegin(), forward.crend());
    model.update(backward);
    // The flag describes the latest update, so it has to be read before the next call replaces it.
    EXPECT_TRUE(model.lastUpdateReset());
    EXPECT_EQ(paths(model.entries()), paths(backward));
    // An empty list is valid input and must take away every row left from the list before it.
    model.update({});
    EXPECT_EQ(model.rowCount(), 0);
}

// The bound applies to runs, that is, groups of neighbouring rows inserted or removed together,
// and not to single rows. Files are picked by number so that each added or missing file stands
// between two kept ones and forms a run of its own.
TEST(WorkingCopyModelUpdates, ScatteredInsertionsAndRemovalsResetPastTheBound)
{
    const int bound = WorkingCopyModel::maxRunsPerUpdate;
    // The files f000000… whose numbers below 8 * bound pass `keep`, in order.
    const auto files = [&](const std::function<bool(int)> &keep) {
        QList<WorkingTreeEntry> list;
        for (int i = 0; i < 8 * bound; ++i) {
            // Padding to six digits makes text order equal to number order: f000009 comes before
            // f000010, as 9 comes before 10.
            if (keep(i))
                list.append(entry(QStringLiteral("f%1").arg(i, 6, 10, QLatin1Char('0')), FileStatusCode::unmodified,
                                  FileStatusCode::modified));
        }
        return list;
    };
    // Of 8 * bound numbers, half are even. Going from these to the full list puts 4 * bound single
    // files between the old ones, four times the permitted number of runs.
    const auto evens = files([](int i) { return i % 2 == 0; });
    const auto all = files([](int) { return true; });
    // Every run counts: new paths between the old ones, old ones gone between the kept ones, and
    // the two together; at the bound itself the rows still change in place.
    const struct {
        const char *name;
        QList<WorkingTreeEntry> before, after;
        // What lastUpdateReset() must say after the update from before to after. In the third case
        // i % 8 == 1 adds exactly bound runs, so no reset. In the fourth, the removals at 1, 17,
        // 33… and the insertions at 9, 25… come to bound together, and file 3 makes bound + 1.
        bool reset;
    } cases[] = {
        {"every other path new", evens, all, true},
        {"every other path gone", all, evens, true},
        {"runs at the bound", evens, files([](int i) { return i % 2 == 0 || i % 8 == 1; }), false},
        {"half the bound gone, one more than half new", files([](int i) { return i % 2 == 0 || i % 16 == 1; }),
         files([](int i) { return i % 2 == 0 || i % 16 == 9 || i == 3; }), true},
    };
    for (const auto &c : cases) {
        // A new model for each case keeps rows and flags of the previous case out of the result.
        WorkingCopyModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.update(c.before);
        model.update(c.after);
        EXPECT_EQ(model.lastUpdateReset(), c.reset) << c.name;
        EXPECT_EQ(paths(model.entries()), paths(c.after)) << c.name;
        // In-place changes shift the rows below them, so the path lookup could go stale while the
        // entries themselves are right. Every row is looked up for that reason, and the assertion
        // stops at the first mismatch instead of printing one for each later row.
        for (int row = 0; row < c.after.size(); ++row)
            ASSERT_EQ(model.rowOfPath(c.after.at(row).path), row) << c.name;
    }
}

TEST(WorkingCopyModelUpdates, FilterIgnoresCaseAndBlankQueries)
{
    const QList<WorkingTreeEntry> entries{entry("src/Main.c", FileStatusCode::unmodified, FileStatusCode::modified),
                                          entry("README", FileStatusCode::added, FileStatusCode::unmodified)};
    // Surrounding white space is dropped before matching, so spaces and a line break amount to no
    // query and the whole list comes back in its order.
    EXPECT_EQ(paths(WorkingCopyEntryRules::filtered(entries, "   \n")), paths(entries));
    // The trimmed query may match anywhere in the path: "MAIN" finds the middle of "src/Main.c"
    // but nothing in "README".
    EXPECT_EQ(paths(WorkingCopyEntryRules::filtered(entries, " MAIN ")), QStringList{"src/Main.c"});
    EXPECT_TRUE(WorkingCopyEntryRules::filtered(entries, "nothing").isEmpty());
}

// Each test prepares the repository first and then calls open(), so the table's first load already
// shows the files under test. The helpers look rows up by path on every call, because staging and
// refreshes can move them.
class WorkingCopyList : public test::WorkingCopyTableFixture {
protected:
    void SetUp() override
    {
        // Committed before the base set-up runs, so the repository already has a HEAD by then. It
        // also gives the tests a tracked file to rename.
        repository.commitFile("keep.txt", "keep\n", "first");
        WorkingCopyTableFixture::SetUp();
    }
    // The fixed size keeps the geometry used for clicks steady and leaves the table too low for a
    // long list, which the scrolling test needs.
    void open() { openTable(QSize(420, 300)); }
    // Reads the state through the model role, as the view does. A path without a row gives an
    // invalid index, whose empty value converts to 0, which is Qt::Unchecked. Callers that expect
    // an unchecked box should therefore make sure that the row exists.
    [[nodiscard]] Qt::CheckState check(const QString &path) const
    {
        return Qt::CheckState(
            table->model()->index(row(path), WorkingCopyModel::statusColumn).data(Qt::CheckStateRole).toInt());
    }
    // The comparison with an expected list includes the order and number of badges. A path without
    // a row gives an empty list.
    [[nodiscard]] QList<StatusBadge> badges(const QString &path) const
    {
        return table->model()
            ->index(row(path), WorkingCopyModel::statusColumn)
            .data(WorkingCopyModel::badgesRole)
            .value<QList<StatusBadge>>();
    }
    // Compares the index with HEAD for one path. A newly staged file gives "A", a tab and the
    // path; an empty string means that nothing is staged for it.
    [[nodiscard]] QString cached(const QString &path) const
    {
        return repository.gitText({"diff", "--cached", "--name-status", "--", path});
    }
    // Waits for the action's refresh to reach the table.
    bool waitForCheck(const QString &path, Qt::CheckState wanted)
    {
        // The row is tested first because check() would report a missing one as unchecked. Waiting
        // for the activities to finish as well means that the next step does not start while the
        // previous git action is still running.
        return eventually([&] { return row(path) >= 0 && check(path) == wanted && state->activeActivities->isEmpty(); });
    }
    // Sends a real mouse click, so the test covers the way from the event through hit testing to
    // the staging action, which a direct toggleCheckbox() call would skip.
    void clickCheckbox(const QString &path)
    {
        const QModelIndex index = table->model()->index(row(path), WorkingCopyModel::statusColumn);
        const QRect cell = table->view()->visualRect(index);
        QStyleOptionViewItem option;
        option.rect = cell;
        option.widget = table->view();
        // The delegate itself says where the box lies within the cell, so the click keeps hitting
        // it if the row layout changes.
        const QPoint centre = WorkingCopyRowDelegate::checkboxRect(option, table->view()).center();
        // The event goes to the viewport because visualRect() gives its coordinates, and that is
        // where an item view receives mouse input.
        QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, centre);
    }
};

TEST_F(WorkingCopyList, RowsOfRealStatusesAndTheirCheckboxes)
{
    // This commit has to come before the conflict, since git refuses to commit while any path is
    // unmerged.
    repository.commitFile("partly.txt", "one\n", "partly");
    // The merge has to be started before the files below are staged, because git does not begin
    // one over an index that differs from HEAD.
    repository.makeMergeConflict("clash.txt");
    repository.writeFile("added.txt", "new\n");
    repository.git({"add", "added.txt"});
    // git mv stages the rename at once, so the file is found under its new path with a checked box
    // and a single R badge.
    repository.git({"mv", "keep.txt", "moved.txt"});
    repository.writeFile("clash2.txt", "x\n"); // untracked
    repository.writeFile("partly.txt", "two\n");
    // Stages "two" over the committed "one". Writing "three" afterwards makes the working tree
    // differ from the index too, which gives this file two M badges and a partly checked box.
    repository.git({"add", "partly.txt"});
    repository.writeFile("partly.txt", "three\n");
    open();

    struct Case {
        const char *path;
        Qt::CheckState check;
        // One badge for each side that has changed, except that a conflict shows a single U for
        // the whole file.
        QList<StatusBadge> badges;
    };
    const Case cases[] = {
        {"clash.txt", Qt::Unchecked, {{'U', BadgeColor::conflicted}}},
        {"added.txt", Qt::Checked, {{'A', BadgeColor::added}}},
        {"moved.txt", Qt::Checked, {{'R', BadgeColor::renamed}}},
        {"clash2.txt", Qt::Unchecked, {{'?', BadgeColor::untracked}}},
        {"partly.txt", Qt::PartiallyChecked, {{'M', BadgeColor::modified}, {'M', BadgeColor::modified}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // A missing row would read as unchecked, which is what two of these cases expect, so its
        // presence is established first.
        ASSERT_GE(row(c.path), 0);
        EXPECT_EQ(check(c.path), c.check);
        EXPECT_EQ(badges(c.path), c.badges);
    }
    // Icons are looked up once per file, however often rows are painted.
    for (int i = 0; i < 3; ++i) {
        // repaint() draws immediately, whereas update() could merge several requests into one
        // paint.
        table->view()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    // Three paints still leave one lookup for each row; a lookup on every paint would push the
    // count past the number of rows.
    EXPECT_EQ(table->model()->iconLookupCount(), table->model()->rowCount());
}

// partly.txt starts with three different contents: "one" in HEAD, "two" in the index and "three"
// on disk. Each click is followed by a wait, because the git action ends after the click has
// returned.
TEST_F(WorkingCopyList, CheckboxStagesAndUnstagesThroughGit)
{
    repository.commitFile("partly.txt", "one\n", "partly");
    repository.writeFile("partly.txt", "two\n");
    repository.git({"add", "partly.txt"});
    repository.writeFile("partly.txt", "three\n");
    repository.writeFile("fresh.txt", "untracked\n");
    open();
    ASSERT_EQ(check("partly.txt"), Qt::PartiallyChecked);

    // A mixed box stages the whole file.
    clickCheckbox("partly.txt");
    ASSERT_TRUE(waitForCheck("partly.txt", Qt::Checked));
    // This diff compares the working tree with the index, so an empty answer means that "three"
    // was staged and not just the earlier "two". The untracked fresh.txt does not appear in such a
    // diff.
    EXPECT_EQ(repository.gitText({"diff", "--name-only"}), QString());
    EXPECT_EQ(state->statusMessage.get(), "Stage partly.txt succeeded");

    // A checked box unstages it.
    clickCheckbox("partly.txt");
    // Unstaging resets the index entry to HEAD but keeps "three" on disk, so the row stays in the
    // list as an unstaged change.
    ASSERT_TRUE(waitForCheck("partly.txt", Qt::Unchecked));
    EXPECT_EQ(cached("partly.txt"), QString());

    // An untracked file becomes an added one.
    table->toggleCheckbox(row("fresh.txt"));
    ASSERT_TRUE(waitForCheck("fresh.txt", Qt::Checked));
    EXPECT_EQ(cached("fresh.txt"), "A\tfresh.txt");
    // Row -1 and the row just past the end are the nearest invalid ones on either side; both calls
    // must do nothing.
    table->toggleCheckbox(-1);
    table->toggleCheckbox(table->model()->rowCount());
    // Staging and unstaging files without a conflict, and toggling rows that do not exist, must
    // not ask anything.
    EXPECT_TRUE(harness.confirmer->alerts.isEmpty());
}

TEST_F(WorkingCopyList, ConflictedFileIsMarkedResolvedOnlyAfterAsking)
{
    repository.makeMergeConflict("clash.txt");
    open();
    // Answers are positions in the alert's button list: 1 picks "Cancel" here, and 0 further down
    // picks "Mark as Resolved".
    harness.confirmer->answers = {1};
    clickCheckbox("clash.txt");
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    // The reference is last used before the second click, since another alert added to the list
    // may move its storage.
    const Alert &alert = harness.confirmer->alerts[0];
    EXPECT_EQ(alert.message, "Mark conflicted file 'clash.txt' as resolved?");
    EXPECT_EQ(alert.buttons, (QStringList{"Mark as Resolved", "Cancel"}));
    EXPECT_EQ(check("clash.txt"), Qt::Unchecked);
    // ls-files -u lists paths that still have unmerged stages. Finding the file there shows that
    // cancelling left the index alone, not just the box.
    EXPECT_TRUE(repository.gitText({"ls-files", "-u"}).contains("clash.txt"));

    harness.confirmer->answers = {0};
    clickCheckbox("clash.txt");
    ASSERT_TRUE(waitForCheck("clash.txt", Qt::Checked));
    EXPECT_EQ(repository.gitText({"ls-files", "-u"}), QString());
}

TEST_F(WorkingCopyList, ConflictedFileMenuOpensTheResolverOrTheMergeTool)
{
    repository.makeMergeConflict("clash.txt");
    repository.writeFile("plain.txt", "plain\n");
    open();
    // The conflict's commands are a submenu of the file's menu, only for a conflicted file.
    const auto conflictMenu = [](QMenu *menu) -> QMenu * {
        // Searches the top level for the submenu by its title and gives null when there is none,
        // which is the expected answer for a file without a conflict.
        for (QAction *item : menu->actions())
            if (item->menu() && item->text() == "Resolve Merge Conflicts")
                return item->menu();
        return nullptr;
    };
    // The menu is made without a parent, so the unique_ptr is its sole owner and deletes it
    // together with its submenus and actions.
    std::unique_ptr<QMenu> plain(table->makeContextMenu(row("plain.txt"), nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(conflictMenu(plain.get()), nullptr);

    // Without a presenter installed the editor entry is offered but cannot be chosen.
    std::unique_ptr<QMenu> menu(table->makeContextMenu(row("clash.txt"), nullptr));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(conflictMenu(menu.get()), nullptr);
    const QList<QAction *> items = conflictMenu(menu.get())->actions();
    QStringList titles;
    // Writing separators as "-" lets one comparison cover titles, order and grouping.
    for (const QAction *item : items)
        titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    // An assertion, not an expectation, because the lines below index into the list and need its
    // full length.
    ASSERT_EQ(titles, (QStringList{"Resolve in 3-Way Editor…", "Open in Merge Tool (git mergetool)…", "-",
                                   "Use Ours (Current Branch)", "Use Theirs (Incoming)", "-", "Mark as Resolved"}));
    EXPECT_EQ(items[0]->text(), "Resolve in 3-Way Editor…");
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_EQ(items[1]->text(), "Open in Merge Tool (git mergetool)…");
    EXPECT_EQ(items[1]->data().toString(), "clash.txt");

    QStringList presented;
    // A receiver on this signal is what makes the editor entry available: the menu built before
    // the connection has it disabled, and the one built after has it enabled.
    QObject::connect(&state->operations(), &OperationsState::conflictResolverRequested, table.get(),
                     [&](const QString &path) { presented.append(path); });
    // The reset deletes the first menu, so the actions held in items must not be used from here
    // on.
    menu.reset(table->makeContextMenu(row("clash.txt"), nullptr));
    const QList<QAction *> enabled = conflictMenu(menu.get())->actions();
    ASSERT_TRUE(enabled[0]->isEnabled());
    enabled[0]->trigger();
    EXPECT_EQ(presented, QStringList{"clash.txt"});

    // With no tool configured anywhere, git's refusal is reported on the action's title.
    enabled[1]->trigger();
    ASSERT_TRUE(eventually([&] {
        return state->statusMessage.get() == "Waiting for Merge Tool (git mergetool) on clash.txt failed";
    })) << state->statusMessage.get().toStdString();
    // Just the beginning is compared, since git's message may go on after that sentence.
    EXPECT_TRUE(state->lastError.get().value_or(QString()).startsWith("No merge tool is configured."))
        << state->lastError.get().value_or(QString()).toStdString();
    // A tool that could not start must leave the file unmerged.
    EXPECT_TRUE(repository.gitText({"ls-files", "-u"}).contains("clash.txt"));
}

// Both branches change the same single line of both files, from "base" to "incoming" and to
// "ours", so the merge stops with two conflicts. One is then settled by taking a side and the
// other by staging the file as it is.
TEST_F(WorkingCopyList, ConflictedFileMenuResolvesWithASideOrAsItStands)
{
    // The name is read from the repository because git's default branch depends on its
    // configuration.
    const QString base = repository.currentBranch();
    for (const char *path : {"theirs.txt", "marked.txt"})
        repository.commitFile(path, "base\n", "base");
    repository.git({"checkout", "--quiet", "-b", "incoming"});
    for (const char *path : {"theirs.txt", "marked.txt"})
        repository.commitFile(path, "incoming\n", "incoming");
    repository.checkout(base);
    for (const char *path : {"theirs.txt", "marked.txt"})
        repository.commitFile(path, "ours\n", "ours");
    // A conflicting merge exits with a non-zero code. If this one succeeded, nothing below would
    // have a conflict to work on.
    ASSERT_NE(repository.gitAtNextDate({"merge", "--no-edit", "incoming"}).exitCode, 0);
    open();
    // Builds a new menu for each choice and looks for the title both at the top level and one
    // submenu down. A title that is not found triggers nothing, and the wait after the call then
    // fails.
    const auto choose = [&](const QString &path, const QString &title) {
        std::unique_ptr<QMenu> menu(table->makeContextMenu(row(path), nullptr));
        ASSERT_NE(menu, nullptr);
        for (QAction *item : menu->actions())
            for (QAction *inner : item->menu() ? item->menu()->actions() : QList<QAction *>{item})
                if (inner->text() == title)
                    inner->trigger();
    };
    const auto unmerged = [&] { return repository.gitText({"ls-files", "-u"}); };

    choose("theirs.txt", "Use Theirs (Incoming)");
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == "Resolve using Theirs (1) succeeded"; }))
        << state->statusMessage.get().toStdString();
    EXPECT_FALSE(unmerged().contains("theirs.txt"));
    // The incoming text has to be on disk as well; clearing the unmerged entry would not show that
    // by itself.
    EXPECT_EQ(repository.readFile("theirs.txt"), "incoming\n");

    // Marked resolved, a file is staged with its markers as they stand, and nothing more is asked.
    const QByteArray markers = repository.readFile("marked.txt");
    // Makes sure that the file really holds conflict markers, so that the comparison with the
    // staged bytes below means something.
    ASSERT_TRUE(markers.contains("<<<<<<<"));
    choose("marked.txt", "Mark as Resolved");
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == "Stage marked.txt succeeded"; }))
        << state->statusMessage.get().toStdString();
    // The menu entry names the action outright and goes straight ahead, whereas a click on the
    // checkbox of a conflicted file asks first.
    EXPECT_TRUE(harness.confirmer->alerts.isEmpty());
    EXPECT_EQ(unmerged(), QString());
    // ":path" names the merged entry in the index, which exists once the conflict is settled. Its
    // bytes must equal the file with all its markers.
    EXPECT_EQ(repository.git({"show", ":marked.txt"}), markers);
}

TEST_F(WorkingCopyList, SpaceTogglesEverySelectedFileInRowOrder)
{
    repository.writeFile("one.txt", "1\n");
    repository.writeFile("two.txt", "2\n");
    repository.writeFile("three.txt", "3\n");
    open();
    table->view()->setFocus();
    // Replaces the selection with the given rows. Each range covers columns 0 and 1, and separate
    // ranges allow files that are not neighbours.
    const auto select = [&](const QStringList &files) {
        QItemSelection selection;
        for (const QString &file : files)
            selection.select(table->model()->index(row(file), 0), table->model()->index(row(file), 1));
        table->view()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    };
    // Control+Space is the table's own key (it toggles the current row's selection), never staging.
    select({"one.txt"});
    QTest::keyClick(table->view(), Qt::Key_Space, Qt::ControlModifier);
    // There is no event to wait for when nothing should happen, so pending work is given time to
    // run before the absence of an action is checked.
    settle();
    EXPECT_TRUE(state->activeActivities->isEmpty());
    EXPECT_EQ(cached("one.txt"), QString());
    select({"one.txt", "two.txt"});
    // Shift does not change the meaning of the key: Shift+Space stages the selection, while
    // Control+Space above did not.
    QTest::keyClick(table->view(), Qt::Key_Space, Qt::ShiftModifier);
    ASSERT_TRUE(waitForCheck("one.txt", Qt::Checked));
    ASSERT_TRUE(waitForCheck("two.txt", Qt::Checked));
    // three.txt was left out of the selection, so it shows that the key acts on the selected rows
    // and not on the whole list.
    EXPECT_EQ(check("three.txt"), Qt::Unchecked);
    EXPECT_EQ(cached("one.txt"), "A\tone.txt");

    // The preference is changed while the table is open and must already hold for the next key
    // press.
    state->updatePreferences([](AppPreferences &p) { p.workingCopySpacebar = WorkingCopySpacebarAction::disabled; });
    select({"three.txt"});
    QTest::keyClick(table->view(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(state->activeActivities->isEmpty());
    EXPECT_EQ(cached("three.txt"), QString());
}

TEST_F(WorkingCopyList, SelectionAndScrollSurviveRefreshes)
{
    // The names run from f00.txt to f59.txt, padded so that path order is number order and f30.txt
    // starts at row 30.
    for (int i = 0; i < 60; ++i)
        repository.writeFile(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x\n");
    open();
    const QString chosen = "f30.txt";
    table->view()->selectRow(row(chosen));
    // Waits for the first diff, so that its load is already included in the count taken below.
    ASSERT_TRUE(eventually([&] { return state->workingCopy().currentDiff->has_value(); }));
    ASSERT_EQ(state->workingCopy().selectedEntry->value().path, chosen);
    table->view()->verticalScrollBar()->setValue(200);
    // Read back instead of assuming 200, because a scroll bar limits the value to its range.
    const int scroll = table->view()->verticalScrollBar()->value();
    const quint64 loads = state->workingCopy().diffLoadGeneration;

    // A file that sorts last and one that sorts first: the chosen row moves, stays chosen, and the
    // rows above it in view stay where they were.
    repository.writeFile("zz.txt", "z\n");
    refresh();
    // zz.txt is added below everything in view, so the scroll value itself must not change. Once
    // a.txt is added on top, the same rows lie at another offset.
    EXPECT_EQ(table->view()->verticalScrollBar()->value(), scroll);
    repository.writeFile("a.txt", "a\n");
    refresh();
    const QModelIndexList selected = table->view()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), row(chosen));
    // a.txt and the thirty files f00.txt to f29.txt now come before it, which makes 31 rows.
    EXPECT_EQ(row(chosen), 31);

    // Filtered out, then gone: nothing selected, and the deselection loads nothing.
    state->workingCopy().workingCopyFilterQuery = "f1";
    settle();
    // "f1" matches f10.txt to f19.txt but not f30.txt, so the chosen file has no row that could be
    // selected.
    EXPECT_TRUE(table->view()->selectionModel()->selectedRows().isEmpty());
    state->workingCopy().workingCopyFilterQuery = QString();
    settle();
    // Clearing the filter selects the row again without a click, so hiding it must not have
    // cleared the chosen entry in the state.
    EXPECT_EQ(table->view()->selectionModel()->selectedRows().size(), 1);
    repository.removeFile(chosen);
    refresh();
    EXPECT_TRUE(table->view()->selectionModel()->selectedRows().isEmpty());
    // Deleting an untracked file removes it from the status altogether, so the state has to let go
    // of the entry too, not just the table.
    EXPECT_FALSE(state->workingCopy().selectedEntry->has_value());
    // Two of the three refreshes found the file still there and may each have reloaded its diff.
    // Filtering it out and back, and the refresh after its removal, must add nothing.
    EXPECT_LE(state->workingCopy().diffLoadGeneration.get(), loads + 2); // only the refreshes' own reloads

    // No repository: no rows, the selection left alone.
    state->session().status = std::nullopt;
    settle();
    EXPECT_EQ(table->model()->rowCount(), 0);
}

TEST_F(WorkingCopyList, ARowStaysChoosableAfterTheRepositoryIsOpenedAgain)
{
    repository.writeFile("a.txt", "a\n");
    open();
    table->view()->selectRow(row("a.txt"));
    ASSERT_TRUE(eventually([&] { return state->workingCopy().currentDiff->has_value(); }));

    // Home and back: the state starts without a selection, and so do the rows.
    state->showRepositoriesHome();
    // Opening runs asynchronously and reports through the callback, so the test waits for it
    // before it goes back to the working copy.
    ASSERT_TRUE(test::finishes([&](auto done) { state->session().openRepository(repository.path(), true, done); }));
    state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);
    refresh();
    ASSERT_FALSE(state->workingCopy().selectedEntry->has_value());
    // If the old row were still selected, choosing it again would change nothing in the view, no
    // selection signal would follow, and the state would stay without an entry.
    EXPECT_FALSE(table->view()->selectionModel()->hasSelection());
    table->view()->selectRow(row("a.txt"));
    EXPECT_TRUE(eventually([&] {
        return state->workingCopy().selectedEntry->has_value() && state->workingCopy().currentDiff->has_value();
    }));
}

TEST_F(WorkingCopyList, PreviewsStayInsideTheProgram)
{
    repository.writeFile("run-me.sh", "#!/bin/sh\necho hello\n");
    // The length is given because the data contains a zero byte; without it, QByteArray would stop
    // there and keep one byte of the three.
    repository.writeFile("blob.bin", QByteArray("\x01\x00\x02", 3));
    open();
    // A double-click that would open the file elsewhere shows it in the program's own window.
    const QModelIndex index = table->model()->index(row("run-me.sh"), WorkingCopyModel::fileColumn);
    const QPoint centre = table->view()->visualRect(index).center();
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(table->view()->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_NE(table->preview(), nullptr);
    // The window exists before its content does, since the file is read asynchronously.
    ASSERT_TRUE(eventually([&] { return table->preview()->shown().has_value(); }));
    EXPECT_EQ(table->preview()->shown()->kind, FilePreviewContent::Kind::text);
    EXPECT_EQ(table->preview()->shown()->text, "#!/bin/sh\necho hello\n");
    EXPECT_EQ(repository.readFile("run-me.sh"), "#!/bin/sh\necho hello\n");

    // Space previews the selection; the same files again, or Space in the preview, close it.
    state->updatePreferences([](AppPreferences &p) { p.workingCopySpacebar = WorkingCopySpacebarAction::quickLook; });
    // Starts the Space steps from a closed window, so that its being visible later is due to the
    // key.
    table->preview()->close();
    table->view()->selectRow(row("blob.bin"));
    table->view()->setFocus();
    QTest::keyClick(table->view(), Qt::Key_Space);
    // The preview may still hold the script's text from before, so the wait is for the binary kind
    // and not just for any content.
    ASSERT_TRUE(eventually([&] {
        return table->preview()->shown() && table->preview()->shown()->kind == FilePreviewContent::Kind::binary;
    }));
    EXPECT_TRUE(table->preview()->isVisible());
    // The selection is unchanged, so this call closes the window and the next one opens it again.
    table->handleSpacebar();
    EXPECT_FALSE(table->preview()->isVisible());
    table->handleSpacebar();
    ASSERT_TRUE(table->preview()->isVisible());
    // Sent to the preview itself and not to the table, so the window has to handle the key on its
    // own.
    QTest::keyClick(table->preview(), Qt::Key_Space);
    EXPECT_FALSE(table->preview()->isVisible());
}

} // namespace
} // namespace brindlemoor

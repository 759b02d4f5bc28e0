// The window by keyboard and by screen reader, in history and in working-copy mode: Tab walks from
// pane to pane and leaves every table (the arrows move inside it), the window's own alerts cancel on
// Escape and closing, every control that the accessibility tree offers has a name, nothing of a
// screen left behind shows and only the focus is focused, and a history row reads out its commit
// graph.

#include "CommitViews/CommitComposerView.h"
#include "CommitViews/CommitDiffPane.h"
#include "CommitViews/CommitInspectorView.h"
#include "DiffViews/CoreTextDiffView.h"
#include "MainWindow/DiffPane.h"
#include "MainWindow/HistoryTable.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/SidebarOutline.h"
#include "MainWindow/WindowToolbar.h"
#include "MainWindow/WorkingCopyTable.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"

#include "AccessibilityWalk.h"
#include "FocusWalk.h"
#include "TestRepository.h"
#include "ShownWindows.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Drives a window over a repository with one edited file by key presses, focus changes and
// accessibility queries. The free helpers name the pane a widget belongs to and judge walks of Tab
// presses from it; the fixture brings the window to the history with a commit's detail loaded, and
// every test starts there. Screens are switched by assigning the state's activeSection or appMode,
// and events must run before the widgets are looked at. A view can outlive its turn on screen
// inside the window, so panes are looked up by visibility as well as by type.
struct Pane {
    const char *name;
    QWidget *root;
};

// The innermost pane a widget sits in; empty when it is in none of them.
QString paneOf(const QWidget *widget, const QList<Pane> &panes)
{
    // Climbs from the widget itself towards the window, so the nearest root wins whatever the
    // order of the list. A null widget skips the loop and gives the empty string, which matches no
    // pane's name.
    for (; widget; widget = widget->parentWidget())
        for (const Pane &pane : panes)
            if (widget == pane.root)
                return QString::fromLatin1(pane.name);
    return {};
}

using test::tabWalk;

// Takes null as well, so that a failure's trail can be printed even if the focus went nowhere.
QString describe(const QWidget *widget)
{
    return widget ? QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName()
                  : QStringLiteral("nothing");
}

// Tab and Shift+Tab leave each pane and come round to every pane before returning; a table is left
// at the first press.
void expectEveryPaneReachedAndLeft(const QList<Pane> &panes, const QList<QWidget *> &tables)
{
    // The ASSERTs below return from this helper only: the calling test is marked failed but
    // carries on after the call.
    for (const Pane &pane : panes) {
        // Callers pass what shown() found without checking it, so a pane missing from the screen
        // is reported here by name.
        ASSERT_NE(pane.root, nullptr) << pane.name;
        // TabFocus is one bit of the policy: StrongFocus contains it and passes the mask,
        // ClickFocus alone does not. A root that fails the mask is entered through a descendant
        // instead.
        QWidget *start = pane.root->focusPolicy() & Qt::TabFocus ? pane.root : nullptr;
        // isVisibleTo() leaves out children hidden inside the window, and disabled ones are
        // skipped since Tab passes over them; a start from either would not be a place the
        // keyboard can be.
        if (!start)
            for (QWidget *child : pane.root->findChildren<QWidget *>())
                if (child->isVisibleTo(pane.root->window()) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
                    start = child;
                    break;
                }
        ASSERT_NE(start, nullptr) << pane.name << " has nothing the keyboard can reach";
        // Both directions are walked, as a widget may let go of Tab and still hold Shift+Tab.
        for (const bool backwards : {false, true}) {
            // The checks read the walk as the widgets focused after each press: first() is where
            // one press lands, and last() has to be the start again.
            const QList<QWidget *> walk = tabWalk(start, backwards);
            ASSERT_FALSE(walk.isEmpty());
            // Only tables must be left at the first press; another pane may hold several stops, so
            // a first step that stays inside it is no failure.
            if (tables.contains(pane.root)) {
                EXPECT_NE(walk.first(), pane.root) << (backwards ? "Shift+Tab" : "Tab") << " stays in " << pane.name;
            }
            QStringList trail;
            // Sixty steps bound the failure message only; the checks use the whole walk.
            for (QWidget *widget : walk.mid(0, 60))
                trail.append(paneOf(widget, panes) + QLatin1Char(':') + describe(widget));
            EXPECT_EQ(walk.last(), start) << "the focus does not come back to " << pane.name << ": "
                                          << trail.join(QStringLiteral(", ")).toStdString();
            // The starting pane is looked for too, and counts as reached because a closed walk
            // ends on its start. Widgets outside every pane add an empty name, which does no harm.
            QSet<QString> reached;
            for (QWidget *widget : walk)
                reached.insert(paneOf(widget, panes));
            for (const Pane &other : panes)
                EXPECT_TRUE(reached.contains(QString::fromLatin1(other.name)))
                    << other.name << " is not reached from " << pane.name;
        }
    }
}

class WindowKeyboard : public test::WindowFixture {
protected:
    // Builds the window here instead of calling openWindow(), which would hand it the harness's
    // confirmer; the test of the window's own alerts depends on there being none. The state comes
    // first because the window is constructed on its pointer.
    void SetUp() override
    {
        // The root commit; with the forty changes and "second" the history has 42 commits in one
        // line. The last test finds its rows by these two messages.
        repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
        // Enough commits for the history to scroll in a small window.
        for (int change = 0; change < 40; ++change)
            repository.commitFile(QStringLiteral("c.txt"), QByteArray::number(change), QStringLiteral("change"));
        repository.commitFile(QStringLiteral("b.txt"), "two\n", QStringLiteral("second"));
        // Left uncommitted, so that the working copy has a file to list and a hunk to discard.
        repository.writeFile(QStringLiteral("a.txt"), "changed\n");
        state = harness.started();
        window = std::make_unique<MainWindowController>(state.get());
        window->resize(1440, 900);
        window->show();
        test::showRepository(*state, repository.path());
        ASSERT_TRUE(test::refreshes(*state));
        state->history().reloadHistory(std::nullopt);
        // Both conditions are needed: rows can be there while a page is still loading, and that
        // page could change the table under a test.
        ASSERT_TRUE(test::eventually([&] {
            return !state->history().historyRows->isEmpty() && !state->history().isLoadingHistoryPage.get();
        }));
        // Nothing here selects a commit, so this waits for the selection that follows the reload;
        // the arrow and accessibility tests need a valid current row.
        ASSERT_TRUE(test::eventually([&] { return state->history().selectedCommitDetail->has_value(); }));
        // The inspector follows the first rows.
        ASSERT_TRUE(test::eventually([&] { return window->findChild<CommitInspectorView *>() != nullptr; }));
        settle();
    }
    // Runs a few rounds of events, so that what one round queues is handled in the next. It waits
    // for no background work; eventually() is for that.
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    void showWorkingCopy()
    {
        // Only the state is changed; the window follows it, and has done so once the events have
        // run.
        state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);
        settle();
    }
    // A screen's panes come after the window's toolbar and sidebar: its table first, then the rest.
    void expectScreenPanesReachedAndLeft(const Pane &table, const QList<Pane> &beside) const
    {
        // The table goes in twice, as a pane to reach and as the one pane to be left at the first
        // press; the sidebar is not held to that.
        expectEveryPaneReachedAndLeft(
            QList<Pane>{{"toolbar", window->toolbar()}, {"sidebar", window->sidebarOutline()}, table} + beside, {table.root});
    }
    // Answers the first visible match, or null when there is none. Subclasses of T match too, as
    // findChildren() goes by the object's type.
    template <class T>
    [[nodiscard]] T *shown() const
    {
        for (T *candidate : window->findChildren<T *>())
            if (candidate->isVisibleTo(window.get()))
                return candidate;
        return nullptr;
    }
};

TEST_F(WindowKeyboard, TabReachesAndLeavesEveryPaneOfTheHistory)
{
    auto *history = shown<HistoryTable>();
    ASSERT_NE(history, nullptr);
    expectScreenPanesReachedAndLeft({"history", history},
                                    {{"inspector", shown<CommitInspectorView>()}, {"commit diff", shown<CommitDiffPane>()}});

    // Inside the table the arrows move between commits.
    history->setFocus();
    // Compared with the row afterwards instead of a fixed number; Down can move only because the
    // current row is not the last.
    const int before = history->currentIndex().row();
    QTest::keyClick(history, Qt::Key_Down);
    EXPECT_NE(history->currentIndex().row(), before);
    // Asks the window for its focus widget, which does not depend on the window being the active
    // one.
    EXPECT_EQ(window->focusWidget(), history);
}

TEST_F(WindowKeyboard, TabReachesAndLeavesEveryPaneOfTheWorkingCopy)
{
    showWorkingCopy();
    auto *files = shown<WorkingCopyTableView>();
    ASSERT_NE(files, nullptr);
    expectScreenPanesReachedAndLeft({"files", files}, {{"diff", shown<DiffPane>()}, {"composer", shown<CommitComposerView>()}});
}

TEST_F(WindowKeyboard, NoHiddenOrUnnamedControlTakesTheFocusInTheHistoryOrTheWorkingCopy)
{
    QWidget *history = shown<HistoryTable>();
    ASSERT_NE(history, nullptr);
    // The helper collects its faults as text, so an empty list is the pass and a failure prints
    // all it found at once.
    const QStringList historyFaults = test::focusChainFaults(history);
    EXPECT_TRUE(historyFaults.isEmpty()) << historyFaults.join(QLatin1Char('\n')).toStdString();

    // The subject's focus opens the composer: its fields are full height while they have the focus.
    showWorkingCopy();
    QWidget *files = shown<WorkingCopyTableView>();
    ASSERT_NE(files, nullptr);
    const QStringList faults = test::focusChainFaults(files);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The window's own alerts (no confirmer handed in) take the same keys as the program's.
TEST_F(WindowKeyboard, TheWindowsOwnAlertsCancelOnEscapeAndClosing)
{
    showWorkingCopy();
    WorkingTreeEntry changed;
    for (const WorkingTreeEntry &entry : state->session().status.get()->entries)
        if (entry.path == QStringLiteral("a.txt"))
            changed = entry;
    // The diff has to be loaded before a hunk can be discarded; the callback ends the wait.
    ASSERT_TRUE(test::finishes(
        [&](std::function<void()> done) { state->workingCopy().loadDiff(changed, false, std::move(done)); }));
    settle();
    auto *pane = shown<DiffPane>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->diffView()->stagingReview().canDiscardHunks());
    // The second round can ask about the same hunk only because the first one, cancelled, left it
    // in place.
    for (const bool escape : {true, false}) {
        // The request returns with the alert still open, which lets the test find the dialog and
        // answer it.
        pane->diffView()->stagingReview().request(DiffStagingReview::Request::discardHunk, 0);
        QDialog *alert = test::shownWindow<QDialog>();
        ASSERT_NE(alert, nullptr);
        // The key goes to the control that has the focus in the alert, as a person's would, or to
        // the dialog itself where none has.
        if (escape)
            QTest::keyClick(alert->focusWidget() ? alert->focusWidget() : alert, Qt::Key_Escape);
        else
            alert->close();
        EXPECT_TRUE(test::eventually([&] { return !test::shownWindow<QDialog>(); }, 5000)) << (escape ? "Escape" : "closing");
        settle();
        // A closed alert does not show how it was taken; the unchanged file shows that it was not
        // taken as a yes.
        EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), QByteArray("changed\n"));
    }
}

TEST_F(WindowKeyboard, EveryControlOfTheAccessibilityTreeHasAName)
{
    const auto expectAllNamed = [&](const char *where) {
        // Lets a resize, a search or a change of screen reach the widgets before their names are
        // collected.
        settle();
        const QStringList unnamed = test::unnamedControls(*window);
        EXPECT_TRUE(unnamed.isEmpty()) << where << ":\n" << unnamed.join(QLatin1Char('\n')).toStdString();
    };
    expectAllNamed("history");
    // Small: the history scrolls and the toolbar overflows; with a search the field can be cleared.
    window->resize(800, 520);
    window->toolbar()->searchField()->setText(QStringLiteral("c"));
    expectAllNamed("small history with a search");
    // Undone before the next screen, so the working copy is read at full size and without a
    // search.
    window->toolbar()->searchField()->clear();
    window->resize(1440, 900);
    showWorkingCopy();
    expectAllNamed("working copy");
}

TEST_F(WindowKeyboard, TheCellsOfAScreenLeftBehindDoNotShowAndOnlyTheFocusedViewHasAFocusedCell)
{
    auto *history = shown<HistoryTable>();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->currentIndex().isValid());
    QAccessibleTableInterface *rows = QAccessible::queryAccessibleInterface(history)->tableInterface();
    ASSERT_NE(rows, nullptr);
    QAccessibleInterface *current = rows->cellAt(history->currentIndex().row(), history->currentIndex().column());
    ASSERT_NE(current, nullptr);
    history->setFocus();
    // Focus may arrive with a later event, so it is awaited before the cell's state is read.
    ASSERT_TRUE(test::eventually([&] { return history->hasFocus(); }));
    EXPECT_TRUE(current->state().focused);
    window->toolbar()->searchField()->setFocus();
    ASSERT_TRUE(test::eventually([&] { return !history->hasFocus(); }));
    EXPECT_FALSE(current->state().focused);
    // Losing the focus must not make the cell count as hidden: its screen is still shown.
    EXPECT_FALSE(current->state().invisible);
    const test::ItemViewWalk inHistory = test::walkItemViews(*window);
    EXPECT_TRUE(inHistory.faults.isEmpty()) << inHistory.faults.join(QLatin1Char('\n')).toStdString();

    showWorkingCopy();
    ASSERT_FALSE(history->isVisible());
    // The same interface was obtained while the history was on screen; its state has to follow the
    // view, and a cell asked for afterwards must agree.
    EXPECT_TRUE(current->state().invisible);
    EXPECT_TRUE(rows->cellAt(0, 0)->state().invisible);
    auto *changes = shown<WorkingCopyTable>();
    ASSERT_NE(changes, nullptr);
    const test::ItemViewWalk inWorkingCopy = test::walkItemViews(*window);
    // The two counts keep the empty fault list meaningful: the walk must have met at least one
    // hidden view and two shown ones.
    EXPECT_GT(inWorkingCopy.hiddenViews, 0);
    EXPECT_GT(inWorkingCopy.shownViews, 1);
    EXPECT_TRUE(inWorkingCopy.faults.isEmpty()) << inWorkingCopy.faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowKeyboard, NothingOfAScreenLeftBehindShowsAndOnlyTheFocusIsFocused)
{
    // The focus starts in the toolbar, outside the panes of the screens that are switched below.
    window->toolbar()->searchField()->setFocus();
    using SectionKind = WorkspaceSection::Kind;
    for (const SectionKind kind :
         {SectionKind::history, SectionKind::workingCopy, SectionKind::stashes, SectionKind::pullRequests,
          SectionKind::branchesReview, SectionKind::worktrees, SectionKind::hooks, SectionKind::reflog,
          SectionKind::settings}) {
        // The history section has its own factory; the other kinds are made by of().
        state->activeSection = kind == SectionKind::history ? WorkspaceSection::history() : WorkspaceSection::of(kind);
        settle();
        const QStringList faults = test::readerStateFaults(*window);
        EXPECT_TRUE(faults.isEmpty()) << int(kind) << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
    }
    // The modes come after the sections, so the window is still at the settings section when it
    // leaves for them.
    for (const AppViewMode mode : {AppViewMode::servicesHub, AppViewMode::repositoriesHome}) {
        state->appMode = mode;
        settle();
        const QStringList faults = test::readerStateFaults(*window);
        EXPECT_TRUE(faults.isEmpty()) << int(mode) << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(WindowKeyboard, AHistoryRowReadsOutItsCommitAndGraph)
{
    auto *history = shown<HistoryTable>();
    ASSERT_NE(history, nullptr);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(history);
    ASSERT_NE(table, nullptr);
    QAccessibleTableInterface *cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    QStringList names;
    for (int row = 0; row < cells->rowCount(); ++row)
        if (QAccessibleInterface *cell = cells->cellAt(row, 0))
            names.append(cell->text(QAccessible::Name));
    // value(0) gives an empty string when no row matches, so a missing row fails the expectations
    // below instead of reading out of range.
    const QString first = names.filter(QStringLiteral("second")).value(0);
    EXPECT_TRUE(first.startsWith(QStringLiteral("second, "))) << first.toStdString();
    // The commits form a single line without branches or merges, hence one lane in all.
    EXPECT_TRUE(first.contains(QStringLiteral("lane 1 of 1"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("branch tip"))) << first.toStdString();
    const QString root = names.filter(QStringLiteral("first")).value(0);
    // The first commit has no parent, which its row has to say.
    EXPECT_TRUE(root.contains(QStringLiteral("root commit"))) << root.toStdString();
}

} // namespace
} // namespace brindlemoor

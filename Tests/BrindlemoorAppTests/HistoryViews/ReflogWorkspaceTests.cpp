// The reflog workspace over a real repository whose HEAD moved by commits, a reset and checkouts:
// the rows newest first, the selection that follows the state and survives a click into empty space,
// the entry actions of the menus (a reset disabled on a detached HEAD), the empty and loading
// states, the badge colours, the actions run from the real window behind their questions, and the
// screen rendered.

#include "CommitViews/CommitInspectorView.h"
#include "HistoryViews/HistoryViewStyle.h"
#include "HistoryViews/ReflogWorkspaceView.h"
#include "MainWindow/AdaptiveCommitDiffPane.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "MainWindow/WorkspaceScreens.h"
#include "Theme/SelectableLabel.h"
#include "State/History/HistoryState.h"
#include "State/Reflog/ReflogState.h"
#include "State/Session/SessionState.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"
#include "HistoryViews/HistoryViewsTestSupport.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "TestRepository.h"
#include "ShownWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// The index counts dividers too, since QMenu::actions() lists them: in an entry's menu 2 is the
// reset item and 3 the divider. The result is null for an action without a submenu, and the
// callers dereference it unchecked, so the index must be that of a submenu.
QMenu *submenu(const QMenu &menu, int index)
{
    return menu.actions().at(index)->menu();
}

// The git history is finished before the repository is shown, so every test starts from the same
// five entries. SetUp leaves the reflog unloaded and the view hidden; a test calls loaded() or
// show() when it needs entries or visible widgets.
class ReflogWorkspace : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        // The reflog that results, newest first: HEAD@{0} checkout back to first, HEAD@{1}
        // detached checkout of second, HEAD@{2} reset to first, HEAD@{3} commit of second,
        // HEAD@{4} commit of first. The tests rely on these positions, so another git step here
        // shifts their rows and selectors.
        first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        second = repository.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("second"));
        repository.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"), first});
        repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach"), second});
        // "-" returns to the branch that was left by detaching, whatever its name. HEAD ends on a
        // branch, which the reset actions need, and that branch stands at first.
        repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-")});
        ShownRepositoryFixture::show();
        refresh();
        // An empty widget takes the inspector's place, as most tests look only at the list. Those
        // that need the inspector's contents replace the view with one built around a real
        // CommitInspectorView.
        view = std::make_unique<ReflogWorkspaceView>(*state, new QWidget);
        // The height has to leave more than 40 pixels free below the fifth row, or the click into
        // empty space would miss the viewport.
        view->resize(900, 560);
    }
    // ASSERT_TRUE needs a function that returns void, and its failure leaves only this function:
    // SetUp would still go on to build the view.
    void refresh()
    {
        ASSERT_TRUE(test::refreshes(*state));
    }
    // Waits twice: for the load to report that it is done, then for the list to have a selected
    // row. With an empty reflog no row can ever be selected and this returns false, so the
    // empty-state test loads the reflog itself.
    [[nodiscard]] bool loaded() const
    {
        return test::finishes([&](auto done) { state->reflog().loadReflog(done); }) &&
               eventually([&] { return !view->entryList()->selectionModel()->selectedIndexes().isEmpty(); });
    }
    [[nodiscard]] QStringList rowSelectors() const
    {
        QStringList selectors;
        const QAbstractItemModel *model = view->entryList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            selectors.append(model->index(row, 0).data().toString());
        return selectors;
    }
    // -1 stands for no selection, so a comparison with a row number fails plainly instead of
    // reading an empty list.
    [[nodiscard]] int selectedRow() const
    {
        const QModelIndexList selected = view->entryList()->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.first().row();
    }
    // The commit id the history state holds as selected, or nothing while there is none. It is
    // read afresh at each call, so eventually() can poll it after a click or key press.
    [[nodiscard]] std::optional<QString> inspected() const
    {
        const std::optional<CommitGraphRow> &row = state->history().selectedCommit.get();
        return row ? std::optional<QString>(row->commit.oid()) : std::nullopt;
    }

    // Both ids occur more than once in the reflog: first at entries 0, 2 and 4, second at 1 and 3.
    // An id alone therefore doesn't tell which entry is selected, and the tests compare the
    // selector as well.
    QString first;
    QString second;
    std::unique_ptr<ReflogWorkspaceView> view;
};

TEST_F(ReflogWorkspace, ListsMovesNewestFirstAndTheSelectionFollowsTheStateNotEmptyClicks)
{
    view->show();
    ASSERT_TRUE(loaded());
    // checkout back, checkout detached, reset, commit, commit.
    EXPECT_EQ(rowSelectors(), (QStringList{QStringLiteral("HEAD@{0}"), QStringLiteral("HEAD@{1}"),
                                           QStringLiteral("HEAD@{2}"), QStringLiteral("HEAD@{3}"),
                                           QStringLiteral("HEAD@{4}")}));
    // The 24 characters end with the space after "moving"; what follows depends on the reset's
    // target and is left out of the comparison.
    EXPECT_EQ(view->entryList()->model()->index(2, 0).data(Qt::AccessibleTextRole).toString().left(24),
              QStringLiteral("HEAD@{2}, reset, moving "));
    // Nothing has been clicked yet: a finished load selects the newest entry by itself.
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_TRUE(view->actionsButton()->isEnabled());
    EXPECT_FALSE(view->emptyState()->isVisible());
    EXPECT_FALSE(view->loadingIndicator()->isVisible());

    // A click on the detached checkout's row selects it and inspects its commit.
    QListView *list = view->entryList();
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // list around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    // Row 0 stood for first and row 1 stands for second, so the id has to change before this wait
    // can end.
    ASSERT_TRUE(eventually([&] { return inspected() == second; }));
    EXPECT_EQ(state->reflog().selectedReflogSelector.get(), QStringLiteral("HEAD@{1}"));

    // A click below the last row clears the list's selection; the state keeps its entry.
    const QRect last = list->visualRect(list->model()->index(4, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 40));
    // Queued updates run before the checks, so that they see the selection after it has been put
    // back and not halfway.
    QCoreApplication::processEvents();
    EXPECT_EQ(state->reflog().selectedReflogSelector.get(), QStringLiteral("HEAD@{1}"));
    EXPECT_EQ(selectedRow(), 1);

    // The keyboard moves the selection as the mouse does.
    list->setFocus();
    // Down goes from row 1, the restored one, to row 2, the reset entry, whose commit is first.
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(eventually([&] { return inspected() == first; }));
    EXPECT_EQ(state->reflog().selectedReflogSelector.get(), QStringLiteral("HEAD@{2}"));
    EXPECT_TRUE(test::unnamedControls(*view).isEmpty()) << test::unnamedControls(*view).join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReflogWorkspace, EntryActionsNameTheEntryAndResetNeedsABranchWithoutAStoppedOperation)
{
    ASSERT_TRUE(loaded());
    // A copy of the reset entry, HEAD@{2}, so the later changes to the state leave it as it is.
    const ReflogEntry third = state->reflog().reflogEntries->at(2);
    QMenu menu;
    view->fillEntryMenu(menu, third);
    const QString branch = repository.currentBranch();
    // The order matters beyond the titles: the triggers below pick their actions by these
    // positions, with the divider at 3 and the copy actions at 4 and 5.
    EXPECT_EQ(test::menuTitles(menu), (QStringList{QStringLiteral("Create Branch Here…"),
                                         QStringLiteral("Checkout ") + third.shortOID + QStringLiteral(" (Detached HEAD)"),
                                         QStringLiteral("Reset \"") + branch + QStringLiteral("\" Here"),
                                         QStringLiteral("—"), QStringLiteral("Copy Commit SHA"),
                                         QStringLiteral("Copy Selector (HEAD@{2})")}));
    QMenu *reset = submenu(menu, 2);
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_EQ(test::menuTitles(*reset), (QStringList{QStringLiteral("Soft (Keep Changes Staged)"),
                                           QStringLiteral("Mixed (Keep Changes Unstaged)"),
                                           QStringLiteral("Hard (Discard All Changes — Undoable)")}));

    // A spy records only what is emitted after it is made, so the three come before the triggers.
    // The view merely emits the request; no window is connected here, and the repository stays as
    // it is.
    QSignalSpy branches(view.get(), &ReflogWorkspaceView::createBranchRequested);
    QSignalSpy checkouts(view.get(), &ReflogWorkspaceView::checkoutDetachedRequested);
    QSignalSpy resets(view.get(), &ReflogWorkspaceView::resetRequested);
    menu.actions().at(0)->trigger();
    menu.actions().at(1)->trigger();
    reset->actions().at(1)->trigger();
    ASSERT_EQ(branches.size(), 1);
    EXPECT_EQ(branches.first().first().toString(), third.oid);
    ASSERT_EQ(checkouts.size(), 1);
    EXPECT_EQ(checkouts.first().first().toString(), third.oid);
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(resets.first().first().toString(), third.oid);
    EXPECT_EQ(resets.first().at(1).value<ResetMode>(), ResetMode::mixed);

    // The known text keeps an older clipboard from passing the check. Copying the selector first
    // and the id second makes each action change the text, so one that does nothing is noticed.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    menu.actions().at(5)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("HEAD@{2}"));
    menu.actions().at(4)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), third.oid);

    // On a detached HEAD, and while a merge is stopped, there is no branch to reset.
    struct Case {
        const char *name;
        std::function<void(RepositoryStatusSnapshot &)> edit;
        QString title;
    };
    // The two cases differ in their title: without a branch name it falls back to "Current
    // Branch", while a stopped merge keeps the name and only disables the item.
    const QList<Case> cases{
        {"detached", [](RepositoryStatusSnapshot &status) { status.branchName.reset(); },
         QStringLiteral("Reset Current Branch Here")},
        {"merge stopped",
         [](RepositoryStatusSnapshot &status) {
             // The operation has to be given a state before its kind can be set through it.
             status.operation = RepositoryOperationState{};
             status.operation->kind = RepositoryOperationKind::merge;
         },
         QStringLiteral("Reset \"") + branch + QStringLiteral("\" Here")},
    };
    // Each case edits its own copy of this snapshot; otherwise the missing branch name of the
    // first would carry over into the merge case. The edits reach only the state, never the
    // repository.
    const RepositoryStatusSnapshot shown = *state->session().status.get();
    for (const Case &c : cases) {
        RepositoryStatusSnapshot status = shown;
        c.edit(status);
        state->session().status = status;
        QMenu stopped;
        view->fillEntryMenu(stopped, third);
        EXPECT_EQ(stopped.actions().at(2)->text(), c.title) << c.name;
        EXPECT_FALSE(submenu(stopped, 2)->isEnabled()) << c.name;
    }

    // Without a selected entry the actions menu is off.
    state->reflog().selectedReflogSelector = std::nullopt;
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->actionsButton()->isEnabled());
}

TEST_F(ReflogWorkspace, EmptyReflogShowsItsEmptyStateAndAFirstLoadItsSpinnerOverAnEmptyList)
{
    view->show();
    QCoreApplication::processEvents();
    // The repository already has five entries, but none are loaded: the view goes by what the
    // state holds.
    EXPECT_TRUE(view->emptyState()->isVisible());
    // Started without waiting for its end, so that the following checks meet the load while it is
    // under way.
    state->reflog().loadReflog();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->loadingIndicator()->isVisible());
    EXPECT_TRUE(view->entryList()->isVisible());
    EXPECT_FALSE(view->emptyState()->isVisible());
    ASSERT_TRUE(eventually([&] { return !state->reflog().isLoadingReflog.get(); }));

    // Expires the entries of every ref, HEAD included, while commits and branches stay. The next
    // load must replace a filled list with an empty one, and this time the list is hidden, unlike
    // during the first load.
    repository.git({QStringLiteral("reflog"), QStringLiteral("expire"), QStringLiteral("--expire=all"), QStringLiteral("--all")});
    ASSERT_TRUE(test::finishes([&](auto done) { state->reflog().loadReflog(done); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_FALSE(view->entryList()->isVisible());
    EXPECT_FALSE(view->actionsButton()->isEnabled());
}

// Needs no repository, as the colour depends only on the action's text and the palette's colours.
// "pull --rebase" shows that the start decides: it gets the merge colour, not the purple of a
// rebase. An action with no colour of its own, such as "branch", is gray.
TEST(ReflogBadges, ActionColoursGoByThePrefixInAnyCase)
{
    const ViewColors colors = ViewColors::from(QApplication::palette());
    // QColor keeps 16 bits a channel and compares them exactly. 0.62 becomes 40632, while the
    // nearest 8-bit value, 158, becomes 40606, so the expected colours are built from fractions
    // and not from 0 to 255.
    const QColor commit = QColor::fromRgbF(0.2f, 0.62f, 0.35f);
    const QColor checkout = QColor::fromRgbF(0.16f, 0.5f, 0.92f);
    const QColor merge = QColor::fromRgbF(0.1f, 0.6f, 0.62f);
    const struct {
        const char *action;
        QColor color;
    } cases[] = {
        {"commit", commit},
        {"commit (amend)", commit},
        {"Commit (initial)", commit},
        {"checkout", checkout},
        {"switch", checkout},
        {"reset", QColor::fromRgbF(0.88f, 0.36f, 0.24f)},
        {"rebase (finish)", colors.purple},
        {"pull --rebase", merge},
        {"merge feature", merge},
        {"cherry-pick", QColor::fromRgbF(0.8f, 0.55f, 0.1f)},
        {"revert", QColor::fromRgbF(0.8f, 0.55f, 0.1f)},
        {"branch", HistoryViewStyle::systemGray()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HistoryViewStyle::reflogActionColor(QString::fromUtf8(c.action), colors), c.color) << c.action;
}

TEST_F(ReflogWorkspace, TheWindowShowsItForTheSectionAndRunsItsActionsBehindTheirQuestions)
{
    MainWindowController window(state.get());
    // The confirmer records each question and answers it from its list, so no dialog waits for a
    // user. It has to be in place before the first request that asks.
    window.commands().setConfirmer(harness.confirmer);
    window.setScreenFactory(&buildWorkspaceScreen);
    window.resize(1300, 760);
    window.show();
    state->selectSection(WorkspaceSection::of(WorkspaceSection::Kind::reflog));
    ReflogWorkspaceView *shown = nullptr;
    ASSERT_TRUE(eventually([&] {
        // The cast gives null until the host shows the reflog screen. The wait also covers the
        // entries and the selected commit, as the test never starts a load itself: selecting the
        // section has to bring it about.
        shown = qobject_cast<ReflogWorkspaceView *>(window.workspaceDetailHost()->currentWidget());
        return shown && !state->reflog().reflogEntries->isEmpty() && inspected();
    }));

    // A soft reset to the reset's target asks first; Cancel leaves the branch.
    const QString head = repository.headOid();
    // Answers are button positions: in both reset questions 0 goes ahead and 1 cancels.
    harness.confirmer->answers = {1};
    emit shown->resetRequested(first, ResetMode::soft);
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts.first().message,
              QStringLiteral("Reset \"") + repository.currentBranch() + QStringLiteral("\" to ") + first.left(7) +
                  QStringLiteral("?"));
    EXPECT_EQ(harness.confirmer->alerts.first().informativeText,
              QStringLiteral("The branch moves to this reflog entry; changes since then stay staged. Undo with Ctrl+Alt+Z."));
    QCoreApplication::processEvents();
    EXPECT_EQ(repository.headOid(), head);

    // A hard reset asks its own question, whose Return is Cancel; Hard Reset moves the branch.
    harness.confirmer->alerts.clear();
    // With the earlier alert cleared, the first one below is the hard reset's. Answer 0 goes ahead
    // by choice, whereas defaultButton must point at Cancel, so that Return alone discards
    // nothing.
    harness.confirmer->answers = {0};
    emit shown->resetRequested(first, ResetMode::hard);
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts.first().message, QStringLiteral("Hard reset to ") + first.left(7) + QStringLiteral("?"));
    EXPECT_EQ(harness.confirmer->alerts.first().buttons.at(harness.confirmer->alerts.first().defaultButton),
              QStringLiteral("Cancel"));
    // The reset's title shortens the id to seven characters, as its question does; the checkout's
    // title further down uses eight.
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Reset --hard to ") + first.left(7)),
              QStringLiteral("Reset --hard to ") + first.left(7) + QStringLiteral(" succeeded"));
    EXPECT_EQ(repository.headOid(), first);

    // A branch at an entry's commit: named in its dialog, created there and checked out.
    emit shown->createBranchRequested(second);
    // No branch contains second at this point, since the current one stands at first; the new
    // branch makes it reachable by name again.
    QDialog *named = test::waitForShownWindow<QDialog>();
    ASSERT_TRUE(named);
    // The keys go to whatever the dialog focused on its own, so it must open with the name field
    // ready for typing.
    QTest::keyClicks(named->focusWidget(), QStringLiteral("rescued"));
    QTest::keyClick(named->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Create branch rescued")),
              QStringLiteral("Create branch rescued succeeded"));
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("rescued"));
    EXPECT_EQ(repository.headOid(), second);

    // HEAD stands at second on the new branch, so this checkout visibly moves it back to first.
    emit shown->checkoutDetachedRequested(first);
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Checkout ") + first.left(8)),
              QStringLiteral("Checkout ") + first.left(8) + QStringLiteral(" succeeded"));
    EXPECT_EQ(repository.headOid(), first);
}

// At the narrowest split a value whose words each fit reads whole, wrapped if need be; one that must
// still be shortened carries its whole text as tooltip.
TEST_F(ReflogWorkspace, InspectorValuesReadWholeAtTheNarrowestSplitWhereTheirWordsFit)
{
    ASSERT_TRUE(loaded());
    // The load above ran against the view from SetUp, which loaded() polls. This one starts with
    // entries and a selection already in the state.
    view = std::make_unique<ReflogWorkspaceView>(*state, new CommitInspectorView(*state, makeCommitDiffPane(*state, nullptr)));
    // The sum of both minimum widths leaves neither side any room to spare.
    view->resize(ReflogWorkspaceView::listMinimumWidth + ReflogWorkspaceView::inspectorMinimumWidth, 420);
    view->show();
    // Searches anew at each call, so widgets that appear or are replaced while the inspector fills
    // are taken into account. Hidden ones don't count, hence the show() before.
    const auto values = [&] {
        QList<QWidget *> found;
        for (QWidget *widget : view->findChildren<QWidget *>())
            if (widget->objectName().startsWith(QStringLiteral("meta:")) && widget->isVisible())
                found.append(widget);
        return found;
    };
    ASSERT_TRUE(eventually([&] { return values().size() == 6; }));
    // The wait ends as soon as six values are visible; pending layout work has to run before their
    // widths and heights are measured.
    QApplication::processEvents();
    for (QWidget *value : values()) {
        SCOPED_TRACE(value->objectName().toStdString());
        auto *single = qobject_cast<SelectableLabel *>(value);
        auto *wrapped = qobject_cast<QLabel *>(value);
        ASSERT_TRUE(single || wrapped);
        const QString full = single ? single->text() : wrapped->text();
        // Holds for every value, shortened or not.
        EXPECT_EQ(value->toolTip(), full);
        bool wordsFit = true;
        // Wrapping helps only if no single word is wider than the widget. At a width of 100, words
        // of 60 and 70 fit on two lines though not on one; a word of 120 cannot be shown whole,
        // and the tooltip has to do.
        for (const QString &word : full.split(QLatin1Char(' ')))
            wordsFit = wordsFit && value->fontMetrics().horizontalAdvance(word) <= value->width();
        if (!wordsFit)
            continue;
        // A SelectableLabel must show its text unshortened here, so a text of several words too
        // long for one line belongs in a wrapping label. That one must be at least as tall as its
        // text needs at the present width, or its last lines would be cut off.
        if (single)
            EXPECT_EQ(single->shownText(), full);
        else
            EXPECT_GE(wrapped->height(), wrapped->heightForWidth(wrapped->width()));
    }
}

TEST_F(ReflogWorkspace, Screens)
{
    ASSERT_TRUE(loaded());
    view = std::make_unique<ReflogWorkspaceView>(*state, new CommitInspectorView(*state, makeCommitDiffPane(*state, nullptr)));
    // The narrowest split and a roomy one, each expected to give two saved screens.
    for (const QSize size : {QSize(ReflogWorkspaceView::listMinimumWidth + ReflogWorkspaceView::inspectorMinimumWidth, 420),
                             QSize(1100, 700)})
        EXPECT_EQ(test::saveScreens(*view, QStringLiteral("reflog-workspace"), size).size(), 2);
}

} // namespace
} // namespace brindlemoor

// The window's rewrite commands on real repositories: a reword of HEAD and of an older commit
// through its sheet, the question before rewriting pushed commits, and an interactive rebase
// reordered, squashed, reworded and dropped through its sheet and run as one undoable step.

#include "MainWindow/MainWindowController.h"
#include "Commands/CommitCommands.h"
#include "Commands/SheetPresenter.h"
#include "Sheets/InteractiveRebaseSheet.h"
#include "Sheets/RewordCommitSheet.h"
#include "State/AppState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "Theme/PlainTextView.h"

#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"

#include "TestRepository.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Opens the window on a repository of three commits and offers helpers to wait for a sheet and to
// read the history back.
class RewriteCommands : public test::WindowFixture {
protected:
    void SetUp() override
    {
        // Each commit adds a file of its own, so the rebase can reorder, squash or drop them
        // without conflicts. They are made before the window opens, so it starts with this
        // history.
        first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        second = repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second\n\nwith a body"));
        third = repository.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("third"));
        openWindow();
    }
    template <typename Sheet>
    Sheet *shownSheet()
    {
        Sheet *sheet = nullptr;
        // Polls until the active sheet is of the wanted type; qobject_cast gives null for another
        // type or none. ASSERT cannot be used in a function that returns a value, so callers check
        // the pointer themselves.
        EXPECT_TRUE(eventually([&] { return (sheet = qobject_cast<Sheet *>(window->sheets()->activeSheet())); }));
        return sheet;
    }
    [[nodiscard]] QString subjects() const
    {
        // Oldest first, one subject per line; bodies are left out, so a change to a body has to be
        // read separately.
        return repository.gitText({QStringLiteral("log"), QStringLiteral("--format=%s"), QStringLiteral("--reverse")});
    }

    QString first;
    QString second;
    QString third;
};

TEST_F(RewriteCommands, ARewordOfHeadAndOfAnOlderCommitRunsFromTheSheet)
{
    // HEAD goes first on purpose. Rewording second rewrites its descendants, so the id kept in
    // third would no longer be on the branch, whereas rewording third leaves second as it was.
    for (const QString &oid : {third, second}) {
        CommitCommands::reword(window->commands(), oid);
        auto *sheet = shownSheet<RewordCommitSheet>();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Reword Commit"));
        if (oid == second) {
            EXPECT_EQ(sheet->message(), QStringLiteral("second\n\nwith a body"));
        }
        // Typing at the end extends the last line: "third" gets a new subject, while for second
        // the body changes and the subject stays.
        sheet->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(sheet->editor(), QStringLiteral(", reworded"));
        // Sent to the sheet and not to the editor, where the key could be taken as text.
        QTest::keyClick(sheet, Qt::Key_Return);
        EXPECT_EQ(window->sheets()->activeSheet(), nullptr) << "the sheet ends before the reword runs";
        EXPECT_EQ(outcome(QStringLiteral("Reword ") + oid.left(7)), QStringLiteral("Reword ") + oid.left(7) + QStringLiteral(" succeeded"))
            << state->lastError->value_or(QString()).toStdString();
    }
    EXPECT_EQ(subjects(), QStringLiteral("first\nsecond\nthird, reworded"));
    EXPECT_EQ(repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B"),
                                  QStringLiteral("HEAD~1")}),
              QStringLiteral("second\n\nwith a body, reworded"));
    EXPECT_TRUE(harness.confirmer->alerts.isEmpty()) << "nothing is pushed, so nothing is asked";

    // Escape ends the sheet and rewrites nothing.
    const QString head = repository.headOid();
    // The id is read afresh because the rewords above replaced the commit that third names.
    CommitCommands::reword(window->commands(), head);
    auto *sheet = shownSheet<RewordCommitSheet>();
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet->editor(), Qt::Key_Escape);
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);
    EXPECT_EQ(repository.headOid(), head);
}

TEST_F(RewriteCommands, RewritingPushedCommitsAsksFirstAndCancelRewritesNothing)
{
    const test::TestRepository remote = repository.addBareRemote();
    // Pushing with an upstream makes the three commits count as pushed; the refresh that follows
    // shows the window what was done outside it.
    repository.git({QStringLiteral("push"), QStringLiteral("-u"), QStringLiteral("origin"), QStringLiteral("HEAD")});
    refresh();
    const QString head = repository.headOid();
    // Answer 1 is the second button, which cancels; the first, checked further down, is the one
    // that rewrites.
    harness.confirmer->answers = {1};
    CommitCommands::reword(window->commands(), third);
    auto *reword = shownSheet<RewordCommitSheet>();
    ASSERT_TRUE(reword);
    // The message is confirmed unchanged, and the question must still come.
    reword->confirmButton()->click();
    ASSERT_TRUE(eventually([&] { return !harness.confirmer->alerts.isEmpty(); }));
    EXPECT_EQ(harness.confirmer->alerts[0].message,
              QStringLiteral("Rewording ") + third.left(7) + QStringLiteral(" rewrites commits that are already pushed."));

    // The answer is set again for the second question. Earlier alerts stay in the list, so the
    // wait below is for a size of two.
    harness.confirmer->answers = {1};
    CommitCommands::planInteractiveRebase(window->commands(), second);
    auto *plan = shownSheet<InteractiveRebaseSheet>();
    ASSERT_TRUE(plan);
    plan->setAction(InteractiveRebaseAction::drop);
    plan->confirmButton()->click();
    ASSERT_TRUE(eventually([&] { return harness.confirmer->alerts.size() == 2; }));
    EXPECT_EQ(harness.confirmer->alerts[1].message,
              QStringLiteral("This interactive rebase rewrites commits that are already pushed."));
    EXPECT_EQ(harness.confirmer->alerts[1].buttons.first(), QStringLiteral("Rewrite Pushed History"));
    EXPECT_TRUE(state->activeActivities.get().isEmpty());
    EXPECT_EQ(repository.headOid(), head);
}

TEST_F(RewriteCommands, AnInteractiveRebasePlannedInTheSheetRunsAsOneUndoableStep)
{
    const QString fourth = repository.commitFile(QStringLiteral("d.txt"), "d\n", QStringLiteral("fourth"));
    refresh();
    // The chosen commit is itself part of the plan: starting from first, the root, gives four
    // steps. The refresh before it is needed because fourth was committed after the window opened.
    CommitCommands::planInteractiveRebase(window->commands(), first);
    auto *sheet = shownSheet<InteractiveRebaseSheet>();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->steps().size(), 4);
    EXPECT_TRUE(sheet->captionLine()->text().startsWith(QStringLiteral("4 commits from the root commit")));
    // fourth moves to the top and gets a new message, second is dropped, third folds into first.
    sheet->selectStep(3);
    // Three moves take fourth from index 3 to 0, giving fourth, first, second, third. The
    // selection travels with the step, so the reword that follows applies to it.
    sheet->moveEarlierButton()->click();
    sheet->moveEarlierButton()->click();
    sheet->moveEarlierButton()->click();
    sheet->actionButton(InteractiveRebaseAction::reword)->click();
    sheet->messageEditor()->selectAll();
    QTest::keyClicks(sheet->messageEditor(), QStringLiteral("fourth, first now"));
    sheet->selectStep(2);
    EXPECT_EQ(sheet->steps()[2].commit.oid, second);
    sheet->actionButton(InteractiveRebaseAction::drop)->click();
    // With second dropped, third folds past it into first, so the combined message is edited at
    // index 1.
    sheet->selectStep(3);
    sheet->actionButton(InteractiveRebaseAction::squash)->click();
    ASSERT_EQ(sheet->editableMessageIndex(), 1);
    QTest::keyClicks(sheet->messageEditor(), QStringLiteral("first and third"));
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);

    const QString title = QStringLiteral("Interactive Rebase of ") + repository.currentBranch();
    EXPECT_EQ(outcome(title), title + QStringLiteral(" succeeded")) << state->lastError->value_or(QString()).toStdString();
    // Four commits become two: one moved and reworded, one squashed, and the dropped one gone.
    EXPECT_EQ(subjects(), QStringLiteral("fourth, first now\nfirst and third"));
    // Dropping second takes its file away, while squashing third keeps its change.
    EXPECT_FALSE(QFile::exists(repository.filePath(QStringLiteral("b.txt"))));
    EXPECT_TRUE(QFile::exists(repository.filePath(QStringLiteral("c.txt"))));

    // A single undo must bring back the HEAD from before the whole rebase, not merely reverse its
    // last step.
    ASSERT_TRUE(test::finishes([&](auto done) { state->operations().performUndo(done); }));
    EXPECT_EQ(repository.headOid(), fourth);
}

} // namespace
} // namespace brindlemoor

// Every sheet the window presents, opened by the window's own commands over a real repository, and
// left every way a person can: Escape, its Cancel or Close button, the title bar's close, and for the
// sheets that run git, success and failure. A sheet that is left is gone from the screen and the
// window takes input again; inside each sheet Tab and Shift+Tab go round without a trap.

#include "Commands/CommandRegistry.h"
#include "Commands/StashCommands.h"
#include "Commands/CommitCommands.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "MainWindow/WorkspaceScreens.h"
#include "Sheets/NewBranchSheet.h"
#include "Stash/CreateBranchFromStashSheet.h"
#include "State/Session/SessionState.h"
#include "State/Stash/StashState.h"

#include "State/StateTestSupport.h"

#include "AccessibilityWalk.h"
#include "FocusWalk.h"
#include "TestRepository.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Builds a real repository with two commits and one stash, starts the app state on it and shows a
// main window, so that the tests can open sheets through the window's own commands. A test calls
// opened() to run a command and wait for its sheet, acts on that sheet as a person would, then
// calls gone() to wait until the window is free again. Where a sheet starts git work, the outcome
// is read from the status message or from the repository itself.
struct SheetWindow {
    SheetWindow()
    {
        repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
        repository.commitFile(QStringLiteral("a.txt"), "one\ntwo\n", QStringLiteral("second"));
        main = repository.currentBranch();
        // The third line is never committed: the stash takes it and puts the file back to two
        // lines. Reading "stashed" from a.txt later therefore proves that the stash was applied.
        repository.writeFile(QStringLiteral("a.txt"), "one\ntwo\nstashed\n");
        repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                        QStringLiteral("kept")});
        state = harness.started();
        test::showRepository(*state, repository.path());
        // ASSERT macros return from the function and cannot be used in a constructor, so a failed
        // step here is recorded and set-up carries on.
        EXPECT_TRUE(test::refreshes(*state));
        window = std::make_unique<MainWindowController>(state.get());
        window->commands().setConfirmer(harness.confirmer);
        window->setScreenFactory(buildWorkspaceScreen);
        window->resize(1100, 720);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The sheet the window shows once `open` has run, shown and exposed.
    QDialog *opened(const std::function<void(MainWindowController &)> &open)
    {
        open(*window);
        QDialog *sheet = nullptr;
        // Each poll reads the active sheet afresh, and the null check comes first so that
        // isVisible() is never called on nothing. A sheet that exists but does not become visible
        // in time also gives nullptr.
        if (!eventually([&] { return (sheet = window->sheets()->activeSheet()) != nullptr && sheet->isVisible(); }, 10000))
            return nullptr;
        return sheet;
    }
    // The sheet is off the screen and nothing modal holds the window.
    [[nodiscard]] bool gone(const QPointer<QDialog> &sheet) const
    {
        return eventually([&] {
            // The QPointer turns null when the dialog is deleted, so a sheet that is hidden and
            // one that is destroyed both count as gone. All three conditions must hold in the same
            // poll.
            return (!sheet || !sheet->isVisible()) && window->sheets()->activeSheet() == nullptr &&
                   QApplication::activeModalWidget() == nullptr;
        }, 10000);
    }
    // Waits until the status message starts with the title, no activity is running and the message
    // no longer ends in an ellipsis. It is true for a failure as well as a success, so the caller
    // must still compare the whole message.
    bool actionEnded(const QString &title)
    {
        return eventually([&] {
            return state->statusMessage.get().startsWith(title) && state->activeActivities.get().isEmpty() &&
                   !state->statusMessage.get().endsWith(QStringLiteral("…"));
        });
    }
    // With no stash in the session this returns a default StashInfo instead of failing, so an
    // empty oid means that there was nothing to read.
    [[nodiscard]] StashInfo stash() const { return state->session().stashes.get().value(0); }

    // Members are destroyed in reverse order: the window goes before the state it holds a raw
    // pointer to, and the repository goes last. Keep this order when adding members.
    test::TestRepository repository = test::TestRepository::init();
    QString main;
    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindowController> window;
};

// The text must match a title exactly, and hidden buttons are passed over. Returns nullptr when
// the sheet has no such button.
QAbstractButton *button(QDialog &sheet, const QStringList &titles)
{
    for (QAbstractButton *candidate : sheet.findChildren<QAbstractButton *>())
        if (candidate->isVisible() && titles.contains(candidate->text()))
            return candidate;
    return nullptr;
}

struct SheetCase {
    const char *name;
    std::function<void(MainWindowController &)> open;
};

// Every sheet the window presents, each opened by the window's own command.
std::vector<SheetCase> everySheet(const SheetWindow &screen)
{
    // The oid and the stash are read once and captured by value, because the returned functions
    // outlive this call.
    const QString oid = screen.repository.headOid();
    const StashInfo stash = screen.stash();
    return {
        {"push", [](MainWindowController &w) { w.run(CommandId::pushWithOptions); }},
        {"switch branch", [](MainWindowController &w) { w.run(CommandId::switchBranch); }},
        {"merge branch", [](MainWindowController &w) { w.run(CommandId::mergeBranch); }},
        {"new branch", [](MainWindowController &w) { w.run(CommandId::newBranch); }},
        {"clone", [](MainWindowController &w) { w.run(CommandId::cloneRepository); }},
        {"create repository", [](MainWindowController &w) { w.run(CommandId::createRepository); }},
        {"add worktree", [](MainWindowController &w) { w.run(CommandId::addWorktree); }},
        {"compare", [](MainWindowController &w) { w.run(CommandId::compareRefs); }},
        {"file history", [](MainWindowController &w) { CommitCommands::presentFileHistory(w.commands(), QStringLiteral("a.txt"), std::nullopt); }},
        {"blame", [](MainWindowController &w) { CommitCommands::presentBlame(w.commands(), QStringLiteral("a.txt"), std::nullopt); }},
        {"reword", [oid](MainWindowController &w) { CommitCommands::reword(w.commands(), oid); }},
        {"interactive rebase", [oid](MainWindowController &w) { CommitCommands::planInteractiveRebase(w.commands(), oid); }},
        {"branch from stash", [stash](MainWindowController &w) { StashCommands::presentCreateBranch(w.commands(), stash); }},
        {"feedback", [](MainWindowController &w) { w.run(CommandId::sendFeedback); }},
        {"onboarding", [](MainWindowController &w) { w.run(CommandId::checkGitSetup); }},
        {"command palette", [](MainWindowController &w) { w.run(CommandId::commandPalette); }},
    };
}

enum class Exit { escape, cancelButton, titleBar };

// One window serves all the cases: 16 sheets with three exits each make up to 48 openings, so a
// sheet that failed to let go of the window would also disturb the openings after it.
TEST(SheetExits, EverySheetCanBeLeftByEscapeCancelAndTheTitleBar)
{
    SheetWindow screen;
    ASSERT_FALSE(screen.stash().oid.isEmpty());
    const std::vector<SheetCase> cases = everySheet(screen);
    const QStringList cancelTitles = {QStringLiteral("Cancel"), QStringLiteral("Close"), QStringLiteral("Done")};
    for (const SheetCase &sheetCase : cases) {
        for (Exit exit : {Exit::escape, Exit::cancelButton, Exit::titleBar}) {
            // The exit is printed as its number in the enum, so "new branch exit 1" means the
            // Cancel button on the new branch sheet.
            SCOPED_TRACE(std::string(sheetCase.name) + " exit " + std::to_string(int(exit)));
            const QPointer<QDialog> sheet = screen.opened(sheetCase.open);
            ASSERT_TRUE(sheet);
            switch (exit) {
            case Exit::escape: {
                // The key goes to the focused widget inside the sheet, as real typing would, so a
                // field that swallows Escape makes the test fail. If focus is nowhere or outside
                // the sheet, the sheet itself gets the key.
                QWidget *target = QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget())
                                      ? QApplication::focusWidget()
                                      : sheet.data();
                QTest::keyClick(target, Qt::Key_Escape);
                break;
            }
            case Exit::cancelButton: {
                QAbstractButton *cancel = button(*sheet, cancelTitles);
                if (!cancel)
                    continue; // a sheet that offers only Escape and the title bar
                cancel->click();
                break;
            }
            case Exit::titleBar:
                // QWidget::close() sends the same close event as the title bar's button.
                sheet->close();
                break;
            }
            EXPECT_TRUE(screen.gone(sheet));
            // Nothing is left open for the next case to trip over.
            if (sheet)
                screen.window->sheets()->endActiveSheet();
        }
    }
}

TEST(SheetExits, EverySheetIsWalkedByKeyboardWithoutATrap)
{
    SheetWindow screen;
    for (const SheetCase &sheetCase : everySheet(screen)) {
        SCOPED_TRACE(sheetCase.name);
        const QPointer<QDialog> sheet = screen.opened(sheetCase.open);
        ASSERT_TRUE(sheet);
        // Lets pending show and focus events arrive before the sheet is asked which child has
        // focus.
        QCoreApplication::processEvents();
        QWidget *start = sheet->focusWidget();
        if (!start)
            for (QWidget *child : sheet->findChildren<QWidget *>())
                if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
                    start = child;
                    break;
                }
        ASSERT_TRUE(start);
        const QStringList faults = test::focusChainFaults(start);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        const QStringList states = test::readerStateFaults(*sheet);
        EXPECT_TRUE(states.isEmpty()) << states.join(QLatin1Char('\n')).toStdString();
        // Ended from code because the exits have their own test. It must happen before the next
        // case, since opened() accepts whichever sheet is active.
        screen.window->sheets()->endActiveSheet();
        EXPECT_TRUE(screen.gone(sheet));
    }
}

TEST(SheetExits, TheBranchFromStashSheetClosesOnSuccessAndOnFailure)
{
    SheetWindow screen;
    // Git refuses to create a branch whose name exists, which makes the first case fail.
    screen.repository.createBranch(QStringLiteral("taken"));
    struct Case {
        QString name;
        QString outcome;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("taken"), QStringLiteral(" failed")},
        {QStringLiteral("from-stash"), QStringLiteral(" succeeded")},
    };
    // The failing case runs first and must leave the stash in place, because the second case
    // creates its branch from the same one.
    for (const Case &submitted : cases) {
        SCOPED_TRACE(submitted.name.toStdString());
        const StashInfo stash = screen.stash();
        const QPointer<QDialog> sheet =
            screen.opened([stash](MainWindowController &w) { StashCommands::presentCreateBranch(w.commands(), stash); });
        // The cast gives null both for no sheet and for a sheet of another type, so one assertion
        // covers both.
        auto *stashSheet = qobject_cast<CreateBranchFromStashSheet *>(sheet.data());
        ASSERT_TRUE(stashSheet);
        stashSheet->nameField()->setText(submitted.name);
        QTest::keyClick(stashSheet->nameField(), Qt::Key_Return);
        EXPECT_TRUE(screen.gone(sheet));
        // The branch name is part of the title, so the message left by "taken" cannot satisfy the
        // wait for "from-stash".
        const QString title = QStringLiteral("Create branch ") + submitted.name + QStringLiteral(" from stash@{0}");
        ASSERT_TRUE(screen.actionEnded(title));
        EXPECT_EQ(screen.state->statusMessage.get(), title + submitted.outcome);
    }
    EXPECT_EQ(screen.repository.currentBranch(), QStringLiteral("from-stash"));
    EXPECT_EQ(screen.repository.readFile(QStringLiteral("a.txt")), "one\ntwo\nstashed\n");
}

TEST(SheetExits, TheNewBranchSheetClosesOnSuccessAndStaysUsableAfterIt)
{
    SheetWindow screen;
    const QPointer<QDialog> sheet = screen.opened([](MainWindowController &w) { w.run(CommandId::newBranch); });
    auto *branchSheet = qobject_cast<NewBranchSheet *>(sheet.data());
    ASSERT_TRUE(branchSheet);
    auto *name = branchSheet->findChild<QLineEdit *>();
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("topic"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(screen.gone(sheet));
    // The sheet can be gone while git is still at work, so the branch is polled instead of read
    // once.
    EXPECT_TRUE(eventually([&] { return screen.repository.currentBranch() == QStringLiteral("topic"); }));
    // The window is free for the next sheet at once.
    const QPointer<QDialog> next = screen.opened([](MainWindowController &w) { w.run(CommandId::newBranch); });
    ASSERT_TRUE(next);
    QTest::keyClick(next.data(), Qt::Key_Escape);
    EXPECT_TRUE(screen.gone(next));
}

} // namespace
} // namespace brindlemoor

// Every alert of the program on the real dialogs, answered by the keys a person uses: Return takes
// the alert's default button and Escape and the window's close button its cancel button, whatever
// the order of the titles, on a window and without one (the quit question after the last window);
// the form sheets confirm on Return and cancel on Escape and closing.

#include "Workspaces/HooksWorkspaceView.h"
#include "MainWindow/DiffPane.h"
#include "Commands/OperationCommands.h"
#include "Commands/SidebarMenuItems.h"
#include "MainWindow/WorkingCopyTable.h"
#include "Sheets/AddWorktreeSheet.h"
#include "Sheets/CloneRepositorySheet.h"
#include "Sheets/CreateRepositorySheet.h"
#include "State/SafetyConfirmations.h"
#include "State/Session/RepositoryTrustReview.h"
#include "Theme/AlertDialogs.h"
#include "Windows/AppDelegate.h"
#include "Windows/DialogConfirmer.h"
#include "Windows/WindowManager.h"

#include "State/StateTestSupport.h"

#include "ScreenCapture.h"
#include "Theme/ViewTheme.h"
#include "ShownWindows.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// The three ways a test ends a dialog. answer() turns each into a real key event or close request,
// so what gets checked is the dialog's own wiring and not a button clicked by name.
enum class Answer { returnKey, escapeKey, closeWindow };

// One alert and the button titles it must answer with. The titles are compared with the entry of
// alert.buttons at the index the dialog reports, so they have to match the alert's text exactly.
// Escape and the close button share one field because they must always give the same answer.
struct AlertCase {
    const char *name;
    Alert alert;
    QString onReturn;
    QString onEscapeAndClose;
    // Picks the presenter in answerTitle: true goes through presentAlertWithTextField, false
    // through DialogConfirmer::present.
    bool withTextField = false;
    // Rendered to the screens folder under this name, when it has one.
    QString screen = {};
};

// Builds the alerts with the program's own static functions, so a changed title or default button
// there shows up here as a failing row.
QList<AlertCase> programAlerts()
{
    RepositoryTrustReport report;
    report.directory = QStringLiteral("/work/project");
    RepositoryTrustFinding finding;
    finding.key = QStringLiteral("core.fsmonitor");
    finding.value = QStringLiteral("./watch");
    report.findings.append(finding);
    GitHookEntry hook;
    hook.name = QStringLiteral("pre-commit");
    hook.path = QStringLiteral("/work/project/.git/hooks/pre-commit");
    const QString cancel = QStringLiteral("Cancel");
    // The apostrophe is the typographic one. The comparison is exact, so a straight apostrophe
    // here would fail the quit row.
    const QString dontQuit = QStringLiteral("Don’t Quit");
    // Rows whose two titles differ show that Return follows the default button and Escape the
    // cancel button: "open executable" gives "Show in File Manager" on Return and "Cancel" on
    // Escape. Where both are the cancel title, a hurried Return must not carry out the action.
    return {
        {"quit warning", BrindlemoorAppDelegate::quitWarningAlert({QStringLiteral("rebase")}), dontQuit, dontQuit,
         false, QStringLiteral("alert-quit-warning")},
        {"store recovery", BrindlemoorAppDelegate::storeRecoveryAlert({QStringLiteral("/tmp/db"), QStringLiteral("x")}),
         QStringLiteral("Continue"), QStringLiteral("Continue")},
        {"trust review", RepositoryTrustReview::reviewAlert(report), cancel, cancel, false,
         QStringLiteral("alert-trust-review")},
        {"outside link", WindowManager::externalOpenAlert(QStringLiteral("/work/project")), cancel, cancel},
        {"pushed history", *SafetyConfirmations::rewriteAlert(HistoryRewrite::amendLastCommit(), 1), cancel, cancel},
        {"detached HEAD", SafetyConfirmations::detachedHeadAlert(), cancel, cancel},
        {"remove worktree", SafetyConfirmations::worktreeRemovalAlert(QStringLiteral("/work/project-topic")), cancel,
         cancel},
        {"open executable", SafetyConfirmations::executableFileAlert(QStringLiteral("/work/project/run.sh")),
         QStringLiteral("Show in File Manager"), cancel},
        {"abort operation", OperationCommands::abortAlert(QStringLiteral("Rebase")), QStringLiteral("Abort Rebase"),
         cancel},
        {"skip commit", OperationCommands::skipAlert(QStringLiteral("Rebase")), QStringLiteral("Skip Commit"), cancel},
        {"mark resolved", WorkingCopyTable::markResolvedAlert(QStringLiteral("a.txt")),
         QStringLiteral("Mark as Resolved"), cancel},
        {"discard files", WorkingCopyTable::discardAlert({WorkingTreeEntry{}}), QStringLiteral("Discard Changes"), cancel},
        {"discard undo cannot take back", WorkingCopyTable::unrecoverableDiscardAlert({QStringLiteral("big.bin")}),
         cancel, cancel},
        {"move to trash", WorkingCopyTable::trashAlert({QStringLiteral("/work/project/a.txt")}),
         QStringLiteral("Move to Trash"), cancel},
        {"stash files", WorkingCopyTable::stashFilesAlert({WorkingTreeEntry{}, WorkingTreeEntry{}}),
         QStringLiteral("Stash"), cancel, true},
        {"discard chunk", DiffPane::discardAlert(QStringLiteral("a.txt"), 3, true), QStringLiteral("Discard Chunk"),
         cancel},
        {"stash chunk", DiffPane::stashChunkAlert(QStringLiteral("a.txt")), QStringLiteral("Stash Chunk"), cancel,
         true, QStringLiteral("alert-stash-chunk")},
        {"delete hook", HooksWorkspaceView::deleteAlert(hook, std::nullopt), cancel, cancel, false,
         QStringLiteral("alert-delete-hook")},
        {"discard hook draft", HooksWorkspaceView::discardAlert(hook.name), QStringLiteral("Discard Changes"),
         QStringLiteral("Keep Editing")},
        {"hook changed on disk", HooksWorkspaceView::changedOnDiskAlert(hook.name), QStringLiteral("Reload from Disk"),
         cancel},
        {"one button", Alert{Alert::Style::warning, QStringLiteral("Brindlemoor cannot open this request"),
                             QString(), {QStringLiteral("OK")}},
         QStringLiteral("OK"), QStringLiteral("OK")},
    };
}

// Returns void because ASSERT_NE needs it. A failed assertion leaves only this function; the
// caller goes on, and answerTitle then runs into its time limit and returns an empty title.
void answer(Answer how)
{
    // The dialog is looked up among the shown windows, not passed in, so callers must have the
    // previous one gone before they open the next.
    QDialog *dialog = test::shownWindow<QDialog>();
    ASSERT_NE(dialog, nullptr);
    // Keys go where a person's would: to the widget that has the focus when the dialog opens.
    QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    switch (how) {
    case Answer::returnKey:
        QTest::keyClick(target, Qt::Key_Return);
        break;
    case Answer::escapeKey:
        QTest::keyClick(target, Qt::Key_Escape);
        break;
    case Answer::closeWindow:
        // Asks the window to close, as the title bar's button does, so the dialog's own close
        // handling decides the answer.
        dialog->close();
        break;
    }
}

// The title of the button the alert answered with; empty when it did not answer.
std::string answerTitle(const AlertCase &item, Answer how, QWidget *window)
{
    // -1 means no answer yet. Real answers are indexes into item.alert.buttons, starting at 0.
    int chosen = -1;
    const auto answered = [&chosen](int button) { chosen = button; };
    // The timer has to be queued before the alert is presented: without a window the presenting
    // call does not return until the dialog is answered, so the event loop running inside it is
    // what fires the timer. With a window the call returns at once and the answer is given further
    // down.
    if (!window) // application-modal: the keys arrive while the dialog runs
        QTimer::singleShot(0, [how] { answer(how); });
    // The text field variant also hands over the typed text, which is dropped here because only
    // the chosen button matters.
    if (item.withTextField) {
        presentAlertWithTextField(item.alert, QStringLiteral("message"), window,
                                  [&answered](int button, const QString &) { answered(button); });
    } else {
        // The confirmer asks this function for its parent window, and null makes the alert
        // application-modal. On a window the confirmer is destroyed at the end of this block,
        // before the answer is given, so the open dialog must be able to report its button without
        // it.
        DialogConfirmer confirmer([window] { return window; });
        confirmer.present(item.alert, answered);
    }
    if (window) {
        QDialog *dialog = test::shownWindow<QDialog>();
        // Done in the Return pass only, so that titles are checked and the screen saved once per
        // alert instead of three times. A missing dialog is skipped here and reported by answer().
        if (dialog && how == Answer::returnKey) {
            // The titles read and show as they stand ("Trust & Open" has no mnemonic).
            QStringList read;
            // The accessible name is read instead of the button's text because the text carries an
            // escaped ampersand: "Trust && Open" there is "Trust & Open" here.
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                read.append(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name));
            for (const QString &title : item.alert.buttons)
                EXPECT_TRUE(read.contains(title)) << item.name << ": " << read.join(QLatin1Char('|')).toStdString();
            if (!item.screen.isEmpty())
                test::saveScreens(*dialog, item.screen, dialog->sizeHint());
        }
        answer(how);
    }
    // Waits for both the answer and the dialog's disappearance, so that the next call cannot find
    // the old dialog. A timeout or an index beyond the buttons gives an empty title, which matches
    // no expected one and fails the row.
    if (!test::eventually([&] { return chosen >= 0 && !test::shownWindow<QDialog>(); }, 5000) || chosen >= item.alert.buttons.size())
        return {};
    return item.alert.buttons.at(chosen).toStdString();
}

TEST(DialogConfirmer, EveryAlertAnswersReturnEscapeAndClosingWithItsOwnButtons)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    for (const AlertCase &item : programAlerts()) {
        // Each alert is shown six times, three answers with a parent and three without. The cast
        // on nullptr is needed because the braced list must have a single element type.
        for (QWidget *parent : {static_cast<QWidget *>(&window), static_cast<QWidget *>(nullptr)}) {
            const char *where = parent ? "on the window" : "without a window";
            EXPECT_EQ(answerTitle(item, Answer::returnKey, parent), item.onReturn.toStdString())
                << item.name << ", Return, " << where;
            EXPECT_EQ(answerTitle(item, Answer::escapeKey, parent), item.onEscapeAndClose.toStdString())
                << item.name << ", Escape, " << where;
            EXPECT_EQ(answerTitle(item, Answer::closeWindow, parent), item.onEscapeAndClose.toStdString())
                << item.name << ", closed, " << where;
        }
    }
}

// The alerts draw their buttons in their roles: the default filled, the destructive one red, and
// keys still answer as before (the test above).
TEST(DialogConfirmer, AlertsDrawTheDefaultFilledAndTheDestructiveButtonRed)
{
    test::applyScreenAppearance(test::ScreenAppearance::light); // the program's style, as at start-up
    QWidget window;
    window.resize(600, 400);
    window.show();
    // Titles of the buttons expected in each role; a button that matches neither must look plain.
    // An empty prominent title means that no button is filled.
    struct RoleCase {
        const char *name;
        Alert alert;
        QString destructive;
        QString prominent;
    };
    const QString cancel = QStringLiteral("Cancel");
    const RoleCase cases[] = {
        {"pushed history", *SafetyConfirmations::rewriteAlert(HistoryRewrite::amendLastCommit(), 1),
         QStringLiteral("Rewrite Pushed History"), cancel},
        {"detached HEAD", SafetyConfirmations::detachedHeadAlert(), QStringLiteral("Commit Anyway"), cancel},
        {"open executable", SafetyConfirmations::executableFileAlert(QStringLiteral("/work/project/run.sh")),
         QStringLiteral("Open Anyway"), QStringLiteral("Show in File Manager")},
        {"remove worktree", SafetyConfirmations::worktreeRemovalAlert(QStringLiteral("/work/project-topic")),
         QStringLiteral("Remove Worktree"), cancel},
        // The default is the destructive button itself: red, not filled.
        {"abort operation", OperationCommands::abortAlert(QStringLiteral("Rebase")), QStringLiteral("Abort Rebase"), QString()},
    };
    for (const RoleCase &c : cases) {
        SCOPED_TRACE(c.name);
        DialogConfirmer confirmer([&window] { return &window; });
        confirmer.present(c.alert, [](int) {});
        QDialog *dialog = test::shownWindow<QDialog>();
        ASSERT_NE(dialog, nullptr);
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            const QString title = QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
            // For "abort operation" the title "Abort Rebase" matches destructive, and "Cancel"
            // matches neither it nor the empty prominent title, so it must be plain.
            const ButtonLook expected = title == c.destructive ? ButtonLook::destructive
                                        : title == c.prominent ? ButtonLook::prominent
                                                               : ButtonLook::plain;
            EXPECT_EQ(buttonLook(button), expected) << title.toStdString();
            if (expected == ButtonLook::prominent) {
                // Drawn filled with the accent that white reads on.
                const QImage face = button->grab().toImage();
                // Three pixels are trimmed from each side so that the button's edge does not count
                // towards its fill colour.
                const QColor fill = test::dominantColor(face, face.rect().adjusted(3, 3, -3, -3));
                // In a grey, red and blue are equal, so the margin of 60 rules out an unfilled or
                // greyed face.
                EXPECT_GT(fill.blue(), fill.red() + 60) << fill.name().toStdString();
                EXPECT_GE(test::contrastRatio(Qt::white, fill), 4.5) << fill.name().toStdString();
            }
        }
        answer(Answer::escapeKey);
        // The next round looks for a shown dialog again, so this one has to be gone first.
        ASSERT_TRUE(test::eventually([] { return !test::shownWindow<QDialog>(); }));
    }
}

// The sheets with a form: Return in a field confirms the filled form, Escape and closing cancel it.
TEST(DialogConfirmer, SheetsConfirmOnReturnAndCancelOnEscapeAndClosing)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    struct SheetCase {
        const char *name;
        // Makes a sheet already filled in, so that Return has something to confirm, and counts its
        // request signal in confirmed. The caller owns the returned sheet.
        std::function<RepositorySheetFrame *(int &confirmed)> make;
    };
    const QList<SheetCase> sheets{
        {"clone",
         [&window](int &confirmed) {
             auto *sheet = new CloneRepositorySheet(QStringLiteral("https://example.com/a.git"), QStringLiteral("/tmp"),
                                                    &window);
             QObject::connect(sheet, &CloneRepositorySheet::cloneRequested, [&confirmed] { ++confirmed; });
             return sheet;
         }},
        {"create",
         [&window](int &confirmed) {
             auto *sheet = new CreateRepositorySheet(&window);
             sheet->nameField()->setText(QStringLiteral("project"));
             QObject::connect(sheet, &CreateRepositorySheet::createRequested, [&confirmed] { ++confirmed; });
             return sheet;
         }},
        {"add worktree",
         [&window](int &confirmed) {
             auto *sheet = new AddWorktreeSheet(QStringLiteral("/tmp/project"), &window);
             sheet->branchField()->setText(QStringLiteral("topic"));
             QObject::connect(sheet, &AddWorktreeSheet::addRequested, [&confirmed] { ++confirmed; });
             return sheet;
         }},
    };
    for (const SheetCase &item : sheets) {
        for (const Answer how : {Answer::returnKey, Answer::escapeKey, Answer::closeWindow}) {
            // Declared before the sheet because the sheet's connection keeps a reference to it; it
            // is therefore destroyed after the sheet.
            int confirmed = 0;
            // The sheet is also a child of window, but deleting it here first takes it off its
            // parent, so it is not deleted twice. Its end with each round also leaves no dialog
            // behind for the next lookup.
            std::unique_ptr<RepositorySheetFrame> sheet(item.make(confirmed));
            sheet->setWindowModality(Qt::WindowModal);
            // open() returns at once, unlike exec(), so the answer can be given from the lines
            // below.
            sheet->open();
            QSignalSpy rejected(sheet.get(), &QDialog::rejected);
            answer(how);
            // Checked without waiting, so the sheet must emit its signals while the key or close
            // is being handled. Return gives one request and no rejection, the other two no
            // request and one rejection.
            EXPECT_EQ(confirmed, how == Answer::returnKey ? 1 : 0) << item.name << ", answer " << int(how);
            EXPECT_EQ(rejected.size(), how == Answer::returnKey ? 0 : 1) << item.name << ", answer " << int(how);
        }
    }
}

} // namespace
} // namespace brindlemoor

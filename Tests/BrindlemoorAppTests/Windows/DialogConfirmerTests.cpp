// Every alert of the program on the real dialogs, answered by the keys a person uses: Return takes
// the alert's default button and Escape and the window's close button its cancel button, whatever
// the order of the titles, on a window and without one (the quit question after the last window).

#include "MainWindow/DiffPane.h"
#include "MainWindow/OperationBanner.h"
#include "MainWindow/SidebarMenuItems.h"
#include "MainWindow/WorkingCopyTable.h"
#include "State/SafetyConfirmations.h"
#include "State/Session/RepositoryTrustReview.h"
#include "Theme/AlertDialogs.h"
#include "Windows/AppDelegate.h"
#include "Windows/DialogConfirmer.h"
#include "Windows/WindowManager.h"

#include "State/StateTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

enum class Answer { returnKey, escapeKey, closeWindow };

struct AlertCase {
    const char *name;
    Alert alert;
    QString onReturn;
    QString onEscapeAndClose;
    bool withTextField = false;
};

QList<AlertCase> programAlerts()
{
    RepositoryTrustReport report;
    report.directory = QStringLiteral("/work/project");
    report.findings.append(RepositoryTrustFinding{});
    const QString cancel = QStringLiteral("Cancel");
    const QString dontQuit = QStringLiteral("Don’t Quit");
    return {
        {"quit warning", BrindlemoorAppDelegate::quitWarningAlert({QStringLiteral("rebase")}), dontQuit, dontQuit},
        {"store recovery", BrindlemoorAppDelegate::storeRecoveryAlert({QStringLiteral("/tmp/db"), QStringLiteral("x")}),
         QStringLiteral("Continue"), QStringLiteral("Continue")},
        {"trust review", RepositoryTrustReview::reviewAlert(report), cancel, cancel},
        {"outside link", WindowManager::externalOpenAlert(QStringLiteral("/work/project")), cancel, cancel},
        {"pushed history", *SafetyConfirmations::rewriteAlert(HistoryRewrite::amendLastCommit(), 1), cancel, cancel},
        {"detached HEAD", SafetyConfirmations::detachedHeadAlert(), cancel, cancel},
        {"remove worktree", removeWorktreeAlert(QStringLiteral("/work/project-topic")), cancel, cancel},
        {"abort operation", OperationBanner::abortAlert(QStringLiteral("Rebase")), QStringLiteral("Abort Rebase"),
         cancel},
        {"skip commit", OperationBanner::skipAlert(QStringLiteral("Rebase")), QStringLiteral("Skip Commit"), cancel},
        {"mark resolved", WorkingCopyTable::markResolvedAlert(QStringLiteral("a.txt")),
         QStringLiteral("Mark as Resolved"), cancel},
        {"discard chunk", DiffPane::discardAlert(QStringLiteral("a.txt"), 3, true), QStringLiteral("Discard Chunk"),
         cancel},
        {"stash chunk", DiffPane::stashChunkAlert(QStringLiteral("a.txt")), QStringLiteral("Stash Chunk"), cancel,
         true},
        {"one button", Alert{Alert::Style::warning, QStringLiteral("Brindlemoor cannot open this request"),
                             QString(), {QStringLiteral("OK")}},
         QStringLiteral("OK"), QStringLiteral("OK")},
    };
}

QDialog *shownDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

void answer(Answer how)
{
    QDialog *dialog = shownDialog();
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
        dialog->close();
        break;
    }
}

// The title of the button the alert answered with; empty when it did not answer.
std::string answerTitle(const AlertCase &item, Answer how, QWidget *window)
{
    int chosen = -1;
    const auto answered = [&chosen](int button) { chosen = button; };
    if (!window) // application-modal: the keys arrive while the dialog runs
        QTimer::singleShot(0, [how] { answer(how); });
    if (item.withTextField) {
        presentAlertWithTextField(item.alert, QStringLiteral("message"), window,
                                  [&answered](int button, const QString &) { answered(button); });
    } else {
        DialogConfirmer confirmer([window] { return window; });
        confirmer.present(item.alert, answered);
    }
    if (window)
        answer(how);
    if (!test::eventually([&] { return chosen >= 0 && !shownDialog(); }, 5000) || chosen >= item.alert.buttons.size())
        return {};
    return item.alert.buttons.at(chosen).toStdString();
}

TEST(DialogConfirmer, EveryAlertAnswersReturnEscapeAndClosingWithItsOwnButtons)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    for (const AlertCase &item : programAlerts()) {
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

} // namespace
} // namespace brindlemoor

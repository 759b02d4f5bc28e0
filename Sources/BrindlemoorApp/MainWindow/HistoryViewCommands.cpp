// The window's commands of the history views: the blame and file-history sheets, which hand a
// commit to the history and each other, and the recovery actions of a commit that the reflog offers
// (a branch there, a detached checkout, a reset of the current branch behind its questions).

#include "MainWindow/MainWindowController.h"

#include "HistoryViews/BlameSheet.h"
#include "MainWindow/SheetPresenter.h"
#include "Sheets/NewBranchSheet.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/SafetyConfirmations.h"
#include "State/WindowActions.h"
#include "Support/Confirmer.h"

#include <QPointer>

namespace brindlemoor {

void MainWindowController::presentFileHistory(const QString &path, const std::optional<QString> &revision)
{
    m_sheets->present(SheetPresenter::titledSheet(
        QStringLiteral("File History of ") + path + (revision ? QStringLiteral(" at ") + revision->left(7) : QString()),
        this));
}

void MainWindowController::presentBlame(const QString &path, const std::optional<QString> &revision)
{
    auto *sheet = new BlameSheet(*m_state, path, revision, window());
    const QPointer<MainWindowController> self(this);
    endSheetOnCancel(sheet);
    connect(sheet, &BlameSheet::openCommitRequested, this, [self](const QString &oid) {
        if (!self)
            return;
        self->m_sheets->endActiveSheet();
        self->m_state->history().revealCommitInHistory(oid);
    });
    connect(sheet, &BlameSheet::showHistoryRequested, this, [self, revision](const QString &shownPath) {
        if (self)
            self->presentFileHistory(shownPath, revision);
    });
    m_sheets->present(sheet);
}

void MainWindowController::createBranchAt(const QString &oid)
{
    if (!showsOpenRepository())
        return;
    auto *sheet = new NewBranchSheet(WindowActions::currentBranchName(*m_state),
                                     m_state->preferences.get().autoConvertRefNames, window());
    sheet->startAt(oid);
    const QPointer<MainWindowController> self(this);
    endSheetOnCancel(sheet);
    connect(sheet, &NewBranchSheet::createRequested, this, [self, oid](const QString &name, bool) {
        if (!self)
            return;
        self->m_sheets->endActiveSheet();
        WindowActions::createBranch(*self->m_state, name, true, oid);
    });
    m_sheets->present(sheet);
}

void MainWindowController::checkoutCommitDetached(const QString &oid)
{
    WindowActions::checkoutDetached(*m_state, oid);
}

void MainWindowController::resetCurrentBranch(const QString &oid, ResetMode mode)
{
    const QPointer<MainWindowController> self(this);
    // The last question asks the repository whether pushed commits would go; then the reset runs.
    const auto run = [self, oid, mode] {
        if (!self)
            return;
        SafetyConfirmations::confirmRewritingPublishedHistory(
            *self->m_state, HistoryRewrite{HistoryRewrite::Kind::resetTo, oid}, self->m_confirmer,
            [self, oid, mode](bool confirmed) {
                if (self && confirmed)
                    WindowActions::resetCurrentBranch(*self->m_state, oid, mode);
            });
    };
    Alert alert;
    alert.buttons = {QStringLiteral("Reset"), QStringLiteral("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    if (mode == ResetMode::hard) {
        alert.style = Alert::Style::warning;
        alert.message = QStringLiteral("Hard reset to ") + oid.left(7) + QLatin1Char('?');
        alert.informativeText =
            QStringLiteral("All tracked working-copy modifications will be reset. You can undo this via Ctrl+Alt+Z.");
        alert.buttons = {QStringLiteral("Hard Reset"), QStringLiteral("Cancel")};
        // A discarding step is never what Return chooses.
        alert.defaultButton = 1;
    } else {
        alert.message = QStringLiteral("Reset \"") + WindowActions::currentBranchName(*m_state) + QStringLiteral("\" to ") +
                        oid.left(7) + QLatin1Char('?');
        alert.informativeText = mode == ResetMode::soft
                                    ? QStringLiteral("The branch moves to this reflog entry; changes since then stay "
                                                     "staged. Undo with Ctrl+Alt+Z.")
                                    : QStringLiteral("The branch moves to this reflog entry; changes since then stay "
                                                     "in the working copy. Undo with Ctrl+Alt+Z.");
    }
    confirmer().present(alert, [run](int button) {
        if (button == 0)
            run();
    });
}

} // namespace brindlemoor

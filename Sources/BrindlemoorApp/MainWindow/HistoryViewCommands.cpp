// The window's commands of the history views: the blame and file-history sheets, which hand a
// commit to the history and each other, and the recovery actions of a commit that the reflog offers
// (a detached checkout, a reset of the current branch behind its questions; a new branch there is
// the history's command).

#include "MainWindow/MainWindowController.h"

#include "HistoryViews/BlameSheet.h"
#include "HistoryViews/FileHistorySheet.h"
#include "MainWindow/AdaptiveCommitDiffPane.h"
#include "Commands/SheetPresenter.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/WindowActions.h"
#include "Support/Confirmer.h"

#include <QPointer>

namespace brindlemoor {

void MainWindowController::presentFileHistory(const QString &path, const std::optional<QString> &revision)
{
    auto *sheet = new FileHistorySheet(*m_state, path, revision, makeCommitDiffPane(*m_state, nullptr), window());
    const QPointer<MainWindowController> self(this);
    endSheetOnCancel(sheet);
    connect(sheet, &FileHistorySheet::openCommitRequested, this, [self](const QString &oid) {
        if (!self)
            return;
        self->m_sheets->endActiveSheet();
        self->m_state->history().revealCommitInHistory(oid);
    });
    connect(sheet, &FileHistorySheet::blameRequested, this, [self](const QString &shownPath, const QString &oid) {
        if (self)
            self->presentBlame(shownPath, oid);
    });
    m_sheets->present(sheet);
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

void MainWindowController::checkoutCommitDetached(const QString &oid)
{
    WindowActions::checkoutDetached(*m_state, oid);
}

void MainWindowController::resetCurrentBranch(const QString &oid, ResetMode mode)
{
    // The history's reset asks the hard reset's question and whether pushed commits would go.
    if (mode == ResetMode::hard) {
        contextResetCommit(oid, mode);
        return;
    }
    Alert alert;
    alert.message = QStringLiteral("Reset \"") + WindowActions::currentBranchName(*m_state) + QStringLiteral("\" to ") +
                    oid.left(7) + QLatin1Char('?');
    alert.informativeText = mode == ResetMode::soft
                                ? QStringLiteral("The branch moves to this reflog entry; changes since then stay "
                                                 "staged. Undo with Ctrl+Alt+Z.")
                                : QStringLiteral("The branch moves to this reflog entry; changes since then stay "
                                                 "in the working copy. Undo with Ctrl+Alt+Z.");
    alert.buttons = {QStringLiteral("Reset"), QStringLiteral("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    const QPointer<MainWindowController> self(this);
    confirmer().present(alert, [self, oid, mode](int button) {
        if (self && button == 0)
            self->contextResetCommit(oid, mode);
    });
}

} // namespace brindlemoor

// The window's history rewrites: rewording a commit and planning an interactive rebase from its
// sheet, each asked about first where it rewrites commits a remote already has, and the conflict
// resolver of a conflicted file. The sheet is ended before the rewrite starts.

#include "MainWindow/MainWindowController.h"

#include "Commands/SheetPresenter.h"
#include "Sheets/ConflictResolverSheet.h"
#include "Sheets/InteractiveRebaseSheet.h"
#include "Sheets/RewordCommitSheet.h"
#include "State/AppState.h"
#include "State/Operations/OperationsState.h"
#include "State/SafetyConfirmations.h"
#include "State/Session/SessionState.h"

#include <QPointer>

namespace brindlemoor {

// Runs as a chain of callbacks: fetch the full message, show the sheet, ask for confirmation, then
// rewrite. Each step checks the QPointer again, since the controller may have been destroyed while
// the chain was waiting.
void MainWindowController::rewordCommit(const QString &oid)
{
    if (!showsOpenRepository())
        return;
    const QPointer<MainWindowController> self(this);
    m_state->operations().fullCommitMessage(oid, [self, oid](const std::optional<QString> &message) {
        if (!self)
            return;
        // A message that could not be had does not stop the command: the sheet then opens with
        // empty text.
        auto *sheet = new RewordCommitSheet(oid.left(7), message.value_or(QString()), self->window());
        self->endSheetOnCancel(sheet);
        connect(sheet, &RewordCommitSheet::rewordRequested, self, [self, oid](const QString &typed) {
            if (!self)
                return;
            self->m_sheets->endActiveSheet();
            // The result is dropped here; the call stays ahead of the next statement, which reads
            // m_confirmer directly.
            self->confirmer();
            SafetyConfirmations::confirmRewritingPublishedHistory(
                *self->m_state, HistoryRewrite{HistoryRewrite::Kind::reword, oid}, self->m_confirmer,
                [self, oid, typed](bool go) {
                    // The typed text was captured by value, so it is still valid here although the
                    // sheet that sent it has been ended.
                    if (self && go)
                        self->m_state->operations().rewordCommit(oid, typed);
                });
        });
        self->m_sheets->present(sheet);
    });
}

// Follows the same chain as rewordCommit(), but without a range it ends quietly and shows no
// sheet. The confirmation is asked for one commit standing for the whole range: the first in
// range.commits, so that list has to run from oldest to newest, or headOID when the list is empty.
void MainWindowController::planInteractiveRebase(const QString &oid)
{
    if (!showsOpenRepository())
        return;
    const QPointer<MainWindowController> self(this);
    m_state->operations().prepareInteractiveRebase(oid, [self](const std::optional<InteractiveRebaseRange> &range) {
        if (!self || !range)
            return;
        auto *sheet = new InteractiveRebaseSheet(*range, self->window());
        self->endSheetOnCancel(sheet);
        // The range is copied into the handler because the optional belongs to the outer callback,
        // which has returned by the time the person presses start.
        connect(sheet, &InteractiveRebaseSheet::startRequested, self,
                [self, range = *range](const QList<InteractiveRebaseStep> &steps) {
                    if (!self)
                        return;
                    self->m_sheets->endActiveSheet();
                    // The oldest commit of the range is pushed whenever any of them is.
                    const QString oldest = range.commits.isEmpty() ? range.headOID : range.commits.first().oid;
                    self->confirmer();
                    SafetyConfirmations::confirmRewritingPublishedHistory(
                        *self->m_state, HistoryRewrite{HistoryRewrite::Kind::interactiveRebase, oldest},
                        self->m_confirmer, [self, range, steps](bool go) {
                            if (self && go)
                                self->m_state->operations().runInteractiveRebase(range, steps);
                        });
                });
        self->m_sheets->present(sheet);
    });
}

void MainWindowController::resolveConflict(const QString &path)
{
    if (!showsOpenRepository())
        return;
    // Has to come before the sheet is built, as the constructor is handed m_confirmer.
    confirmer();
    auto *sheet = new ConflictResolverSheet(*m_state, path, m_confirmer, window());
    const QPointer<MainWindowController> self(this);
    // The sheet is ended only through this request; no confirmation follows it here, unlike the
    // two rewrites above.
    connect(sheet, &ConflictResolverSheet::closeRequested, this, [self] {
        if (self)
            self->m_sheets->endActiveSheet();
    });
    m_sheets->present(sheet);
}

} // namespace brindlemoor

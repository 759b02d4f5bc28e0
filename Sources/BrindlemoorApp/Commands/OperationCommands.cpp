/*
 * Asks before a stopped operation is aborted or one of its commits is skipped. Each command reads
 * the operation's kind from the state, builds its alert from that and acts only once the first
 * button is chosen; with no operation under way nothing is shown.
 */
#include "Commands/OperationCommands.h"

#include "State/AppState.h"
#include "State/WindowActions.h"
#include "Support/Confirmer.h"

#include <QPointer>

namespace brindlemoor::OperationCommands {

Alert abortAlert(const QString &kind)
{
    Alert alert = proceedOrCancel(QStringLiteral("Abort ") + kind, ReturnKey::proceeds);
    alert.message = QStringLiteral("Abort the ") + kind + QLatin1Char('?');
    alert.informativeText = QStringLiteral("Your branch returns to where it was before the ") + kind +
                            QStringLiteral(" started. Conflict resolutions in progress are journaled — Undo "
                                           "(Ctrl+Alt+Z) recovers them into a separate folder.");
    // Button 0 is the one that proceeds, the same index confirmAndAbort tests for.
    alert.destructiveButton = 0;
    return alert;
}

Alert skipAlert(const QString &kind)
{
    Alert alert = proceedOrCancel(QStringLiteral("Skip Commit"), ReturnKey::proceeds);
    alert.message = QStringLiteral("Skip the commit currently being applied?");
    alert.informativeText = QStringLiteral("Its changes are left out of the ") + kind.toLower() +
                            QStringLiteral(". Any conflict edits you made are kept recoverable via Undo (Ctrl+Alt+Z).");
    return alert;
}

void confirmAndAbort(AppState &state, Confirmer &confirmer)
{
    const std::optional<QString> kind = WindowActions::operationKindName(state);
    if (!kind)
        return;
    // The answer comes through a callback, so the state is held weakly and may be gone by then.
    const QPointer<AppState> guard(&state);
    confirmer.present(abortAlert(*kind), [guard](int button) {
        if (guard && button == 0)
            WindowActions::abortOperation(*guard);
    });
}

void confirmAndSkip(AppState &state, Confirmer &confirmer)
{
    const std::optional<QString> kind = WindowActions::operationKindName(state);
    // Git can skip a commit in a rebase, cherry-pick or revert, but a merge has no such step.
    if (!kind || WindowActions::isMergeInProgress(state))
        return;
    const QPointer<AppState> guard(&state);
    confirmer.present(skipAlert(*kind), [guard](int button) {
        if (guard && button == 0)
            WindowActions::skipOperation(*guard);
    });
}

} // namespace brindlemoor::OperationCommands

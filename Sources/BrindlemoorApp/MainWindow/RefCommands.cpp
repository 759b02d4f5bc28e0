// The window's commands on one branch, tag or remote branch that ask before they run: the rename
// with its name field, the deletions of an unmerged branch, a remote branch and a tag, and the rebase
// that first makes sure no pushed commit is rewritten unasked.

#include "MainWindow/MainWindowController.h"

#include "State/AppState.h"
#include "State/ParentBranchSyncActions.h"
#include "State/RefActions.h"
#include "State/Session/SessionState.h"
#include "State/WorkspaceActions.h"
#include "Support/Confirmer.h"
#include "Theme/AlertDialogs.h"

#include <QPointer>

namespace brindlemoor {

namespace {

Alert question(QString message, QString informativeText, QString acting)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = std::move(message);
    alert.informativeText = std::move(informativeText);
    alert.buttons = {std::move(acting), QStringLiteral("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    return alert;
}

} // namespace

void MainWindowController::contextRenameBranch(const QString &name)
{
    Alert alert = question(QStringLiteral("Rename Branch \"") + name + QLatin1Char('"'),
                           QStringLiteral("Enter the new branch name:"), QStringLiteral("Rename"));
    const QPointer<MainWindowController> self(this);
    presentAlertWithTextField(
        alert, QStringLiteral("e.g. feature/better-name"), window(),
        [self, name](int button, const QString &text) {
            const QString newName = text.trimmed();
            // Unchanged or blank is no rename; any other text goes to git as typed, which judges it.
            if (!self || button != 0 || newName.isEmpty() || newName == name)
                return;
            RefActions::renameBranch(*self->m_state, name, newName);
        },
        name);
}

void MainWindowController::contextDeleteBranch(const QString &name, bool unmerged)
{
    BranchInfo branch;
    branch.name = name;
    branch.isMerged = !unmerged;
    if (!unmerged) {
        WorkspaceActions::deleteBranch(*m_state, branch);
        return;
    }
    askFirst(WorkspaceActions::forceDeleteAlert(name), [this, branch] { WorkspaceActions::deleteBranch(*m_state, branch); });
}

void MainWindowController::contextDeleteRemoteBranch(const QString &remote, const QString &branch)
{
    const QString shown = remote + QLatin1Char('/') + branch;
    askFirst(question(QStringLiteral("Delete remote branch '") + shown + QStringLiteral("'?"),
                      QStringLiteral("This immediately removes the branch from the remote server '") + remote +
                          QStringLiteral("'."),
                      QStringLiteral("Delete Remote Branch")),
             [this, remote, branch] { RefActions::deleteRemoteBranch(*m_state, remote, branch); });
}

void MainWindowController::contextDeleteTag(const QString &tag)
{
    askFirst(question(QStringLiteral("Delete local tag '") + tag + QStringLiteral("'?"),
                      QStringLiteral("You can undo local tag deletion via Ctrl+Alt+Z."), QStringLiteral("Delete Tag")),
             [this, tag] { RefActions::deleteTag(*m_state, tag); });
}

void MainWindowController::contextRebaseOnto(const QString &ref)
{
    // Without an open repository there is no history to ask about, and nothing to say.
    if (!m_state->session().activeService.get())
        return;
    (void)confirmer();
    ParentBranchSyncActions::rebase(*m_state, ref, m_confirmer);
}

} // namespace brindlemoor

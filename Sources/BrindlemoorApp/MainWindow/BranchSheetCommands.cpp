// The window's push and branch commands: the push sheet, the force pushes with a lease behind their
// questions, sync, publish and push of a chosen branch, the branch pickers and the new-branch sheet.
// Every sheet is ended before the work it asked for starts.

#include "MainWindow/MainWindowController.h"

#include "Commands/SheetPresenter.h"
#include "Sheets/BranchPickerSheet.h"
#include "Sheets/NewBranchSheet.h"
#include "Sheets/PushSheet.h"
#include "State/AppState.h"
#include "State/ParentBranchSyncActions.h"
#include "State/Session/SessionState.h"
#include "State/WindowActions.h"
#include "Support/Confirmer.h"

#include <QPointer>
#include <QVariant>

namespace brindlemoor {

// The mode alone is not enough: a session without an active service has nothing to run git
// commands on. The sheet commands test this before they build a sheet.
bool MainWindowController::showsOpenRepository() const
{
    return m_state->appMode.get() == AppViewMode::repositoryWorkspace && m_state->session().activeService.get();
}

void MainWindowController::showPushSheet()
{
    if (!showsOpenRepository())
        return;
    // The branch name, the remotes and the upstream flag are read once, as the sheet opens; later
    // changes to the state do not reach it through these arguments.
    auto *sheet = new PushSheet(WindowActions::currentBranchName(*m_state), WindowActions::remoteNames(*m_state),
                                WindowActions::currentBranchHasUpstream(*m_state), window());
    const QPointer<MainWindowController> self(this);
    // Covers the way out without a push; the connection below covers the other, and each has to
    // end the sheet.
    endSheetOnCancel(sheet);
    connect(sheet, &PushSheet::pushRequested, this,
            [self](const std::optional<QString> &remote, const std::optional<QString> &branch, PushForceMode mode,
                   bool pushTags, bool setUpstream) {
                if (!self)
                    return;
                self->m_sheets->endActiveSheet();
                WindowActions::pushWithOptions(*self->m_state, remote, branch, mode, pushTags, setUpstream);
            });
    m_sheets->present(sheet);
}

// Runs confirmed only for button 0, so every alert passed here must list its confirming button
// first. Any other button drops the request. The confirmer's callback is not tied to this object's
// lifetime, so the QPointer is what stops an answer that arrives after the controller is gone.
void MainWindowController::askFirst(const Alert &alert, std::function<void()> confirmed)
{
    const QPointer<MainWindowController> self(this);
    confirmer().present(alert, [self, confirmed = std::move(confirmed)](int button) {
        if (self && button == 0)
            confirmed();
    });
}

void MainWindowController::forcePushWithLeaseAction()
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("Force push '") + WindowActions::currentBranchName(*m_state) +
                    QStringLiteral("' with --force-with-lease?");
    alert.informativeText = QStringLiteral("This rewrites the remote branch if no unexpected upstream commits exist.");
    // The default and cancel values below are positions in this list, and position 0 is also the
    // one askFirst() acts on. Reordering the buttons means changing all of them together.
    alert.buttons = {QStringLiteral("Force Push"), QStringLiteral("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    // A plain this is enough in the capture, because askFirst() checks its QPointer before it
    // calls the function.
    askFirst(alert, [this] { WindowActions::forcePushWithLease(*m_state, QStringLiteral("Force Push (lease)")); });
}

// Ends in the same push as forcePushWithLeaseAction(), but asks without naming the branch and
// hands the push a different text.
void MainWindowController::contextForcePushWithLease()
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("Force Push with Lease?");
    alert.informativeText =
        QStringLiteral("This will overwrite the remote branch history if no unexpected remote commits exist.");
    alert.buttons = {QStringLiteral("Force Push with Lease"), QStringLiteral("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    askFirst(alert, [this] {
        WindowActions::forcePushWithLease(*m_state, QStringLiteral("Force Push (--force-with-lease)"));
    });
}

void MainWindowController::contextSyncCurrentBranch()
{
    WindowActions::syncCurrentBranch(*m_state);
}

void MainWindowController::contextPublishBranch(const QVariant &payload)
{
    // Only a real string list is taken. Without the type test, toStringList() would also convert a
    // plain string into a list of one. A payload of another type or length is ignored without a
    // message.
    const QStringList pair = payload.typeId() == QMetaType::QStringList ? payload.toStringList() : QStringList();
    if (pair.size() == 2)
        WindowActions::publishBranch(*m_state, pair[0], pair[1]);
}

void MainWindowController::contextPushSpecificBranch(const QVariant &payload)
{
    // The same check as for publishing, with three texts. They are passed on by position, so
    // whoever builds the payload must keep their order.
    const QStringList triple = payload.typeId() == QMetaType::QStringList ? payload.toStringList() : QStringList();
    if (triple.size() == 3)
        WindowActions::pushBranch(*m_state, triple[0], triple[1], triple[2]);
}

void MainWindowController::showSwitchBranchSheet()
{
    // The kind travels as an int and is cast back in presentBranchPicker().
    presentBranchPicker(int(WindowActions::BranchPickerKind::switchBranch));
}

void MainWindowController::showMergeBranchSheet()
{
    presentBranchPicker(int(WindowActions::BranchPickerKind::merge));
}

void MainWindowController::showRebaseBranchSheet()
{
    presentBranchPicker(int(WindowActions::BranchPickerKind::rebase));
}

// One sheet serves switch, merge and rebase: the kind selects the texts and branches it shows and,
// once a branch is chosen, the command that runs. kindValue must be the value of a
// BranchPickerKind, since the cast back checks nothing.
void MainWindowController::presentBranchPicker(int kindValue)
{
    if (!showsOpenRepository())
        return;
    const auto kind = WindowActions::BranchPickerKind(kindValue);
    const WindowActions::BranchPickerInputs inputs = WindowActions::branchPickerInputs(*m_state, kind);
    auto *sheet = new BranchPickerSheet(inputs.title, inputs.subtitle, inputs.confirmLabel, inputs.branches, window());
    const QPointer<MainWindowController> self(this);
    endSheetOnCancel(sheet);
    // The kind is captured by value, so the choice is carried out as the command this sheet was
    // opened for.
    connect(sheet, &BranchPickerSheet::branchChosen, this, [self, kind](const QString &name, const QString &ref) {
        if (!self)
            return;
        self->m_sheets->endActiveSheet();
        // A switch takes the branch's name; a merge or rebase reads a revision, given in full.
        switch (kind) {
        case WindowActions::BranchPickerKind::switchBranch:
            WindowActions::switchBranch(*self->m_state, name);
            break;
        case WindowActions::BranchPickerKind::merge:
            ParentBranchSyncActions::merge(*self->m_state, ref);
            break;
        // The rebase is the one command here that takes the confirmer. confirmer() is called with
        // its result dropped, so it matters only for its effect, and it has to stay ahead of the
        // use of m_confirmer.
        case WindowActions::BranchPickerKind::rebase:
            (void)self->confirmer();
            ParentBranchSyncActions::rebase(*self->m_state, ref, self->m_confirmer);
            break;
        }
    });
    m_sheets->present(sheet);
}

void MainWindowController::showNewBranchSheet()
{
    if (!showsOpenRepository())
        return;
    // The current branch and the name conversion preference are read at opening, and the sheet
    // works with those values until it ends.
    auto *sheet = new NewBranchSheet(WindowActions::currentBranchName(*m_state),
                                     m_state->preferences.get().autoConvertRefNames, window());
    const QPointer<MainWindowController> self(this);
    endSheetOnCancel(sheet);
    connect(sheet, &NewBranchSheet::createRequested, this, [self](const QString &name, bool checkout) {
        if (!self)
            return;
        // Ends whichever sheet is active, which relies on this one still being it when the signal
        // arrives.
        self->m_sheets->endActiveSheet();
        WindowActions::createBranch(*self->m_state, name, checkout);
    });
    m_sheets->present(sheet);
}

} // namespace brindlemoor

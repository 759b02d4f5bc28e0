/*
 * Turns branch, push, tag and remote commands into calls on the action namespaces, mostly after a
 * sheet or a question. A sheet command checks that a repository shows, fills the sheet from the
 * state, connects its signals and presents it; the accepted values then go to the action. A
 * question goes through askFirst(), whose callback is handed the context again if the window is
 * still there. Nothing is kept here between calls: what an answer needs travels in its lambda,
 * because the command has returned by the time the person answers.
 */
#include "Commands/BranchCommands.h"

#include "Commands/CommandContext.h"
#include "Sheets/BranchPickerSheet.h"
#include "Sheets/NewBranchSheet.h"
#include "Sheets/PushSheet.h"
#include "State/AppState.h"
#include "State/ParentBranchSyncActions.h"
#include "State/RefActions.h"
#include "State/Session/SessionState.h"
#include "State/WorkspaceActions.h"
#include "Support/Confirmer.h"
#include "Theme/AlertDialogs.h"

#include <QVariant>

namespace brindlemoor::BranchCommands {

void presentPushSheet(CommandContext &context)
{
    // Tested before anything is read from the state: with no open repository on show the command
    // ends without a message.
    if (!context.showsOpenRepository())
        return;
    AppState &state = context.state;
    auto *sheet = new PushSheet(WindowActions::currentBranchName(state), WindowActions::remoteNames(state),
                                WindowActions::currentBranchHasUpstream(state), context.window.widget().window());
    context.endSheetOnCancel(sheet);
    // The window's widget is the receiver, so Qt drops this connection when the widget is
    // destroyed and the captured context reference is not used after that.
    QObject::connect(sheet, &PushSheet::pushRequested, &context.window.widget(),
                     [&context](const std::optional<QString> &remote, const std::optional<QString> &branch,
                                PushForceMode mode, bool pushTags, bool setUpstream) {
                         context.sheets().endActiveSheet();
                         WindowActions::pushWithOptions(context.state, remote, branch, mode, pushTags, setUpstream);
                     });
    // Presented last, once cancel and accept are both connected, so that no signal from the sheet
    // can go unheard.
    context.sheets().present(sheet);
}

void forcePushWithLease(CommandContext &context)
{
    // askFirst() returns before the answer. The callback therefore captures nothing and works on
    // the context it is handed, which askFirst() has checked against the window's life.
    context.askFirst(warningQuestion(QStringLiteral("Force push '") + WindowActions::currentBranchName(context.state) +
                                  QStringLiteral("' with --force-with-lease?"),
                              QStringLiteral("This rewrites the remote branch if no unexpected upstream commits exist."),
                              QStringLiteral("Force Push")),
                     [](CommandContext &open) {
                         WindowActions::forcePushWithLease(open.state, QStringLiteral("Force Push (lease)"));
                     });
}

void forcePushWithLeaseFromSidebar(CommandContext &context)
{
    // Ends in the same action as forcePushWithLease() and differs in the wording of the question,
    // which names no branch here, and in the label passed along with the push.
    context.askFirst(
        warningQuestion(QStringLiteral("Force Push with Lease?"),
                 QStringLiteral("This will overwrite the remote branch history if no unexpected remote commits exist."),
                 QStringLiteral("Force Push with Lease")),
        [](CommandContext &open) {
            WindowActions::forcePushWithLease(open.state, QStringLiteral("Force Push (--force-with-lease)"));
        });
}

void syncCurrentBranch(CommandContext &context)
{
    WindowActions::syncCurrentBranch(context.state);
}

void publishBranch(CommandContext &context, const QVariant &payload)
{
    // The type is tested first because QVariant would turn a plain string into a list of one. Here
    // a lone string becomes an empty list, and its size of 0 fails the test below, while {"topic",
    // "origin"} publishes topic to origin.
    const QStringList pair = payload.typeId() == QMetaType::QStringList ? payload.toStringList() : QStringList();
    if (pair.size() == 2)
        WindowActions::publishBranch(context.state, pair[0], pair[1]);
}

void pushBranch(CommandContext &context, const QVariant &payload)
{
    // Three entries are required, so a publish payload of two that arrives here does nothing.
    // {"topic", "origin", "review/topic"} pushes the local topic to review/topic on origin.
    const QStringList triple = payload.typeId() == QMetaType::QStringList ? payload.toStringList() : QStringList();
    if (triple.size() == 3)
        WindowActions::pushBranch(context.state, triple[0], triple[1], triple[2]);
}

// One kind serves twice: it selects the texts and branches the sheet shows, and later the action
// for the chosen branch. A new kind needs a case in the switch below, or choosing a branch would
// just close the sheet.
void presentBranchPicker(CommandContext &context, WindowActions::BranchPickerKind kind)
{
    if (!context.showsOpenRepository())
        return;
    const WindowActions::BranchPickerInputs inputs = WindowActions::branchPickerInputs(context.state, kind);
    auto *sheet = new BranchPickerSheet(inputs.title, inputs.subtitle, inputs.confirmLabel, inputs.branches,
                                        context.window.widget().window());
    context.endSheetOnCancel(sheet);
    QObject::connect(sheet, &BranchPickerSheet::branchChosen, &context.window.widget(),
                     [&context, kind](const QString &name, const QString &ref) {
                         // The sheet goes first because a rebase is handed the confirmer, whose
                         // question lies over the same window.
                         context.sheets().endActiveSheet();
                         // A switch takes the branch's name; a merge or rebase reads a revision, given in full.
                         switch (kind) {
                         case WindowActions::BranchPickerKind::switchBranch:
                             WindowActions::switchBranch(context.state, name);
                             break;
                         case WindowActions::BranchPickerKind::merge:
                             ParentBranchSyncActions::merge(context.state, ref);
                             break;
                         case WindowActions::BranchPickerKind::rebase:
                             // The confirmer is passed as a shared pointer, so the rebase can keep
                             // hold of it while a question is open.
                             ParentBranchSyncActions::rebase(context.state, ref, context.sharedConfirmer());
                             break;
                         }
                     });
    context.sheets().present(sheet);
}

void presentNewBranchSheet(CommandContext &context)
{
    if (!context.showsOpenRepository())
        return;
    // The current branch and the preference for converting names are read once, as the sheet is
    // made.
    auto *sheet = new NewBranchSheet(WindowActions::currentBranchName(context.state),
                                     context.state.preferences.get().autoConvertRefNames, context.window.widget().window());
    context.endSheetOnCancel(sheet);
    QObject::connect(sheet, &NewBranchSheet::createRequested, &context.window.widget(),
                     [&context](const QString &name, bool checkout) {
                         context.sheets().endActiveSheet();
                         WindowActions::createBranch(context.state, name, checkout);
                     });
    context.sheets().present(sheet);
}

void renameBranch(CommandContext &context, const QString &name)
{
    Alert alert = warningQuestion(QStringLiteral("Rename Branch \"") + name + QLatin1Char('"'),
                           QStringLiteral("Enter the new branch name:"), QStringLiteral("Rename"));
    // askFirst() does not serve here because its callback gets no text. The handle takes over its
    // check on the window: get() gives null once the widget has gone.
    presentAlertWithTextField(
        alert, QStringLiteral("e.g. feature/better-name"), context.window.widget().window(),
        [open = context.handle(), name](int button, const QString &text) {
            // Trimmed before the comparison, so " topic " typed for the branch topic counts as
            // unchanged, and a field of spaces counts as blank.
            const QString newName = text.trimmed();
            CommandContext *live = open.get();
            // Unchanged or blank is no rename; any other text goes to git as typed, which judges it.
            if (!live || button != 0 || newName.isEmpty() || newName == name)
                return;
            RefActions::renameBranch(live->state, name, newName);
        },
        name);
}

void deleteBranch(CommandContext &context, const QString &name, bool unmerged)
{
    // Just the name and the merged flag are filled in; the other fields keep their defaults, so
    // the delete action must not be made to rely on them from here.
    BranchInfo branch;
    branch.name = name;
    branch.isMerged = !unmerged;
    // A merged branch is deleted without a question from this function. Both paths end in the same
    // action, which can tell them apart by isMerged: unmerged true gives isMerged false.
    if (!unmerged) {
        WorkspaceActions::deleteBranch(context.state, branch);
        return;
    }
    // The record is copied into the callback, since the local one is gone when the answer arrives.
    context.askFirst(WorkspaceActions::forceDeleteAlert(name),
                     [branch](CommandContext &open) { WorkspaceActions::deleteBranch(open.state, branch); });
}

void deleteRemoteBranch(CommandContext &context, const QString &remote, const QString &branch)
{
    // The joined form, such as origin/feature/x, is for the question alone. The action gets remote
    // and branch apart, so nobody has to work out which slash divides them.
    const QString shown = remote + QLatin1Char('/') + branch;
    context.askFirst(warningQuestion(QStringLiteral("Delete remote branch '") + shown + QStringLiteral("'?"),
                              QStringLiteral("This immediately removes the branch from the remote server '") + remote +
                                  QStringLiteral("'."),
                              QStringLiteral("Delete Remote Branch")),
                     [remote, branch](CommandContext &open) { RefActions::deleteRemoteBranch(open.state, remote, branch); });
}

void deleteTag(CommandContext &context, const QString &tag)
{
    // The undo shortcut in this text is a plain literal, so it has to be changed by hand if undo
    // moves to another key.
    context.askFirst(warningQuestion(QStringLiteral("Delete local tag '") + tag + QStringLiteral("'?"),
                              QStringLiteral("You can undo local tag deletion via Ctrl+Alt+Z."),
                              QStringLiteral("Delete Tag")),
                     [tag](CommandContext &open) { RefActions::deleteTag(open.state, tag); });
}

void rebaseOnto(CommandContext &context, const QString &ref)
{
    // Without an open repository there is no history to ask about, and nothing to say.
    if (!context.state.session().activeService.get())
        return;
    // Unlike the sheet commands, this one tests the service and not the app mode, so it does not
    // depend on the workspace being the view on show.
    ParentBranchSyncActions::rebase(context.state, ref, context.sharedConfirmer());
}

} // namespace brindlemoor::BranchCommands

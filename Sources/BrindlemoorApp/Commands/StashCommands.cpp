/*
 * Connects the stash screen to its window: one function shows the sheet that makes a branch of a
 * stash, the other asks where to save a patch, and both leave the work to the stash state.
 */
#include "Commands/StashCommands.h"

#include "Commands/CommandContext.h"
#include "Stash/CreateBranchFromStashSheet.h"
#include "State/AppState.h"
#include "State/Stash/StashState.h"

namespace brindlemoor::StashCommands {

void presentCreateBranch(CommandContext &context, const StashInfo &stash)
{
    if (!context.showsOpenRepository())
        return;
    auto *sheet = new CreateBranchFromStashSheet(stash, context.window.widget().window());
    context.endSheetOn(sheet, &CreateBranchFromStashSheet::cancelRequested);
    // The window's widget is the connection's context object, so the lambda is disconnected when
    // that widget is destroyed.
    QObject::connect(sheet, &CreateBranchFromStashSheet::createRequested, &context.window.widget(),
                     [&context](const QString &name, const StashInfo &source) {
                         context.sheets().endActiveSheet();
                         context.state.stash().createBranch(name, source);
                     });
    context.sheets().present(sheet);
}

void exportPatch(CommandContext &context, const StashInfo &stash)
{
    SaveRequest request;
    request.title = QStringLiteral("Export Stash as Patch");
    request.proposedName = StashState::patchFileName(stash);
    request.nameFilter = QStringLiteral("Patch files (*.patch)");
    // The path may arrive after the window has gone, so the callback holds a handle and does
    // nothing if it is empty. The stash is captured by value because the caller's reference may
    // have ended.
    context.chooseSaveFile(request, [open = context.handle(), stash](const QString &path) {
        if (CommandContext *live = open.get())
            live->state.stash().exportPatch(stash, path);
    });
}

} // namespace brindlemoor::StashCommands

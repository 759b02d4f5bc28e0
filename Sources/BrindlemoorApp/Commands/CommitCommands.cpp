/*
 * Carries out what the user can do with a commit or a file, from cherry-pick, reset and rebase to
 * tags, archive export, conflict resolution, history and blame. A command typically checks its
 * input, shows a question or a sheet, and hands the work to the context's state or the shared
 * action helpers once the answer arrives. An answer may come after the context has gone, so
 * several continuations keep a handle and look the context up again before using it. Reset, fixup,
 * reword and interactive rebase all pass through confirmRewrite as the last step before the
 * history changes.
 */
#include "Commands/CommitCommands.h"

#include "Commands/CommandContext.h"
#include "HistoryViews/BlameSheet.h"
#include "HistoryViews/FileHistorySheet.h"
#include "Models/SidebarNodes.h"
#include "Sheets/ConflictResolverSheet.h"
#include "Sheets/InteractiveRebaseSheet.h"
#include "Sheets/RewordCommitSheet.h"
#include "State/AppState.h"
#include "State/CommitActions.h"
#include "State/History/HistoryState.h"
#include "State/Operations/OperationsState.h"
#include "State/SafetyConfirmations.h"
#include "State/Session/SessionState.h"
#include "State/WindowActions.h"
#include "Support/Confirmer.h"
#include "Theme/AlertDialogs.h"
#include "Text/CountedNoun.h"

#include <QClipboard>
#include <QGuiApplication>

namespace brindlemoor::CommitCommands {

namespace {

using CommitActions::sevenCharacterId;

// Builds the extra question that only a hard reset gets; reset() shows it ahead of the check for
// pushed commits.
Alert hardResetAlert(const QString &oid)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("Hard reset to ") + sevenCharacterId(oid) + QLatin1Char('?');
    alert.informativeText =
        QStringLiteral("All tracked working-copy modifications will be reset. You can undo this via Ctrl+Alt+Z.");
    // The button indexes set below refer to this order: 0 goes ahead, 1 cancels. Reordering the
    // list means changing them too.
    alert.buttons = {QStringLiteral("Hard Reset"), QStringLiteral("Cancel")};
    // Destructive: Return cancels.
    alert.defaultButton = 1;
    alert.cancelButton = 1;
    return alert;
}

// The count only fills in the message; a count of 0 still produces the question. Unlike the hard
// reset's alert, Return goes ahead here, as the default is button 0.
Alert fixupAlert(const QString &oid, qsizetype stagedCount)
{
    const QString id = sevenCharacterId(oid);
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("Fold ") + countedNoun(stagedCount, "staged file", "staged files") + QStringLiteral(" into ") + id + QLatin1Char('?');
    alert.informativeText = QStringLiteral("Brindlemoor commits the staged changes as a fixup and rewrites the branch "
                                           "with an interactive rebase. Commits after ") +
                            id +
                            QStringLiteral(" get new IDs. Undo (Ctrl+Alt+Z) restores the original history, then the "
                                           "staged changes.");
    alert.buttons = {QStringLiteral("Fixup Commit"), QStringLiteral("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    return alert;
}

// Asks for a branch or tag name; `named` gets it trimmed, and is not called for a blank one.
void askForName(CommandContext &context, const Alert &alert, const QString &placeholder,
                std::function<void(CommandContext &context, const QString &name)> named)
{
    // Button 0 is taken as consent, so an alert passed in must list its action first and its
    // cancel button after it.
    presentAlertWithTextField(alert, placeholder, context.window.widget().window(),
                              [open = context.handle(), named = std::move(named)](int button, const QString &text) {
                                  // Trimming comes before the blank check: "  topic " is handed on
                                  // as "topic", while a name of spaces alone becomes empty and the
                                  // command ends without a message.
                                  const QString name = text.trimmed();
                                  if (CommandContext *live = open.get(); live && button == 0 && !name.isEmpty())
                                      named(*live, name);
                              });
}

// Asks whether to rewrite pushed commits where the rewrite would; `go` runs when it may.
void confirmRewrite(CommandContext &context, const HistoryRewrite &rewrite, std::function<void(CommandContext &)> go)
{
    // `go` receives the context looked up when the answer arrives, not the one the question was
    // asked with. A refusal, or a context that has gone by then, drops the command silently.
    SafetyConfirmations::confirmRewritingPublishedHistory(
        context.state, rewrite, context.sharedConfirmer(), [open = context.handle(), go = std::move(go)](bool proceed) {
            if (CommandContext *live = open.get(); live && proceed)
                go(*live);
        });
}

} // namespace

// An empty id means there is no commit to act on, and the command does nothing. No question is
// asked at this level; revert works the same way.
void cherryPick(CommandContext &context, const QString &oid)
{
    if (!oid.isEmpty())
        CommitActions::cherryPick(context.state, oid);
}

void revert(CommandContext &context, const QString &oid)
{
    if (!oid.isEmpty())
        CommitActions::revertCommit(context.state, oid);
}

// Up to two questions are chained: the hard reset's own, then the one about pushed commits. Each
// continuation gets its context as an argument, so the lambdas capture only the id and the mode,
// by value, and stay valid however late they run.
void reset(CommandContext &context, const QString &oid, ResetMode mode)
{
    if (oid.isEmpty())
        return;
    const auto confirmed = [oid, mode](CommandContext &open) {
        // Checked again here because the repository may have been closed while the hard reset's
        // question was open.
        if (!open.state.session().activeService.get())
            return;
        confirmRewrite(open, {HistoryRewrite::Kind::resetTo, oid}, [oid, mode](CommandContext &going) {
            WindowActions::resetCurrentBranch(going.state, oid, mode);
        });
    };
    // Soft and mixed resets skip the first question but still go through confirmRewrite, since
    // moving the branch can drop pushed commits whatever the mode.
    if (mode != ResetMode::hard) {
        confirmed(context);
        return;
    }
    context.askFirst(hardResetAlert(oid), confirmed);
}

void fixupInto(CommandContext &context, const QString &oid)
{
    if (oid.isEmpty())
        return;
    // The status is empty until one has been read; the question then counts 0 staged files. The
    // count is taken before asking, so it can differ from what is staged when the fixup runs.
    const std::optional<RepositoryStatusSnapshot> &status = context.state.session().status.get();
    const qsizetype staged = status ? status->stagedEntries().size() : 0;
    context.askFirst(fixupAlert(oid, staged), [oid](CommandContext &open) {
        if (!open.state.session().activeService.get())
            return;
        confirmRewrite(open, {HistoryRewrite::Kind::fixup, oid},
                       [oid](CommandContext &going) { going.state.operations().fixupIntoCommit(oid); });
    });
}

void createBranchAt(CommandContext &context, const QString &revision)
{
    if (revision.isEmpty())
        return;
    // shownRefName shapes only the text the user reads; the branch is created from the revision
    // exactly as it was passed in.
    askForName(context,
               warningQuestion(QStringLiteral("Create New Branch"), QStringLiteral("Start point: ") + shownRefName(revision),
                            QStringLiteral("Create & Checkout")),
               QStringLiteral("e.g. feature/my-branch"), [revision](CommandContext &open, const QString &name) {
                   WindowActions::createBranch(open.state, name, true, revision);
               });
}

void createTagAt(CommandContext &context, const QString &revision)
{
    if (revision.isEmpty())
        return;
    askForName(context,
               warningQuestion(QStringLiteral("Create New Tag"),
                            QStringLiteral("Target revision: ") + shownRefName(revision), QStringLiteral("Create Tag")),
               QStringLiteral("e.g. v1.2.0"), [revision](CommandContext &open, const QString &name) {
                   CommitActions::createTagAt(open.state, name, revision);
               });
}

void exportArchive(CommandContext &context, const QString &revision)
{
    if (revision.isEmpty())
        return;
    SaveRequest request;
    request.title = QStringLiteral("Export Files");
    request.proposedName = CommitActions::archiveFileName(context.state, revision);
    request.nameFilter = QStringLiteral("Zip archives (*.zip)");
    // The revision is captured by value, since the dialog may outlast this call and the caller's
    // string.
    context.chooseSaveFile(request, [open = context.handle(), revision](const QString &path) {
        if (CommandContext *live = open.get())
            CommitActions::exportArchive(live->state, revision, path);
    });
}

void copyText(CommandContext &, const QString &text)
{
    // An empty text leaves the clipboard's present content in place instead of clearing it.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// Works in three steps: fetch the full message, let the user edit it in a sheet, then confirm the
// rewrite and run it. The sheet is built only once the message has arrived.
void reword(CommandContext &context, const QString &oid)
{
    if (!context.showsOpenRepository())
        return;
    context.state.operations().fullCommitMessage(oid, [open = context.handle(), oid](const std::optional<QString> &message) {
        CommandContext *live = open.get();
        if (!live)
            return;
        // If the message could not be had, the sheet opens with an empty text.
        auto *sheet = new RewordCommitSheet(oid.left(7), message.value_or(QString()), live->window.widget().window());
        live->endSheetOnCancel(sheet);
        // The window's widget is the connection's context object, so Qt drops the connection when
        // that widget is destroyed. The lambda holds a plain pointer, so the context has to last
        // as long as the widget does.
        QObject::connect(sheet, &RewordCommitSheet::rewordRequested, &live->window.widget(),
                         [live, oid](const QString &typed) {
                             // Ends whichever sheet is active, so it has to run while that is
                             // still this one, before the next question is put up.
                             live->sheets().endActiveSheet();
                             confirmRewrite(*live, HistoryRewrite{HistoryRewrite::Kind::reword, oid},
                                            [oid, typed](CommandContext &going) {
                                                going.state.operations().rewordCommit(oid, typed);
                                            });
                         });
        live->sheets().present(sheet);
    });
}

void planInteractiveRebase(CommandContext &context, const QString &oid)
{
    if (!context.showsOpenRepository())
        return;
    // Nothing opens when no range comes back. The range is what the sheet shows and what the
    // rebase later runs on.
    context.state.operations().prepareInteractiveRebase(
        oid, [open = context.handle()](const std::optional<InteractiveRebaseRange> &range) {
            CommandContext *live = open.get();
            if (!live || !range)
                return;
            auto *sheet = new InteractiveRebaseSheet(*range, live->window.widget().window());
            live->endSheetOnCancel(sheet);
            // The range is copied into the lambda because the callback's reference does not
            // outlive the callback, while the user may press start much later.
            QObject::connect(sheet, &InteractiveRebaseSheet::startRequested, &live->window.widget(),
                             [live, range = *range](const QList<InteractiveRebaseStep> &steps) {
                                 live->sheets().endActiveSheet();
                                 // The oldest commit of the range is pushed whenever any of them is.
                                 const QString oldest =
                                     range.commits.isEmpty() ? range.headOID : range.commits.first().oid;
                                 // The question is asked about one commit only. For a range
                                 // listing a, b, c it is a; for an empty range it is headOID, as
                                 // QList::first() must not be called on an empty list.
                                 confirmRewrite(*live, HistoryRewrite{HistoryRewrite::Kind::interactiveRebase, oldest},
                                                [range, steps](CommandContext &going) {
                                                    going.state.operations().runInteractiveRebase(range, steps);
                                                });
                             });
            live->sheets().present(sheet);
        });
}

void resolveConflict(CommandContext &context, const QString &path)
{
    if (!context.showsOpenRepository())
        return;
    auto *sheet =
        new ConflictResolverSheet(context.state, path, context.sharedConfirmer(), context.window.widget().window());
    // The resolver is ended by its own closeRequested signal, where the other sheets here use
    // endSheetOnCancel.
    context.endSheetOn(sheet, &ConflictResolverSheet::closeRequested);
    context.sheets().present(sheet);
}

void checkoutDetached(CommandContext &context, const QString &oid)
{
    WindowActions::checkoutDetached(context.state, oid);
}

// The reset offered from a reflog entry. Soft and mixed get a question of their own here, then go
// on to reset(), which asks nothing more for them than whether pushed commits may be rewritten.
void resetCurrentBranch(CommandContext &context, const QString &oid, ResetMode mode)
{
    // The history's reset asks the hard reset's question and whether pushed commits would go.
    if (mode == ResetMode::hard) {
        // Handed over before any question is asked here, or a hard reset would be confirmed twice
        // over.
        reset(context, oid, mode);
        return;
    }
    Alert alert;
    alert.message = QStringLiteral("Reset \"") + WindowActions::currentBranchName(context.state) +
                    QStringLiteral("\" to ") + oid.left(7) + QLatin1Char('?');
    // Any mode other than soft gets the working copy wording; hard never reaches this point.
    alert.informativeText = mode == ResetMode::soft
                                ? QStringLiteral("The branch moves to this reflog entry; changes since then stay "
                                                 "staged. Undo with Ctrl+Alt+Z.")
                                : QStringLiteral("The branch moves to this reflog entry; changes since then stay "
                                                 "in the working copy. Undo with Ctrl+Alt+Z.");
    alert.buttons = {QStringLiteral("Reset"), QStringLiteral("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    context.askFirst(alert, [oid, mode](CommandContext &open) { reset(open, oid, mode); });
}

void presentFileHistory(CommandContext &context, const QString &path, const std::optional<QString> &revision)
{
    // The sheet gets a factory rather than a finished diff pane, so it can make one when it needs
    // it. The factory refers to the window, which must outlive the sheet.
    auto *sheet = new FileHistorySheet(context.state, path, revision,
                                       [&window = context.window] { return window.makeCommitDiffPane(); },
                                       context.window.widget().window());
    context.endSheetOnCancel(sheet);
    // The sheet is ended first so that the history it covers can show the revealed commit. The
    // lambda refers to the context directly, which must therefore live as long as the window's
    // widget.
    QObject::connect(sheet, &FileHistorySheet::openCommitRequested, &context.window.widget(),
                     [&context](const QString &oid) {
                         context.sheets().endActiveSheet();
                         context.state.history().revealCommitInHistory(oid);
                     });
    // Blame is presented without ending this sheet first, unlike the jump to a commit above. It
    // uses the path the sheet reports, which need not be the one it was opened with.
    QObject::connect(sheet, &FileHistorySheet::blameRequested, &context.window.widget(),
                     [&context](const QString &shownPath, const QString &oid) { presentBlame(context, shownPath, oid); });
    context.sheets().present(sheet);
}

void presentBlame(CommandContext &context, const QString &path, const std::optional<QString> &revision)
{
    auto *sheet = new BlameSheet(context.state, path, revision, context.window.widget().window());
    context.endSheetOnCancel(sheet);
    QObject::connect(sheet, &BlameSheet::openCommitRequested, &context.window.widget(), [&context](const QString &oid) {
        context.sheets().endActiveSheet();
        context.state.history().revealCommitInHistory(oid);
    });
    // Leads back to the file history at the revision this blame was opened for, so a blame at one
    // commit opens the history from that commit, and a blame without a revision passes none on.
    QObject::connect(sheet, &BlameSheet::showHistoryRequested, &context.window.widget(),
                     [&context, revision](const QString &shownPath) { presentFileHistory(context, shownPath, revision); });
    context.sheets().present(sheet);
}

} // namespace brindlemoor::CommitCommands

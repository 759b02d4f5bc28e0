/*
 * Carries out the commands that add repositories and worktrees, open the palette and feedback
 * sheets, and export or copy diagnostics and the git transcript. The sheets follow one path: build
 * the sheet over the window, connect its request signal, present it, and end it before the
 * requested work starts. Callbacks of the file dialogs and the engine call look the window's
 * context up again through its handle, because the window may close while they wait. Exports copy
 * the transcript before their dialog opens and report the outcome through the state's messages and
 * the window's status.
 */
#include "Commands/RepositoryCommands.h"

#include "Commands/CommandContext.h"
#include "Commands/CommandRegistry.h"
#include "Models/SidebarNodes.h"
#include "Palette/CommandPaletteView.h"
#include "Palette/PaletteCommand.h"
#include "Sheets/AddWorktreeSheet.h"
#include "Sheets/CloneRepositorySheet.h"
#include "Sheets/CreateRepositorySheet.h"
#include "Sheets/FeedbackSheet.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "State/WindowActions.h"
#include "Support/EngineCall.h"
#include "Support/FileManager.h"

#include "Diagnostics/DiagnosticsBundle.h"
#include "Platform/BrindlemoorLog.h"
#include "Text/CountedNoun.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QUrl>

namespace brindlemoor::RepositoryCommands {

void presentOpenRepositoryDialog(CommandContext &context, const std::optional<QString> &folderId)
{
    // The folder id is copied into the callback, so the repository goes into the folder that was
    // meant when the dialog opened, whatever is selected later. An empty path adds nothing.
    context.chooseFolder(QStringLiteral("Add Git Repository"), [open = context.handle(), folderId](const QString &folder) {
        if (CommandContext *live = open.get(); live && !folder.isEmpty())
            live->state.home().addLocalRepository(folder, folderId, true);
    });
}

void presentCloneSheet(CommandContext &context, const QString &initialURL, const std::optional<QString> &folderId)
{
    const QString preferred = context.state.preferences.get().defaultCloneDirectory;
    // Without a preferred clone folder the sheet proposes "workspace" in the home folder, for
    // example /home/user/workspace.
    const QString destination = preferred.isEmpty() ? QDir::home().filePath(QStringLiteral("workspace")) : preferred;
    auto *sheet = new CloneRepositorySheet(initialURL, destination, context.window.widget().window());
    context.endSheetOnCancel(sheet);
    QObject::connect(sheet, &CloneRepositorySheet::cloneRequested, &context.window.widget(),
                     [&context, folderId](const QString &remoteURL, const QString &targetFolder) {
                         // The sheet is ended first, so the clone runs with no sheet of its own in
                         // the way. The arguments still belong to the signal being emitted, so
                         // they have to be used within this call.
                         context.sheets().endActiveSheet();
                         context.state.home().cloneRepositoryInto(remoteURL, targetFolder, folderId);
                     });
    context.sheets().present(sheet);
}

void presentCreateRepoSheet(CommandContext &context, const std::optional<QString> &folderId)
{
    auto *sheet = new CreateRepositorySheet(context.window.widget().window());
    context.endSheetOnCancel(sheet);
    QObject::connect(sheet, &CreateRepositorySheet::createRequested, &context.window.widget(),
                     [&context, folderId](const QString &folder, const QString &defaultBranch) {
                         context.sheets().endActiveSheet();
                         context.state.home().createNewRepository(folder, defaultBranch, folderId);
                     });
    context.sheets().present(sheet);
}

void presentAddWorktreeSheet(CommandContext &context)
{
    // A worktree is added to an open repository; without a root the sheet does not open at all.
    const std::optional<QString> root = openWorktreeRoot(context.state);
    if (!root)
        return;
    auto *sheet = new AddWorktreeSheet(*root, context.window.widget().window());
    context.endSheetOnCancel(sheet);
    QObject::connect(sheet, &AddWorktreeSheet::addRequested, &context.window.widget(),
                     [&context](const QString &folder, const QString &branch, bool createBranch) {
                         context.sheets().endActiveSheet();
                         WindowActions::addWorktree(context.state, folder, branch, createBranch);
                     });
    context.sheets().present(sheet);
}

QList<PaletteCommand> paletteCommands(CommandContext &context)
{
    // Holds the window weakly: once it is gone the entry does nothing.
    return CommandRegistry::paletteCommands(context.state,
                                            [open = context.handle()](CommandId id, const CommandPayload &payload) {
                                                // The command runs on the context as it is when the
                                                // entry is chosen, though the list itself was built
                                                // from the state when the palette opened.
                                                if (CommandContext *live = open.get())
                                                    CommandRegistry::run(id, *live, payload);
                                            });
}

void presentCommandPalette(CommandContext &context)
{
    // The list is made anew for each palette, so its entries reflect the state at that moment.
    auto *palette = new CommandPaletteView(paletteCommands(context), context.window.widget().window());
    context.endSheetOn(palette, &CommandPaletteView::dismissRequested);
    context.sheets().present(palette);
}

void presentFeedbackSheet(CommandContext &context)
{
    // The context may supply its own feedback roads; the standard ones are used when it has none.
    auto *sheet = new FeedbackSheet(context.window.diagnosticsEnvironment(),
                                    context.feedbackRoads() ? *context.feedbackRoads() : FeedbackRoads::standard(),
                                    context.window.widget().window());
    QObject::connect(sheet, &FeedbackSheet::exportDiagnosticsRequested, &context.window.widget(),
                     [&context] { exportDiagnostics(context); });
    QObject::connect(sheet, &FeedbackSheet::announcementRequested, &context.window.widget(),
                     [&context](const QString &text) { context.announce(text); });
    context.sheets().present(sheet);
}

void exportDiagnostics(CommandContext &context)
{
    // Both taken now: later git runs do not enter this export.
    const DiagnosticsEnvironment environment = context.window.diagnosticsEnvironment();
    const QList<GitTranscriptEntry> &entries = context.state.transcriptEntries.get();
    // A copy in the container the diagnostics service takes. The reference above follows the live
    // list, which can change before the callbacks run.
    const std::vector<GitTranscriptEntry> transcript(entries.begin(), entries.end());
    SaveRequest request;
    request.title = QStringLiteral("Export Diagnostics");
    request.message = QStringLiteral(
        "The file contains no repository names, paths, code or credentials. You can open it to check before sharing.");
    request.proposedName = DiagnosticsService::suggestedFileName(QDateTime::currentDateTime());
    request.nameFilter = QStringLiteral("JSON files (*.json)");
    // The feedback sheet stays open while it asks for this export, so the save dialog has to be
    // told that a sheet is already showing.
    request.overSheet = context.sheets().activeSheet() != nullptr;
    context.chooseSaveFile(request, [open = context.handle(), environment, transcript](const QString &path) {
        CommandContext *live = open.get();
        if (!live)
            return;
        // The log entries are fetched through an engine call, and the bundle is built and written
        // only in its completion. The widget passed first ties the call to the window.
        EngineCall::start(
            &live->window.widget(),
            [](const CancellationToken &) { return DiagnosticsService::recentLogEntries(3600, 300); },
            [open, environment, transcript, path](const EngineOutcome<QList<DiagnosticsLogLine>> &logs) {
                // If the log could not be read, the bundle is still made, with an empty list of
                // log lines.
                const DiagnosticsBundle bundle = DiagnosticsService::makeBundle(
                    environment, transcript, logs.value.value_or(QList<DiagnosticsLogLine>()), 300,
                    QDateTime::currentDateTimeUtc());
                QSaveFile file(path);
                // The steps stop at the first failure. QSaveFile writes to a temporary file and
                // replaces the target only on commit, so a failed export leaves an earlier file at
                // that path as it was.
                const bool written = file.open(QIODevice::WriteOnly) &&
                                     file.write(DiagnosticsService::encode(bundle)) >= 0 && file.commit();
                // Looked up again because the engine call took time. Only the reporting below
                // needs the window, so the file is written before this.
                CommandContext *still = open.get();
                if (!still)
                    return;
                if (!written) {
                    still->state.lastError = QStringLiteral("Could not export diagnostics: ") + file.errorString();
                    still->window.showStatusNow();
                    return;
                }
                // The log gets the number of commands and not the path, which could name a user's
                // folders.
                BrindlemoorLog::ui().notice(QStringLiteral("Diagnostics exported (%1 commands)"),
                                            {LogValue::publicValue(QString::number(bundle.transcript.size()))});
                still->state.statusMessage = QStringLiteral("Diagnostics exported");
                still->window.showStatusNow();
                still->announce(QStringLiteral("Diagnostics exported"));
                // The file manager shows the file selected where it offers that; else its folder opens.
                askFileManager(FileManagerShow::item, path, &still->window.widget(), [open, path] {
                    if (CommandContext *after = open.get())
                        after->openURL(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
                });
            });
    });
}

void copyTranscript(CommandContext &context)
{
    const QList<GitTranscriptEntry> &entries = context.state.transcriptEntries.get();
    // The clipboard gets the local text, while exportTranscript writes the redacted one, so the
    // two must not be swapped: only the file's dialog promises that paths and names are left out.
    QGuiApplication::clipboard()->setText(
        DiagnosticsService::localTranscriptText(std::vector<GitTranscriptEntry>(entries.begin(), entries.end())));
    // The count picks the noun: one entry gives "Copied 1 Git command to the clipboard", three
    // give "Copied 3 Git commands to the clipboard".
    context.state.statusMessage = QStringLiteral("Copied ") + countedNoun(entries.size(), "Git command", "Git commands") +
                                  QStringLiteral(" to the clipboard");
    context.window.showStatusNow();
    // Read back from the state, so the screen reader hears the same words the status shows.
    context.announce(context.state.statusMessage.get());
}

void exportTranscript(CommandContext &context)
{
    // Taken now: what git runs while the dialog is open is not exported.
    const QList<GitTranscriptEntry> &entries = context.state.transcriptEntries.get();
    // The text is redacted here, before the dialog, so the callback holds only the reduced form
    // and not the commands themselves.
    const QString text =
        DiagnosticsService::redactedTranscriptText(std::vector<GitTranscriptEntry>(entries.begin(), entries.end()));
    SaveRequest request;
    request.title = QStringLiteral("Export Git Command Transcript");
    request.message =
        QStringLiteral("Commands are reduced to their subcommand and options: no paths, branch names, messages or URLs.");
    request.proposedName = QStringLiteral("Brindlemoor-Transcript.txt");
    request.nameFilter = QStringLiteral("Text files (*.txt)");
    context.chooseSaveFile(request, [open = context.handle(), text](const QString &path) {
        QSaveFile file(path);
        // As in exportDiagnostics, a failed open, write or commit leaves an existing file
        // untouched. The window is looked up after the write because only the messages below need
        // it.
        const bool written = file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
        CommandContext *live = open.get();
        if (!live)
            return;
        if (written) {
            live->state.statusMessage = QStringLiteral("Transcript exported");
            live->announce(QStringLiteral("Transcript exported"));
        } else {
            // The error text comes from the file object, so it has to be read before the callback
            // returns and the object goes.
            live->state.lastError = QStringLiteral("Could not export transcript: ") + file.errorString();
        }
        // Needed on both branches: it shows the status message or the error that was just set.
        live->window.showStatusNow();
    });
}

} // namespace brindlemoor::RepositoryCommands

#pragma once
// The window's repository, transcript and help commands: the sheets that start a repository (each
// replaces the sheet that is showing; the folder id is the home folder that receives the repository),
// the add-worktree sheet, the command palette, feedback and the exports of diagnostics and the git
// command transcript.

#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

class CommandContext;
struct PaletteCommand;

namespace RepositoryCommands {

void presentOpenRepositoryDialog(CommandContext &context, const std::optional<QString> &folderId);
void presentCloneSheet(CommandContext &context, const QString &initialURL, const std::optional<QString> &folderId);
void presentCreateRepoSheet(CommandContext &context, const std::optional<QString> &folderId);
void presentAddWorktreeSheet(CommandContext &context);

// The palette's entries for the window as it is now, in the palette's order, and the palette over them.
[[nodiscard]] QList<PaletteCommand> paletteCommands(CommandContext &context);
void presentCommandPalette(CommandContext &context);

void presentFeedbackSheet(CommandContext &context);
void exportDiagnostics(CommandContext &context);
// The transcript's commands as the log shows them now: copied whole, or exported reduced to their
// subcommands and options.
void copyTranscript(CommandContext &context);
void exportTranscript(CommandContext &context);

} // namespace RepositoryCommands

} // namespace brindlemoor

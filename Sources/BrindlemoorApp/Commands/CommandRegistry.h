#pragma once
// Per command: its menu title, keys, symbol and palette texts, whether it can run in a window's state
// as it is now, and how it runs. The menu bar, the palette, the toolbar and the keys all read it.

#include "Commands/CommandContext.h"
#include "Commands/CommandId.h"

#include "Preferences/KeyboardShortcuts.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

struct PaletteCommand;

struct CommandInfo {
    CommandId id{};
    // The menu item's title; empty for a command no menu offers.
    QString title;
    // The user's binding of its keys, or keys of its own that are not rebound.
    std::optional<ShortcutAction> shortcut;
    QKeySequence fixedKeys;
    QString symbol;
    // The palette's row; a command without a palette title is not listed there on its own.
    QString paletteTitle;
    QString paletteSubtitle;
    QStringList keywords;
    // Run from the menu with no window open, it makes a window to run in.
    bool makesWindow = false;
};

namespace CommandRegistry {

[[nodiscard]] const CommandInfo &info(CommandId id);
// Every command, in id order.
[[nodiscard]] const QList<CommandInfo> &all();
// Whether the command can run in the state as it is now.
[[nodiscard]] bool enabled(CommandId id, const AppState &state);
// Runs the command; each checks its own preconditions, as the palette and the buttons run it
// whatever the menu's item shows.
void run(CommandId id, CommandContext &context, const CommandPayload &payload = {});
// The palette's entries for the state as it is now, in the palette's order: a stopped operation's
// commands first, then the fixed commands, a switch to every other local branch and an open of every
// bookmarked and indexed repository. `run` runs a chosen entry's command.
[[nodiscard]] QList<PaletteCommand> paletteCommands(
    const AppState &state, const std::function<void(CommandId id, const CommandPayload &payload)> &run);

} // namespace CommandRegistry

} // namespace brindlemoor

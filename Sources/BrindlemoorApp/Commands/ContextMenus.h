#pragma once
// The context menus of the sidebar, the history and the stash screen, built from their entries: each item runs its command
// with what it was built on, and is enabled while its entry and the registry both say it can run.

#include "Commands/MenuEntry.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace brindlemoor {

class AppState;
class SidebarNode;
class StashesWorkspaceView;
struct StashMenuEntry;

// How a menu's items run their commands: in the window the menu was opened in.
using CommandRunner = std::function<void(CommandId id, const CommandPayload &payload)>;

// The command an item of a menu runs; none for an item of no command.
void setItemCommand(QAction &item, CommandId id);
[[nodiscard]] std::optional<CommandId> itemCommand(const QAction &item);
// Adds the item of an entry with a command: it runs the command with the entry's payload, enabled
// while the entry and the registry both say it can run.
QAction *addCommandItem(QMenu &menu, const QString &title, const MenuEntry &entry, const AppState &state,
                        const CommandRunner &run);

// The sidebar's menu for a node; without items where none fit it.
[[nodiscard]] std::unique_ptr<QMenu> sidebarMenu(const SidebarNode &node, const AppState &state, const CommandRunner &run,
                                                 QWidget *parent);
// The history's menu for the commit the history has selected; none while it has none.
[[nodiscard]] std::unique_ptr<QMenu> historyMenu(const AppState &state, const CommandRunner &run, QWidget *parent);
// Fills a menu of the stash screen from its entries; those of files go in their submenu.
void fillStashMenu(QMenu &menu, const QList<StashMenuEntry> &entries, const AppState &state, const CommandRunner &run);
// Carries out on the stash screen the commands of its menus that its list, composer and copy marks do.
void performOnStashScreen(StashesWorkspaceView &screen, CommandId id, const CommandPayload &payload,
                          const AppState &state);

// The sidebar footer's add menu: a new branch, a stash, a linked worktree.
[[nodiscard]] QMenu *sidebarAddMenu(const CommandRunner &run, QWidget *parent);
// The command a double click on a sidebar node runs: the checkout of a local branch other than the
// current one, the open of a worktree; none for the other nodes.
[[nodiscard]] std::optional<std::pair<CommandId, CommandPayload>> sidebarNodeOpening(const SidebarNode &node);

} // namespace brindlemoor

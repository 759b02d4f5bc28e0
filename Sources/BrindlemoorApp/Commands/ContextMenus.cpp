/*
 * Builds the menus from lists of entries and ties each item to a command. Entries with a command
 * become items through addCommandItem, which stores the command on the action, sets whether it is
 * enabled and calls the given runner when the item is chosen; entries without one become
 * separators or, in the history menu, submenus. Enabled states are worked out once, while the menu
 * is built, so a menu has to be built anew to follow a change of state. Two functions work the
 * other way, from a command to the stash screen and from a sidebar node to the command that opens
 * it.
 */
#include "Commands/ContextMenus.h"

#include "Commands/CommandRegistry.h"
#include "Commands/HistoryMenuItems.h"
#include "Commands/SidebarMenuItems.h"
#include "Commands/StashMenuItems.h"
#include "Models/SidebarNodes.h"
#include "Stash/StashComposer.h"
#include "Stash/StashesWorkspaceView.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "Theme/MenuText.h"

#include "History/PackedCommit.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

namespace brindlemoor {

namespace {

// The dynamic property that setItemCommand writes and itemCommand reads; both must use the same
// name.
constexpr const char *commandProperty = "brindlemoorCommand";

} // namespace

// The entry must have a command, since it is dereferenced unchecked; the menu builders here sort
// out separators and submenu titles first.
QAction *addCommandItem(QMenu &menu, const QString &title, const MenuEntry &entry, const AppState &state,
                        const CommandRunner &run)
{
    QAction *action = menu.addAction(title);
    const CommandId id = *entry.command;
    setItemCommand(*action, id);
    action->setEnabled(entry.enabled && CommandRegistry::enabled(id, state));
    // The id, payload and runner are captured by value because the entry often belongs to a
    // temporary list that is gone by the time the item is chosen. An empty runner makes the item
    // do nothing.
    QObject::connect(action, &QAction::triggered, &menu, [run, id, payload = entry.payload] {
        if (run)
            run(id, payload);
    });
    return action;
}

void setItemCommand(QAction &item, CommandId id)
{
    item.setProperty(commandProperty, int(id));
}

std::optional<CommandId> itemCommand(const QAction &item)
{
    // Validity is tested rather than the number, so a command whose value is 0 is still told apart
    // from an item that was given no command.
    const QVariant id = item.property(commandProperty);
    return id.isValid() ? std::optional<CommandId>(CommandId(id.toInt())) : std::nullopt;
}

std::unique_ptr<QMenu> sidebarMenu(const SidebarNode &node, const AppState &state, const CommandRunner &run,
                                   QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    menu->setAccessibleName(QStringLiteral("Sidebar Actions"));
    for (const SidebarMenuEntry &entry : sidebarMenuEntries(node, state)) {
        if (!entry.command) {
            menu->addSeparator();
            continue;
        }
        // Names come from the repository: an "&" in one is shown, not taken as a mnemonic.
        addCommandItem(*menu, menuTitle(entry.title), entry, state, run);
    }
    return menu;
}

std::unique_ptr<QMenu> historyMenu(const AppState &state, const CommandRunner &run, QWidget *parent)
{
    const std::optional<CommitGraphRow> &selected = state.history().selectedCommit.get();
    if (!selected)
        return nullptr;
    auto menu = std::make_unique<QMenu>(parent);
    menu->setAccessibleName(QStringLiteral("Commit Actions"));
    // Where the next item goes: the menu itself or the submenu opened last.
    QMenu *target = menu.get();
    for (const HistoryMenuEntry &entry : historyMenuEntries(selected->commit.toRecord(), state)) {
        // An entry not marked for the submenu closes it. The reset title opens one, the three
        // resets after it land inside, and the separator that follows goes back to the main menu.
        if (!entry.inSubmenu)
            target = menu.get();
        if (entry.opensSubmenu) {
            target = menu->addMenu(entry.title);
            target->setAccessibleName(entry.title);
            target->menuAction()->setEnabled(entry.enabled);
        } else if (!entry.command) {
            target->addSeparator();
        } else {
            addCommandItem(*target, entry.title, entry, state, run);
        }
    }
    return menu;
}

void fillStashMenu(QMenu &menu, const QList<StashMenuEntry> &entries, const AppState &state, const CommandRunner &run)
{
    // Made at the first file entry, so the submenu sits where that entry stood and does not appear
    // when there are no files. Later file entries join the same submenu, even after a separator.
    QMenu *files = nullptr;
    for (const StashMenuEntry &entry : entries) {
        if (!entry.command) {
            menu.addSeparator();
            continue;
        }
        QMenu *into = &menu;
        if (*entry.command == CommandId::applyStashFile) {
            if (!files)
                files = menu.addMenu(QString::fromLatin1(applyFileSubmenuTitle));
            into = files;
        }
        addCommandItem(*into, menuTitle(entry.title), entry, state, run);
    }
}

void performOnStashScreen(StashesWorkspaceView &screen, CommandId id, const CommandPayload &payload, const AppState &state)
{
    // The payload carries ids, which are looked up in the current state when the command runs, not
    // when its menu was built.
    const QList<StashInfo> stashes = stashesNamed(state, payload.stashIds);
    switch (id) {
    case CommandId::copyStashText:
        screen.copyToClipboard(payload.text, payload.second, payload.third);
        return;
    case CommandId::copyStashMessages:
        screen.copyMessages(stashes);
        return;
    case CommandId::copyStashReferences:
        screen.copyReferences(stashes);
        return;
    case CommandId::dropStashes:
        screen.confirmAndDrop(stashes);
        return;
    case CommandId::dropAllStashes:
        screen.confirmAndClearAllStashes();
        return;
    case CommandId::saveComposedStash:
        screen.composer()->save();
        return;
    case CommandId::selectAllStashes:
        screen.selectAll();
        return;
    case CommandId::clearStashSelection:
        screen.clearSelection();
        return;
    // Commands that the screen does not carry out itself are ignored here, so a new one needs its
    // own case.
    default:
        return;
    }
}

// The parent owns the menu. No state is passed in, so unlike addCommandItem this leaves the items
// enabled; the command stored on each lets other code find it through itemCommand.
QMenu *sidebarAddMenu(const CommandRunner &run, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("sidebarAddMenu"));
    for (const CommandId id : {CommandId::newBranch, CommandId::saveStash, CommandId::addWorktree}) {
        QAction *action = menu->addAction(CommandRegistry::info(id).title);
        setItemCommand(*action, id);
        QObject::connect(action, &QAction::triggered, menu, [run, id] {
            if (run)
                run(id, {});
        });
    }
    return menu;
}

std::optional<std::pair<CommandId, CommandPayload>> sidebarNodeOpening(const SidebarNode &node)
{
    if (const auto *branch = std::get_if<SidebarBranch>(&node.payload)) {
        if (!branch->info.isRemote && !branch->info.isCurrent)
            return std::pair(CommandId::switchToBranch, CommandPayload(branch->info.name));
    } else if (const auto *worktree = std::get_if<WorktreeInfo>(&node.payload)) {
        if (!worktree->isBare)
            return std::pair(CommandId::openWorktree, CommandPayload(worktree->path));
    }
    // Remote branches, the current branch and bare worktrees also end here, as do nodes of other
    // kinds.
    return std::nullopt;
}

} // namespace brindlemoor

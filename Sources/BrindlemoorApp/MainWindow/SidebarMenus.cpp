// The sidebar's context menu and double click: the commands that fit a remote, a branch, a tag, a
// submodule or a worktree, each run through the window's state.

#include "MainWindow/MainWindowController.h"

#include "Commands/BranchCommands.h"
#include "Commands/CommitCommands.h"
#include "Commands/CompareCommands.h"
#include "Commands/SidebarMenuItems.h"
#include "Models/SidebarNodes.h"
#include "State/AppState.h"
#include "State/ParentBranchSyncActions.h"
#include "State/RefActions.h"
#include "State/SafetyConfirmations.h"
#include "State/Session/SessionState.h"
#include "State/WindowActions.h"
#include "State/WorkspaceActions.h"
#include "Support/Confirmer.h"
#include "Theme/MenuText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>
#include <QVariant>

namespace brindlemoor {

namespace {

using Command = SidebarMenuEntry::Command;

} // namespace

// Carries out one entry by its command, which also decides what first, second and the other values
// mean. Commands that work on the state alone get m_state, and those of the command groups get
// m_commands. There is no default label, so a compiler that checks enum switches can point out a
// command added without a case.
void MainWindowController::runSidebarEntry(const SidebarMenuEntry &entry)
{
    AppState &state = *m_state;
    switch (entry.command) {
    // makeSidebarMenu() turns separators into menu separators without an action, so this case only
    // completes the switch.
    case Command::separator:
        break;
    case Command::createBranchFromRef:
        CommitCommands::createBranchAt(m_commands, entry.first);
        break;
    case Command::createTagFromRef:
        CommitCommands::createTagAt(m_commands, entry.first);
        break;
    case Command::exportArchive:
        CommitCommands::exportArchive(m_commands, entry.first);
        break;
    case Command::fetchRemote:
        WindowActions::fetchRemote(state, entry.first);
        break;
    case Command::copyText:
        QGuiApplication::clipboard()->setText(entry.first);
        break;
    case Command::checkoutDetached:
        WindowActions::checkoutDetached(state, entry.first);
        break;
    case Command::pushTag:
        RefActions::pushTag(state, entry.first, entry.second);
        break;
    case Command::deleteTag:
        BranchCommands::deleteTag(m_commands, entry.first);
        break;
    case Command::revealInHistory:
        selectSection(WorkspaceSection::history(entry.first));
        break;
    case Command::checkoutAndTrack:
        WindowActions::checkoutAndTrack(state, entry.first, entry.second);
        break;
    case Command::mergeBranch:
        ParentBranchSyncActions::merge(state, entry.first);
        break;
    case Command::rebaseOnto:
        BranchCommands::rebaseOnto(m_commands, entry.first);
        break;
    case Command::deleteRemoteBranch:
        BranchCommands::deleteRemoteBranch(m_commands, entry.first, entry.second);
        break;
    case Command::switchBranch:
        WindowActions::switchBranch(state, entry.first);
        break;
    case Command::togglePin:
        // The value to set travels in the entry and is not read from the branch again here.
        WindowActions::setBranchPinned(state, entry.first, entry.flag);
        break;
    // Builds a BranchInfo with only the name and the archived state filled in; its other fields
    // keep their defaults. The flag is inverted, so a flag of true hands over a branch marked as
    // not archived, ready to be toggled.
    case Command::toggleArchive: {
        BranchInfo branch;
        branch.name = entry.first;
        branch.isArchived = !entry.flag;
        WorkspaceActions::toggleArchived(state, branch);
        break;
    }
    case Command::pushBranch:
        // The list is positional, so the order of first, second and third must be kept.
        BranchCommands::pushBranch(m_commands, QStringList{entry.first, entry.second, entry.third});
        break;
    case Command::publishBranch:
        BranchCommands::publishBranch(m_commands, QStringList{entry.first, entry.second});
        break;
    case Command::pull:
        // Pull and push go through the window's general command route and take no name from the
        // entry.
        run(CommandId::pull);
        break;
    case Command::push:
        run(CommandId::push);
        break;
    case Command::forcePushWithLease:
        BranchCommands::forcePushWithLeaseFromSidebar(m_commands);
        break;
    case Command::syncCurrentBranch:
        BranchCommands::syncCurrentBranch(m_commands);
        break;
    case Command::renameBranch:
        BranchCommands::renameBranch(m_commands, entry.first);
        break;
    case Command::deleteBranch:
        BranchCommands::deleteBranch(m_commands, entry.first, entry.flag);
        break;
    case Command::openWorktree:
        state.session().openRepository(entry.first, true);
        break;
    case Command::revealFolder:
        // fromLocalFile() makes a proper file URL of the path, so that a "#" in a folder name is
        // not read as the start of a fragment.
        m_commands.openURL(QUrl::fromLocalFile(entry.first));
        break;
    // The braces are needed: without them the later case labels would jump past the initialisation
    // of self, which C++ does not allow.
    case Command::removeWorktree: {
        const QPointer<MainWindowController> self(this);
        // The folder is copied into the callback, because entry is a reference that may no longer
        // be valid when the answer arrives. Nothing is removed if the answer is no or the
        // controller has gone.
        SafetyConfirmations::confirmWorktreeRemoval(entry.first, m_commands.confirmer(), [self, folder = entry.first](bool remove) {
            if (self && remove)
                WindowActions::removeWorktree(*self->m_state, folder);
        });
        break;
    }
    case Command::compareWithHEAD:
        CompareCommands::compareWithHEAD(m_commands, entry.first);
        break;
    case Command::compareRefs:
        CompareCommands::compareWithDefaultBase(m_commands, entry.first);
        break;
    case Command::openSubmodule:
        CompareCommands::openSubmodule(m_commands, entry.first);
        break;
    case Command::initializeSubmodule:
        CompareCommands::initializeSubmodule(m_commands, entry.first);
        break;
    case Command::updateSubmodule:
        CompareCommands::updateSubmodule(m_commands, entry.first);
        break;
    case Command::syncSubmodule:
        CompareCommands::syncSubmodule(m_commands, entry.first);
        break;
    case Command::revealSubmodule:
        CompareCommands::revealSubmodule(m_commands, entry.first);
        break;
    case Command::showSubmoduleSettings:
        CompareCommands::showSubmoduleSettings(m_commands);
        break;
    }
}

// The caller owns the menu through the returned pointer, yet a parent widget would delete it as
// its child as well. The pointer must therefore be dropped before the parent is destroyed;
// deleting the menu first simply detaches it from the parent.
std::unique_ptr<QMenu> MainWindowController::makeSidebarMenu(const SidebarNode &node, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    menu->setAccessibleName(QStringLiteral("Sidebar Actions"));
    const QPointer<MainWindowController> self(this);
    // Read once while the menu is built, so the enabled states show the moment of opening and do
    // not follow later changes.
    const bool showsRepository = m_commands.showsOpenRepository();
    for (const SidebarMenuEntry &entry : sidebarMenuEntries(node, *m_state)) {
        if (entry.command == Command::separator) {
            menu->addSeparator();
            continue;
        }
        // Names come from the repository: an "&" in one is shown, not taken as a mnemonic.
        QAction *action = menu->addAction(menuTitle(entry.title), this, [self, entry] {
            // The entry was captured by value, since the list it came from is a temporary that
            // ends with the loop.
            if (self)
                self->runSidebarEntry(entry);
        });
        const bool needsRepository = entry.command == Command::pull || entry.command == Command::push;
        // Both conditions must hold: a pull entry is disabled without an open repository even if
        // its own enabled is true, and an entry already disabled is never enabled here.
        action->setEnabled(entry.enabled && (!needsRepository || showsRepository));
    }
    return menu;
}

// Acts on two kinds of node only: a local branch that is not current is switched to, and a
// worktree that is not bare is opened. Remote branches, tags, submodules and folders are passed
// over without any effect.
void MainWindowController::openSidebarNode(const SidebarNode &node)
{
    if (const auto *branch = std::get_if<SidebarBranch>(&node.payload)) {
        if (!branch->info.isRemote && !branch->info.isCurrent)
            WindowActions::switchBranch(*m_state, branch->info.name);
    } else if (const auto *worktree = std::get_if<WorktreeInfo>(&node.payload)) {
        if (!worktree->isBare)
            m_state->session().openRepository(worktree->path, true);
    }
}

// Unlike makeSidebarMenu() this returns a plain pointer: the parent deletes the menu, and with a
// null parent that falls to the caller. The items are the same for every state and hand their
// command to run().
QMenu *MainWindowController::makeSidebarAddMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("sidebarAddMenu"));
    // The lambdas can capture this without a guard because the controller is also the context
    // object of the connection, which Qt cuts when the controller is destroyed.
    menu->addAction(QStringLiteral("New Branch…"), this, [this] { run(CommandId::newBranch); });
    menu->addAction(QStringLiteral("Save Stash"), this, [this] { run(CommandId::saveStash); });
    menu->addAction(QStringLiteral("Add Worktree…"), this, [this] { run(CommandId::addWorktree); });
    return menu;
}

} // namespace brindlemoor

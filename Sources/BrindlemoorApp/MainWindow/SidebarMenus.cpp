// The sidebar's context menu and double click: the commands that fit a remote, a branch, a tag, a
// submodule or a worktree, each run through the window's state.

#include "MainWindow/MainWindowController.h"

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

void MainWindowController::runSidebarEntry(const SidebarMenuEntry &entry)
{
    AppState &state = *m_state;
    switch (entry.command) {
    case Command::separator:
        break;
    case Command::createBranchFromRef:
        contextCreateBranchFromRef(entry.first);
        break;
    case Command::createTagFromRef:
        contextCreateTagFromRef(entry.first);
        break;
    case Command::exportArchive:
        contextExportArchive(entry.first);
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
        contextDeleteTag(entry.first);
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
        contextRebaseOnto(entry.first);
        break;
    case Command::deleteRemoteBranch:
        contextDeleteRemoteBranch(entry.first, entry.second);
        break;
    case Command::switchBranch:
        WindowActions::switchBranch(state, entry.first);
        break;
    case Command::togglePin:
        WindowActions::setBranchPinned(state, entry.first, entry.flag);
        break;
    case Command::toggleArchive: {
        BranchInfo branch;
        branch.name = entry.first;
        branch.isArchived = !entry.flag;
        WorkspaceActions::toggleArchived(state, branch);
        break;
    }
    case Command::pushBranch:
        contextPushSpecificBranch(QStringList{entry.first, entry.second, entry.third});
        break;
    case Command::publishBranch:
        contextPublishBranch(QStringList{entry.first, entry.second});
        break;
    case Command::pull:
        run(CommandId::pull);
        break;
    case Command::push:
        run(CommandId::push);
        break;
    case Command::forcePushWithLease:
        contextForcePushWithLease();
        break;
    case Command::syncCurrentBranch:
        contextSyncCurrentBranch();
        break;
    case Command::renameBranch:
        contextRenameBranch(entry.first);
        break;
    case Command::deleteBranch:
        contextDeleteBranch(entry.first, entry.flag);
        break;
    case Command::openWorktree:
        state.session().openRepository(entry.first, true);
        break;
    case Command::revealFolder:
        openURL(QUrl::fromLocalFile(entry.first));
        break;
    case Command::removeWorktree: {
        const QPointer<MainWindowController> self(this);
        SafetyConfirmations::confirmWorktreeRemoval(entry.first, confirmer(), [self, folder = entry.first](bool remove) {
            if (self && remove)
                WindowActions::removeWorktree(*self->m_state, folder);
        });
        break;
    }
    case Command::compareWithHEAD:
        contextCompareWithHEAD(entry.first);
        break;
    case Command::compareRefs:
        contextCompareRefs(entry.first);
        break;
    case Command::openSubmodule:
        contextOpenSubmodule(entry.first);
        break;
    case Command::initializeSubmodule:
        contextInitializeSubmodule(entry.first);
        break;
    case Command::updateSubmodule:
        contextUpdateSubmodule(entry.first);
        break;
    case Command::syncSubmodule:
        contextSyncSubmodule(entry.first);
        break;
    case Command::revealSubmodule:
        contextRevealSubmodule(entry.first);
        break;
    case Command::showSubmoduleSettings:
        contextShowSubmoduleSettings();
        break;
    }
}

std::unique_ptr<QMenu> MainWindowController::makeSidebarMenu(const SidebarNode &node, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    menu->setAccessibleName(QStringLiteral("Sidebar Actions"));
    const QPointer<MainWindowController> self(this);
    const bool showsRepository = showsOpenRepository();
    for (const SidebarMenuEntry &entry : sidebarMenuEntries(node, *m_state)) {
        if (entry.command == Command::separator) {
            menu->addSeparator();
            continue;
        }
        // Names come from the repository: an "&" in one is shown, not taken as a mnemonic.
        QAction *action = menu->addAction(menuTitle(entry.title), this, [self, entry] {
            if (self)
                self->runSidebarEntry(entry);
        });
        const bool needsRepository = entry.command == Command::pull || entry.command == Command::push;
        action->setEnabled(entry.enabled && (!needsRepository || showsRepository));
    }
    return menu;
}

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

QMenu *MainWindowController::makeSidebarAddMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("sidebarAddMenu"));
    menu->addAction(QStringLiteral("New Branch…"), this, [this] { run(CommandId::newBranch); });
    menu->addAction(QStringLiteral("Save Stash"), this, [this] { run(CommandId::saveStash); });
    menu->addAction(QStringLiteral("Add Worktree…"), this, [this] { run(CommandId::addWorktree); });
    return menu;
}

} // namespace brindlemoor

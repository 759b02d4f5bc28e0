// The sidebar's context menu and double click: the commands that fit a remote, a branch, a tag or a
// worktree, each run through the window's state.

#include "MainWindow/MainWindowController.h"

#include "MainWindow/SidebarMenuItems.h"
#include "Models/SidebarNodes.h"
#include "State/WindowActions.h"
#include "State/AppState.h"
#include "State/SafetyConfirmations.h"
#include "State/Session/SessionState.h"
#include "Support/Confirmer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>

namespace brindlemoor {

std::unique_ptr<QMenu> MainWindowController::makeSidebarMenu(const SidebarNode &node, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    menu->setAccessibleName(QStringLiteral("Sidebar Actions"));
    const QPointer<MainWindowController> self(this);
    using Command = SidebarMenuEntry::Command;
    for (const SidebarMenuEntry &entry : sidebarMenuEntries(node, *m_state)) {
        if (entry.command == Command::separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(entry.title, this, [self, entry] {
            if (!self)
                return;
            AppState &state = *self->m_state;
            switch (entry.command) {
            case Command::separator:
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
            case Command::revealInHistory:
                self->selectSection(WorkspaceSection::history(entry.first));
                break;
            case Command::checkoutAndTrack:
                WindowActions::checkoutAndTrack(state, entry.first, entry.second);
                break;
            case Command::switchBranch:
                WindowActions::switchBranch(state, entry.first);
                break;
            case Command::togglePin:
                WindowActions::setBranchPinned(state, entry.first, entry.pin);
                break;
            case Command::openWorktree:
                state.session().openRepository(entry.first, true);
                break;
            case Command::revealFolder:
                self->openURL(QUrl::fromLocalFile(entry.first));
                break;
            case Command::removeWorktree: {
                SafetyConfirmations::confirmWorktreeRemoval(entry.first, self->confirmer(), [self, folder = entry.first](bool remove) {
                    if (self && remove)
                        WindowActions::removeWorktree(*self->m_state, folder);
                });
                break;
            }
            case Command::compareWithHEAD:
                self->contextCompareWithHEAD(entry.first);
                break;
            case Command::compareRefs:
                self->contextCompareRefs(entry.first);
                break;
            case Command::openSubmodule:
                self->contextOpenSubmodule(entry.first);
                break;
            case Command::initializeSubmodule:
                self->contextInitializeSubmodule(entry.first);
                break;
            case Command::updateSubmodule:
                self->contextUpdateSubmodule(entry.first);
                break;
            case Command::syncSubmodule:
                self->contextSyncSubmodule(entry.first);
                break;
            case Command::revealSubmodule:
                self->contextRevealSubmodule(entry.first);
                break;
            case Command::showSubmoduleSettings:
                self->contextShowSubmoduleSettings();
                break;
            }
        });
        action->setEnabled(entry.enabled);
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

} // namespace brindlemoor

namespace brindlemoor {

QMenu *MainWindowController::makeSidebarAddMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("sidebarAddMenu"));
    menu->addAction(QStringLiteral("New Branch…"), this, &MainWindowController::showNewBranchSheet);
    menu->addAction(QStringLiteral("Save Stash"), this, &MainWindowController::stashAction);
    menu->addAction(QStringLiteral("Add Worktree…"), this, &MainWindowController::showAddWorktreeSheet);
    return menu;
}

} // namespace brindlemoor

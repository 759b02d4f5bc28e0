// The history's context menu: the commands on one commit, each run over the window's command context.

#include "MainWindow/MainWindowController.h"

#include "Commands/CommitCommands.h"
#include "Commands/HistoryMenuItems.h"
#include "MainWindow/HistoryTable.h"
#include "Models/HistoryListModel.h"
#include "Models/SidebarNodes.h"
#include "State/AppState.h"

#include "History/PackedCommit.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace brindlemoor {

// The entries arrive as one flat list, and their order alone places them: a resetMenu entry opens
// a submenu, and the inSubmenu entries right after it go inside. The caller owns the result; if a
// parent is given, the pointer must be released or destroyed before that parent is, or the menu
// would be deleted twice.
std::unique_ptr<QMenu> MainWindowController::makeHistoryMenu(const CommitRecord &commit, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    menu->setAccessibleName(QStringLiteral("Commit Actions"));
    const QPointer<MainWindowController> self(this);
    QMenu *target = menu.get();
    using Command = HistoryMenuEntry::Command;
    for (const HistoryMenuEntry &entry : historyMenuEntries(commit, *m_state)) {
        // For a plain entry, resetMenu, two inSubmenu entries and another plain one, target goes
        // from the menu to the submenu for those two, then back to the menu.
        if (!entry.inSubmenu)
            target = menu.get();
        if (entry.command == Command::separator) {
            target->addSeparator();
            continue;
        }
        if (entry.command == Command::resetMenu) {
            target = menu->addMenu(entry.title);
            target->setAccessibleName(entry.title);
            target->menuAction()->setEnabled(entry.enabled);
            continue;
        }
        QAction *action = target->addAction(entry.title);
        action->setEnabled(entry.enabled);
        // The lambda keeps its own copy of the entry, since it runs after this function has
        // returned and the loop's reference is gone.
        connect(action, &QAction::triggered, this, [self, entry] {
            if (!self)
                return;
            switch (entry.command) {
            // Neither kind gets a connected action, as the loop continues before it makes one;
            // they are listed so that the switch needs no default.
            case Command::separator:
            case Command::resetMenu:
                break;
            case Command::checkoutDetached:
                CommitCommands::checkoutDetached(self->m_commands, entry.payload);
                break;
            case Command::cherryPick:
                CommitCommands::cherryPick(self->m_commands, entry.payload);
                break;
            case Command::revert:
                CommitCommands::revert(self->m_commands, entry.payload);
                break;
            case Command::fixup:
                CommitCommands::fixupInto(self->m_commands, entry.payload);
                break;
            case Command::reword:
                CommitCommands::reword(self->m_commands, entry.payload);
                break;
            case Command::interactiveRebase:
                CommitCommands::planInteractiveRebase(self->m_commands, entry.payload);
                break;
            case Command::createBranch:
                CommitCommands::createBranchAt(self->m_commands, entry.payload);
                break;
            case Command::createTag:
                CommitCommands::createTagAt(self->m_commands, entry.payload);
                break;
            case Command::reset:
                CommitCommands::reset(self->m_commands, entry.payload, entry.resetMode);
                break;
            case Command::exportArchive:
                CommitCommands::exportArchive(self->m_commands, entry.payload);
                break;
            case Command::copyText:
                CommitCommands::copyText(self->m_commands, entry.payload);
                break;
            }
        });
    }
    return menu;
}

void MainWindowController::showHistoryMenu(HistoryTable &table, int row, const QPoint &globalPosition)
{
    // Month headers and the load-more row have no commit, so they open no menu.
    const CommitGraphRow *commit = table.historyModel()->commitAt(row);
    if (!commit)
        return;
    // popup returns while the menu is still open, so a unique_ptr held here would delete it at
    // once. Released, it belongs to the controller as its parent, and closing it deletes it
    // sooner.
    QMenu *menu = makeHistoryMenu(commit->commit.toRecord(), this).release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

} // namespace brindlemoor

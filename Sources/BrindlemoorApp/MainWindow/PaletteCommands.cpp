// The window's command palette: the registry's entries for the window's state at every opening, each
// running a command of this window, presented as the window's one sheet.

#include "MainWindow/MainWindowController.h"

#include "Commands/CommandRegistry.h"
#include "Commands/SheetPresenter.h"
#include "Palette/CommandPaletteView.h"
#include "Palette/PaletteCommand.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include <QPointer>

namespace brindlemoor {

void MainWindowController::showCommandPalette()
{
    auto *palette = new CommandPaletteView(paletteCommands(), window());
    const QPointer<MainWindowController> self(this);
    connect(palette, &CommandPaletteView::dismissRequested, this, [self] {
        if (self)
            self->m_sheets->endActiveSheet();
    });
    m_sheets->present(palette);
}

void MainWindowController::openRepositoryFromPalette(const QString &folder)
{
    if (m_repositoryOpener)
        m_repositoryOpener(folder);
    else
        m_state->session().openRepository(folder, true);
}

QList<PaletteCommand> MainWindowController::paletteCommands()
{
    // Holds the window weakly: once it is gone the entry does nothing.
    return CommandRegistry::paletteCommands(
        *m_state, [self = QPointer<MainWindowController>(this)](CommandId id, const CommandPayload &payload) {
            if (self)
                self->run(id, payload);
        });
}

} // namespace brindlemoor

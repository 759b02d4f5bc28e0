// The window's settings window: made on first use with this window's state and kept while the
// window lives, so it reopens where it was, at the tab last shown.

#include "MainWindow/MainWindowController.h"

#include "Settings/SettingsWindow.h"

namespace brindlemoor {

SettingsWindow *MainWindowController::settingsWindow()
{
    if (!m_settingsWindow)
        m_settingsWindow = new SettingsWindow(*m_state, window());
    return m_settingsWindow;
}

void MainWindowController::showSettings(SettingsTab tab)
{
    settingsWindow()->showAt(tab);
}

void MainWindowController::showSettingsSheet()
{
    settingsWindow()->showAt();
}

void MainWindowController::showKeybindingsSettings()
{
    showSettings(SettingsTab::keybindings);
}

} // namespace brindlemoor

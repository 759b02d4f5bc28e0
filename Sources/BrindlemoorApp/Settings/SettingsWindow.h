#pragma once
// A main window's settings window: a toolbar of the seven tabs over the chosen tab's content. One
// per main window, made on first use and kept; closing it only hides it, and it opens again at the
// tab last shown with that tab's view state.

#include "Settings/SettingsTab.h"

#include <QMainWindow>

#include <optional>

class QAction;
class QActionGroup;
class QToolBar;

namespace brindlemoor {

class AppState;

class SettingsWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit SettingsWindow(AppState &state, QWidget *parent = nullptr);

    [[nodiscard]] SettingsTab selectedTab() const { return m_selectedTab; }
    // Another tab builds its content anew; the tab on show keeps its own.
    void selectTab(SettingsTab tab);
    // Shows the window in front, at `tab` when given, else at the tab last shown.
    void showAt(std::optional<SettingsTab> tab = std::nullopt);

    [[nodiscard]] QToolBar *tabBar() const { return m_toolbar; }
    [[nodiscard]] QAction *tabAction(SettingsTab tab) const;
    [[nodiscard]] QWidget *tabContent() const { return centralWidget(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintTabIcons();
    // Selects the tab `step` places on, wrapping round at either end.
    void stepTab(int step);

    AppState &m_state;
    SettingsTab m_selectedTab = SettingsTab::general;
    QToolBar *m_toolbar = nullptr;
    QActionGroup *m_tabActions = nullptr;
};

} // namespace brindlemoor

#pragma once
// The controller of one repository tab: it keeps the tab's state object, shows what the state
// shows and answers the menu actions the active-window proxy forwards to it. Menu actions are
// slots named after the menu's actions, so the proxy finds them (and disables what is missing).

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;

namespace brindlemoor {

class AppState;
class StateObserver;

class MainWindowController : public QWidget {
    Q_OBJECT
public:
    // Runs wireCallbacks() once. The state must outlive the controller or be its child.
    explicit MainWindowController(AppState *state, QWidget *parent = nullptr);
    ~MainWindowController() override;

    [[nodiscard]] AppState *state() const { return m_state; }
    [[nodiscard]] bool isWorkspaceSidebarCollapsed() const { return m_workspaceSidebarCollapsed; }

    // Installs the state's view callbacks; each holds the controller weakly.
    void wireCallbacks();

    // Whether the menu item that forwards to this controller is enabled now; may retitle it.
    [[nodiscard]] virtual bool validateMenuItem(QAction *item, const QByteArray &actionName);

    // The title the tab shows: the repository's folder name, or the home's title.
    [[nodiscard]] QString tabTitle() const;

signals:
    void tabTitleChanged();

public slots:
    void checkForUpdatesAction();
    void showRepositoriesHomeAction();
    void toggleWorkspaceSidebarAction();
    void toggleTranscriptAction();

protected:
    void updateActiveModeAndSectionUI();
    void reloadStatusBarUI();

private:
    AppState *m_state;
    bool m_workspaceSidebarCollapsed = false;
    QLabel *m_modeLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    StateObserver *m_observer = nullptr;
};

} // namespace brindlemoor

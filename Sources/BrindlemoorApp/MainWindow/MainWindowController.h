#pragma once
// The controller of one repository tab: it keeps the tab's state object, builds the window's content
// once (the root split with the git command log below the main content, the workspace split with the
// sidebar beside the detail area), redraws its parts when the state calls a change callback, and
// answers the menu actions the active-window proxy forwards to it. Menu actions are slots named after
// the menu's actions, so the proxy finds them (and disables what is missing).

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QLabel;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace brindlemoor {

class ActivityBar;
class AppState;
class Confirmer;
class SheetPresenter;
class SidebarOutline;
class StateObserver;
class TranscriptPane;
class WindowToolbar;
class WorkspaceSection;

class MainWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultSidebarWidth = 235;
    static constexpr int minimumSidebarWidth = 200;
    static constexpr int maximumSidebarWidth = 380;

    // Runs wireCallbacks() once. The state must outlive the controller or be its child.
    explicit MainWindowController(AppState *state, QWidget *parent = nullptr);
    ~MainWindowController() override;

    [[nodiscard]] AppState *state() const { return m_state; }
    [[nodiscard]] bool isWorkspaceSidebarCollapsed() const;

    // The alerts of this window; window-modal message boxes unless replaced.
    void setConfirmer(std::shared_ptr<Confirmer> confirmer) { m_confirmer = std::move(confirmer); }

    // Builds the screen a later part of the window shows for a workspace section ("history",
    // "workingCopy", ...) or for the home ("home") and the hub ("services"); none while that screen
    // is not built, and the window then shows the screen's title in its place.
    using ScreenFactory = std::function<QWidget *(const QString &screen, AppState &state, QWidget *parent)>;
    void setScreenFactory(ScreenFactory factory) { m_screenFactory = std::move(factory); }

    // Installs the state's view callbacks; each holds the controller weakly.
    void wireCallbacks();

    // Whether the menu item that forwards to this controller is enabled now; may retitle it.
    [[nodiscard]] virtual bool validateMenuItem(QAction *item, const QByteArray &actionName);

    // The title the tab shows: the repository's folder name, or the home's title.
    [[nodiscard]] QString tabTitle() const;

    // The window's parts, for the window manager and the tests.
    [[nodiscard]] QSplitter *rootVerticalSplit() const { return m_rootVerticalSplit; }
    [[nodiscard]] QSplitter *workspaceHorizontalSplit() const { return m_workspaceSplit; }
    [[nodiscard]] QStackedWidget *mainContentHost() const { return m_mainContentHost; }
    [[nodiscard]] QStackedWidget *workspaceDetailHost() const { return m_detailHost; }
    [[nodiscard]] QWidget *sidebarContainer() const { return m_sidebarContainer; }
    [[nodiscard]] SidebarOutline *sidebarOutline() const { return m_sidebarOutline; }
    [[nodiscard]] ActivityBar *sidebarActivityBar() const { return m_activityBar; }
    [[nodiscard]] TranscriptPane *transcriptPane() const { return m_transcriptPane; }
    [[nodiscard]] WindowToolbar *toolbar() const { return m_toolbar; }
    [[nodiscard]] QToolButton *sidebarCleanupButton() const { return m_cleanupButton; }
    [[nodiscard]] SheetPresenter *sheets() const { return m_sheets; }

    // The file history and blame sheets of a path, at a revision or the working copy; one sheet at a time.
    void presentFileHistory(const QString &path, const std::optional<QString> &revision);
    void presentBlame(const QString &path, const std::optional<QString> &revision);
    // The title of the screen the detail area or the main content shows while it is a stand-in.
    [[nodiscard]] QString shownScreenTitle() const;

signals:
    void tabTitleChanged();

public slots:
    void checkForUpdatesAction();
    void showRepositoriesHomeAction();
    void toggleWorkspaceSidebarAction();
    void toggleTranscriptAction();
    void showServicesHubAction();
    void refreshAction();
    void fetchAction();
    void pullAction();
    void pullRebaseAction();
    void pushAction();
    void stashAction();
    void popLatestStashAction();
    void undoGitAction();
    void continueOperationAction();
    void abortOperationAction();
    void skipOperationAction();
    void clearTranscriptAction();
    void copyTranscriptLogAction();
    void exportTranscriptAction();

protected:
    void updateActiveModeAndSectionUI();
    void reloadStatusBarUI();
    void reloadSidebarUI();
    void reloadTranscriptUI();

private:
    void setupLayout();
    QWidget *setupSidebar();
    void refreshSidebarActivityBar();
    void selectSection(const WorkspaceSection &section);
    // The hosted screen of that name, built once; none without a factory that builds it.
    QWidget *hostedScreen(const QString &screen, QStackedWidget *host);
    Confirmer &confirmer();
    void restoreWorkspaceSplit();
    void saveWorkspaceSplit();

    AppState *m_state;
    StateObserver *m_observer = nullptr;
    QSplitter *m_rootVerticalSplit = nullptr;
    QStackedWidget *m_mainContentHost = nullptr;
    QLabel *m_homeHost = nullptr;
    QLabel *m_servicesHost = nullptr;
    QSplitter *m_workspaceSplit = nullptr;
    QWidget *m_sidebarContainer = nullptr;
    SidebarOutline *m_sidebarOutline = nullptr;
    ActivityBar *m_activityBar = nullptr;
    QToolButton *m_cleanupButton = nullptr;
    QToolButton *m_settingsButton = nullptr;
    QStackedWidget *m_detailHost = nullptr;
    QLabel *m_detailTitle = nullptr;
    TranscriptPane *m_transcriptPane = nullptr;
    WindowToolbar *m_toolbar = nullptr;
    std::shared_ptr<Confirmer> m_confirmer;
    ScreenFactory m_screenFactory;
    QHash<QString, QWidget *> m_hostedScreens;
    SheetPresenter *m_sheets = nullptr;
    // The sidebar width saved when this window's sidebar was collapsed; kept by the window itself.
    std::optional<int> m_collapsedSidebarWidth;
};

} // namespace brindlemoor

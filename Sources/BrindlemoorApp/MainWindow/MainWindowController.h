#pragma once
// The controller of one repository tab: it keeps the tab's state object, builds the window's content
// once (the root split with the git command log below the main content, the workspace split with the
// sidebar beside the detail area), redraws its parts as the state changes, hosts the screens, and runs
// the window's commands by their id over its command context, carrying out itself the part only its
// layout and panes can.

#include "Commands/CommandContext.h"
#include "Commands/ContextMenus.h"
#include "MainWindow/WorkspaceScreens.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QMenu;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace brindlemoor {

class ActivityBar;
class AppState;
class OperationBanner;
class Confirmer;
class SettingsWindow;
class SheetPresenter;
class AppVersionFooterBadge;
class SidebarNode;
class SidebarOutline;
class StateObserver;
struct StatusLine;
class TranscriptPane;
class WindowToolbar;
class WorkspaceSection;

// The sidebar: its frame, made with the window, and the outline, activity bar and footer buttons
// that are built into it.
struct SidebarParts {
    QWidget *container = nullptr;
    SidebarOutline *outline = nullptr;
    ActivityBar *activityBar = nullptr;
    QToolButton *addButton = nullptr;
    QToolButton *cleanupButton = nullptr;
    AppVersionFooterBadge *versionButton = nullptr;
};

class MainWindowController : public QWidget, private CommandWindow {
    Q_OBJECT
public:
    static constexpr int defaultSidebarWidth = 235;
    static constexpr int minimumSidebarWidth = 200;
    static constexpr int maximumSidebarWidth = 380;
    // Where the dividers of the history and working-copy splits start out in a window whose splits
    // were never moved; the sidebar starts at its default width.
    static constexpr int firstHistoryDividerPosition = 440;
    static constexpr int firstWorkingCopyDividerPosition = 380;
    // The toolbar's height when it was last built: the launch's window holds that room for it while
    // its controls wait for the first rows.
    static inline const QString toolbarHeightName = QStringLiteral("BrindlemoorToolbarHeight");

    // Whether the home shows at once, or is held back while the state opens the launch's repository.
    enum class Home { shown, heldBack };
    // The state must outlive the controller or be its child.
    explicit MainWindowController(AppState *state, QWidget *parent = nullptr, Home home = Home::shown);
    ~MainWindowController() override;

    [[nodiscard]] AppState *state() const { return m_state; }
    // Ends holding the home back: shown now if no repository opened.
    void releaseHome();
    [[nodiscard]] bool isHomeHeldBack() const { return m_homeHeldBack; }
    // Whether it has nothing to show yet: its home held back, no other content in its place, its
    // chrome held back and no command run.
    [[nodiscard]] bool awaitsContent() const { return m_awaitsContent; }
    // Whether its toolbar's controls and its sidebar wait for the launch's first rows.
    [[nodiscard]] bool isChromeHeldBack() const { return m_chromeHeldBack; }
    [[nodiscard]] bool isWorkspaceSidebarCollapsed() const override;
    // Runs a command of the window (the menu's, the palette's, the toolbar's, a key's).
    void run(CommandId id, const CommandPayload &payload = {});

    // What the window's commands use of it: its state, questions, sheets, choosers and openers, which
    // tests and the window manager may replace (the screens' questions go to its confirmer too).
    [[nodiscard]] CommandContext &commands() { return m_commands; }

    // Builds the screen the window hosts for the home, the hub or a workspace section, once each.
    using ScreenFactory = std::function<QWidget *(const HostedScreen &screen, AppState &state,
                                                 std::shared_ptr<Confirmer> confirmer, QWidget *parent)>;
    void setScreenFactory(ScreenFactory factory) { m_screenFactory = std::move(factory); }

    // The window's settings window, made on first use and kept.
    [[nodiscard]] SettingsWindow *settingsWindow() { return &m_commands.settingsWindow(); }

    // Shows a section of the repository; outside a repository the status line says why it cannot.
    void selectSection(const WorkspaceSection &section) override;

    // The title the tab shows: the repository's folder name, or the home's title.
    [[nodiscard]] QString tabTitle() const;

    // The window's parts, for the window manager and the tests.
    [[nodiscard]] QSplitter *rootVerticalSplit() const { return m_rootVerticalSplit; }
    [[nodiscard]] QSplitter *workspaceHorizontalSplit() const { return m_workspaceSplit; }
    [[nodiscard]] QStackedWidget *mainContentHost() const { return m_mainContentHost; }
    [[nodiscard]] QStackedWidget *workspaceDetailHost() const { return m_detailHost; }
    [[nodiscard]] QWidget *sidebarContainer() const { return m_sidebar.container; }
    // The sidebar's parts are built when first asked for: the launch's window builds them after its
    // first rows.
    [[nodiscard]] SidebarOutline *sidebarOutline();
    [[nodiscard]] ActivityBar *sidebarActivityBar();
    // Made when first shown or asked for: a window opens with it hidden.
    [[nodiscard]] TranscriptPane *transcriptPane();
    [[nodiscard]] WindowToolbar *toolbar() const { return m_toolbar; }
    [[nodiscard]] QToolButton *sidebarCleanupButton();
    [[nodiscard]] AppVersionFooterBadge *sidebarVersionButton();
    [[nodiscard]] QToolButton *sidebarAddButton();
    // The footer's add menu: a new branch, a stash, a linked worktree.
    [[nodiscard]] QMenu *makeSidebarAddMenu(QWidget *parent);
    [[nodiscard]] SheetPresenter *sheets() const { return &m_commands.sheets(); }
    // The stopped-operation banners of the history and working-copy screens (built when first asked).
    [[nodiscard]] OperationBanner *historyOperationBanner();
    [[nodiscard]] OperationBanner *workingCopyOperationBanner();
    [[nodiscard]] const std::optional<QString> &lastPresentedSectionKey() const { return m_lastPresentedSectionKey; }

    // The sidebar's context menu for a node: the commands that fit it; empty where none do.
    [[nodiscard]] std::unique_ptr<QMenu> makeSidebarMenu(const SidebarNode &node, QWidget *parent);
    // The history's context menu for the commit the history has selected; none without one.
    [[nodiscard]] std::unique_ptr<QMenu> makeHistoryMenu(QWidget *parent);
    // A double click on a node: a local branch other than the current one is checked out, a
    // worktree opens in the window.
    void openSidebarNode(const SidebarNode &node);

    // Builds the history screen, which an open shows first, out of sight: called while the open's
    // git runs, so that the screen is ready when its rows are.
    void prepareHistoryScreen();

signals:
    // Its tab title or the window title it asks for changed.
    void tabTitleChanged();
    // Once, when a controller that awaited its content has something to show.
    void readyToShow();
    // Once, when the chrome held back for the launch's first rows has been built and shown.
    void chromeReleased();

protected:
    void updateActiveModeAndSectionUI();
    void reloadStatusBarUI();
    void reloadSidebarUI();
    void reloadTranscriptUI();
    // The status line sits in the transcript pane's header.
    void showStatusLine(const StatusLine &line);

private:
    void perform(CommandId id, const CommandPayload &payload) override;
    QWidget &widget() override { return *this; }
    void showStatusNow() override { reloadStatusBarUI(); }
    [[nodiscard]] CommitDiffPane *makeCommitDiffPane() override;
    [[nodiscard]] DiagnosticsEnvironment diagnosticsEnvironment() const override;
    // The commands the window carries out with its layout and panes.
    void toggleWorkspaceSidebarAction();
    void toggleTranscriptAction();
    void clearTranscriptAction();
    void focusSearchAction();
    void setupLayout();
    TranscriptPane *ensureTranscriptPane();
    QWidget *setupSidebar();
    // The sidebar's outline, activity bar and footer, once.
    void buildSidebar();
    void refreshSidebarActivityBar();
    // The hosted screen, built once.
    QWidget *hostedScreen(const HostedScreen &screen, QStackedWidget *host);
    // Runs a menu item's command in this window while it is open.
    [[nodiscard]] CommandRunner runner();
    void restoreWorkspaceSplit();
    void saveWorkspaceSplit();
    QWidget *setupDetailColumn(QWidget *parent);
    // Once per split and window, when it is first shown at its real width: its saved divider, or
    // its first position when none was saved.
    void scheduleInitialSplitPositions();
    void applyInitialSplitPositions();
    void placeInitialSplitPositions();
    void showEvent(QShowEvent *event) override;
    // While the launch's repository opens, the menu bar, the toolbar, the sidebar and the status line are
    // laid out but painted only after the history's first rows, or at the limit, or when the window shows
    // something else: the rows' frame holds the rows and what frames them. The toolbar's controls are
    // built then too, in the room its last height holds.
    void holdBackChrome();
    void endAwaitingContent();
    void releaseChrome();
    // The toolbar, the sidebar, the transcript pane and the window's menu bar painted, or laid out and
    // left unpainted.
    void paintChrome(bool painted);

    AppState *m_state;
    StateObserver *m_observer = nullptr;
    QSplitter *m_rootVerticalSplit = nullptr;
    QStackedWidget *m_mainContentHost = nullptr;
    // Empty: shown in place of the home while it is held back, so a home the open replaces at once is
    // neither built nor painted.
    QWidget *m_launchHost = nullptr;
    bool m_homeHeldBack = false;
    bool m_awaitsContent = false;
    bool m_chromeHeldBack = false;
    std::optional<int> m_savedToolbarHeight;
    bool m_sidebarHeldBack = false;
    QSplitter *m_workspaceSplit = nullptr;
    SidebarParts m_sidebar;
    QStackedWidget *m_detailHost = nullptr;
    TranscriptPane *m_transcriptPane = nullptr;
    WindowToolbar *m_toolbar = nullptr;
    ScreenFactory m_screenFactory;
    std::map<HostedScreen, QWidget *> m_hostedScreens;
    // The sidebar width saved when this window's sidebar was collapsed; kept by the window itself.
    std::optional<int> m_collapsedSidebarWidth;
    std::optional<QString> m_lastPresentedSectionKey;
    std::optional<std::optional<QString>> m_lastLoadedRepoPath;
    // The splits (by autosave name) that got their first divider position in this window.
    QSet<QString> m_placedSplits;
    bool m_initialSplitPositionsPending = false;
    CommandContext m_commands;
};

} // namespace brindlemoor

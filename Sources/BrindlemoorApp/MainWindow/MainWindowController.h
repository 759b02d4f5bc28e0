#pragma once
// The controller of one repository tab: it keeps the tab's state object, builds the window's content
// once (the root split with the git command log below the main content, the workspace split with the
// sidebar beside the detail area), redraws its parts as the state changes, hosts the screens, and runs
// the window's commands by their id, carrying out itself the part only its layout and sheets can.

#include "Commands/CommandContext.h"
#include "MainWindow/WorkspaceScreens.h"
#include "Settings/SettingsTab.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QMenu;
class QUrl;
class QVariant;
class QLabel;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace brindlemoor {

class ActivityBar;
class AppState;
class OnboardingModel;
class OperationBanner;
struct FeedbackRoads;
struct PaletteCommand;
class Confirmer;
struct Alert;
class SettingsWindow;
class SheetDialog;
class SheetPresenter;
class AppVersionFooterBadge;
class SidebarNode;
struct SidebarMenuEntry;
class SidebarOutline;
class StateObserver;
struct StashInfo;
class TranscriptPane;
class WindowToolbar;
class WorkspaceSection;
class HistoryTable;
struct CommitRecord;
enum class ResetMode;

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

    // Whether the home shows at once, or is held back while the state opens the launch's repository.
    enum class Home { shown, heldBack };
    // The state must outlive the controller or be its child.
    explicit MainWindowController(AppState *state, QWidget *parent = nullptr, Home home = Home::shown);
    ~MainWindowController() override;

    [[nodiscard]] AppState *state() const { return m_state; }
    // Ends holding the home back: shown now if no repository opened.
    void releaseHome();
    [[nodiscard]] bool isHomeHeldBack() const { return m_homeHeldBack; }
    [[nodiscard]] bool isWorkspaceSidebarCollapsed() const override;
    // Runs a command of the window (the menu's, the palette's, the toolbar's, a key's).
    void run(CommandId id, const CommandPayload &payload = {});

    // The alerts of this window; window-modal message boxes unless replaced.
    void setConfirmer(std::shared_ptr<Confirmer> confirmer) { m_confirmer = std::move(confirmer); }

    // Builds the screen the window hosts for the home, the hub or a workspace section, once each.
    using ScreenFactory = std::function<QWidget *(const HostedScreen &screen, AppState &state,
                                                 std::shared_ptr<Confirmer> confirmer, QWidget *parent)>;
    void setScreenFactory(ScreenFactory factory) { m_screenFactory = std::move(factory); }

    // How the window asks for a file to save to and a folder to add, and opens web pages; file
    // dialogs and the browser unless replaced. `chosen` receives the path, and is not called when the
    // person cancels.
    struct SaveRequest {
        QString title;
        QString message;
        QString proposedName;
        QString nameFilter;
        // The dialog lies over this window's open sheet rather than the window itself.
        bool overSheet = false;
    };
    using SaveChooser = std::function<void(const SaveRequest &request, std::function<void(const QString &path)> chosen)>;
    using FolderChooser = std::function<void(const QString &prompt, std::function<void(const QString &folder)> chosen)>;
    void setSaveChooser(SaveChooser chooser) { m_saveChooser = std::move(chooser); }
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    // Asks for an existing file, starting in `startFolder`.
    using FileChooser = std::function<void(const QString &title, const QString &startFolder,
                                           std::function<void(const QString &path)> chosen)>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    void setURLOpener(std::function<void(const QUrl &)> opener) { m_urlOpener = std::move(opener); }
    void setFeedbackRoads(std::shared_ptr<FeedbackRoads> roads) { m_feedbackRoads = std::move(roads); }
    // How the palette opens a repository; in this window's state unless replaced.
    void setRepositoryOpener(std::function<void(const QString &folder)> opener) { m_repositoryOpener = std::move(opener); }

    // The sheets that start a repository; each replaces the sheet that is showing. The folder id is
    // the home folder that receives the repository.
    void presentOpenRepositoryDialog(const std::optional<QString> &folderId);
    void presentCloneSheet(const QString &initialURL, const std::optional<QString> &folderId);
    // Escape and Cancel of a sheet end it: a sheet never closes itself.
    void endSheetOnCancel(SheetDialog *sheet);
    void presentCreateRepoSheet(const std::optional<QString> &folderId);

    // The git set-up check the end of launch runs once: the sheet shows only when git or the
    // identity needs fixing, after any sheet that is showing has closed.
    void runLaunchOnboardingCheck();
    // Shows the set-up sheet over `model`, which then lives as long as the sheet.
    void presentOnboarding(OnboardingModel *model);
    void chooseGitBinary(OnboardingModel *model);

    // The window's settings window, made on first use and kept; shown at `tab`.
    [[nodiscard]] SettingsWindow *settingsWindow();
    void showSettings(SettingsTab tab);

    // Shows a section of the repository; outside a repository the status line says why it cannot.
    void selectSection(const WorkspaceSection &section);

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
    [[nodiscard]] AppVersionFooterBadge *sidebarVersionButton() const { return m_versionButton; }
    [[nodiscard]] QToolButton *sidebarAddButton() const { return m_addButton; }
    // The footer's add menu: a new branch, a stash, a linked worktree.
    [[nodiscard]] QMenu *makeSidebarAddMenu(QWidget *parent);
    [[nodiscard]] SheetPresenter *sheets() const { return m_sheets; }
    // The stopped-operation banners of the history and working-copy screens (built when first asked).
    [[nodiscard]] OperationBanner *historyOperationBanner();
    [[nodiscard]] OperationBanner *workingCopyOperationBanner();
    [[nodiscard]] const std::optional<QString> &lastPresentedSectionKey() const { return m_lastPresentedSectionKey; }

    // The file history and blame sheets of a path, at a revision or the working copy; one sheet at a time.
    void presentFileHistory(const QString &path, const std::optional<QString> &revision);
    void presentBlame(const QString &path, const std::optional<QString> &revision);
    // A commit's rewrites from the history, each through its sheet and, where it rewrites pushed
    // commits, a question first: a new message for the commit, and a plan of the commit and every
    // later one up to HEAD.
    void rewordCommit(const QString &oid);
    void planInteractiveRebase(const QString &oid);
    // The conflict resolver of a conflicted file; what the banner, the working copy and the
    // state's resolver requests open.
    void resolveConflict(const QString &path);
    // The reflog's recovery commands of a commit: a detached checkout, and a reset of the current
    // branch that first asks whether to move it (hard resets ask their own question).
    void checkoutCommitDetached(const QString &oid);
    void resetCurrentBranch(const QString &oid, ResetMode mode);
    // A web page in the default browser (the opener set for tests instead).
    void openURL(const QUrl &url);
    // The sidebar's context menu for a node: the commands that fit it; empty where none do.
    [[nodiscard]] std::unique_ptr<QMenu> makeSidebarMenu(const SidebarNode &node, QWidget *parent);
    // A double click on a node: a local branch other than the current one is checked out, a
    // worktree opens in the window.
    void openSidebarNode(const SidebarNode &node);

    // The sidebar's push commands of a branch. The payload of publish is the local branch and the
    // remote, of a push the local branch, the remote and the remote branch; any other shape does nothing.
    void contextForcePushWithLease();
    void contextSyncCurrentBranch();
    void contextPublishBranch(const QVariant &payload);
    void contextPushSpecificBranch(const QVariant &payload);
    // The branch, tag and remote commands that ask first: the rename takes its new name from a field,
    // an unmerged branch is deleted with force, a rebase asks before it rewrites pushed commits.
    void contextRenameBranch(const QString &name);
    void contextDeleteBranch(const QString &name, bool unmerged);
    void contextDeleteRemoteBranch(const QString &remote, const QString &branch);
    void contextDeleteTag(const QString &tag);
    void contextRebaseOnto(const QString &ref);

    // The stash screen's window parts: the sheet that makes a branch of a stash, and the save dialog
    // that exports a stash's patch (StashCommands.cpp).
    void presentCreateBranchFromStash(const StashInfo &stash);
    void exportStashPatch(const StashInfo &stash);

    // The command palette's entries for the window as it is now, in the palette's order.
    [[nodiscard]] QList<PaletteCommand> paletteCommands();

    // The history's context menu for a commit, built from the state as it is now.
    [[nodiscard]] std::unique_ptr<QMenu> makeHistoryMenu(const CommitRecord &commit, QWidget *parent);
    // The commands on a commit of the history; those from a branch on down take any revision, so
    // the other menus share them. An empty id, revision or text does nothing.
    void contextCherryPick(const QString &oid);
    void contextRevertCommit(const QString &oid);
    void contextResetCommit(const QString &oid, ResetMode mode);
    void contextFixupIntoCommit(const QString &oid);
    void contextCreateBranchFromRef(const QString &revision);
    void contextCreateTagFromRef(const QString &revision);
    void contextExportArchive(const QString &revision);
    void contextCopyString(const QString &text);

    // Comparing refs: the sheet for two refs (comparing at once when asked), the base a ref is
    // compared with by default, and the compare commands of a ref's menu (payload: the ref name).
    void presentCompareRefs(const QString &base, const QString &head, bool compareImmediately);
    [[nodiscard]] QString defaultCompareBase(const QString &excluding) const;
    void contextCompareWithHEAD(const QVariant &payload);
    void contextCompareRefs(const QVariant &payload);
    // The submodule commands (payload: the submodule's path), and the settings that manage them.
    void contextOpenSubmodule(const QVariant &payload);
    void contextInitializeSubmodule(const QVariant &payload);
    void contextUpdateSubmodule(const QVariant &payload);
    void contextSyncSubmodule(const QVariant &payload);
    void contextRevealSubmodule(const QVariant &payload);
    void contextShowSubmoduleSettings();

    // Builds the history screen, which an open shows first, out of sight: called while the open's
    // git runs, so that the screen is ready when its rows are.
    void prepareHistoryScreen();

signals:
    void tabTitleChanged();

protected:
    void updateActiveModeAndSectionUI();
    void reloadStatusBarUI();
    void reloadSidebarUI();
    void reloadTranscriptUI();

private:
    void perform(CommandId id, const CommandPayload &payload) override;
    // The commands the window carries out with its layout, its sheets and its settings window.
    void toggleWorkspaceSidebarAction();
    void toggleTranscriptAction();
    void abortOperationAction();
    void skipOperationAction();
    void clearTranscriptAction();
    void copyTranscriptLogAction();
    void exportTranscriptAction();
    void focusSearchAction();
    void showCommandPalette();
    void showPushSheet();
    void forcePushWithLeaseAction();
    void showSwitchBranchSheet();
    void showMergeBranchSheet();
    void showRebaseBranchSheet();
    void showCompareRefsSheet();
    void showNewBranchSheet();
    void openRepositoryDialog();
    void showCloneSheet();
    void showCreateRepoSheet();
    void showAddWorktreeSheet();
    void showFeedbackSheetAction();
    void exportDiagnosticsAction();
    void showOnboardingAction();
    void showSettingsSheet();
    void showKeybindingsSettings();
    void setupLayout();
    QWidget *setupSidebar();
    void refreshSidebarActivityBar();
    // The hosted screen, built once.
    QWidget *hostedScreen(const HostedScreen &screen, QStackedWidget *host);
    Confirmer &confirmer();
    [[nodiscard]] bool showsOpenRepository() const;
    void presentBranchPicker(int kind);
    // Runs the command of a sidebar menu item with the names it was built with.
    void runSidebarEntry(const SidebarMenuEntry &entry);
    // Asks the question; `confirmed` runs on the acting (first) answer only.
    void askFirst(const Alert &alert, std::function<void()> confirmed);
    // Asks for a branch or tag name; `named` gets it trimmed, and is not called for a blank one.
    void askForName(const Alert &alert, const QString &placeholder, std::function<void(const QString &name)> named);
    // Opens the history's menu for the row; nothing on a header, the load-more row or past the end.
    void showHistoryMenu(HistoryTable &table, int row, const QPoint &globalPosition);
    void restoreWorkspaceSplit();
    void saveWorkspaceSplit();
    QWidget *setupDetailColumn(QWidget *parent);
    // Speaks the outcome of a command; a repeated command is spoken again.
    void announce(const QString &text);
    // Once per split and window, when it is first shown at its real width: its saved divider, or
    // its first position when none was saved.
    void scheduleInitialSplitPositions();
    void applyInitialSplitPositions();
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void chooseSaveFile(const SaveRequest &request, std::function<void(const QString &path)> chosen);
    void openRepositoryFromPalette(const QString &folder);
    void presentOnboardingWhenFree(OnboardingModel *model);

    AppState *m_state;
    StateObserver *m_observer = nullptr;
    QSplitter *m_rootVerticalSplit = nullptr;
    QStackedWidget *m_mainContentHost = nullptr;
    // Empty: shown in place of the home while it is held back, so a home the open replaces at once is
    // neither built nor painted.
    QWidget *m_launchHost = nullptr;
    bool m_homeHeldBack = false;
    QSplitter *m_workspaceSplit = nullptr;
    QWidget *m_sidebarContainer = nullptr;
    SidebarOutline *m_sidebarOutline = nullptr;
    ActivityBar *m_activityBar = nullptr;
    QToolButton *m_addButton = nullptr;
    QToolButton *m_cleanupButton = nullptr;
    AppVersionFooterBadge *m_versionButton = nullptr;
    QToolButton *m_settingsButton = nullptr;
    QStackedWidget *m_detailHost = nullptr;
    TranscriptPane *m_transcriptPane = nullptr;
    WindowToolbar *m_toolbar = nullptr;
    std::shared_ptr<Confirmer> m_confirmer;
    ScreenFactory m_screenFactory;
    std::map<HostedScreen, QWidget *> m_hostedScreens;
    SheetPresenter *m_sheets = nullptr;
    // The sidebar width saved when this window's sidebar was collapsed; kept by the window itself.
    std::optional<int> m_collapsedSidebarWidth;
    std::optional<QString> m_lastPresentedSectionKey;
    std::optional<std::optional<QString>> m_lastLoadedRepoPath;
    // The splits (by autosave name) that got their first divider position in this window.
    QSet<QString> m_placedSplits;
    bool m_initialSplitPositionsPending = false;
    SaveChooser m_saveChooser;
    FolderChooser m_folderChooser;
    FileChooser m_fileChooser;
    QPointer<SettingsWindow> m_settingsWindow;
    std::function<void(const QUrl &)> m_urlOpener;
    std::shared_ptr<FeedbackRoads> m_feedbackRoads;
    std::function<void(const QString &folder)> m_repositoryOpener;
    CommandContext m_commands;
};

} // namespace brindlemoor

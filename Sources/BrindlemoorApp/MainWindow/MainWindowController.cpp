/*
 * Builds the contents of one repository window and keeps them in step with the application state.
 * A toolbar stands over a vertical split of the main content and the transcript pane, and the main
 * content is a stack of the launch page, the home, the services hub and the workspace with its
 * sidebar. State observers lead to updateActiveModeAndSectionUI, which chooses the page, has
 * hostedScreen make a screen when it is first needed, and refreshes the toolbar and the status
 * texts. Commands enter through run, and those that act on the window itself are carried out by
 * perform. A window started with its home held back has an unbuilt toolbar and sidebar until
 * releaseChrome, so their parts are checked for null wherever state may arrive earlier.
 */
#include "MainWindow/MainWindowController.h"

#include "Commands/CommandRegistry.h"
#include "Commands/ContextMenus.h"
#include "Commands/CommitCommands.h"
#include "Commands/RepositoryCommands.h"
#include "MainWindow/AdaptiveCommitDiffPane.h"
#include "Theme/AlertDialogs.h"
#include "Theme/AppVersionFooterBadge.h"
#include "Theme/ControlNames.h"
#include "Theme/FocusOrder.h"
#include "Theme/SearchFieldSetup.h"
#include "Theme/ViewTheme.h"
#include "DiffViews/CoreTextDiffView.h"
#include "Home/RepositoriesHomeView.h"
#include "Hosting/ServicesHubView.h"
#include "MainWindow/ActivityBar.h"
#include "MainWindow/DiffPane.h"
#include "MainWindow/HistoryScreen.h"
#include "MainWindow/HistoryTable.h"
#include "MainWindow/OperationBanner.h"
#include "Commands/SheetPresenter.h"
#include "MainWindow/SidebarOutline.h"
#include "MainWindow/TranscriptPane.h"
#include "Theme/WindowIcons.h"
#include "MainWindow/WindowToolbar.h"
#include "MainWindow/WorkingCopyScreen.h"
#include "MainWindow/WorkingCopyTable.h"
#include "MainWindow/WorkspaceScreens.h"
#include "Stash/StashesWorkspaceView.h"
#include "State/WindowActions.h"
#include "MainWindow/WindowModes.h"
#include "MainWindow/WindowStatusTexts.h"
#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Hooks/HooksState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Home/HomeState.h"
#include "State/Operations/OperationsState.h"
#include "State/PullRequests/PullRequestsState.h"
#include "State/Reflog/ReflogState.h"
#include "State/Session/SessionState.h"
#include "Support/Confirmer.h"
#include "Support/StateObserver.h"
#include "Theme/MenuText.h"
#include "Theme/AccessibilityAnnouncer.h"

#include "Diagnostics/DiagnosticsBundle.h"
#include "Git/GitRunner.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace brindlemoor {

namespace {

// As long as the history screen waits for its rows before it builds the inspector.
constexpr int chromeHoldLimitMs = 250;

// Each name serves twice, as the object name of a split and as the key its saved sizes are stored
// under. The history and working copy screens must give their splits these names, as findChild
// looks for them; a changed name also loses the sizes people have saved.
const QString workspaceSplitName = QStringLiteral("BrindlemoorWorkspaceSplit");
const QString historySplitName = QStringLiteral("BrindlemoorHistorySplit");
const QString workingCopySplitName = QStringLiteral("BrindlemoorWorkingCopySplit");

// Gives the words for a section as they stand in a message, for instance "Open a repository to
// show its Stashes". A history limited to one branch is named with that branch.
QString sectionTitle(const WorkspaceSection &section)
{
    using Kind = WorkspaceSection::Kind;
    switch (section.kind()) {
    case Kind::history:
        return section.branchRef() ? QStringLiteral("History of ") + shortHistoryRef(*section.branchRef())
                                   : QStringLiteral("History");
    case Kind::workingCopy:
        return QStringLiteral("Working Copy");
    case Kind::stashes:
        return QStringLiteral("Stashes");
    case Kind::pullRequests:
        return QStringLiteral("Pull Requests");
    case Kind::branchesReview:
        return QStringLiteral("Branches Review");
    case Kind::worktrees:
        return QStringLiteral("Worktrees");
    case Kind::hooks:
        return QStringLiteral("Hooks");
    case Kind::reflog:
        return QStringLiteral("Reflog");
    case Kind::settings:
        return QStringLiteral("Repository Settings");
    }
    // The switch has no default, so a compiler with that warning on points out a new kind; this
    // line answers for a value outside the enumeration.
    return {};
}

// The button shows an icon alone, so the one description serves as the tooltip and as the name a
// screen reader says.
QToolButton *footerButton(const QString &symbol, const QString &description, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(windowSymbolIcon(symbol, &ViewColors::secondaryText, 14));
    button->setAccessibleName(description);
    button->setToolTip(description);
    return button;
}

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// Hands an alert to whatever confirmer the window has at the time it is asked.
class ForwardingConfirmer final : public Confirmer {
public:
    // Takes a function rather than a confirmer: a screen keeps this object, while the window's
    // confirmer may be replaced after the screen was made.
    explicit ForwardingConfirmer(std::function<Confirmer &()> current) : m_current(std::move(current)) {}
    void present(const Alert &alert, std::function<void(int button)> answered) override
    {
        m_current().present(alert, std::move(answered));
    }

private:
    std::function<Confirmer &()> m_current;
};

} // namespace

// The order matters. The held-back flags come first because setupLayout reads them, holdBackChrome
// needs the toolbar and the sidebar container that setupLayout makes, and the three reloads at the
// end give the first contents, as the observers report only changes.
MainWindowController::MainWindowController(AppState *state, QWidget *parent, Home home)
    : QWidget(parent),
      m_state(state),
      m_screenFactory(buildWorkspaceScreen),
      m_commands(*state, *this)
{
    m_homeHeldBack = home == Home::heldBack;
    // While this is set the window still owes its readyToShow signal; endAwaitingContent clears it
    // and sends the signal.
    m_awaitsContent = m_homeHeldBack;
    nameGeneratedControls();
    setupLayout();
    if (m_homeHeldBack)
        holdBackChrome();
    // The mode, the section and the status bar with the window's titles: one render per turn, as the
    // status bar is part of every mode's render.
    // A change of mode swaps the window's content as it happens, so nothing reads the old screen
    // after the state left it; everything else renders once per turn.
    connect(state, &TrackedObject::changed, this, [this](int key) {
        if (key == int(StateKey::appMode))
            updateActiveModeAndSectionUI();
    });
    // The mode is not among these keys, since the connection above already renders it at the
    // moment it changes.
    m_observer = new StateObserver(
        state,
        {StateKey::activeSection, StateKey::statusMessage, StateKey::lastError,
         StateKey::activeActivities, StateKey::transientStatusMessage,
         StateKey::navBackStack, StateKey::navForwardStack},
        [this] { updateActiveModeAndSectionUI(); }, this);
    // The parts of the state are added to the same observer instead of getting one each, so
    // changes in several of them within a turn share one render.
    m_observer->watch(&state->session(), {SessionKey::activeService, SessionKey::status, SessionKey::totalCommitCount,
                                          SessionKey::isTotalCommitCountKnown, SessionKey::stashes,
                                          SessionKey::worktrees, SessionKey::branches});
    m_observer->watch(&state->reflog(), {ReflogKey::reflogEntries, ReflogKey::hasLoadedReflog});
    m_observer->watch(&state->home(), {HomeKey::folders, HomeKey::bookmarks});
    m_observer->watch(&state->accounts(), {AccountsKey::serviceAccounts, AccountsKey::selectedServiceAccountId,
                                           AccountsKey::serviceReposByAccount});
    m_observer->watch(&state->operations(), {OperationsKey::latestUndoLabel});
    m_observer->watch(&state->pullRequests(), {PullRequestsKey::pullRequests});
    m_observer->watch(&state->hooks(), {HooksKey::hooksSnapshot});
    // The sidebar lists the refs, the stashes, the worktrees and the submodules, and counts the
    // changed files and the active hooks.
    auto *sidebarObserver = new StateObserver(&state->session(),
                                              {SessionKey::worktrees, SessionKey::branches, SessionKey::tags,
                                               SessionKey::stashes, SessionKey::remotes, SessionKey::submodules,
                                               SessionKey::status},
                                              [this] { reloadSidebarUI(); }, this);
    // Added to the sidebar's own observer, so a change of the hooks brings the outline up to date
    // as well as the window.
    sidebarObserver->watch(&state->hooks(), {HooksKey::hooksSnapshot});
    new StateObserver(state, {StateKey::transcriptEntries}, [this] { reloadTranscriptUI(); }, this);
    // Work an undo kept aside is never left where nobody looks: the window says where it is.
    new StateObserver(
        &state->operations(), {OperationsKey::recoveredFiles},
        [this] {
            // Copied before the state's value is cleared, as the alert and its answer still need
            // it.
            const std::optional<RecoveredFiles> recovered = m_state->operations().recoveredFiles.get();
            if (!recovered)
                return;
            // Cleared before the alert is shown, so the same files are not reported twice.
            // Clearing is itself a change this observer sees; that run finds no value and returns
            // above.
            m_state->operations().recoveredFiles = std::nullopt;
            // The answer may come when the state is gone, so it is guarded. Button 0 shows the
            // folder in the file manager; another answer does nothing more, as the value is
            // already cleared.
            const QPointer<AppState> guard(m_state);
            m_commands.confirmer().present(OperationsState::recoveredFilesAlert(*recovered), [guard, folder = recovered->folder](int button) {
                if (guard && button == 0)
                    guard->integrations().revealInFileManager(folder);
            });
        },
        this);
    // The history asks by signal and the window passes the request to the command layer, which is
    // the same way a menu command takes.
    connect(&state->history(), &HistoryState::fileHistoryRequested, this,
            [this](const QString &path, const std::optional<QString> &revision) {
                CommitCommands::presentFileHistory(m_commands, path, revision);
            });
    connect(&state->history(), &HistoryState::blameRequested, this,
            [this](const QString &path, const std::optional<QString> &revision) {
                CommitCommands::presentBlame(m_commands, path, revision);
            });
    connect(&state->operations(), &OperationsState::conflictResolverRequested, this,
            [this](const QString &path) { CommitCommands::resolveConflict(m_commands, path); });
    // With the home held back the sidebar is usually not built yet and this does nothing;
    // buildSidebar then does the reload itself.
    reloadSidebarUI();
    reloadTranscriptUI();
    updateActiveModeAndSectionUI();
}

MainWindowController::~MainWindowController() = default;

// Builds the fixed frame from top to bottom: toolbar, line, vertical split. In that split the main
// content is index 0 and the transcript pane, made now or later, is index 1; the stretch factors
// count on this order.
void MainWindowController::setupLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The toolbar's height from an earlier run lets the still empty toolbar take its room, so the
    // content below need not move when it is filled. A stored value that is not a number, or is 0
    // or less, is ignored and no height is held.
    std::optional<int> heldHeight;
    if (m_homeHeldBack) {
        bool valid = false;
        const int saved = m_state->userDefaults().value(toolbarHeightName).toInt(&valid);
        if (valid && saved > 0)
            heldHeight = m_savedToolbarHeight = saved;
    }
    m_toolbar = new WindowToolbar(*m_state, this, heldHeight);
    connect(m_toolbar, &WindowToolbar::commandRequested, this, [this](CommandId id) { run(id); });
    layout->addWidget(m_toolbar);
    layout->addWidget(separator(this));

    m_rootVerticalSplit = new QSplitter(Qt::Vertical, this);
    m_rootVerticalSplit->setObjectName(QStringLiteral("rootVerticalSplit"));
    m_rootVerticalSplit->setChildrenCollapsible(false);
    m_rootVerticalSplit->setHandleWidth(1);
    layout->addWidget(m_rootVerticalSplit, 1);

    m_mainContentHost = new QStackedWidget(m_rootVerticalSplit);
    m_workspaceSplit = new QSplitter(Qt::Horizontal, m_mainContentHost);
    m_workspaceSplit->setObjectName(workspaceSplitName);
    m_workspaceSplit->setChildrenCollapsible(false);
    m_workspaceSplit->setHandleWidth(1);
    // An empty page shown while the home is held back. updateActiveModeAndSectionUI compares the
    // current page with it to tell whether real content is standing.
    m_launchHost = new QWidget(m_mainContentHost);
    m_mainContentHost->addWidget(m_launchHost);
    m_mainContentHost->addWidget(m_workspaceSplit);

    m_sidebar.container = setupSidebar();
    // The launch's window builds the sidebar's contents with the toolbar's, after the first rows; the
    // split keeps its room meanwhile.
    m_sidebarHeldBack = m_homeHeldBack;
    // A sidebar held back is built by releaseChrome, or earlier by the first accessor that needs
    // one of its parts.
    if (!m_sidebarHeldBack)
        buildSidebar();
    m_workspaceSplit->addWidget(m_sidebar.container);
    m_workspaceSplit->addWidget(setupDetailColumn(m_workspaceSplit));
    // The detail area takes changes of the window's width, the main content those of its height.
    m_workspaceSplit->setStretchFactor(0, 0);
    m_workspaceSplit->setStretchFactor(1, 1);
    restoreWorkspaceSplit();
    // The signal comes from moves of the handle, not from setSizes or a resize of the window, so a
    // default width is not stored as if the person had chosen it.
    connect(m_workspaceSplit, &QSplitter::splitterMoved, this, &MainWindowController::saveWorkspaceSplit);

    m_rootVerticalSplit->addWidget(m_mainContentHost);
    m_rootVerticalSplit->setStretchFactor(0, 1);
    // A pane that starts hidden is not made at all; toggling it or asking for it makes it then.
    if (m_state->isTranscriptVisible.get())
        ensureTranscriptPane();
}

TranscriptPane *MainWindowController::transcriptPane()
{
    return ensureTranscriptPane();
}

// Makes the pane on the first call and returns the same one afterwards. Reloads that ran before it
// existed were skipped, so it is filled here.
TranscriptPane *MainWindowController::ensureTranscriptPane()
{
    if (m_transcriptPane)
        return m_transcriptPane;
    m_transcriptPane = new TranscriptPane(m_rootVerticalSplit);
    // Set before the pane joins the split: a split that is on screen shows a widget added to it
    // unless that widget was hidden explicitly.
    m_transcriptPane->setVisible(m_state->isTranscriptVisible.get());
    m_rootVerticalSplit->addWidget(m_transcriptPane);
    m_rootVerticalSplit->setStretchFactor(1, 0);
    connect(m_transcriptPane->clearButton(), &QPushButton::clicked, this, [this] { run(CommandId::clearTranscript); });
    connect(m_transcriptPane->copyButton(), &QPushButton::clicked, this, [this] { run(CommandId::copyTranscript); });
    connect(m_transcriptPane->exportButton(), &QPushButton::clicked, this, [this] { run(CommandId::exportTranscript); });
    reloadTranscriptUI();
    // Writes just the pane's label; reloadStatusBarUI would also set titles, refresh the toolbar
    // and announce the text.
    showStatusLine(statusLine(*m_state));
    return m_transcriptPane;
}

// Makes the bare container with its width limits and layout, which is enough for the split to keep
// the sidebar's room. buildSidebar fills it.
QWidget *MainWindowController::setupSidebar()
{
    auto *container = new QWidget(m_workspaceSplit);
    container->setObjectName(QStringLiteral("sidebarContainer"));
    container->setMinimumWidth(minimumSidebarWidth);
    container->setMaximumWidth(maximumSidebarWidth);
    container->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return container;
}

// Fills the container once; the outline's pointer tells whether that has happened, so it may be
// called freely.
void MainWindowController::buildSidebar()
{
    if (m_sidebar.outline)
        return;
    QWidget *container = m_sidebar.container;
    // The cast relies on setupSidebar having given the container a QVBoxLayout; change both
    // together.
    auto *layout = static_cast<QVBoxLayout *>(container->layout());
    m_sidebar.outline = new SidebarOutline(*m_state, container);
    connect(m_sidebar.outline, &SidebarOutline::sectionSelected, this,
            [this](const WorkspaceSection &section) { selectSection(section); });
    connect(m_sidebar.outline, &SidebarOutline::nodeOpened, this, [this](const SidebarNode &node) { openSidebarNode(node); });
    connect(m_sidebar.outline, &SidebarOutline::contextMenuRequested, this, [this](const SidebarNode &node, const QPoint &at) {
        // The menu is released from its smart pointer because it must outlive this call: it
        // deletes itself on closing. An empty one is never opened and so never closes, hence the
        // delete by hand.
        QMenu *menu = makeSidebarMenu(node, this).release();
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    layout->addWidget(m_sidebar.outline, 1);

    m_sidebar.activityBar = new ActivityBar(container);
    connect(m_sidebar.activityBar, &ActivityBar::toggleRequested, this, [this] { run(CommandId::toggleTranscript); });
    connect(m_sidebar.activityBar, &ActivityBar::dismissRequested, this, [this] { m_state->dismissLastError(); });
    layout->addWidget(m_sidebar.activityBar);

    auto *footer = new QWidget(container);
    footer->setFixedHeight(28);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(10, 0, 10, 0);
    footerLayout->setSpacing(6);
    m_sidebar.addButton = footerButton(QStringLiteral("plus"), QStringLiteral("Add"), footer);
    connect(m_sidebar.addButton, &QToolButton::clicked, this, [this] {
        // The button is the menu's parent, and the menu opens at the button's lower left corner.
        // It is made anew for each click and deletes itself on closing.
        QMenu *menu = makeSidebarAddMenu(m_sidebar.addButton);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_sidebar.addButton->mapToGlobal(QPoint(0, m_sidebar.addButton->height())));
    });
    footerLayout->addWidget(m_sidebar.addButton);
    m_sidebar.versionButton = new AppVersionFooterBadge(*m_state, AppVersionFooterBadge::Style::sidebar, footer);
    // An update's offer is read whole: the narrow sidebar gives way around it rather than cut it.
    m_sidebar.versionButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(m_sidebar.versionButton, &AppVersionFooterBadge::updateSettingsRequested, this,
            [this] { m_commands.showSettings(SettingsTab::updates); });
    footerLayout->addWidget(m_sidebar.versionButton);
    footerLayout->addStretch(1);
    m_sidebar.cleanupButton = footerButton(QStringLiteral("trash"), QStringLiteral("Cleanup Branches"), footer);
    m_sidebar.cleanupButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sidebar.cleanupButton->setText(QStringLiteral("0"));
    m_sidebar.cleanupButton->setFont(viewFont(11.5));
    connect(m_sidebar.cleanupButton, &QToolButton::clicked, this,
            [this] { selectSection(WorkspaceSection::of(WorkspaceSection::Kind::branchesReview)); });
    auto *settingsButton = footerButton(QStringLiteral("slider.horizontal.3"), QStringLiteral("Settings"), footer);
    connect(settingsButton, &QToolButton::clicked, this,
            [this] { selectSection(WorkspaceSection::of(WorkspaceSection::Kind::settings)); });
    footerLayout->addWidget(m_sidebar.cleanupButton);
    footerLayout->addWidget(settingsButton);
    layout->addWidget(separator(container));
    layout->addWidget(footer);
    m_sidebar.outline->setCleanupButton(m_sidebar.cleanupButton);
    if (!m_sidebarHeldBack)
        return; // built with the window, whose start fills it
    // Built late, the sidebar missed the reloads of the constructor and any render since, all of
    // which skip a missing outline or activity bar. These steps catch up: tab order, rows,
    // activity bar and, in a repository, the selected section.
    placeTabStopsWherePartStands(*container);
    reloadSidebarUI();
    refreshSidebarActivityBar();
    if (m_state->appMode.get() == AppViewMode::repositoryWorkspace)
        m_sidebar.outline->syncSelectionToActiveSection();
    // Lays the parts out now instead of on the next layout request, so they have their places when
    // painting is turned on again.
    layout->activate();
}

// This and the four accessors after it build the sidebar if need be, so they do not return null
// during a held-back start. Asking for a part therefore ends the saving of building it late.
SidebarOutline *MainWindowController::sidebarOutline()
{
    buildSidebar();
    return m_sidebar.outline;
}

ActivityBar *MainWindowController::sidebarActivityBar()
{
    buildSidebar();
    return m_sidebar.activityBar;
}

QToolButton *MainWindowController::sidebarCleanupButton()
{
    buildSidebar();
    return m_sidebar.cleanupButton;
}

AppVersionFooterBadge *MainWindowController::sidebarVersionButton()
{
    buildSidebar();
    return m_sidebar.versionButton;
}

QToolButton *MainWindowController::sidebarAddButton()
{
    buildSidebar();
    return m_sidebar.addButton;
}

// Makes the stack that hosts the screens of the workspace's sections. It starts empty;
// hostedScreen adds each screen when it is first asked for.
QWidget *MainWindowController::setupDetailColumn(QWidget *parent)
{
    // The stopped-operation and parent-branch banners belong to the screens' own columns.
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_detailHost = new QStackedWidget(column);
    layout->addWidget(m_detailHost, 1);
    return column;
}

void MainWindowController::restoreWorkspaceSplit()
{
    const std::optional<QByteArray> saved = m_state->userDefaults().data(workspaceSplitName);
    // Missing or unreadable sizes fall back to the default sidebar width. The split has no final
    // width yet and scales these numbers to what it gets, so placeInitialSplitPositions sets them
    // again once it is visible.
    if (!saved || !m_workspaceSplit->restoreState(*saved))
        m_workspaceSplit->setSizes({defaultSidebarWidth, 1000});
}

void MainWindowController::scheduleInitialSplitPositions()
{
    // Now, as the splits are shown: their layouts gave them their widths as they were shown, and the
    // paint that shows them comes after, so their first rows are laid out and painted once.
    placeInitialSplitPositions();
    if (m_initialSplitPositionsPending)
        return;
    // Several requests within one turn share a single timer; applyInitialSplitPositions clears the
    // flag so that a later request can start another.
    m_initialSplitPositionsPending = true;
    // Again on the next turn, for a split that had no width yet.
    QTimer::singleShot(0, this, &MainWindowController::applyInitialSplitPositions);
}

void MainWindowController::applyInitialSplitPositions()
{
    m_initialSplitPositionsPending = false;
    placeInitialSplitPositions();
}

// Gives each split its first position once in the window's life. The name goes into m_placedSplits
// when a split is placed, and from then on the person's own dragging is left alone however often
// this runs.
void MainWindowController::placeInitialSplitPositions()
{
    if (m_state->appMode.get() != AppViewMode::repositoryWorkspace)
        return;
    // The divider's limits: at least `minimum` from the left and, where the split is wide enough,
    // `rightMargin` from the right.
    struct FirstPosition {
        QSplitter *split;
        int position;
        int minimum;
        int rightMargin;
    };
    // A right margin of 0 marks a split without limits at this point: the sidebar takes its
    // default width as it is.
    QList<FirstPosition> splits{{m_workspaceSplit, defaultSidebarWidth, minimumSidebarWidth, 0}};
    // Looks among the screens already made and does not go through hostedScreen, so placing the
    // dividers never builds a screen. A screen made later is found by a later call.
    const auto hostedSplit = [this](WorkspaceSection::Kind kind, const QString &name) {
        const auto found = m_hostedScreens.find(HostedScreen::of(kind));
        return found != m_hostedScreens.end() && found->second ? found->second->findChild<QSplitter *>(name) : nullptr;
    };
    if (QSplitter *history = hostedSplit(WorkspaceSection::Kind::history, historySplitName))
        splits.append({history, firstHistoryDividerPosition, 300, 340});
    if (QSplitter *workingCopy = hostedSplit(WorkspaceSection::Kind::workingCopy, workingCopySplitName))
        splits.append({workingCopy, firstWorkingCopyDividerPosition, 280, 360});
    const UserDefaults defaults = m_state->userDefaults();
    for (const auto &[split, first, minimum, rightMargin] : splits) {
        const QString name = split->objectName();
        // A split that is hidden or still lacks its second pane is passed over without being
        // noted, so a later call tries it again.
        if (m_placedSplits.contains(name) || !split->isVisible() || split->count() < 2)
            continue;
        m_placedSplits.insert(name);
        // A split sized before it was shown had its sizes scaled to a width it never had.
        if (const std::optional<QByteArray> saved = defaults.data(name); saved && split->restoreState(*saved)) {
            // Sizes saved at another width are fitted to this one; kept as fitted, a later layout of the
            // split (a pane put in) does not fit them again.
            split->setSizes(split->sizes());
            continue;
        }
        const int width = split->width() - split->handleWidth();
        // The minimum wins over the margin. With a first position of 520, a minimum of 300 and a
        // margin of 340, a width of 800 gives min(520, 460) = 460; a width of 600 gives min(520,
        // 260) = 260, raised to 300, which leaves less than the margin on the right.
        const int position = rightMargin > 0 ? qMax(minimum, qMin(first, width - rightMargin)) : first;
        split->setSizes({position, qMax(0, width - position)});
    }
}

void MainWindowController::saveWorkspaceSplit()
{
    UserDefaults defaults = m_state->userDefaults();
    defaults.setValue(workspaceSplitName, m_workspaceSplit->saveState());
}

QString MainWindowController::tabTitle() const
{
    // The home and the hub have fixed titles. A workspace falls through to the repository's own
    // title, with a plain word for the time when there is none.
    switch (m_state->appMode.get()) {
    case AppViewMode::repositoriesHome:
        return QStringLiteral("Repositories");
    case AppViewMode::servicesHub:
        return QStringLiteral("Services & Accounts");
    case AppViewMode::repositoryWorkspace:
        break;
    }
    if (const std::optional<WindowTitles> titles = windowTitles(*m_state))
        return titles->title;
    return QStringLiteral("Repository");
}

bool MainWindowController::isWorkspaceSidebarCollapsed() const
{
    // Asks isHidden and not whether it is visible: a sidebar on a page or in a window that is not
    // showing is invisible without having been collapsed.
    return m_sidebar.container && m_sidebar.container->isHidden();
}

// Asking for the banner makes the history screen if it does not exist yet. A screen factory that
// supplies another type of widget leads to null, which callers must expect; the working copy's
// banner below works the same way.
OperationBanner *MainWindowController::historyOperationBanner()
{
    auto *history = qobject_cast<HistoryScreen *>(hostedScreen(HostedScreen::of(WorkspaceSection::Kind::history), m_detailHost));
    return history ? history->operationBanner() : nullptr;
}

OperationBanner *MainWindowController::workingCopyOperationBanner()
{
    auto *workingCopy = qobject_cast<WorkingCopyScreen *>(hostedScreen(HostedScreen::of(WorkspaceSection::Kind::workingCopy), m_detailHost));
    return workingCopy ? workingCopy->operationBanner() : nullptr;
}

// The way in for commands from the toolbar, sidebar and menus. The registry decides what an id
// does and gets m_commands as its context.
void MainWindowController::run(CommandId id, const CommandPayload &payload)
{
    // A command answers in the window, whatever it was waiting for.
    endAwaitingContent();
    CommandRegistry::run(id, m_commands, payload);
}

CommandRunner MainWindowController::runner()
{
    // Menus keep this function and may call it after the window is gone; the guarded pointer turns
    // such a call into nothing.
    return [self = QPointer<MainWindowController>(this)](CommandId id, const CommandPayload &payload) {
        if (self)
            self->run(id, payload);
    };
}

std::unique_ptr<QMenu> MainWindowController::makeSidebarMenu(const SidebarNode &node, QWidget *parent)
{
    return sidebarMenu(node, *m_state, runner(), parent);
}

std::unique_ptr<QMenu> MainWindowController::makeHistoryMenu(QWidget *parent)
{
    return historyMenu(*m_state, runner(), parent);
}

QMenu *MainWindowController::makeSidebarAddMenu(QWidget *parent)
{
    return sidebarAddMenu(runner(), parent);
}

void MainWindowController::openSidebarNode(const SidebarNode &node)
{
    // Nodes that open nothing give no pair and are ignored; otherwise the pair is the command and
    // its payload.
    if (const auto opening = sidebarNodeOpening(node))
        run(opening->first, opening->second);
}

void MainWindowController::perform(CommandId id, const CommandPayload &payload)
{
    switch (id) {
    case CommandId::toggleSidebar:
        toggleWorkspaceSidebarAction();
        return;
    case CommandId::toggleTranscript:
        toggleTranscriptAction();
        return;
    case CommandId::clearTranscript:
        clearTranscriptAction();
        return;
    case CommandId::focusSearch:
        focusSearchAction();
        return;
    // These commands act on the selection or the composer of the stash screen, so they are handed
    // to that screen. If it has not been shown yet, it is made here first.
    case CommandId::copyStashText:
    case CommandId::copyStashMessages:
    case CommandId::copyStashReferences:
    case CommandId::dropStashes:
    case CommandId::dropAllStashes:
    case CommandId::saveComposedStash:
    case CommandId::selectAllStashes:
    case CommandId::clearStashSelection:
        if (auto *stashes = qobject_cast<StashesWorkspaceView *>(
                hostedScreen(HostedScreen::of(WorkspaceSection::Kind::stashes), m_detailHost)))
            performOnStashScreen(*stashes, id, payload, *m_state);
        return;
    default:
        // The registry runs every other command over the context.
        return;
    }
}

CommitDiffPane *MainWindowController::makeCommitDiffPane()
{
    // Qualified, because inside the class the bare name finds the member function first.
    return brindlemoor::makeCommitDiffPane(*m_state, nullptr);
}

DiagnosticsEnvironment MainWindowController::diagnosticsEnvironment() const
{
    return makeDiagnosticsEnvironment(*m_state);
}

void MainWindowController::selectSection(const WorkspaceSection &section)
{
    // The state takes the section before the mode is looked at, so the choice is recorded even
    // when the home or the hub is showing.
    m_state->selectSection(section);
    // The sections are a repository's: on the home or the hub the command says so instead of nothing.
    if (m_state->appMode.get() != AppViewMode::repositoryWorkspace) {
        // No render is called for here: the observer watches the status message and brings it to
        // the status line on its turn.
        m_state->statusMessage = QStringLiteral("Open a repository to show its ") + sectionTitle(section);
        return;
    }
    // Rendered at once, so a caller finds the new section's screen current when this returns
    // instead of a turn later.
    updateActiveModeAndSectionUI();
}

// Collapsing notes the sidebar's width and showing it again gives that width back. With 260 noted
// and a split 1200 wide, the sizes become 260 and 940.
void MainWindowController::toggleWorkspaceSidebarAction()
{
    if (m_sidebar.container->isHidden()) {
        const int width = m_collapsedSidebarWidth.value_or(defaultSidebarWidth);
        // The noted width is used up here; the next collapse notes the width of that time.
        m_collapsedSidebarWidth.reset();
        m_sidebar.container->show();
        const int total = m_workspaceSplit->width();
        m_workspaceSplit->setSizes({width, qMax(1, total - width)});
    } else {
        // Raised to the minimum, so a container that was narrower for the moment does not come
        // back too thin.
        m_collapsedSidebarWidth = qMax(minimumSidebarWidth, m_sidebar.container->width());
        // Focus must not stay inside the hidden pane.
        if (QWidget *focused = QApplication::focusWidget(); focused && m_sidebar.container->isAncestorOf(focused))
            focused->clearFocus();
        m_sidebar.container->hide();
    }
    // Tells assistive technology that the panes in the split have moved, which a change of
    // visibility alone does not say about the neighbour.
    QAccessibleEvent event(m_workspaceSplit, QAccessible::LocationChanged);
    QAccessible::updateAccessibility(&event);
}

void MainWindowController::toggleTranscriptAction()
{
    // The state is flipped before the pane is asked for, as a pane made by ensureTranscriptPane
    // reads its visibility from the state.
    m_state->isTranscriptVisible = !m_state->isTranscriptVisible.get();
    const bool shown = m_state->isTranscriptVisible.get();
    ensureTranscriptPane()->setVisible(shown);
    if (shown) {
        // The pane opens about 170 high while the content above keeps at least 240.
        const int total = m_rootVerticalSplit->height();
        // A height of 700 gives 530 above and 170 for the pane; at 350 the content keeps 240 and
        // the pane gets 110. This runs each time the pane is shown, so a height dragged earlier is
        // not kept.
        const int top = qMax(total - 170, 240);
        m_rootVerticalSplit->setSizes({top, qMax(0, total - top)});
    }
}

void MainWindowController::clearTranscriptAction()
{
    m_state->transcriptEntries = QList<GitTranscriptEntry>();
    // The runner keeps a transcript of its own beside the list in the state. Both are cleared, or
    // the old commands would remain in one of them.
    m_state->runner()->transcript()->clear();
    // The person pressed Clear in this pane: it empties now, not on the next turn.
    reloadTranscriptUI();
}

void MainWindowController::focusSearchAction()
{
    m_toolbar->searchField()->setFocus(Qt::ShortcutFocusReason);
    m_toolbar->searchField()->selectAll();
}

// Makes the screen ahead of need; the next render that shows the history finds it ready in
// m_hostedScreens.
void MainWindowController::prepareHistoryScreen()
{
    (void)hostedScreen(HostedScreen::of(WorkspaceSection::Kind::history), m_detailHost);
}

// Returns the screen for a key, making it on the first request. The early return also keeps the
// connections below single: a second pass would open menus and sheets twice. The host matters on
// the first call alone, as the screen stays in the stack it was put into.
QWidget *MainWindowController::hostedScreen(const HostedScreen &screen, QStackedWidget *host)
{
    if (const auto found = m_hostedScreens.find(screen); found != m_hostedScreens.end())
        return found->second;
    const QPointer<MainWindowController> self(this);
    auto confirmer = std::make_shared<ForwardingConfirmer>([self]() -> Confirmer & { return self->m_commands.confirmer(); });
    QWidget *widget = m_screenFactory(screen, *m_state, std::move(confirmer), host);
    host->addWidget(widget);
    m_hostedScreens.emplace(screen, widget);
    // The casts wire a screen by what it really is, not by its key, so a widget of another type
    // from the factory is hosted without connections.
    if (auto *home = qobject_cast<RepositoriesHomeView *>(widget)) {
        connect(home, &RepositoriesHomeView::openLocalRequested, this, [this](const std::optional<QString> &folderId) {
            RepositoryCommands::presentOpenRepositoryDialog(m_commands, folderId);
        });
        connect(home, &RepositoriesHomeView::cloneRequested, this,
                [this](const QString &url, const std::optional<QString> &folderId) {
                    RepositoryCommands::presentCloneSheet(m_commands, url, folderId);
                });
        connect(home, &RepositoriesHomeView::createRequested, this, [this](const std::optional<QString> &folderId) {
            RepositoryCommands::presentCreateRepoSheet(m_commands, folderId);
        });
        connect(home, &RepositoriesHomeView::feedbackRequested, this, [this] { run(CommandId::sendFeedback); });
        connect(home, &RepositoriesHomeView::updateSettingsRequested, this,
                [this] { m_commands.showSettings(SettingsTab::updates); });
    }
    if (auto *hub = qobject_cast<ServicesHubView *>(widget)) {
        connect(hub, &ServicesHubView::cloneRemoteRepoRequested, this,
                [this](const QString &url) { RepositoryCommands::presentCloneSheet(m_commands, url, std::nullopt); });
        connect(hub, &ServicesHubView::openURLRequested, this, [this](const QUrl &url) { m_commands.openURL(url); });
        connect(hub, &ServicesHubView::feedbackRequested, this, [this] { run(CommandId::sendFeedback); });
        connect(hub, &ServicesHubView::updateSettingsRequested, this,
                [this] { m_commands.showSettings(SettingsTab::updates); });
    }
    if (auto *history = qobject_cast<HistoryScreen *>(widget)) {
        // The early end of the held-back start: once the history no longer waits for its rows, the
        // toolbar and the sidebar are built without waiting for the timer.
        connect(history, &HistoryScreen::firstRowsNoLongerAwaited, this, &MainWindowController::releaseChrome);
        connect(history->table(), &HistoryTable::commitMenuRequested, this, [this](const QPoint &at) {
            // The menu deletes itself on closing, so it is released from its smart pointer; with
            // no menu made, nothing opens.
            if (QMenu *menu = makeHistoryMenu(this).release()) {
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(at);
            }
        });
    }
    return widget;
}

// The one render of the window, safe to repeat with nothing changed. The page is chosen first
// because later steps depend on it: split positions need visible splits, and readyToShow needs a
// page other than the launch page.
void MainWindowController::updateActiveModeAndSectionUI()
{
    switch (m_state->appMode.get()) {
    case AppViewMode::repositoriesHome: {
        // The home is not made while it is held back. The launch page stands in, and readyToShow
        // stays owed until releaseHome or another mode brings real content.
        if (m_homeHeldBack) {
            m_mainContentHost->setCurrentWidget(m_launchHost);
            break;
        }
        m_mainContentHost->setCurrentWidget(hostedScreen(HostedScreen::home(), m_mainContentHost));
        break;
    }
    case AppViewMode::servicesHub: {
        m_mainContentHost->setCurrentWidget(hostedScreen(HostedScreen::servicesHub(), m_mainContentHost));
        break;
    }
    case AppViewMode::repositoryWorkspace:
        m_mainContentHost->setCurrentWidget(m_workspaceSplit);
        break;
    }
    const bool workspace = m_state->appMode.get() == AppViewMode::repositoryWorkspace;
    m_toolbar->updateRepoOnlyToolbarVisibility(workspace);
    // An empty search field that holds the focus gives it up when the window presents something else.
    const QString key = presentedSectionKey(*m_state);
    // Compared with the key of the last render, so the focus is taken from an idle search field
    // when the place changes and not at each status message.
    if (m_lastPresentedSectionKey != key) {
        m_lastPresentedSectionKey = key;
        m_toolbar->releaseIdleSearchFieldFocus();
    }
    const SearchFieldSetup search = searchFieldSetup(*m_state);
    m_toolbar->setUpSearchField(search.enabled, search.placeholder, search.text);
    if (workspace) {
        // Another repository opens its sidebar sections anew.
        const std::optional<QString> root = openWorktreeRoot(*m_state);
        // The path is compared and kept even while the sidebar is unbuilt, so an outline built
        // later for the same repository is not made to forget again.
        if (m_lastLoadedRepoPath != root) {
            m_lastLoadedRepoPath = root;
            if (m_sidebar.outline)
                m_sidebar.outline->forgetAutoExpansion();
        }
        // The key is the kind of section, so the whole history and the history of one branch share
        // a single screen.
        m_detailHost->setCurrentWidget(hostedScreen(HostedScreen::of(m_state->activeSection->kind()), m_detailHost));
        if (m_sidebar.outline)
            m_sidebar.outline->syncSelectionToActiveSection();
        // Comes after the screen was made current, since a split that is not visible would be
        // passed over.
        scheduleInitialSplitPositions();
    }
    const bool showsHistory = workspace && m_state->activeSection->kind() == WorkspaceSection::Kind::history;
    // The held toolbar and sidebar wait for the history's first rows. Where another page or
    // section is shown that signal need not come, so they are released now, unless the home itself
    // is still held back.
    if (m_chromeHeldBack && !m_homeHeldBack && !showsHistory)
        releaseChrome();
    // Follows a possible release, so that the titles and the activity reach the parts it has just
    // built.
    reloadStatusBarUI();
    // Sent on every render, as a change of mode alters tabTitle without necessarily altering the
    // window title. Since reloadStatusBarUI may have sent it already, a listener must bear hearing
    // it twice.
    emit tabTitleChanged();
    if (m_mainContentHost->currentWidget() != m_launchHost)
        endAwaitingContent();
}

void MainWindowController::endAwaitingContent()
{
    // The flag is cleared before the signal goes out, so a listener that runs a command, and
    // thereby comes here again, does not cause a second signal.
    if (std::exchange(m_awaitsContent, false))
        emit readyToShow();
}

// Stops the painting of the unbuilt parts and sets the latest moment for their release. If the
// rows come first, the timer still fires later and releaseChrome finds nothing to do.
void MainWindowController::holdBackChrome()
{
    m_chromeHeldBack = true;
    paintChrome(false);
    QTimer::singleShot(chromeHoldLimitMs, this, &MainWindowController::releaseChrome);
}

void MainWindowController::releaseChrome()
{
    // The first caller wins among the timer, the history's signal and the render; the flag drops
    // before any work, so a call made from within the release returns here.
    if (!std::exchange(m_chromeHeldBack, false))
        return;
    endAwaitingContent();
    // Built while updates are still off, so the toolbar and the sidebar appear whole in one paint
    // instead of part by part.
    m_toolbar->buildContents();
    buildSidebar();
    // Activated while they were held, the window found nothing to focus.
    focusFirstTabStopIfNone(*window());
    paintChrome(true);
    // Stored for the next held-back start, which reserves this height in setupLayout. An unchanged
    // height is not written again.
    if (const int height = m_toolbar->sizeHint().height(); height != m_savedToolbarHeight) {
        UserDefaults defaults = m_state->userDefaults();
        defaults.setValue(toolbarHeightName, height);
    }
    emit chromeReleased();
}

void MainWindowController::paintChrome(bool painted)
{
    // The menu bar is its window's, there once the tab is in the window: the first show holds it too.
    auto *main = qobject_cast<QMainWindow *>(window());
    // A window that is not a QMainWindow has no menu bar to hold, and a pane may not have been
    // made yet; null parts are skipped. Turning updates on again makes Qt repaint a part, so no
    // update call is needed.
    QWidget *menuBar = main ? main->menuWidget() : nullptr;
    for (QWidget *part :
         {static_cast<QWidget *>(m_toolbar), m_sidebar.container, static_cast<QWidget *>(m_transcriptPane), menuBar})
        if (part)
            part->setUpdatesEnabled(painted);
}

void MainWindowController::releaseHome()
{
    // The flag is dropped first, as the render reads it: the home is then made and shown, and the
    // held toolbar and sidebar are released with it. Further calls do nothing.
    if (std::exchange(m_homeHeldBack, false))
        updateActiveModeAndSectionUI();
}

void MainWindowController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Repeated from holdBackChrome, which ran in the constructor when parts outside this widget
    // could not be reached yet.
    if (m_chromeHeldBack)
        paintChrome(false);
    // The splits were passed over while nothing was visible, so their first positions are asked
    // for again now.
    if (m_state->appMode.get() == AppViewMode::repositoryWorkspace)
        scheduleInitialSplitPositions();
}

void MainWindowController::reloadSidebarUI()
{
    if (m_sidebar.outline)
        m_sidebar.outline->reloadSidebar();
}

void MainWindowController::reloadTranscriptUI()
{
    if (m_transcriptPane)
        m_transcriptPane->reload(m_state->transcriptEntries.get());
}

void MainWindowController::reloadStatusBarUI()
{
    // Without titles from the state, the toolbar and the window keep the ones they have.
    if (const std::optional<WindowTitles> titles = windowTitles(*m_state)) {
        m_toolbar->setTitles(titles->title, titles->subtitle);
        // The window that hosts the tab takes its title from here.
        if (windowTitle() != titles->windowTitle) {
            // Set before the signal, so a host that reads windowTitle in answer to it gets the new
            // text.
            setWindowTitle(titles->windowTitle);
            emit tabTitleChanged();
        }
    }
    const StatusLine line = statusLine(*m_state);
    showStatusLine(line);
    // Texts without a priority are shown but not spoken. This runs on each render, so the
    // announcer is used in its once form rather than told to speak every time.
    if (const std::optional<AnnouncementPriority> priority = statusAnnouncementPriority(line.text))
        AccessibilityAnnouncer::announceOnce(line.text, QStringLiteral("status"), *priority, this);
    m_toolbar->refresh();
    refreshSidebarActivityBar();
}

void MainWindowController::showStatusLine(const StatusLine &line)
{
    // Without the pane there is no label to write to; ensureTranscriptPane asks for the current
    // line when it makes one.
    if (!m_transcriptPane)
        return;
    QLabel *status = m_transcriptPane->statusLabel();
    status->setText(line.text);
    setWidgetTextTone(*status, line.isError ? &ViewColors::red : &ViewColors::secondaryText);
}

void MainWindowController::refreshSidebarActivityBar()
{
    // The content is worked out from the state anew each time, so a bar built late needs nothing
    // but this call to catch up.
    if (m_sidebar.activityBar)
        m_sidebar.activityBar->present(activityBarContent(*m_state));
}

} // namespace brindlemoor

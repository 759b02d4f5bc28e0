#include "Windows/MainMenu.h"

#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "Support/StateObserver.h"
#include "Windows/ActiveWindowActionProxy.h"
#include "Windows/ShortcutKeys.h"
#include "Theme/MenuText.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace brindlemoor {

namespace {

constexpr const char *proxyActionProperty = "brindlemoorProxyAction";

// The standard edit commands go to whichever text widget has the focus.
void sendToFocus(const char *slot)
{
    if (QWidget *focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

} // namespace

MainMenu::MainMenu(const ActiveWindowActionProxy &proxy, std::function<AppPreferences()> currentPreferences,
                   QObject *parent)
    : QObject(parent), m_proxy(proxy), m_currentPreferences(std::move(currentPreferences))
{
    build();
    reapplyKeyEquivalents();
}

QAction *MainMenu::item(const QString &title)
{
    auto *action = new QAction(title, this);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

QAction *MainMenu::proxyItem(const QString &title, const char *slot)
{
    QAction *action = item(title);
    const QByteArray name(slot);
    action->setProperty(proxyActionProperty, name);
    connect(action, &QAction::triggered, this, [this, action, name] {
        // A key press reaches an item whose menu was never opened: validate before forwarding.
        m_proxy.validateMenuItem(action, name);
        if (action->isEnabled())
            m_proxy.forward(name);
    });
    return action;
}

QAction *MainMenu::callbackItem(const QString &title, std::function<void()> run)
{
    QAction *action = item(title);
    connect(action, &QAction::triggered, this, [run = std::move(run)] {
        if (run)
            run();
    });
    return action;
}

QAction *MainMenu::signalItem(const QString &title, void (MainMenu::*signal)())
{
    QAction *action = item(title);
    connect(action, &QAction::triggered, this, signal);
    return action;
}

QAction *MainMenu::bind(QAction *action, ShortcutAction shortcut)
{
    m_keybound.append({shortcut, action});
    return action;
}

QByteArray MainMenu::proxyActionOf(const QAction *item)
{
    return item->property(proxyActionProperty).toByteArray();
}

void MainMenu::addMenu(QString title, QList<QAction *> items)
{
    m_menus.append(Menu{std::move(title), std::move(items)});
}

void MainMenu::build()
{
    auto withKeys = [](QAction *action, const QKeySequence &keys) {
        action->setShortcut(keys);
        return action;
    };
    auto section = [this](WorkspaceSection value) {
        return [this, value] { emit sectionRequested(value); };
    };
    using S = ShortcutAction;
    using K = WorkspaceSection::Kind;

    addMenu(QStringLiteral("Brindlemoor"),
            {signalItem(QStringLiteral("About Brindlemoor"), &MainMenu::aboutRequested),
             signalItem(QStringLiteral("Open Source Licenses…"), &MainMenu::acknowledgementsRequested),
             proxyItem(QStringLiteral("Check for Updates…"), "checkForUpdatesAction"),
             signalItem(installCommandTitle, &MainMenu::installCommandRequested), nullptr,
             bind(proxyItem(QStringLiteral("Settings…"), "showSettingsSheet"), S::openSettings), nullptr,
             withKeys(signalItem(QStringLiteral("Quit Brindlemoor"), &MainMenu::quitRequested), QKeySequence(QStringLiteral("Ctrl+Q")))});
    addMenu(QStringLiteral("File"),
            {bind(signalItem(QStringLiteral("New Window"), &MainMenu::newWindowRequested), S::newWindow),
             bind(signalItem(QStringLiteral("New Tab"), &MainMenu::newTabRequested), S::newTab), nullptr,
             bind(proxyItem(QStringLiteral("Add Local Repository…"), "openRepositoryDialog"), S::addLocalRepo),
             bind(signalItem(QStringLiteral("Clone Repository…"), &MainMenu::cloneRequested), S::cloneRepo),
             bind(signalItem(QStringLiteral("Create New Repository…"), &MainMenu::createRepositoryRequested), S::createRepo), nullptr,
             withKeys(signalItem(QStringLiteral("Close"), &MainMenu::closeTabRequested), QKeySequence(QStringLiteral("Ctrl+W")))});
    addMenu(QStringLiteral("Edit"),
            {withKeys(callbackItem(QStringLiteral("Undo"), [] { sendToFocus("undo"); }), QKeySequence::Undo),
             withKeys(callbackItem(QStringLiteral("Redo"), [] { sendToFocus("redo"); }),
                      QKeySequence(QStringLiteral("Ctrl+Shift+Z"))),
             nullptr, bind(proxyItem(QStringLiteral("Undo Git Operation"), "undoGitAction"), S::undoGit), nullptr,
             withKeys(callbackItem(QStringLiteral("Cut"), [] { sendToFocus("cut"); }), QKeySequence::Cut),
             withKeys(callbackItem(QStringLiteral("Copy"), [] { sendToFocus("copy"); }), QKeySequence::Copy),
             withKeys(callbackItem(QStringLiteral("Paste"), [] { sendToFocus("paste"); }), QKeySequence::Paste),
             withKeys(callbackItem(QStringLiteral("Select All"), [] { sendToFocus("selectAll"); }),
                      QKeySequence::SelectAll),
             nullptr, bind(proxyItem(QStringLiteral("Find / Filter"), "focusSearchAction"), S::focusSearch)});
    addMenu(QStringLiteral("Repository"),
            {bind(proxyItem(QStringLiteral("Refresh"), "refreshAction"), S::refresh),
             bind(proxyItem(QStringLiteral("Stage All Changes"), "stageAllAction"), S::stageAll), nullptr,
             bind(proxyItem(QStringLiteral("New Branch…"), "showNewBranchSheet"), S::newBranch),
             bind(proxyItem(QStringLiteral("Switch Branch…"), "showSwitchBranchSheet"), S::switchBranch),
             bind(proxyItem(QStringLiteral("Merge Branch…"), "showMergeBranchSheet"), S::mergeBranch),
             bind(proxyItem(QStringLiteral("Rebase Onto Branch…"), "showRebaseBranchSheet"), S::rebaseBranch),
             proxyItem(QStringLiteral("Compare Refs…"), "showCompareRefsSheet"), nullptr,
             bind(proxyItem(QStringLiteral("Fetch All"), "fetchAction"), S::fetchAll),
             bind(proxyItem(QStringLiteral("Pull"), "pullAction"), S::pull),
             bind(proxyItem(QStringLiteral("Pull (Rebase)"), "pullRebaseAction"), S::pullRebase),
             bind(proxyItem(QStringLiteral("Push"), "pushAction"), S::push),
             proxyItem(QStringLiteral("Push with Options (Force / Tags / Upstream)…"), "showPushSheet"),
             bind(proxyItem(QStringLiteral("Force Push with Lease…"), "forcePushWithLeaseAction"),
                  S::forcePushWithLease),
             nullptr, bind(proxyItem(QStringLiteral("Save Stash"), "stashAction"), S::saveStash),
             bind(proxyItem(QStringLiteral("Pop Latest Stash"), "popLatestStashAction"), S::popStash), nullptr,
             bind(proxyItem(QStringLiteral("Open in Terminal"), "openInTerminalAction"), S::openInTerminal)});
    addMenu(QStringLiteral("View"),
            {bind(proxyItem(QStringLiteral("Hide Sidebar"), "toggleWorkspaceSidebarAction"), S::toggleSidebar),
             nullptr, proxyItem(menuTitle(QStringLiteral("Services & Accounts Hub")), "showServicesHubAction"),
             bind(proxyItem(QStringLiteral("Repositories Home"), "showRepositoriesHomeAction"), S::repositoriesHome),
             nullptr,
             bind(callbackItem(QStringLiteral("Working Copy"), section(WorkspaceSection::of(K::workingCopy))),
                  S::sectionWorkingCopy),
             bind(callbackItem(QStringLiteral("History"), section(WorkspaceSection::history())), S::sectionHistory),
             bind(callbackItem(QStringLiteral("Reflog"), section(WorkspaceSection::of(K::reflog))), S::sectionReflog),
             bind(callbackItem(QStringLiteral("Stashes"), section(WorkspaceSection::of(K::stashes))),
                  S::sectionStashes),
             bind(callbackItem(QStringLiteral("Pull Requests"), section(WorkspaceSection::of(K::pullRequests))),
                  S::sectionPullRequests),
             bind(callbackItem(QStringLiteral("Branches Review"), section(WorkspaceSection::of(K::branchesReview))),
                  S::sectionBranchesReview),
             bind(callbackItem(QStringLiteral("Worktrees"), section(WorkspaceSection::of(K::worktrees))),
                  S::sectionWorktrees),
             bind(callbackItem(QStringLiteral("Hooks"), section(WorkspaceSection::of(K::hooks))), S::sectionHooks),
             bind(callbackItem(QStringLiteral("Repository Settings"), section(WorkspaceSection::of(K::settings))),
                  S::sectionRepoSettings),
             nullptr, bind(proxyItem(QStringLiteral("Back"), "navigateBackAction"), S::navigateBack),
             bind(proxyItem(QStringLiteral("Forward"), "navigateForwardAction"), S::navigateForward), nullptr,
             bind(proxyItem(QStringLiteral("Command Palette…"), "showCommandPalette"), S::commandPalette),
             bind(proxyItem(QStringLiteral("Toggle Git Command Transcript"), "toggleTranscriptAction"),
                  S::toggleTranscript)});
    addMenu(QStringLiteral("Window"),
            {withKeys(signalItem(QStringLiteral("Minimize"), &MainMenu::minimizeRequested), QKeySequence(QStringLiteral("Ctrl+M"))),
             signalItem(QStringLiteral("Zoom"), &MainMenu::zoomRequested), nullptr,
             signalItem(QStringLiteral("Bring All to Front"), &MainMenu::bringAllToFrontRequested)});
    addMenu(QStringLiteral("Help"),
            {proxyItem(QStringLiteral("Send Feedback…"), "showFeedbackSheetAction"),
             proxyItem(QStringLiteral("Export Diagnostics…"), "exportDiagnosticsAction"),
             proxyItem(QStringLiteral("Check Git Setup…"), "showOnboardingAction"), nullptr,
             withKeys(proxyItem(QStringLiteral("Keyboard Shortcuts…"), "showKeybindingsSettings"),
                      QKeySequence(QStringLiteral("Ctrl+/"))),
             nullptr, proxyItem(QStringLiteral("Brindlemoor Documentation"), "openDocumentationAction"),
             proxyItem(QStringLiteral("Brindlemoor Website"), "openWebsiteAction"),
             proxyItem(QStringLiteral("Privacy Policy"), "openPrivacyPolicyAction")});
}

QMenuBar *MainMenu::makeMenuBar(QMainWindow *window)
{
    auto *bar = new QMenuBar(window);
    for (const Menu &menu : m_menus) {
        QMenu *submenu = bar->addMenu(menu.title);
        for (QAction *action : menu.items) {
            if (action)
                submenu->addAction(action);
            else
                submenu->addSeparator();
        }
        connect(submenu, &QMenu::aboutToShow, this, [this, items = menu.items] { validate(items); });
        validate(menu.items);
    }
    window->setMenuBar(bar);
    return bar;
}

QAction *MainMenu::action(const QString &title) const
{
    for (const Menu &menu : m_menus)
        for (QAction *item : menu.items)
            if (item && item->text() == title)
                return item;
    return nullptr;
}

void MainMenu::reapplyKeyEquivalents()
{
    const AppPreferences preferences = m_currentPreferences ? m_currentPreferences() : AppPreferences::makeDefault();
    for (const auto &[shortcut, item] : m_keybound)
        item->setShortcut(keySequence(preferences.combo(shortcut)));
}

void MainMenu::validateAll() const
{
    for (const Menu &menu : m_menus)
        validate(menu.items);
}

void MainMenu::follow(AppState &state)
{
    // The values the proxy items' enabled states read; any of them changing in any window may change
    // the active one's items, and validating the few items again is cheap.
    auto *observer = new StateObserver(
        &state, {StateKey::appMode, StateKey::navBackStack, StateKey::navForwardStack},
        [menu = QPointer<const MainMenu>(this)] {
            if (menu)
                menu->validateAll();
        },
        &state);
    observer->watch(&state.session(), {SessionKey::activeService, SessionKey::status, SessionKey::stashes});
    observer->watch(&state.operations(), {OperationsKey::latestUndoLabel});
    observer->watch(&state.history(), {HistoryKey::historyPageContext, HistoryKey::historyReachedEnd});
}

void MainMenu::validate(const QList<QAction *> &items) const
{
    for (QAction *item : items)
        if (item && !proxyActionOf(item).isEmpty())
            m_proxy.validateMenuItem(item, proxyActionOf(item));
}

} // namespace brindlemoor

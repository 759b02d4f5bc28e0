/*
 * Builds one set of menu actions and gives each window a bar of its own over them. Command items
 * go through the proxy to the active window, signal items are emitted by this object, and the text
 * edits act on the focused field. The constructor fills the lists once, then applies the user's
 * keys; bars made later read those lists. Enabled states are refreshed when a bar is made, when a
 * submenu is about to show, when a command is triggered and when a followed state changes.
 */
#include "Windows/MainMenu.h"

#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "Support/StateObserver.h"
#include "Commands/CommandRegistry.h"
#include "Commands/ContextMenus.h"
#include "Windows/ActiveWindowActionProxy.h"
#include "Windows/ShortcutKeys.h"
#include "Theme/MenuText.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QWidget>

namespace brindlemoor {

namespace {

enum class Edit { undo, redo, cut, copy, paste, selectAll };

// Tells whether the widget is a `Field`, not whether the edit changed anything: an undo with
// nothing to undo still returns true, which stops the caller from trying further types.
template <class Field>
bool editIn(QWidget *widget, Edit edit)
{
    auto *field = qobject_cast<Field *>(widget);
    if (!field)
        return false;
    switch (edit) {
    case Edit::undo:
        field->undo();
        break;
    case Edit::redo:
        field->redo();
        break;
    case Edit::cut:
        field->cut();
        break;
    case Edit::copy:
        field->copy();
        break;
    case Edit::paste:
        field->paste();
        break;
    case Edit::selectAll:
        field->selectAll();
        break;
    }
    return true;
}

// The standard edit commands go to whichever text field has the focus.
void sendToFocus(Edit edit)
{
    // With no focused widget, or one that is none of the three field types, the edit is dropped.
    // QTextEdit and QPlainTextEdit do not derive from each other, so each needs its own attempt.
    QWidget *focus = QApplication::focusWidget();
    if (focus && !editIn<QLineEdit>(focus, edit) && !editIn<QTextEdit>(focus, edit))
        (void)editIn<QPlainTextEdit>(focus, edit);
}

} // namespace

MainMenu::MainMenu(const ActiveWindowActionProxy &proxy, std::function<AppPreferences()> currentPreferences,
                   QObject *parent)
    : QObject(parent), m_proxy(proxy), m_currentPreferences(std::move(currentPreferences))
{
    build();
    // Has to follow build, which fills the list of bound items; until this call those items have
    // no keys.
    reapplyKeyEquivalents();
}

QAction *MainMenu::item(const QString &title)
{
    auto *action = new QAction(title, this);
    // One action sits in the bars of several windows; with this context its keys answer in the
    // window that is active.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

// Makes an item that carries its command id, which is how validation and lookup later tell it from
// signal and callback items.
QAction *MainMenu::commandItem(CommandId id)
{
    const CommandInfo &command = CommandRegistry::info(id);
    QAction *action = item(menuTitle(command.title));
    setItemCommand(*action, id);
    // A configurable shortcut wins over fixed keys. A bound item is just recorded here and gets
    // its keys from the preferences; fixed keys are set at once and stay out of the bound list, so
    // a change of preferences leaves them alone.
    if (command.shortcut)
        bind(action, *command.shortcut);
    else if (!command.fixedKeys.isEmpty())
        action->setShortcut(command.fixedKeys);
    connect(action, &QAction::triggered, this, [this, action, id] {
        // Its enabled state follows the window's; a trigger right after a change asks once more.
        m_proxy.validateMenuItem(action, id);
        if (action->isEnabled())
            m_proxy.forward(id);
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
    // Connects signal to signal: triggering the action emits the given signal of this object with
    // no slot in between.
    connect(action, &QAction::triggered, this, signal);
    return action;
}

QAction *MainMenu::bind(QAction *action, ShortcutAction shortcut)
{
    // The same action is returned so that the call can wrap an item inside a menu's list.
    m_keybound.append({shortcut, action});
    return action;
}

std::optional<CommandId> MainMenu::commandOf(const QAction *item)
{
    return item ? itemCommand(*item) : std::nullopt;
}

void MainMenu::addMenu(QString title, QList<QAction *> items)
{
    m_menus.append(Menu{std::move(title), std::move(items)});
}

void MainMenu::build()
{
    // For keys the user cannot rebind: the action does not enter the bound list, so reapplying the
    // preferences does not touch it.
    auto withKeys = [](QAction *action, const QKeySequence &keys) {
        action->setShortcut(keys);
        return action;
    };
    using C = CommandId;
    // Makes a new action for each id, in the order given. An id listed twice would give two
    // actions, of which the lookup by command finds the first.
    const auto commands = [this](std::initializer_list<CommandId> ids) {
        QList<QAction *> items;
        for (const CommandId id : ids)
            items.append(commandItem(id));
        return items;
    };

    addMenu(QStringLiteral("Brindlemoor"),
            {signalItem(QStringLiteral("About Brindlemoor"), &MainMenu::aboutRequested),
             signalItem(QStringLiteral("Open Source Licenses…"), &MainMenu::acknowledgementsRequested),
             commandItem(C::checkForUpdates), signalItem(installCommandTitle, &MainMenu::installCommandRequested),
             nullptr, commandItem(C::showSettings), nullptr,
             withKeys(signalItem(QStringLiteral("Quit Brindlemoor"), &MainMenu::quitRequested), QKeySequence(QStringLiteral("Ctrl+Q")))});
    addMenu(QStringLiteral("File"),
            {bind(signalItem(QStringLiteral("New Window"), &MainMenu::newWindowRequested), ShortcutAction::newWindow),
             bind(signalItem(QStringLiteral("New Tab"), &MainMenu::newTabRequested), ShortcutAction::newTab), nullptr,
             commandItem(C::addLocalRepository), commandItem(C::cloneRepository), commandItem(C::createRepository),
             nullptr,
             withKeys(signalItem(QStringLiteral("Close"), &MainMenu::closeTabRequested), QKeySequence(QStringLiteral("Ctrl+W")))});
    addMenu(QStringLiteral("Edit"),
            {withKeys(callbackItem(QStringLiteral("Undo"), [] { sendToFocus(Edit::undo); }), QKeySequence::Undo),
             withKeys(callbackItem(QStringLiteral("Redo"), [] { sendToFocus(Edit::redo); }),
                      QKeySequence(QStringLiteral("Ctrl+Shift+Z"))),
             nullptr, commandItem(C::undoGit), nullptr,
             withKeys(callbackItem(QStringLiteral("Cut"), [] { sendToFocus(Edit::cut); }), QKeySequence::Cut),
             withKeys(callbackItem(QStringLiteral("Copy"), [] { sendToFocus(Edit::copy); }), QKeySequence::Copy),
             withKeys(callbackItem(QStringLiteral("Paste"), [] { sendToFocus(Edit::paste); }), QKeySequence::Paste),
             withKeys(callbackItem(QStringLiteral("Select All"), [] { sendToFocus(Edit::selectAll); }),
                      QKeySequence::SelectAll),
             nullptr, commandItem(C::focusSearch)});
    // The longer menus are put together in a list first, as runs of commands and single separators
    // are appended in turn.
    QList<QAction *> repository = commands({C::refresh, C::stageAll});
    repository << nullptr
               << commands({C::newBranch, C::switchBranch, C::mergeBranch, C::rebaseBranch, C::compareRefs})
               << nullptr
               << commands({C::fetchAll, C::pull, C::pullRebase, C::push, C::pushWithOptions, C::forcePushWithLease})
               << nullptr << commands({C::saveStash, C::popStash}) << nullptr << commandItem(C::openInTerminal);
    addMenu(QStringLiteral("Repository"), repository);
    QList<QAction *> view = commands({C::toggleSidebar});
    view << nullptr << commands({C::servicesHub, C::repositoriesHome}) << nullptr
         << commands({C::showWorkingCopy, C::showHistory, C::showReflog, C::showStashes, C::showPullRequests,
                      C::showBranchesReview, C::showWorktrees, C::showHooks, C::showRepositorySettings})
         << nullptr << commands({C::navigateBack, C::navigateForward}) << nullptr
         << commands({C::commandPalette, C::toggleTranscript});
    addMenu(QStringLiteral("View"), view);
    addMenu(QStringLiteral("Window"),
            {withKeys(signalItem(QStringLiteral("Minimize"), &MainMenu::minimizeRequested), QKeySequence(QStringLiteral("Ctrl+M"))),
             signalItem(QStringLiteral("Zoom"), &MainMenu::zoomRequested), nullptr,
             signalItem(QStringLiteral("Bring All to Front"), &MainMenu::bringAllToFrontRequested)});
    QList<QAction *> help = commands({C::sendFeedback, C::exportDiagnostics, C::checkGitSetup});
    help << nullptr << commandItem(C::keyboardShortcuts) << nullptr
         << commands({C::documentation, C::website, C::privacyPolicy});
    addMenu(QStringLiteral("Help"), help);
}

// The bar and its submenus belong to the window and go with it, while the actions belong to this
// object. Closing one window therefore leaves the items of the others intact.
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
        // The lambda keeps its own copy of the list of pointers. Validating as the submenu opens
        // catches changes that no followed state reports.
        connect(submenu, &QMenu::aboutToShow, this, [this, items = menu.items] { validate(items); });
        validate(menu.items);
    }
    window->setMenuBar(bar);
    return bar;
}

QAction *MainMenu::action(CommandId id) const
{
    // Searches in menu order and returns the first match. Items without a command compare unequal
    // to every id, so they are passed over.
    for (const Menu &menu : m_menus)
        for (QAction *item : menu.items)
            if (item && commandOf(item) == id)
                return item;
    return nullptr;
}

// Compares the text the item has now, exactly. A command's title has been through menuTitle and
// may be changed by validation, so looking a command up by its id is the steadier way.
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
    // Without a source of preferences the defaults apply. The preferences are fetched once for the
    // whole pass, so all items are set from the same state.
    const AppPreferences preferences = m_currentPreferences ? m_currentPreferences() : AppPreferences::makeDefault();
    // An unbound combination becomes an empty key sequence, which clears the keys the item had
    // before.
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
    // Entries of destroyed states have turned null by themselves; dropping them here keeps the
    // list from growing as states come and go.
    m_followed.removeAll(nullptr);
    if (m_followed.contains(&state))
        return;
    m_followed.append(&state);
    // The values the proxy items' enabled states read; any of them changing in any window may change
    // the active one's items, and validating the few items again is cheap.
    auto *observer = new StateObserver(
        &state, {StateKey::appMode, StateKey::navBackStack, StateKey::navForwardStack},
        [menu = QPointer<const MainMenu>(this)] {
            // A state may outlive the menu; the guarded pointer then makes a late notification do
            // nothing.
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
    // Separators and items without a command yield no id and are skipped, so whole menus can be
    // passed in unfiltered.
    for (QAction *item : items)
        if (const std::optional<CommandId> id = item ? commandOf(item) : std::nullopt)
            m_proxy.validateMenuItem(item, *id);
}

} // namespace brindlemoor

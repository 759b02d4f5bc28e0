#pragma once
// The menu bar every window shows: one set of actions shared by all windows, the items that follow
// the user's key bindings (re-applied whenever they change), and the items that act on the active
// window through the proxy, named by their command, enabled from the active window's state as it
// changes, so that their keys work before their menu was ever opened.

#include "Preferences/AppPreferences.h"
#include "Commands/CommandId.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QMainWindow;
class QMenuBar;

namespace brindlemoor {

class ActiveWindowActionProxy;
class AppState;

class MainMenu final : public QObject {
    Q_OBJECT
public:
    struct Menu {
        QString title;
        QList<QAction *> items; // nullptr: a separator
    };

    // The item that installs the terminal command; disabled while an installation runs.
    static inline const QString installCommandTitle = QStringLiteral("Install `brindlemoor` Command");

    MainMenu(const ActiveWindowActionProxy &proxy, std::function<AppPreferences()> currentPreferences,
             QObject *parent = nullptr);

    // A menu bar of the shared actions for one window.
    QMenuBar *makeMenuBar(QMainWindow *window);
    [[nodiscard]] const QList<Menu> &menus() const { return m_menus; }
    [[nodiscard]] const QList<std::pair<ShortcutAction, QAction *>> &keyboundMenuItems() const
    {
        return m_keybound;
    }
    // The shared action of a title or a command; nullptr when no item has it.
    [[nodiscard]] QAction *action(const QString &title) const;
    [[nodiscard]] QAction *action(CommandId id) const;
    // The command an item runs in the active window; none for the other items.
    [[nodiscard]] static std::optional<CommandId> commandOf(const QAction *item);

    // Sets every bound item's keys from the current preferences, in list order.
    void reapplyKeyEquivalents();
    // Enables and retitles the proxy items of a menu from the active window.
    void validate(const QList<QAction *> &items) const;
    // Every proxy item, for a change of the active window.
    void validateAll() const;
    // Validates every proxy item again whenever a value they are enabled by changes in `state`; a
    // state followed already is left as it is.
    void follow(AppState &state);

signals:
    // The items that do not go to the active window.
    void aboutRequested();
    void acknowledgementsRequested();
    void installCommandRequested();
    void quitRequested();
    void newWindowRequested();
    void newTabRequested();
    void closeTabRequested();
    void minimizeRequested();
    void zoomRequested();
    void bringAllToFrontRequested();

private:
    QAction *item(const QString &title);
    QAction *signalItem(const QString &title, void (MainMenu::*signal)());
    QAction *commandItem(CommandId id);
    QAction *callbackItem(const QString &title, std::function<void()> run);
    QAction *bind(QAction *item, ShortcutAction shortcut);
    void build();
    void addMenu(QString title, QList<QAction *> items);

    const ActiveWindowActionProxy &m_proxy;
    std::function<AppPreferences()> m_currentPreferences;
    QList<Menu> m_menus;
    QList<std::pair<ShortcutAction, QAction *>> m_keybound;
    QList<QPointer<AppState>> m_followed;
};

} // namespace brindlemoor

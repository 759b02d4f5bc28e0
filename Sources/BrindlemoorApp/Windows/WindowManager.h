#pragma once
// Owns every main window and its tabs with their state objects, keeps track of the active one, routes
// every request to open a repository to the right tab, copies a preference change made in one window
// to all others, and keeps the first state object ever made (the primary one) for the life of the
// process: it lends its update checks to later windows and its bookmarks decide what is known.

#include "State/AppStateSetup.h"
#include "Support/Confirmer.h"

#include "Git/RepositoryContext.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class AppState;
class GitRunner;
class MainWindowController;
class RepositoryWindow;

class WindowManager final : public QObject {
    Q_OBJECT
public:
    enum class Placement { window, tab };

    // Makes the state object of a new window, given the primary state's update checks (none while
    // there is no primary state).
    using StateFactory = std::function<std::unique_ptr<AppState>(const std::shared_ptr<UpdateChecks> &shared)>;

    // How a folder reaches a window's state object.
    struct Opening {
        // The trust review; answers whether the folder may be opened. Absent: every folder may.
        std::function<void(const QString &folder, std::function<void(bool)> answered)> ensureTrusted;
        // Opens the worktree root in the state object and calls `done` when it ended either way.
        std::function<void(AppState &state, const QString &root, std::function<void()> done)> openInState;
        // The same, handed where git has just placed the root, so the open need not ask again; used
        // in place of openInState when set.
        std::function<void(AppState &state, const RepositoryContext &located, std::function<void()> done)>
            openLocatedInState;
        // Opens the repository around a folder git has not placed yet, placing it itself; lets the
        // first open start before its window's controls are built (see openAhead).
        std::function<void(AppState &state, const QString &folder, std::function<void()> done)> openFolderInState;
    };

    WindowManager(StateFactory factory, Opening opening, std::shared_ptr<Confirmer> confirmer,
                  QObject *parent = nullptr);
    ~WindowManager() override;

    // A new window or a tab of the active window, for the given state object or a new one.
    MainWindowController *makeWindow(Placement placement, std::unique_ptr<AppState> state = nullptr);
    // A new window's state object, for makeWindow.
    [[nodiscard]] std::unique_ptr<AppState> makeState() const;
    // Asks git with `runner` where the repository of `folder` is, for the open of `folder` that
    // follows, which then need not wait for it; an open of another folder lets it go. Nothing when
    // opens are reviewed before git runs.
    void locateAhead(const QString &folder, std::shared_ptr<GitRunner> runner);
    // Starts opening `folder` in `state` before its window is made, so that the review and the first
    // history page run while the window's controls are built; the open request for `folder` that
    // follows takes it over, in the tab made for `state`. Where opens are reviewed before git runs,
    // or no state opens a folder itself, it only locates ahead.
    void openAhead(const QString &folder, AppState &state);
    void newWindowAction();
    // Shows an empty window at once, before any state object or menu exists, so the desktop has a
    // window to paint while the first one is still being made; the next new window fills it.
    RepositoryWindow *showFirstFrame();
    void newTabAction();

    // The current tab of the active window; else the last active controller; else the newest.
    [[nodiscard]] MainWindowController *activeController() const;
    [[nodiscard]] RepositoryWindow *windowOf(const MainWindowController *controller) const;
    [[nodiscard]] const QList<MainWindowController *> &controllers() const { return m_controllers; }
    [[nodiscard]] QList<RepositoryWindow *> windows() const;
    // The active controller when it has no repository open and no open is picking it.
    [[nodiscard]] MainWindowController *reusableController() const;
    [[nodiscard]] AppState *primaryState() const { return m_primaryState.get(); }

    // Routes an open request; `done` runs when it has ended (also when it was dropped or failed).
    void openRepository(const QString &folder, std::function<void()> done = {});
    // Open in some tab, or inside a bookmarked repository of the primary state.
    [[nodiscard]] bool isKnownRepository(const QString &folder) const;
    // Asks whether a folder named by an outside link may be opened; Cancel is the default answer.
    void confirmExternalOpenRequest(const QString &folder, std::function<void(bool)> answered);
    [[nodiscard]] static Alert externalOpenAlert(const QString &folder);
    void presentOpenError(const QString &title, const QString &detail);

    [[nodiscard]] const std::shared_ptr<Confirmer> &confirmer() const { return m_confirmer; }

    // The menu bar's height as last laid out: the launch's window holds that room for it while the
    // bar waits for the first rows.
    static inline const QString menuBarHeightName = QStringLiteral("BrindlemoorMenuBarHeight");

signals:
    // Every new controller, and every new window (the menu bar goes on it).
    void didCreateController(MainWindowController *controller);
    void didCreateWindow(RepositoryWindow *window);
    // A window was activated or switched its tab: the active controller may be another.
    void activeControllerChanged();

private:
    // Before its first tab, `first`, joins it.
    void adopt(RepositoryWindow *window, MainWindowController *first);
    void propagatePreferences(AppState *source);
    void controllerBecameActive(MainWindowController *controller);
    void controllerClosing(MainWindowController *controller);
    void focus(MainWindowController *controller);
    void routeResolvedRoot(const RepositoryContext &located, std::function<void()> done);
    void openInState(AppState &state, const RepositoryContext &located, std::function<void()> done);
    [[nodiscard]] std::optional<QString> openRootOf(const MainWindowController *controller) const;
    void takeOverOpenedAhead(const QString &folder, std::function<void()> done);
    // The tab showing `state`, if one does.
    [[nodiscard]] MainWindowController *controllerOf(const AppState *state) const;
    void presentNotARepository(const QString &folder);
    struct LocatedAhead;
    struct OpenedAhead;

    StateFactory m_factory;
    Opening m_opening;
    std::shared_ptr<Confirmer> m_confirmer;
    std::unique_ptr<AppState> m_primaryState;
    QList<MainWindowController *> m_controllers;
    QPointer<MainWindowController> m_lastActive;
    QSet<const MainWindowController *> m_reserved;
    // Each root being opened, with the tab it opens in.
    QHash<QString, QPointer<MainWindowController>> m_inFlightRoots;
    // The folder opened ahead while its open runs (its review places it; the root is not known here).
    QString m_openingAheadFolder;
    QPointer<RepositoryWindow> m_frame;
    std::shared_ptr<LocatedAhead> m_locatedAhead;
    std::shared_ptr<OpenedAhead> m_openedAhead;
    bool m_syncingPreferences = false;
};

} // namespace brindlemoor

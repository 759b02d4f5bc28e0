#pragma once
// The application's delegate: the launch sequence (first window, menu, database report, the open
// requests of the command line and of earlier starts), what the first window shows when nothing was
// asked for, the quit rule while git is working, and the menu actions that do not go to one window.

#include "State/AppStateTypes.h"
#include "Support/Confirmer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace brindlemoor {

class AppState;
class MainMenu;
class MainWindowController;
class RepositoryWindow;
class WindowManager;
class ActiveWindowActionProxy;
struct AppPreferences;
struct CLIInstallResult;

class BrindlemoorAppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit BrindlemoorAppDelegate(WindowManager &windowManager, QObject *parent = nullptr);
    ~BrindlemoorAppDelegate() override;

    // Creates the first window and the menu, reports a replaced database and handles what the
    // arguments (without the program path) ask for, against the given current folder.
    void launch(const QStringList &arguments, const QString &currentDirectory);
    // Open requests of an outside sender (an open event, the URL scheme, a second start's URLs):
    // queued until launch has collected its own, then handled as one batch.
    void openURLs(const QList<QUrl> &urls);
    // A second start's arguments and its current folder: paths resolve against that folder and open
    // without a question; its brindlemoor: URLs are outside requests.
    void openArguments(const QStringList &arguments, const QString &currentDirectory);
    // One batch: opened one after another; a URL-scheme request of an unknown folder asks first.
    void handleOpenRequests(const QList<QUrl> &urls, std::function<void()> done = {});

    // The quit rule: at once while no git command that must not be cut short runs; else asks.
    void shouldTerminate(std::function<void(bool quit)> answer);
    [[nodiscard]] static Alert quitWarningAlert(const QStringList &runningCommands);
    [[nodiscard]] static Alert storeRecoveryAlert(const StoreRecoveryIssue &issue);
    // Quits through the quit rule.
    void requestQuit();
    // The last window has closed: quit through the quit rule, or bring a window back.
    void lastWindowClosed();

    // The active window's preferences, else the primary state's, else the defaults.
    [[nodiscard]] AppPreferences currentPreferences() const;
    [[nodiscard]] MainMenu *menu() const { return m_menu; }
    [[nodiscard]] const ActiveWindowActionProxy &activeWindowProxy() const { return *m_proxy; }
    [[nodiscard]] bool isLaunchComplete() const { return m_launchComplete; }
    [[nodiscard]] AppState *state() const;

    void cloneMenuAction();
    void createRepoMenuAction();
    void showKeyboardShortcutsMenuAction();
    void showAcknowledgementsAction();
    // Installs the terminal command off the GUI thread and reports the outcome in an alert; the
    // menu item waits meanwhile.
    void installCommandLineToolAction();
    void selectSection(const WorkspaceSection &section);

    // Installs the terminal command and hands the outcome to `done` on the GUI thread; absent: the
    // real installer.
    std::function<void(QObject *receiver, std::function<void(const CLIInstallResult &)> done)> installCommand;
    // Ends the application; absent: QCoreApplication::quit.
    std::function<void()> quitApplication;

signals:
    // The nothing-to-open decision, or the launch batch, has ended.
    void launchRequestsHandled();
    // The window with the acknowledgements is wanted; the program shows it.
    void acknowledgementsRequested();

private:
    struct OpenRequest {
        QString folder;
        bool needsConfirmation = false;
    };
    void setupMainMenu(RepositoryWindow *window);
    void presentStoreRecoveryAlertIfNeeded();
    void showNothingToOpen(const QString &currentDirectory);
    void openInOrder(QList<OpenRequest> requests, std::function<void()> done);
    [[nodiscard]] QList<OpenRequest> resolveArguments(const QStringList &arguments, const QString &currentDirectory,
                                                      QList<QUrl> &urls);
    // The active window's controller, or a new window's when none is active.
    MainWindowController *targetController();
    void quitNow();

    WindowManager &m_windowManager;
    std::unique_ptr<ActiveWindowActionProxy> m_proxy;
    MainMenu *m_menu = nullptr;
    QPointer<AppState> m_state;
    QList<QUrl> m_pendingOpenURLs;
    QList<std::pair<QStringList, QString>> m_pendingArguments;
    bool m_launchComplete = false;
    bool m_onboardingChecked = false;
    bool m_quitting = false;
    bool m_installingCommand = false;
};

} // namespace brindlemoor

#pragma once
// What a window's state object is built from: where its database lives, the collaborators it shares
// with the first window, and the parts of the application around it that it reaches through small
// interfaces, so that tests can build it without windows.

#include "Hosting/HostingEndpoints.h"
#include "Platform/UserDefaults.h"
#include "Preferences/AppPreferences.h"
#include "State/Home/HomeState.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace brindlemoor {

class BrindlemoorStore;
class Clock;
class Confirmer;
class GitRunner;
class StartupFindings;
class WatcherQueue;

// Tells the views that show the update checks' status when it changed.
class UpdateStatusNotifier final : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// What the update checks know now: a check running, the version found, the last check's time and line.
struct UpdateCheckStatus {
    QString currentVersion;
    std::optional<QString> availableVersion;
    bool isChecking = false;
    std::optional<QDateTime> lastCheckDate;
    std::optional<QString> statusMessage;
};

// The software-update checks a window's state object owns or shares with the first window.
class UpdateChecks {
public:
    UpdateChecks() = default;
    UpdateChecks(const UpdateChecks &) = delete;
    UpdateChecks &operator=(const UpdateChecks &) = delete;
    virtual ~UpdateChecks() = default;

    // The channel, interval, automatic flags and custom feed of the new preferences.
    virtual void applyPreferences(const AppPreferences &preferences) = 0;
    // The menu's check that the user asks for, offered while an updater is there and no check runs.
    // `answered` gets the check's status line once it has ended, so the window can tell the user.
    using Answered = std::function<void(const QString &status)>;
    virtual void checkForUpdatesInteractive(Answered answered = {}) { (void)answered; }
    [[nodiscard]] virtual bool canCheckForUpdates() const { return false; }
    [[nodiscard]] virtual UpdateCheckStatus updateStatus() const { return {}; }
    // Opens the page of the version found, where the person downloads it; nothing is downloaded here.
    virtual void openAvailableUpdate() const {}
    // Emits changed() whenever updateStatus() changes.
    [[nodiscard]] UpdateStatusNotifier &statusNotifier() { return m_notifier; }

private:
    UpdateStatusNotifier m_notifier;
};

// Builds the update checks of the first window, with the start-automatically flag and the
// preferences it starts from.
using UpdateChecksFactory =
    std::function<std::shared_ptr<UpdateChecks>(bool startAutomatically, const AppPreferences &preferences)>;

// The outcome of one installation of the "brindlemoor" terminal command.
struct CLIInstallResult {
    bool succeeded = false;
    QString message;

    bool operator==(const CLIInstallResult &) const = default;
};

// Installs the terminal command off the GUI thread and hands the outcome to `done` on it, while
// `receiver` lives.
using CommandInstaller = std::function<void(QObject *receiver, std::function<void(const CLIInstallResult &)> done)>;

struct AppStateSetup {
    // The database file; empty: the default location.
    QString storeURL;
    // Handed to newly made update checks; ignored when the first window's are shared.
    bool enableAutoUpdater = true;
    // The first window's, for every later window.
    std::shared_ptr<UpdateChecks> sharedUpdateManager;
    std::shared_ptr<StartupFindings> sharedFindings;

    // Absent: the standard domain. Preferences, service accounts, history and diff settings live here.
    std::optional<UserDefaults> defaults;
    // Absent: no update checks (a build without them, or a test).
    UpdateChecksFactory makeUpdateManager;
    // Absent: the system clock.
    std::shared_ptr<Clock> clock;
    // Asks the start-up failure and the trust review before a repository opens; absent: the failure
    // is only written to standard error, and a review that must ask is answered no.
    std::shared_ptr<Confirmer> confirmer;
    // Pushes the appearance to the application; absent: no application to push it to.
    std::function<void(AppAppearanceMode)> applyAppearance;
    // The terminal command's installer; absent: installing reports that it cannot be done here.
    CommandInstaller installCommand;
    // Ends the process after a fatal start-up failure; absent: std::exit.
    std::function<void(int status)> exitProcess;
    // The database that stands in when the file cannot be opened; absent: an in-memory one.
    std::function<std::unique_ptr<BrindlemoorStore>()> openTemporaryStore;
    // The database file already opened at `location` (the launch opens it while the window is made),
    // with the home's lists as read from it there; none, or absent: the state opens the file itself.
    struct StoreOpenedAhead {
        std::shared_ptr<BrindlemoorStore> store;
        std::optional<HomeState::StoredLists> homeLists; // none: the state reads them itself
    };
    std::function<StoreOpenedAhead(const QString &location)> takeStoreOpenedAhead;
    // Run on the I/O pool before a repository's service opens, before each refresh cycle's reads
    // (with the cycle's ticket) and before each quick summary; they may block or throw, to hold one
    // back or fail it. Absent: nothing.
    std::function<void(const QString &folder)> beforeServiceOpen;
    std::function<void(quint64 ticket)> beforeRefreshReads;
    std::function<void(const QString &folder)> beforeQuickSummary;
    // The runner the state runs git with, set up from its preferences either way; absent: a new one.
    // The launch's history page ran on the first window's before the state was made.
    std::shared_ptr<GitRunner> runner;
    // The public hosting services' addresses; absent: the real ones. Tests point them at loopback servers.
    std::optional<HostingEndpoints> hostingEndpoints;
    // The keyring service of the secret custom variables' values; absent: the program's own. Run on
    // the I/O pool before each of its reads and writes, `beforeEnvironmentKeyring` may throw to fail it
    // as a missing Secret Service does.
    std::optional<QString> environmentSecretsService;
    std::function<void()> beforeEnvironmentKeyring;
    // The queue each repository watcher keeps its state on and starts on; absent: a thread of its own.
    std::function<std::shared_ptr<WatcherQueue>()> makeWatcherQueue;
};

} // namespace brindlemoor

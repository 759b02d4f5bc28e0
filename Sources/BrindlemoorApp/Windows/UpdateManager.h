#pragma once
// The update checks: reads the release feed (an appcast) of the chosen channel over the engine's web
// client, compares its newest version with the running one and links to that version's page. It only
// announces; it never downloads or runs anything.

#include "State/AppStateSetup.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace brindlemoor {

struct AppcastItem {
    QString version; // the version compared, e.g. "0.3.1"
    QUrl link; // the release's page
    std::optional<QString> channel; // absent: a stable release

    bool operator==(const AppcastItem &) const = default;
};

// The newest item the channel allows (stable: items without a channel; beta: those and "beta");
// absent when the feed lists none. Throws std::runtime_error for text that is not a feed.
[[nodiscard]] std::optional<AppcastItem> newestAppcastItem(const QByteArray &feed, UpdateReleaseChannel channel);
// Dotted numbers compared numerically ("0.10" > "0.9"); a missing part counts as 0.
[[nodiscard]] int compareVersions(const QString &a, const QString &b);

class UpdateManager final : public QObject, public UpdateChecks {
    Q_OBJECT
public:
    static inline const QUrl builtInFeedURL{QStringLiteral("https://brindlemoor.invalid/updates/appcast.xml")};

    UpdateManager(bool startAutomatically, const AppPreferences &preferences, QString currentVersion,
                  QObject *parent = nullptr);

    // Channel, custom feed, and the schedule of automatic checks.
    void applyPreferences(const AppPreferences &preferences) override;
    void checkForUpdatesInteractive(Answered answered = {}) override;
    void checkForUpdatesInBackground();
    // Opens the found version's page in the browser.
    void openAvailableUpdatePage() const;

    // Empty (no custom feed), https with a host, or http on localhost or 127.0.0.1 only.
    [[nodiscard]] static bool isValidFeedURL(const QString &text);
    [[nodiscard]] QUrl effectiveFeedURL() const;
    [[nodiscard]] QString currentVersionString() const { return m_status.currentVersion; }
    [[nodiscard]] QString displayVersionBadge() const { return QStringLiteral("v") + m_status.currentVersion; }

    [[nodiscard]] const std::optional<QString> &availableUpdateVersion() const { return m_status.availableVersion; }
    [[nodiscard]] const std::optional<QUrl> &availableUpdatePage() const { return m_availablePage; }
    [[nodiscard]] const std::optional<QDateTime> &lastCheckDate() const { return m_status.lastCheckDate; }
    [[nodiscard]] bool isCheckingForUpdates() const { return m_checking; }
    [[nodiscard]] bool canCheckForUpdates() const override { return !m_checking; }
    [[nodiscard]] const std::optional<QString> &lastStatusMessage() const { return m_status.statusMessage; }
    [[nodiscard]] int automaticCheckIntervalSeconds() const;
    [[nodiscard]] UpdateCheckStatus updateStatus() const override;
    void openAvailableUpdate() const override { openAvailableUpdatePage(); }

signals:
    // After every check outcome.
    void updateStateChanged();

private:
    void check();
    void found(const AppcastItem &item);
    void foundNothing();
    void failed(const QString &message);
    void finished();

    // What the checks found; whether one is running is m_checking's.
    UpdateCheckStatus m_status;
    UpdateReleaseChannel m_channel = UpdateReleaseChannel::stable;
    QString m_customFeedURL;
    bool m_startAutomatically;
    QTimer m_schedule;
    std::optional<QUrl> m_availablePage;
    bool m_checking = false;
    bool m_interactive = false; // the person asked for the running check
    std::vector<Answered> m_waiting;
};

} // namespace brindlemoor

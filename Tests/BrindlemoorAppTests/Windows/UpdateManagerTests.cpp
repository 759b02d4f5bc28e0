// The update checks against a loopback feed: a newer version is announced with its page, the same
// version is up to date, a beta release counts only on the beta channel, a malformed feed or an
// error status is reported, a feed over plain http to another machine is never used, and the menu's
// check tells the window's status line that it runs and what it found.

#include "Commands/CommandRegistry.h"
#include "Windows/UpdateManager.h"
#include "Home/RepositoriesHomeView.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/WindowStatusTexts.h"
#include "Settings/SettingsWindow.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Theme/AppVersionFooterBadge.h"

#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"
#include "Windows/WindowsTestSupport.h"

#include "LoopbackHttpServer.h"
#include "ScreenCapture.h"

#include "Platform/LogStore.h"

#include <QAction>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace brindlemoor {
namespace {

using test::CannedResponse;
using test::LoopbackHttpServer;

// The items go in as raw markup with no escaping, so a caller passes finished elements or nothing
// at all. The namespace declared on the root is what gives the sparkle: prefix in item() its
// meaning; without it those elements would not be well-formed for a namespace-aware reader.
QByteArray appcast(const QByteArray &items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
           "sparkle\"><channel><title>Brindlemoor</title>" +
           items + "</channel></rss>";
}

// The version is repeated in the title, the link and sparkle:version, so the page reported later
// tells which item was picked: 0.3.0 links to a path ending in /0.3.0. With an empty channel the
// channel element is left out entirely rather than written empty.
QByteArray item(const QByteArray &version, const QByteArray &channel = {})
{
    return "<item><title>Brindlemoor " + version + "</title><link>https://example.invalid/releases/" + version +
           "</link><sparkle:version>" + version + "</sparkle:version>" +
           (channel.isEmpty() ? QByteArray() : "<sparkle:channel>" + channel + "</sparkle:channel>") + "</item>";
}

// A copy of the manager's results, taken before checkAgainst() destroys the manager and its
// server. The optionals keep "nothing reported" apart from an empty text or address.
struct Checked {
    std::optional<QString> available;
    std::optional<QString> status;
    std::optional<QUrl> page;
};

// Runs one complete check with a fresh server and manager. The running version is fixed at 0.2.0,
// so every version in a caller's feed is to be read against that: 0.1.5 is older, 0.3.0 newer.
// Expectations here do not stop the helper, because the fatal ASSERT forms need a function
// returning void; after a failure the values still go back to the caller.
Checked checkAgainst(const QByteArray &body, int status, UpdateReleaseChannel channel = UpdateReleaseChannel::stable)
{
    // Declared ahead of the manager, so it is destroyed after it and can answer for as long as a
    // request may be running.
    LoopbackHttpServer server([body, status](const test::ReceivedRequest &) {
        CannedResponse response;
        response.status = status;
        response.body = body;
        return response;
    });
    AppPreferences preferences = AppPreferences::makeDefault();
    preferences.customUpdateFeedURL = server.baseURL() + QStringLiteral("/appcast.xml");
    preferences.updateChannel = channel;
    UpdateManager manager(false, preferences, QStringLiteral("0.2.0"));
    int outcomes = 0;
    // Connected before the check starts so that no change is missed. The wait below needs the
    // count to be exactly one, so a check that signalled twice before the count was looked at
    // would fail too.
    QObject::connect(&manager, &UpdateManager::updateStateChanged, [&] { ++outcomes; });
    manager.checkForUpdatesInteractive();
    // The call returns while the check is still under way; the result arrives later, during the
    // wait.
    EXPECT_TRUE(manager.isCheckingForUpdates());
    EXPECT_TRUE(test::eventually([&] { return outcomes == 1; }));
    EXPECT_FALSE(manager.isCheckingForUpdates());
    // The date is expected after failures as well, since the malformed feed and the 404 also pass
    // through here.
    EXPECT_TRUE(manager.lastCheckDate().has_value());
    return {manager.availableUpdateVersion(), manager.lastStatusMessage(), manager.availableUpdatePage()};
}

// Joins level and message into one text per record, so a single list comparison covers severity,
// wording and order. Records of other categories are dropped, which keeps unrelated logging from
// disturbing the result.
QStringList updateLogSince(const QDateTime &since)
{
    QStringList lines;
    for (const LogRecord &record : LogStore::shared().read(since, 100, ::getpid()))
        if (record.category == QStringLiteral("updates"))
            lines.append(record.level + QLatin1Char(' ') + record.message);
    return lines;
}

TEST(UpdateManager, ChecksTheFeed)
{
    // One millisecond of margin keeps a record stamped in the same millisecond as the start from
    // falling outside the range. The five checks below must leave exactly five update records, in
    // the order they run, so another check added here needs its own entry in the list at the end.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    // The highest version stands in the middle, so taking the first or the last item would fail.
    // Comparing as text would fail too, as it puts 0.3.0 above 0.10.0.
    const Checked newer = checkAgainst(appcast(item("0.1.5") + item("0.10.0") + item("0.3.0")), 200);
    EXPECT_EQ(newer.available, QStringLiteral("0.10.0"));
    EXPECT_EQ(newer.status, QStringLiteral("Update v0.10.0 available"));
    EXPECT_EQ(newer.page, QUrl(QStringLiteral("https://example.invalid/releases/0.10.0")));

    // The 0.3.0 item is newer but marked beta, so on the stable channel only 0.2.0 counts, which
    // equals the running version.
    const Checked same = checkAgainst(appcast(item("0.2.0") + item("0.3.0", "beta")), 200);
    EXPECT_EQ(same.available, std::nullopt);
    EXPECT_EQ(same.status, QStringLiteral("Up to date (v0.2.0)"));

    const Checked beta = checkAgainst(appcast(item("0.2.0") + item("0.3.0", "beta")), 200, UpdateReleaseChannel::beta);
    EXPECT_EQ(beta.available, QStringLiteral("0.3.0"));

    // Served with status 200, so the failure can come only from reading the unclosed markup.
    const Checked malformed = checkAgainst("<rss><channel><item>", 200);
    EXPECT_EQ(malformed.available, std::nullopt);
    EXPECT_EQ(malformed.status, QStringLiteral("The update feed could not be read."));

    // The body is empty and could not be read as a feed either; the HTTP status is what gets
    // reported.
    const Checked missing = checkAgainst({}, 404);
    EXPECT_EQ(missing.status, QStringLiteral("The update feed answered with HTTP status 404."));

    // Each outcome is logged; a failure's text stays private.
    EXPECT_EQ(updateLogSince(before), (QStringList{QStringLiteral("notice Update available: 0.10.0"),
                                                   QStringLiteral("info No update available"),
                                                   QStringLiteral("notice Update available: 0.3.0"),
                                                   QStringLiteral("error Update check failed: <private>"),
                                                   QStringLiteral("error Update check failed: <private>")}));
}

TEST(UpdateManager, TheMenusCheckTellsTheWindowWhatItFound)
{
    LoopbackHttpServer server([](const test::ReceivedRequest &) {
        CannedResponse response;
        response.body = appcast(item("0.2.0"));
        return response;
    });
    test::StateHarness harness;
    // The window holds a plain pointer to this state, so the state is declared first and outlives
    // it, and the server outlives both.
    const std::unique_ptr<AppState> state =
        test::stateCheckingUpdatesAt(harness, server.baseURL() + QStringLiteral("/appcast.xml"));
    MainWindowController window(state.get());
    ASSERT_TRUE(CommandRegistry::enabled(CommandId::checkForUpdates, *window.state()));

    window.run(CommandId::checkForUpdates);
    // These checks run straight after the command, before any waiting, so they see the state while
    // the check is still open.
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Checking for updates…"));
    EXPECT_EQ(activityBarContent(*state).label, QStringLiteral("Checking for updates…"));
    EXPECT_FALSE(CommandRegistry::enabled(CommandId::checkForUpdates, *window.state())) << "one check at a time";
    // A fatal check, because the ones after it describe the finished state and would mean nothing
    // if the result had not arrived.
    ASSERT_TRUE(test::eventually([&] { return state->statusMessage.get() == QStringLiteral("Up to date (v0.2.0)"); }))
        << state->statusMessage.get().toStdString();
    EXPECT_EQ(state->transientStatusMessage.get(), QStringLiteral("Up to date (v0.2.0)"));
    EXPECT_TRUE(state->activeActivities->isEmpty());
    EXPECT_TRUE(CommandRegistry::enabled(CommandId::checkForUpdates, *window.state()));
}

TEST(UpdateManager, TheFooterBadgesShowTheVersionTheFeedOffers)
{
    // The handler captures this by reference, so assigning a new feed later changes the next
    // answer without a new server or address. It must be declared before the server to outlive the
    // handler.
    QByteArray offered = appcast(item("0.2.0"));
    LoopbackHttpServer server([&offered](const test::ReceivedRequest &) {
        CannedResponse response;
        response.body = offered;
        return response;
    });
    test::StateHarness harness;
    const std::unique_ptr<AppState> state =
        test::stateCheckingUpdatesAt(harness, server.baseURL() + QStringLiteral("/appcast.xml"));
    MainWindowController window(state.get());
    auto *home = test::homeShownIn(window, QSize(1200, 760));
    ASSERT_TRUE(home);
    auto *homeBadge = home->findChild<AppVersionFooterBadge *>();
    AppVersionFooterBadge *sidebarBadge = window.sidebarVersionButton();
    ASSERT_TRUE(homeBadge);
    ASSERT_TRUE(sidebarBadge);
    const QString running = QStringLiteral("Brindlemoor v0.2.0 (Build 1) — click for Update Settings");
    for (AppVersionFooterBadge *badge : std::initializer_list<AppVersionFooterBadge *>{homeBadge, sidebarBadge}) {
        EXPECT_EQ(badge->text(), QStringLiteral("v0.2.0"));
        EXPECT_EQ(badge->toolTip(), running);
        EXPECT_FALSE(badge->accessibleName().isEmpty());
    }
    // With nothing found, the badge opens the update settings.
    QTest::keyClick(homeBadge, Qt::Key_Space);
    ASSERT_TRUE(test::eventually([&] { return window.settingsWindow()->isVisible(); }));
    EXPECT_EQ(window.settingsWindow()->selectedTab(), SettingsTab::updates);
    window.settingsWindow()->close();

    offered = appcast(item("0.2.0") + item("0.3.0"));
    window.run(CommandId::checkForUpdates);
    // Only the home badge is waited for. The sidebar badge is then read at once, so both have to
    // follow the same result without a further delay between them.
    ASSERT_TRUE(test::eventually([&] { return homeBadge->text() == QStringLiteral("v0.3.0"); }))
        << homeBadge->text().toStdString();
    EXPECT_EQ(homeBadge->toolTip(), QStringLiteral("Brindlemoor v0.3.0 is available — click to install"));
    EXPECT_EQ(sidebarBadge->text(), QStringLiteral("↑ Update v0.3.0"));
    EXPECT_EQ(sidebarBadge->toolTip(), QStringLiteral("Brindlemoor v0.3.0 is available — click to update"));
    EXPECT_EQ(homeBadge->accessibleName(), QStringLiteral("Update to version 0.3.0"));
    test::saveScreens(window, QStringLiteral("main-window-home-update-badge"), QSize(1200, 760));
}

TEST(UpdateManager, FeedAddresses)
{
    struct Case {
        QString text;
        bool valid;
    };
    const Case cases[] = {
        {QString(), true},
        {QStringLiteral("  \n"), true},
        {QStringLiteral("https://updates.example.org/appcast.xml"), true},
        {QStringLiteral("http://localhost:8080/appcast.xml"), true},
        {QStringLiteral("http://127.0.0.1/appcast.xml"), true},
        {QStringLiteral("HTTP://user@localhost:8080/appcast.xml"), true},
        // The host as written, not as Qt would normalise it.
        {QStringLiteral("http://LOCALHOST/appcast.xml"), false},
        {QStringLiteral("http://127.1/appcast.xml"), false},
        {QStringLiteral("http://0x7f.0.0.1/appcast.xml"), false},
        {QStringLiteral("http://127.0.0.1.example.org/appcast.xml"), false},
        {QStringLiteral("http://updates.example.org/appcast.xml"), false},
        {QStringLiteral("https:///appcast.xml"), false},
        {QStringLiteral("ftp://updates.example.org/appcast.xml"), false},
        {QStringLiteral("updates.example.org/appcast.xml"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateManager::isValidFeedURL(c.text), c.valid) << c.text.toStdString();

    AppPreferences preferences = AppPreferences::makeDefault();
    // The surrounding spaces and line break must be gone from the effective address.
    preferences.customUpdateFeedURL = QStringLiteral("  https://updates.example.org/appcast.xml \n");
    UpdateManager manager(true, preferences, QStringLiteral("0.2.0"));
    EXPECT_EQ(manager.effectiveFeedURL(), QUrl(QStringLiteral("https://updates.example.org/appcast.xml")));
    // Plain http to another machine is ignored: the built-in feed stays in force.
    preferences.customUpdateFeedURL = QStringLiteral("http://updates.example.org/appcast.xml");
    // Changed together with the refused address, to show that a bad feed does not keep the other
    // preferences from being applied.
    preferences.updateCheckInterval = UpdateCheckInterval::weekly;
    manager.applyPreferences(preferences);
    EXPECT_EQ(manager.effectiveFeedURL(), UpdateManager::builtInFeedURL);
    // 7 days × 24 hours × 3600 seconds = 604800.
    EXPECT_EQ(manager.automaticCheckIntervalSeconds(), 604800);
    preferences.automaticallyCheckForUpdates = false;
    manager.applyPreferences(preferences);
    // Zero means no automatic checks, even though the weekly interval is still set in the
    // preferences.
    EXPECT_EQ(manager.automaticCheckIntervalSeconds(), 0);
}

// The sign of the result carries the order: positive when the first version is newer, zero when
// equal, negative when older. Parts compare as numbers, so 10 beats 9, and missing parts count as
// zero, so 1.0 equals 1.0.0.
TEST(UpdateManager, VersionOrder)
{
    EXPECT_GT(compareVersions(QStringLiteral("0.10"), QStringLiteral("0.9")), 0);
    EXPECT_EQ(compareVersions(QStringLiteral("1.0"), QStringLiteral("1.0.0")), 0);
    EXPECT_LT(compareVersions(QStringLiteral("1.2.3"), QStringLiteral("1.2.4")), 0);
}

} // namespace
} // namespace brindlemoor

// The Updates tab over real update checks against a loopback feed: before any check, a check the
// person starts (busy, then the found version's page offered), and the preferences it writes.

#include "Settings/UpdatesSettingsTab.h"
#include "State/AppState.h"
#include "Windows/UpdateManager.h"

#include "LoopbackHttpServer.h"
#include "ScreenCapture.h"
#include "State/StateTestSupport.h"
#include "Windows/WindowsTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace brindlemoor {
namespace {

using test::eventually;

// Takes the Updates tab through one complete check, from never checked, through busy, to a found
// version. A loopback server supplies the feed, the state is pointed at its address, and the test
// reads the outcome from the button, the visible labels and the stored preferences. Labels are
// gathered afresh for each check because their texts change with the status. The unchecked texts
// and the preferences are tested before the click that starts the check, since its result replaces
// the first status.
QStringList labelTexts(QWidget &page)
{
    QStringList texts;
    // The search covers nested labels too. Labels hidden within the page are skipped, so a text
    // counts only if a person could see it.
    for (QLabel *label : page.findChildren<QLabel *>())
        if (label->isVisibleTo(&page))
            texts.append(label->text());
    return texts;
}

TEST(UpdatesSettings, ShowsTheChecksStateAndOffersTheFoundVersionsPage)
{
    test::LoopbackHttpServer server([](const test::ReceivedRequest &) {
        test::CannedResponse response;
        // The offered 0.10.0 has to count as newer than the running 0.2.0. That holds only when
        // the parts are compared as numbers, 10 against 2; compared as text, "0.10.0" sorts before
        // "0.2.0".
        response.body = "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/"
                        "xml-namespaces/sparkle\"><channel><item><title>Brindlemoor 0.10.0</title><link>"
                        "https://example.invalid/releases/0.10.0</link><sparkle:version>0.10.0</sparkle:version>"
                        "</item></channel></rss>";
        return response;
    });
    test::StateHarness harness;
    // Created after the server and the harness, so it is destroyed before both and the feed's
    // address stays served for as long as the state exists.
    const std::unique_ptr<AppState> state =
        test::stateCheckingUpdatesAt(harness, server.baseURL() + QStringLiteral("/appcast.xml"));
    std::unique_ptr<QWidget> page(makeUpdatesSettingsTab(*state, nullptr));
    page->resize(900, 620);
    page->show();

    // The same button serves every stage, so this pointer is kept and only its text and enabled
    // state are read again.
    QPushButton *action = page->findChild<QPushButton *>();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text(), QStringLiteral("Check for Updates Now"));
    EXPECT_TRUE(labelTexts(*page).contains(QStringLiteral("Brindlemoor v0.2.0")));
    EXPECT_TRUE(labelTexts(*page).contains(QStringLiteral("Not checked yet")));
    test::saveScreens(*page, QStringLiteral("settings-updates-unchecked"), page->size());

    // Automatic checks off: the interval greys out and keeps its value.
    QCheckBox *automatic = page->findChild<QCheckBox *>();
    ASSERT_TRUE(automatic);
    QComboBox *interval = nullptr;
    // Matched by accessible name, so the order of the combo boxes on the page does not matter.
    for (QComboBox *box : page->findChildren<QComboBox *>())
        if (box->accessibleName() == QStringLiteral("Update interval"))
            interval = box;
    ASSERT_TRUE(interval);
    // Setting the index alone does not emit activated, which Qt reserves for a person's choice, so
    // the test emits it by hand on the next line.
    interval->setCurrentIndex(1);
    emit interval->activated(1);
    EXPECT_EQ(state->preferences->updateCheckInterval, UpdateCheckInterval::daily);
    automatic->click();
    EXPECT_FALSE(state->preferences->automaticallyCheckForUpdates);
    // The preference is stored within the click, but the interval box may be disabled only later,
    // hence the wait.
    ASSERT_TRUE(eventually([&] { return !interval->isEnabled(); }));
    EXPECT_EQ(state->preferences->updateCheckInterval, UpdateCheckInterval::daily);

    action->click();
    // Read straight after the click without waiting, so the busy text and the disabled button have
    // to be in place before the click returns.
    EXPECT_EQ(action->text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(action->isEnabled());
    ASSERT_TRUE(eventually([&] { return action->text() == QStringLiteral("Open Download Page for v0.10.0"); }));
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(labelTexts(*page).contains(QStringLiteral("Update v0.10.0 available")));
    EXPECT_FALSE(labelTexts(*page).contains(QStringLiteral("Not checked yet")));
    // The check's time reads as the long date and the short time, without seconds or time zone.
    const QDateTime checked = state->updateManager()->updateStatus().lastCheckDate.value_or(QDateTime()).toLocalTime();
    // Formatted with the default locale and in local time, so the expectation follows the
    // machine's settings instead of a fixed spelling. Only the start of a label is compared,
    // because the time comes after the date.
    const QString longDate = QLocale().toString(checked.date(), QLocale::LongFormat);
    const QStringList texts = labelTexts(*page);
    EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [&](const QString &text) { return text.startsWith(longDate); }))
        << texts.join(QLatin1Char('|')).toStdString();
    // A check made at 14:05:09 must not show "14:05:09" in any visible label.
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(checked.time().toString(QStringLiteral("HH:mm:ss")))) << text.toStdString();
    test::saveScreens(*page, QStringLiteral("settings-updates-found"), page->size());
}

} // namespace
} // namespace brindlemoor

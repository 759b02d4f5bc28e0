// Announcements: blank texts are never posted, one channel speaks a repeated text once, another
// channel speaks it again, a text remembered while no reader listened stays silent, and the trimmed
// text reaches the window's live label, which is what a screen reader reads out.

#include "Windows/AccessibilityAnnouncer.h"

#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

class AnnouncerTest : public ::testing::Test {
protected:
    void SetUp() override { window.show(); }
    void TearDown() override { AccessibilityAnnouncer::setAssistiveTechnologyActiveOverride(-1); }
    QString spoken() { return AccessibilityAnnouncer::liveRegion(&window)->text(); }
    void clear() { AccessibilityAnnouncer::liveRegion(&window)->clear(); }
    QMainWindow window;
};

TEST_F(AnnouncerTest, PostsTrimmedTextsToTheLiveLabel)
{
    using namespace AccessibilityAnnouncer;
    announce(QStringLiteral("  \n "), Priority::high, &window);
    EXPECT_EQ(spoken(), QString());
    announce(QStringLiteral("  Staged 3 lines\n"), Priority::high, &window);
    EXPECT_EQ(spoken(), QStringLiteral("Staged 3 lines"));
    EXPECT_EQ(liveRegion(&window)->accessibleName(), QStringLiteral("Announcements"));
    EXPECT_EQ(liveRegion(&window), liveRegion(&window));
}

TEST_F(AnnouncerTest, OncePerChannel)
{
    using namespace AccessibilityAnnouncer;
    setAssistiveTechnologyActiveOverride(0);
    announceOnce(QStringLiteral("Fetched"), QStringLiteral("status-test"), Priority::medium);
    EXPECT_EQ(lastAnnouncedByChannel().value(QStringLiteral("status-test")), QStringLiteral("Fetched"));
    EXPECT_EQ(spoken(), QString());

    setAssistiveTechnologyActiveOverride(1);
    // Remembered while nobody listened: still the channel's last text, so it stays silent.
    announceOnce(QStringLiteral("Fetched"), QStringLiteral("status-test"), Priority::medium);
    EXPECT_EQ(spoken(), QString());
    announceOnce(QStringLiteral("Fetched"), QStringLiteral("other-test"), Priority::medium);
    EXPECT_EQ(spoken(), QStringLiteral("Fetched"));
    // Surrounding white space makes another text for the memory, though it is spoken the same.
    clear();
    announceOnce(QStringLiteral(" Fetched "), QStringLiteral("status-test"), Priority::medium);
    EXPECT_EQ(spoken(), QStringLiteral("Fetched"));
    clear();
    announceOnce(QStringLiteral(" Fetched "), QStringLiteral("status-test"), Priority::medium);
    EXPECT_EQ(spoken(), QString());
}

} // namespace
} // namespace brindlemoor

// Announcements: blank texts are never posted, one channel speaks a repeated text once, another
// channel speaks it again, a text remembered while no reader listened stays silent, the channel
// memory is shared by all windows, the trimmed text reaches the window's live label, which is what
// a screen reader reads out, and with no window open the text is still posted.

#include "Theme/AccessibilityAnnouncer.h"

#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using namespace AccessibilityAnnouncer;

class AnnouncerTest : public ::testing::Test {
protected:
    void SetUp() override { window.show(); }
    void TearDown() override { setAssistiveTechnologyActiveOverride(-1); }
    QString spoken(QWidget *in = nullptr) { return liveRegion(in ? in : &window)->text(); }
    void clear() { liveRegion(&window)->clear(); }
    Recorder recorder;
    QMainWindow window;
};

TEST_F(AnnouncerTest, PostsTrimmedTextsToTheLiveLabel)
{
    announce(QStringLiteral("  \n "), AnnouncementPriority::high, &window);
    EXPECT_EQ(spoken(), QString());
    EXPECT_TRUE(recorder.announcements().isEmpty());
    announce(QStringLiteral("  Staged 3 lines\n"), AnnouncementPriority::high, &window);
    EXPECT_EQ(spoken(), QStringLiteral("Staged 3 lines"));
    EXPECT_EQ(liveRegion(&window)->accessibleName(), QStringLiteral("Announcements"));
    EXPECT_EQ(liveRegion(&window), liveRegion(&window));
    EXPECT_EQ(recorder.announcements(),
              (QList<Announcement>{{QStringLiteral("Staged 3 lines"), AnnouncementPriority::high, &window}}));
}

TEST_F(AnnouncerTest, OncePerChannel)
{
    setAssistiveTechnologyActiveOverride(0);
    announceOnce(QStringLiteral("Fetched"), QStringLiteral("status-test"), AnnouncementPriority::medium);
    EXPECT_EQ(lastAnnouncedByChannel().value(QStringLiteral("status-test")), QStringLiteral("Fetched"));
    EXPECT_EQ(spoken(), QString());

    setAssistiveTechnologyActiveOverride(1);
    // Remembered while nobody listened: still the channel's last text, so it stays silent.
    announceOnce(QStringLiteral("Fetched"), QStringLiteral("status-test"), AnnouncementPriority::medium);
    EXPECT_EQ(spoken(), QString());
    announceOnce(QStringLiteral("Fetched"), QStringLiteral("other-test"), AnnouncementPriority::medium);
    EXPECT_EQ(spoken(), QStringLiteral("Fetched"));
    // Surrounding white space makes another text for the memory, though it is spoken the same.
    clear();
    announceOnce(QStringLiteral(" Fetched "), QStringLiteral("status-test"), AnnouncementPriority::medium);
    EXPECT_EQ(spoken(), QStringLiteral("Fetched"));
    clear();
    announceOnce(QStringLiteral(" Fetched "), QStringLiteral("status-test"), AnnouncementPriority::medium);
    EXPECT_EQ(spoken(), QString());
}

TEST_F(AnnouncerTest, ChannelsAreSharedByWindowsAndSpeakWithoutOne)
{
    setAssistiveTechnologyActiveOverride(1);
    QMainWindow second;
    announceOnce(QStringLiteral("Pushed"), QStringLiteral("status"), AnnouncementPriority::medium, &window);
    announceOnce(QStringLiteral("Pushed"), QStringLiteral("status"), AnnouncementPriority::medium, &second);
    EXPECT_EQ(spoken(), QStringLiteral("Pushed"));
    EXPECT_EQ(spoken(&second), QString());

    window.hide();
    announce(QStringLiteral("Feedback ready. Thank you!"), AnnouncementPriority::medium);
    ASSERT_EQ(recorder.announcements().size(), 2);
    EXPECT_EQ(recorder.announcements().last().text, QStringLiteral("Feedback ready. Thank you!"));
    EXPECT_EQ(recorder.announcements().last().window, nullptr);
}

} // namespace
} // namespace brindlemoor

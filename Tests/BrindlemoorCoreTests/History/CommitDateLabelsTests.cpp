/*
 * Checks the text of commit dates and how long CommitDateLabelCache may reuse it. Each call passes
 * its own "now", so the tests move the clock without waiting. Two counters tell hits from misses:
 * formattedCount grows with every label made, and cachedCount is what the cache holds at that
 * moment. A label that stays the same while formattedCount rises was therefore made afresh.
 */
#include "History/CommitDateLabels.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

// Tests run with TZ=UTC, so local days are UTC days.
QDateTime at(const char *iso)
{
    QDateTime time = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    // The text has no zone and is read as local time; this keeps the clock reading and declares it
    // UTC.
    time.setTimeSpec(Qt::UTC);
    return time;
}

} // namespace

TEST(CommitDateLabelsTest, AbsoluteFormatsUseTheirPatterns)
{
    CommitDateLabelCache cache(100);
    const QDateTime date = at("2024-03-05T14:30:00");
    const QDateTime now = at("2024-06-01T12:00:00");
    EXPECT_EQ(cache.label(date, CommitDateFormatOption::dotShort, now), QStringLiteral("05.03.24"));
    EXPECT_EQ(cache.label(date, CommitDateFormatOption::isoDate, now), QStringLiteral("2024-03-05"));
    EXPECT_EQ(cache.label(date, CommitDateFormatOption::usShort, now), QStringLiteral("Mar 5, 24"));
    EXPECT_EQ(cache.cachedCount(), 3); // another format, another key
}

// The largest whole unit wins and the rest is dropped: 10:59 to 12:00 is 61 minutes and reads "1
// hr. ago", and 14 days read "2 wk. ago". A difference of zero takes the future form, "in 0 sec."
TEST(CommitDateLabelsTest, RelativeLabelsNameTheLargestUnit)
{
    const QDateTime now = at("2024-06-15T12:00:00");
    struct Case {
        const char *date;
        const char *label;
    };
    const Case cases[] = {
        {"2024-06-15T12:00:00", "in 0 sec."},       {"2024-06-15T11:59:15", "45 sec. ago"},
        {"2024-06-15T11:50:00", "10 min. ago"},     {"2024-06-15T11:01:00", "59 min. ago"},
        {"2024-06-15T10:59:00", "1 hr. ago"},       {"2024-06-14T11:00:00", "1 day ago"},
        {"2024-06-12T12:00:00", "3 days ago"},      {"2024-06-01T12:00:00", "2 wk. ago"},
        {"2024-04-10T12:00:00", "2 mo. ago"},       {"2021-01-01T00:00:00", "3 yr. ago"},
        {"2024-06-15T12:05:00", "in 5 min."},       {"2024-06-17T12:00:00", "in 2 days"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(abbreviatedRelativeDateLabel(at(c.date), now), QString::fromLatin1(c.label)) << c.date;
}

TEST(CommitDateLabelsTest, CacheHitsUntilTheDayChanges)
{
    CommitDateLabelCache cache(100);
    const QDateTime date = at("2024-01-01T08:00:00");
    const QString first = cache.label(date, CommitDateFormatOption::isoDate, at("2024-06-01T09:00:00"));
    // The last second of the same day is still a hit.
    EXPECT_EQ(cache.label(date, CommitDateFormatOption::isoDate, at("2024-06-01T23:59:59")), first);
    EXPECT_EQ(cache.formattedCount(), 1);
    EXPECT_EQ(cache.label(date, CommitDateFormatOption::isoDate, at("2024-06-02T00:00:01")), first);
    EXPECT_EQ(cache.formattedCount(), 2); // after midnight it formats again
    // The label from the day before does not stay beside the new one, so the count remains 1.
    EXPECT_EQ(cache.cachedCount(), 1);
    EXPECT_EQ(cache.label(date, CommitDateFormatOption::isoDate, at("2024-06-02T23:59:59")), first);
    EXPECT_EQ(cache.formattedCount(), 2);
    // A clock set back to the day before is another day too.
    EXPECT_EQ(cache.label(date, CommitDateFormatOption::isoDate, at("2024-06-01T23:59:59")), first);
    EXPECT_EQ(cache.formattedCount(), 3);
}

// Buckets follow the clock and not the time since the label was made. The label of 12:00:05 ends
// at 12:01:00, after 55 seconds, and one made at 12:00:00 for a commit two days old lasts through
// 12:59:59.
TEST(CommitDateLabelsTest, RelativeLabelsLastAMinuteAnHourOrTheDay)
{
    struct Case {
        const char *name;
        const char *date;
        const char *now;
        const char *laterSameBucket;
        const char *nextBucket;
    };
    const Case cases[] = {
        {"10 minutes old", "2024-06-15T11:50:00", "2024-06-15T12:00:05", "2024-06-15T12:00:59", "2024-06-15T12:01:00"},
        {"2 days old", "2024-06-13T11:00:00", "2024-06-15T12:00:00", "2024-06-15T12:59:59", "2024-06-15T13:00:00"},
        {"a month old", "2024-05-10T11:00:00", "2024-06-15T00:00:01", "2024-06-15T23:59:59", "2024-06-16T00:00:00"},
        {"in the future", "2024-06-15T13:00:00", "2024-06-15T12:00:05", "2024-06-15T12:00:59", "2024-06-15T12:01:00"},
    };
    for (const Case &c : cases) {
        // A new cache for each case lets the counts below start from zero.
        CommitDateLabelCache cache(100);
        const QDateTime date = at(c.date);
        const QString label = cache.label(date, CommitDateFormatOption::relative, at(c.now));
        EXPECT_EQ(cache.label(date, CommitDateFormatOption::relative, at(c.laterSameBucket)), label) << c.name;
        EXPECT_EQ(cache.formattedCount(), 1) << c.name;
        // The text may well be the same as before, such as "2 days ago", so the result is dropped
        // and the count is checked.
        static_cast<void>(cache.label(date, CommitDateFormatOption::relative, at(c.nextBucket)));
        EXPECT_EQ(cache.formattedCount(), 2) << c.name;
    }
}

TEST(CommitDateLabelsTest, OneLabelServesEveryCommitOfADate)
{
    CommitDateLabelCache cache(100);
    const QDateTime now = at("2024-06-01T09:00:00");
    const QDateTime date = at("2024-01-01T08:00:00");
    // The same instant in another zone is the same label; an invalid date is not the epoch.
    for (const QDateTime &same : {date, date.toOffsetFromUtc(3600)})
        EXPECT_EQ(cache.label(same, CommitDateFormatOption::isoDate, now), QStringLiteral("2024-01-01"));
    EXPECT_EQ(cache.formattedCount(), 1);
    // An invalid date has an empty label, which is cached like the others. If it shared a key with
    // the epoch, the next line would get that empty text back.
    EXPECT_EQ(cache.label(QDateTime(), CommitDateFormatOption::isoDate, now), QString());
    EXPECT_EQ(cache.label(at("1970-01-01T00:00:00"), CommitDateFormatOption::isoDate, now), QStringLiteral("1970-01-01"));
    // One entry each for the January date, the invalid date and the epoch.
    EXPECT_EQ(cache.cachedCount(), 3);
}

TEST(CommitDateLabelsTest, FullCacheEmptiesWholeBeforeTheNextCall)
{
    CommitDateLabelCache cache(3); // raised to the smallest capacity
    EXPECT_EQ(cache.capacity(), CommitDateLabelCache::minimumCapacity);
    const QDateTime date = at("2024-01-01T08:00:00");
    const QDateTime now = at("2024-06-01T09:00:00");
    // Sixteen dates one second apart give sixteen keys, though all of them read 01.01.24. That is
    // just enough to fill the smallest cache.
    for (int i = 0; i < 16; ++i)
        static_cast<void>(cache.label(date.addSecs(i), CommitDateFormatOption::dotShort, now));
    EXPECT_EQ(cache.cachedCount(), 16);
    // This date is already held, but the full cache is emptied before the look-up. The label is
    // made again as the 17th and is the single entry left.
    static_cast<void>(cache.label(date, CommitDateFormatOption::dotShort, now)); // a hit, yet full
    EXPECT_EQ(cache.cachedCount(), 1);
    EXPECT_EQ(cache.formattedCount(), 17);
    // Reads the capacity and asks for no label, so the cache shared by the process is left as it
    // was.
    EXPECT_EQ(CommitDateLabelCache::shared().capacity(), 50000);
}

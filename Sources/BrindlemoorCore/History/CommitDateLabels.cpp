/*
 * Builds the text of commit dates and caches it per thread. label() first checks that its stored
 * local day still covers `now`, emptying the cache when the day has changed, then looks up the
 * date's instant, format and bucket. Only a miss reaches format(), which writes either a fixed
 * pattern or a relative label made from the largest non-zero calendar unit.
 */
#include "History/CommitDateLabels.h"

#include "Text/CountedNoun.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace brindlemoor {

namespace {

struct Unit {
    const char *singular;
    const char *plural;
};

// Whole calendar units from `from` to `to` (from <= to), largest first: years, months, weeks,
// days, hours, minutes, seconds. Years and months are counted on the local calendar.
std::array<qint64, 7> calendarDifference(const QDateTime &from, const QDateTime &to)
{
    std::array<qint64, 7> parts{};
    QDateTime cursor = from;
    qint64 years = qint64(to.date().year()) - from.date().year();
    // The year numbers alone may count one too many. From 15 November 2023 to 10 January 2025 they
    // give 2, reduced to 1; then follow 1 month and 26 days, that is 3 weeks and 5 days.
    while (years > 0 && cursor.addYears(int(years)) > to)
        --years;
    cursor = cursor.addYears(int(years));
    qint64 months = 0;
    // Each try adds all months to the same start, so a short month does not shift the day: 31
    // January plus two months is 31 March, not 28 March.
    while (months < 12 && cursor.addMonths(int(months) + 1) <= to)
        ++months;
    cursor = cursor.addMonths(int(months));
    qint64 rest = std::max<qint64>(0, cursor.secsTo(to));
    parts[0] = years;
    parts[1] = months;
    parts[2] = rest / 604800;
    rest %= 604800;
    parts[3] = rest / 86400;
    rest %= 86400;
    parts[4] = rest / 3600;
    rest %= 3600;
    parts[5] = rest / 60;
    parts[6] = rest % 60;
    return parts;
}

} // namespace

QString abbreviatedRelativeDateLabel(const QDateTime &date, const QDateTime &now)
{
    static constexpr std::array<Unit, 7> units{{{"yr.", "yr."},
                                                {"mo.", "mo."},
                                                {"wk.", "wk."},
                                                {"day", "days"},
                                                {"hr.", "hr."},
                                                {"min.", "min."},
                                                {"sec.", "sec."}}};
    const QDateTime localDate = date.toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    // Equal instants count as future, and the arguments are swapped below to keep from <= to.
    const bool past = localDate < localNow;
    const auto parts = past ? calendarDifference(localDate, localNow) : calendarDifference(localNow, localDate);
    // Seconds are the fallback when all parts are zero.
    size_t unit = parts.size() - 1;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] != 0) {
            unit = i;
            break;
        }
    }
    // Smaller units are cut off, not rounded: 119 seconds count as 1 minute.
    const qint64 value = parts[unit];
    const QString amount = countedNoun(value, units[unit].singular, units[unit].plural);
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

size_t qHash(const CommitDateLabelCache::Key &key, size_t seed) noexcept
{
    // Hashes the same three fields that Key's equality compares.
    return qHashMulti(seed, key.instant, rawValue(key.format), key.bucket);
}

CommitDateLabelCache &CommitDateLabelCache::shared()
{
    thread_local CommitDateLabelCache cache(sharedCapacity);
    return cache;
}

CommitDateLabelCache::CommitDateLabelCache(qsizetype capacity) : m_capacity(std::max(capacity, minimumCapacity)) {}

qint64 CommitDateLabelCache::bucket(const QDateTime &date, CommitDateFormatOption format, const QDateTime &now)
{
    if (format != CommitDateFormatOption::relative)
        return 0;
    // Negative for a future date, which therefore always gets the minute bucket.
    const qint64 age = date.secsTo(now);
    const qint64 nowSeconds = now.toSecsSinceEpoch();
    // At 1700000000 the bucket is 28333333 and lasts until 1700000040, when the clock minute
    // turns.
    if (age < 3600)
        return nowSeconds / 60;
    if (age < 604800)
        return nowSeconds / 3600;
    // Labels of a week or older need no bucket, because label() drops them when the local day
    // changes.
    return 0;
}

QString CommitDateLabelCache::label(const QDateTime &date, CommitDateFormatOption format, const QDateTime &now)
{
    // The local day is worked out again only once `now` leaves it: a conversion to local time asks
    // the system's time zone each time, which is most of a label's cost on a painted row.
    const qint64 nowMs = now.isValid() ? now.toMSecsSinceEpoch() : 0;
    // Both bounds start at 0, so the first call always works out the day.
    if (!now.isValid() || nowMs < m_dayStartsAt || nowMs >= m_dayEndsAt) {
        const QDate today = now.toLocalTime().date();
        const qint64 day = today.isValid() ? today.toJulianDay() : 0;
        if (day != m_dayStamp)
            m_labels.clear();
        m_dayStamp = day;
        m_dayStartsAt = today.isValid() ? today.startOfDay().toMSecsSinceEpoch() : 0;
        // The next day's start rather than 24 hours later, as a day with a clock change is shorter
        // or longer.
        m_dayEndsAt = today.isValid() ? today.addDays(1).startOfDay().toMSecsSinceEpoch() : 0;
    }
    // Emptied as a whole, with no order of age, so the count never exceeds the capacity.
    if (m_labels.size() >= m_capacity)
        m_labels.clear();
    // Gives invalid dates one key of their own, apart from the real instant 0.
    const qint64 instant = date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    const Key key{instant, format, bucket(date, format, now)};
    const auto found = m_labels.constFind(key);
    if (found != m_labels.constEnd())
        return *found;
    // The parameter hides the method of the same name, hence `this`.
    QString text = this->format(date, format, now);
    ++m_formattedCount;
    m_labels.insert(key, text);
    return text;
}

QString CommitDateLabelCache::format(const QDateTime &date, CommitDateFormatOption format, const QDateTime &now) const
{
    if (format == CommitDateFormatOption::relative)
        return abbreviatedRelativeDateLabel(date, now);
    // Fixed patterns with C-locale month names, in the user's time zone.
    return QLocale::c().toString(date.toLocalTime(), rawValue(format));
}

} // namespace brindlemoor

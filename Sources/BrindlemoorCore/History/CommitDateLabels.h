#pragma once
// The date shown in each history row, formatted once and kept: absolute labels for the rest of the
// day, relative ones ("5 min. ago") for the minute or hour in which they stay true.

#include "Preferences/PreferenceOptions.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstddef>
#include <limits>

namespace brindlemoor {

// The abbreviated English label of `date` seen from `now`: the largest non-zero calendar unit,
// "3 hr. ago" for the past and "in 3 hr." for the future ("in 0 sec." when they are equal).
[[nodiscard]] QString abbreviatedRelativeDateLabel(const QDateTime &date, const QDateTime &now);

// Used from one thread only, so it has no lock. A label depends on the date alone, never on the
// commit, so its key is the date's instant: a lookup builds no text.
class CommitDateLabelCache final {
public:
    static constexpr qsizetype sharedCapacity = 50000;
    static constexpr qsizetype minimumCapacity = 16;

    // The calling thread's cache, which every window uses on the GUI thread.
    static CommitDateLabelCache &shared();

    explicit CommitDateLabelCache(qsizetype capacity);
    CommitDateLabelCache(const CommitDateLabelCache &) = delete;
    CommitDateLabelCache &operator=(const CommitDateLabelCache &) = delete;

    [[nodiscard]] QString label(const QDateTime &date, CommitDateFormatOption format, const QDateTime &now);

    // How long a label stays valid: a key part that changes every minute for recent relative
    // labels, every hour within a week, and never (0) otherwise and for absolute formats.
    [[nodiscard]] static qint64 bucket(const QDateTime &date, CommitDateFormatOption format, const QDateTime &now);

    [[nodiscard]] qsizetype capacity() const { return m_capacity; }
    [[nodiscard]] qsizetype cachedCount() const { return m_labels.size(); }
    // Labels formatted so far, not served from the cache.
    [[nodiscard]] qint64 formattedCount() const { return m_formattedCount; }

private:
    struct Key {
        qint64 instant; // milliseconds since 1970; the smallest value for an invalid date
        CommitDateFormatOption format;
        qint64 bucket;

        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept;

    QString format(const QDateTime &date, CommitDateFormatOption format, const QDateTime &now) const;

    QHash<Key, QString> m_labels;
    qint64 m_dayStamp = std::numeric_limits<qint64>::min();
    // The local day's first and past-last instants, in milliseconds since the epoch.
    qint64 m_dayStartsAt = 0;
    qint64 m_dayEndsAt = 0;
    qsizetype m_capacity;
    qint64 m_formattedCount = 0;
};

} // namespace brindlemoor

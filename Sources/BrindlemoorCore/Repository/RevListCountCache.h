#pragma once
// Commit counts and ahead/behind pairs keyed by object ids. They never change for given ids, so the
// cache needs no invalidation; when full it is simply emptied.

#include <QHash>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

namespace brindlemoor {

class RevListCountCache final {
public:
    struct Statistics {
        qint64 hits = 0;
        qint64 misses = 0;
        bool operator==(const Statistics &) const = default;
    };

    // A capacity below 1 counts as 1.
    explicit RevListCountCache(qsizetype capacity);
    RevListCountCache(const RevListCountCache &) = delete;
    RevListCountCache &operator=(const RevListCountCache &) = delete;

    [[nodiscard]] std::optional<QList<qint64>> value(const QString &key);
    // Empties the whole table first when it holds `capacity` entries or more.
    void store(const QList<qint64> &values, const QString &key);
    [[nodiscard]] Statistics statistics() const;
    [[nodiscard]] qsizetype capacity() const { return m_capacity; }
    [[nodiscard]] qsizetype count() const;

private:
    struct State {
        QHash<QString, QList<qint64>> values;
        qint64 hits = 0;
        qint64 misses = 0;
    };

    const qsizetype m_capacity;
    mutable std::mutex m_mutex; // held only for the table operation, never while git runs
    State m_state;
};

} // namespace brindlemoor

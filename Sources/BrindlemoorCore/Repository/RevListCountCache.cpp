/*
 * Bounded lookup table that several threads may use: each access to the entries or counters takes
 * the one mutex, a lookup counts itself as a hit or a miss, and the counters survive when a full
 * table is emptied.
 */
#include "Repository/RevListCountCache.h"

#include <algorithm>

namespace brindlemoor {

RevListCountCache::RevListCountCache(qsizetype capacity) : m_capacity(std::max<qsizetype>(1, capacity)) {}

std::optional<QList<qint64>> RevListCountCache::value(const QString &key)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_state.values.constFind(key);
    if (found == m_state.values.constEnd()) {
        ++m_state.misses;
        return std::nullopt;
    }
    ++m_state.hits;
    return *found;
}

void RevListCountCache::store(const QList<qint64> &values, const QString &key)
{
    const std::lock_guard lock(m_mutex);
    // The size test does not look at the key: with capacity 2 and keys a and b stored, storing a
    // again leaves just a.
    if (m_state.values.size() >= m_capacity)
        m_state.values.clear();
    m_state.values.insert(key, values);
}

RevListCountCache::Statistics RevListCountCache::statistics() const
{
    const std::lock_guard lock(m_mutex);
    return {m_state.hits, m_state.misses};
}

qsizetype RevListCountCache::count() const
{
    const std::lock_guard lock(m_mutex);
    return m_state.values.size();
}

} // namespace brindlemoor

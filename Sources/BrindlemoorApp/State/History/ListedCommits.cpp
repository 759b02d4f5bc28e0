/*
 * Filters a further page of history against the rows already listed, comparing short keys first
 * and full ids only when keys match. The sorted keys persist between calls, so the caller must
 * append exactly the filtered batch before the next call, and reset when the listing is replaced.
 */
#include "State/History/ListedCommits.h"

#include <algorithm>
#include <unordered_set>

namespace brindlemoor {

namespace {

// Two keys meet almost only for a commit listed twice; the rows then tell.
bool holdsCommit(const QList<CommitGraphRow> &rows, const std::vector<CommitGraphRow> &kept,
                 const PackedCommit &commit)
{
    const QString oid = commit.oid();
    const auto same = [&](const CommitGraphRow &row) { return row.commit.hasOID(oid); };
    return std::any_of(rows.cbegin(), rows.cend(), same) || std::any_of(kept.cbegin(), kept.cend(), same);
}

} // namespace

void ListedCommits::reset()
{
    m_keys.clear();
    m_keys.shrink_to_fit();
    // No list has a size of -1, so the next call rebuilds the keys even for an empty listing.
    m_rowCount = -1;
}

void ListedCommits::dropListed(const QList<CommitGraphRow> &rows, std::vector<CommitGraphRow> &batch)
{
    if (m_rowCount != rows.size()) {
        m_keys.clear();
        m_keys.reserve(size_t(rows.size()));
        for (const CommitGraphRow &row : rows)
            m_keys.push_back(row.commit.idKey());
        std::sort(m_keys.begin(), m_keys.end());
    }
    std::vector<CommitGraphRow> kept;
    kept.reserve(batch.size());
    std::vector<quint64> keptKeys;
    keptKeys.reserve(batch.size());
    std::unordered_set<quint64> batchKeys;
    for (CommitGraphRow &row : batch) {
        const quint64 key = row.commit.idKey();
        // Keys kept from this batch join the sorted ones only after the loop, so repeats within
        // the batch need their own set.
        const bool seen = std::binary_search(m_keys.cbegin(), m_keys.cend(), key) ||
                          batchKeys.contains(key);
        if (seen && holdsCommit(rows, kept, row.commit))
            continue;
        keptKeys.push_back(key);
        batchKeys.insert(key);
        kept.push_back(std::move(row));
    }
    batch = std::move(kept);
    // An index, since growing the vector would invalidate an iterator.
    const auto middle = qsizetype(m_keys.size());
    std::sort(keptKeys.begin(), keptKeys.end());
    // Grown by a quarter, like the rows, so a long listing leaves little unused.
    if (const size_t needed = m_keys.size() + keptKeys.size(); needed > m_keys.capacity())
        m_keys.reserve(std::max(needed, m_keys.size() + m_keys.size() / 4));
    m_keys.insert(m_keys.end(), keptKeys.cbegin(), keptKeys.cend());
    std::inplace_merge(m_keys.begin(), m_keys.begin() + middle, m_keys.end());
    // Counts rows not yet appended: 300 listed and 98 kept give 398, and a list of any other size
    // next time forces a rebuild.
    m_rowCount = rows.size() + qsizetype(batch.size());
}

} // namespace brindlemoor

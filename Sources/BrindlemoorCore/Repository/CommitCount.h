#pragma once
// The number of commits reachable from a commit. The last count is kept with its commit, so a new
// HEAD costs a walk of what differs from the last one rather than of the whole history.

#include "Concurrency/CancellationToken.h"

#include <QString>

#include <mutex>
#include <optional>

namespace brindlemoor {

struct RepositoryCore;

class LastCommitCount final {
public:
    struct Entry {
        QString oid;
        qint64 count = 0;
    };

    [[nodiscard]] std::optional<Entry> value() const
    {
        const std::lock_guard lock(m_mutex);
        return m_entry;
    }
    void store(Entry entry)
    {
        const std::lock_guard lock(m_mutex);
        m_entry = std::move(entry);
    }

private:
    mutable std::mutex m_mutex;
    std::optional<Entry> m_entry;
};

namespace CommitCount {

// The commits reachable from `oid`, which must name a commit; a count git cannot make throws its
// GitError.
[[nodiscard]] qint64 count(const RepositoryCore &core, const QString &oid, const CancellationToken &token);

} // namespace CommitCount

} // namespace brindlemoor

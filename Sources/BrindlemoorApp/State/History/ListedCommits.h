#pragma once
// The commits a history listing already holds, for a further page to skip the ones it repeats: one
// sorted 64-bit key a row, so a long listing costs 8 bytes a row and a page a search a row and one
// merge, where a set of the ids' texts made again for every page grew with the whole listing.

#include "History/CommitGraph.h"

#include <QList>

#include <vector>

namespace brindlemoor {

class ListedCommits final {
public:
    // Drops from `batch` the rows whose commit `rows` already lists or an earlier row of the batch
    // has; what stays is appended to `rows` next.
    void dropListed(const QList<CommitGraphRow> &rows, std::vector<CommitGraphRow> &batch);
    // The listing was emptied or replaced.
    void reset();

private:
    std::vector<quint64> m_keys; // sorted
    qsizetype m_rowCount = -1;   // the rows the keys stand for; -1: none
};

} // namespace brindlemoor

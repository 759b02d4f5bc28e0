#pragma once
// The history list's two entry points bound to one repository: a single commit read in the same
// record form as a history row, and one page of the history stream.

#include "Concurrency/CancellationToken.h"
#include "History/CommitGraph.h"
#include "History/HistoryLogStreamer.h"
#include "History/HistorySearch.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace brindlemoor {

class GitRunner;
struct RepositoryContext;

namespace HistoryQueries {

inline constexpr qint64 historyPageBatchSize = 256;

// Any revision that names a commit (a tag is peeled); none when git knows no such commit. Throws
// for a revision that is empty or begins with "-", and passes on the runner's errors without a
// finished command.
[[nodiscard]] std::optional<CommitRecord> commitRecord(const GitRunner &runner, const RepositoryContext &context,
                                                       const QString &oid, const CancellationToken &token = {});
// The output of the single-commit read: trailing NUL and LF bytes are not part of the record.
[[nodiscard]] std::optional<CommitRecord> parseCommitRecordOutput(QByteArrayView output);

// Returns at once; failures arrive through the stream.
[[nodiscard]] std::unique_ptr<HistoryPageStream>
streamHistoryPage(const RepositoryContext &context, std::shared_ptr<const GitRunner> runner,
                  const std::optional<QString> &ref, bool allRefs, const std::optional<HistorySearchQuery> &search,
                  bool firstParentOnly, bool sortByDate, qint64 skip, const std::optional<HistoryCursor> &cursor,
                  std::optional<qint64> maxCount, const CommitGraphLayoutEngine &layout);

} // namespace HistoryQueries

} // namespace brindlemoor

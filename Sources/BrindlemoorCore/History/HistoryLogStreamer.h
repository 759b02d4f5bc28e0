#pragma once
// The history list's engine: one git log run per page, read while git writes, each commit laid out
// into a graph row and delivered in batches, then a page result that says how to continue. Also the
// log record format and parser that the file history and single-commit lookups share.

#include "Concurrency/CancellationToken.h"
#include "Concurrency/Stream.h"
#include "Git/RepositoryContext.h"
#include "History/CommitGraph.h"
#include "History/HistorySearch.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brindlemoor {

class GitRunner;

// The reading ends of a page (or of an unpaged history): values in order, then the end or the page's
// error (a GitError when git failed). Dropping or cancelling one cancels the page and its git run.
using HistoryPageStream = Stream<HistoryStreamEvent>;
using HistoryRowStream = Stream<std::vector<CommitGraphRow>>;

// Everything one page asks for; passed by value to the page.
struct HistoryPageRequest {
    std::optional<QString> ref; // wins over allRefs
    bool allRefs = false; // local branches, tags and remote-tracking branches
    std::optional<HistorySearchQuery> search;
    bool firstParentOnly = false;
    bool sortByDate = false; // commit-date order instead of topological order
    qint64 skip = 0; // skip paging only
    std::optional<HistoryCursor> cursor; // where the previous page stopped
    std::optional<qint64> maxCount; // page size; none for no limit
    CommitGraphLayoutEngine layout; // lanes after the previous page, or a new engine
    // The authors the listing's earlier pages met (handed back by the previous page); none for a
    // pool of the page's own. A page uses it only while it runs, so the next page may take it after.
    std::shared_ptr<CommitAuthorPool> authors;
    qint64 batchSize = 256; // rows per batch after the first (which holds at most 64)

    bool operator==(const HistoryPageRequest &) const = default;
};

namespace CommitLogStreamer {

inline constexpr qint64 firstBatchLimit = 64;
inline constexpr qsizetype chunkSize = 65536;

// The format every history run asks for. With -z git ends every field with a NUL, so a record is
// eight NUL-ended fields: no byte a subject or a name can hold ends one early.
[[nodiscard]] QString logFormatArgument();
inline constexpr int recordFieldCount = 8;
// Where the record that `bytes` continues ends: the offset of its last NUL, or -1 when that is not
// in `bytes`. `fieldsSeen` counts the record's NULs read before `bytes` (0 at a record's start);
// it is updated either way, back to 0 once the record ends.
[[nodiscard]] qsizetype findRecordEnd(QByteArrayView bytes, int &fieldsSeen);
// The decoration filters of every log-like command: branches, remotes, tags and HEAD, never the
// undo engine's recovery refs.
[[nodiscard]] QStringList decorationArguments();

// A copy of a page's first batch of rows, handed over on the page's thread right after the batch
// is sent.
using FirstRowsTap = std::function<void(std::vector<CommitGraphRow>)>;

// Starts the page at once on the I/O pool; the stream buffers without bound, so a slow reader
// never holds git back.
[[nodiscard]] std::unique_ptr<HistoryPageStream> streamHistoryPage(const RepositoryContext &context,
                                                                   std::shared_ptr<const GitRunner> runner,
                                                                   HistoryPageRequest request,
                                                                   FirstRowsTap firstRows = {});

// The whole history (or its first maxCount commits) as row batches: one page with a new engine.
// `searchQuery` is parsed with the message scope as default.
[[nodiscard]] std::unique_ptr<HistoryRowStream> streamHistory(const RepositoryContext &context,
                                                              std::shared_ptr<const GitRunner> runner,
                                                              const std::optional<QString> &ref, bool allRefs,
                                                              const std::optional<QString> &searchQuery,
                                                              bool firstParentOnly, bool sortByDate,
                                                              std::optional<qint64> maxCount, qint64 batchSize);

[[nodiscard]] QStringList historyArguments(const std::optional<QString> &ref, bool allRefs,
                                           const std::optional<HistorySearchQuery> &search, bool firstParentOnly,
                                           bool sortByDate, qint64 skip, std::optional<qint64> maxCount,
                                           bool revisionsFromStdin);

[[nodiscard]] bool supportsCursorPaging(const std::optional<HistorySearchQuery> &search);

// One record's bytes without its last NUL; none when empty or short of the eight fields.
[[nodiscard]] std::optional<CommitRecord> parseRecord(QByteArrayView record);

[[nodiscard]] QStringList tipResolutionArguments(const std::optional<QString> &ref, bool allRefs,
                                                 bool includeDetachedHead);

} // namespace CommitLogStreamer

} // namespace brindlemoor

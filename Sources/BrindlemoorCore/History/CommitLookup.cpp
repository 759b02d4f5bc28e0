/*
 * Reads a single commit with a blocking git show and starts a page of the history stream. Both go
 * through CommitLogStreamer, so a looked-up commit is split into fields by the same format as a
 * history row. The single read waits for git, while the page only fills a request and leaves the
 * work to the stream.
 */
#include "History/CommitLookup.h"

#include "Git/GitOutputParsers.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "History/QueryArguments.h"

namespace brindlemoor {

std::optional<CommitRecord> HistoryQueries::parseCommitRecordOutput(QByteArrayView output)
{
    while (!output.isEmpty() && (output.back() == '\0' || output.back() == '\n'))
        output.chop(1);
    return CommitLogStreamer::parseRecord(output);
}

std::optional<CommitRecord> HistoryQueries::commitRecord(const GitRunner &runner, const RepositoryContext &context,
                                                         const QString &oid, const CancellationToken &token)
{
    // With -s git prints no diff after the record, which would otherwise run on into the subject.
    QStringList arguments{QStringLiteral("show"), QStringLiteral("-s"), QStringLiteral("-z")};
    // The history rows' decorations and format, so the record matches a row of the list.
    arguments << CommitLogStreamer::decorationArguments() << CommitLogStreamer::logFormatArgument();
    // The ^{commit} suffix matters for an annotated tag: git show would print the tag's own header
    // before the commit, and that is not in the record format.
    arguments << QStringLiteral("--end-of-options")
              << GitOutputParsers::validateOptionSafeRef(oid, QStringLiteral("commit")) + QStringLiteral("^{commit}")
              << QStringLiteral("--");
    const GitCommandResult result = runner.run(arguments, context.worktreeRoot, queryarguments::readOptions(true, token));
    if (!result.succeeded())
        return std::nullopt;
    return parseCommitRecordOutput(result.stdoutBytes);
}

std::unique_ptr<HistoryPageStream>
HistoryQueries::streamHistoryPage(const RepositoryContext &context, std::shared_ptr<const GitRunner> runner,
                                  const std::optional<QString> &ref, bool allRefs,
                                  const std::optional<HistorySearchQuery> &search, bool firstParentOnly,
                                  bool sortByDate, qint64 skip, const std::optional<HistoryCursor> &cursor,
                                  std::optional<qint64> maxCount, const CommitGraphLayoutEngine &layout)
{
    HistoryPageRequest request;
    request.ref = ref;
    request.allRefs = allRefs;
    request.search = search;
    request.firstParentOnly = firstParentOnly;
    request.sortByDate = sortByDate;
    // Without a search, a cursor wins and skip is not used; with a search the cursor is ignored
    // and skip applies.
    request.skip = skip;
    request.cursor = cursor;
    request.maxCount = maxCount;
    request.layout = layout;
    // Only an upper bound for the first batch, which the streamer may cut smaller.
    request.batchSize = historyPageBatchSize;
    return CommitLogStreamer::streamHistoryPage(context, std::move(runner), std::move(request));
}

} // namespace brindlemoor

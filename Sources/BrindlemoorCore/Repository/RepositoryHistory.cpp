/*
 * Turns questions about a repository's past into git commands and git's output into typed results.
 * Blame, log, show and diff commands start with the pinned configuration, add their own options
 * and end with "--" and any paths. The history rows are left to CommitLogStreamer, blame and file
 * history are parsed while git is still writing, and the other queries parse a finished result. A
 * comparison has two stages: compareRefs turns both sides into commit ids, and compareFileDiff
 * later takes that RefComparison to diff one file, so the two agree even if a branch has moved in
 * between.
 */
#include "Repository/RepositoryHistory.h"

#include "Concurrency/ChildTasks.h"
#include "Diff/DiffParser.h"
#include "Git/GitOutputParsers.h"
#include "Git/GitRunner.h"
#include "Git/PinnedOutput.h"
#include "History/CommitGraphMaintenance.h"
#include "History/CommitRecordParser.h"
#include "Repository/RepositoryCore.h"
#include "Repository/RepositoryStatus.h"

#include <algorithm>

namespace brindlemoor {

namespace {

// Puts a ref in curly quotes for an error message, so blanks at its ends can be seen.
QString quoted(const QString &ref)
{
    return QStringLiteral("\u201C") + ref + QStringLiteral("\u201D");
}

} // namespace

std::unique_ptr<HistoryRowStream> RepositoryHistory::streamHistory(const std::optional<QString> &ref, bool allRefs,
                                                                   const std::optional<QString> &searchQuery,
                                                                   bool firstParentOnly, bool sortByDate,
                                                                   std::optional<qint64> maxCount) const
{
    // The arguments go on as given; only the batch size is added here, the same constant that
    // streamHistoryPage uses.
    return CommitLogStreamer::streamHistory(m_core.context, m_core.runner, ref, allRefs, searchQuery, firstParentOnly,
                                            sortByDate, maxCount, historyBatchSize);
}

std::unique_ptr<HistoryPageStream>
RepositoryHistory::streamHistoryPage(const std::optional<QString> &ref, bool allRefs,
                                     const std::optional<HistorySearchQuery> &search, bool firstParentOnly,
                                     bool sortByDate, qint64 skip, const std::optional<HistoryCursor> &cursor,
                                     std::optional<qint64> maxCount, const CommitGraphLayoutEngine &layout,
                                     std::shared_ptr<CommitAuthorPool> authors) const
{
    // Designated initialisers must keep the order in which HistoryPageRequest declares its
    // members. `authors` came in by value, so it is moved on and this call keeps no share of the
    // pool.
    return CommitLogStreamer::streamHistoryPage(m_core.context, m_core.runner,
                                                HistoryPageRequest{.ref = ref,
                                                                   .allRefs = allRefs,
                                                                   .search = search,
                                                                   .firstParentOnly = firstParentOnly,
                                                                   .sortByDate = sortByDate,
                                                                   .skip = skip,
                                                                   .cursor = cursor,
                                                                   .maxCount = maxCount,
                                                                   .layout = layout,
                                                                   .authors = std::move(authors),
                                                                   .batchSize = historyBatchSize});
}

std::optional<CommitRecord> RepositoryHistory::commitRecord(const QString &oid, const CancellationToken &token) const
{
    QStringList arguments = PinnedOutput::configuration();
    // "-s" leaves out the patch, so the output is the formatted record alone, and "-z" ends it
    // with a NUL instead of a line feed.
    arguments << QStringLiteral("show") << QStringLiteral("-s") << QStringLiteral("-z") << PinnedOutput::logOptions();
    // The history rows' decorations and format, so the record matches a row of the list.
    arguments << CommitLogStreamer::decorationArguments() << CommitLogStreamer::logFormatArgument();
    // The "^{commit}" suffix peels a tag to its commit: v1 is asked for as v1^{commit}. Without it
    // git show would print an annotated tag's own text ahead of the commit, and the parser would
    // not start at a record. The closing "--" keeps git from looking for a path of that name.
    arguments << QStringLiteral("--end-of-options")
              << GitOutputParsers::validateOptionSafeRef(oid, QStringLiteral("commit")) + QStringLiteral("^{commit}")
              << QStringLiteral("--");
    // An unknown id, one that names no commit and an empty repository all exit non-zero.
    const GitCommandResult result = m_core.run(arguments, GitRunOptions::probe(token));
    if (!result.succeeded())
        return std::nullopt;
    return CommitRecordParser::parse(result.stdoutBytes);
}

// Feeds git's output to a streaming parser and returns the document once the run has ended without
// being cancelled. With no revision git blames the file as it is in the worktree, lines not yet
// committed included.
BlameDocument RepositoryHistory::blame(const QString &path, const std::optional<QString> &revision,
                                       bool ignoreWhitespace, bool detectMoves, const CancellationToken &token) const
{
    QStringList arguments = PinnedOutput::configuration();
    arguments << QStringLiteral("blame") << QStringLiteral("--porcelain") << PinnedOutput::blameOptions();
    // With "-w" a commit that only re-indented a line is passed over, and the line is credited to
    // an earlier commit.
    if (ignoreWhitespace)
        arguments.append(QStringLiteral("-w"));
    // "-M" finds lines moved or copied within the same file; it does not search other files.
    if (detectMoves)
        arguments.append(QStringLiteral("-M"));
    // git blame reads "--end-of-options REV -- PATH" wrongly, so the guard alone keeps the revision
    // from being taken as an option.
    if (revision)
        arguments.append(GitOutputParsers::validateOptionSafeRef(*revision, QStringLiteral("revision")));
    // The "--" has to come before the path, so that a file named like a branch is still read as a
    // path.
    arguments << QStringLiteral("--") << path;

    // Parsed as git writes it, so the porcelain text is never held whole.
    GitStreamOptions options;
    options.literalPathspecs = true;
    options.logToTranscript = false;
    // The parser lives outside the callback because a chunk can end in the middle of a line, and
    // what was read so far has to last until the next one.
    BlameParser::Streaming parse(path, revision);
    m_core.runner->runStreaming(arguments, m_core.context.worktreeRoot, options, token, [&](QByteArrayView chunk) {
        parse.append(chunk);
        return true;
    });
    // A cancelled run ends early without a failure; its part of the blame is no answer.
    token.throwIfCancelled();
    return parse.finish();
}

// Lists the commits that touched one path, back through its renames. A command that fails gives an
// empty list, a cancelled or timed-out one throws. `first` is served from inside the run, so its
// callback has to return before more of git's output is parsed.
QList<FileHistoryEntry> RepositoryHistory::fileHistory(const QString &path, const QString &revision,
                                                       std::optional<qint64> maxCount, const CancellationToken &token,
                                                       const FileHistoryFirstEntries &first) const
{
    QStringList arguments = PinnedOutput::configuration();
    // "--follow" carries on under the old name when the file was renamed, and git accepts it for
    // exactly one path. "--name-status" adds what happened to the file in each commit and, for a
    // rename, both names. "-z" keeps unusual characters in those names unquoted.
    arguments << QStringLiteral("log") << QStringLiteral("--follow") << QStringLiteral("--name-status")
              << QStringLiteral("-z") << PinnedOutput::logOptions() << PinnedOutput::listingOptions()
              << CommitLogStreamer::decorationArguments() << CommitLogStreamer::logFormatArgument();
    if (maxCount)
        arguments << QStringLiteral("-n") << QString::number(*maxCount);
    arguments << QStringLiteral("--end-of-options")
              << GitOutputParsers::validateOptionSafeRef(revision, QStringLiteral("revision")) << QStringLiteral("--")
              << path;

    // Parsed as git writes it (git writes each commit as it finds it), so the first entries can be
    // shown while git looks for the rest.
    GitStreamOptions options;
    // A file name may hold "*" or "["; taken literally, such a character stands for itself and
    // does not form a pattern that matches other files.
    options.literalPathspecs = true;
    options.logToTranscript = false;
    options.timeoutSeconds = GitTimeout::automatic().resolved(true);
    FileHistoryParser::Streaming parse(path);
    // Starting as true switches the early hand-over off when there is no callback or no entries
    // were asked for, so the callback below needs just one test.
    bool firstHandedOver = !first.reached || first.count <= 0;
    try {
        m_core.runner->runStreaming(arguments, m_core.context.worktreeRoot, options, token, [&](QByteArrayView chunk) {
            parse.append(chunk);
            // A chunk can complete several entries at once, so the count may be passed without
            // being met exactly. With a count of 50 and a chunk that takes the list from 40 to 63,
            // `reached` gets the first 50. The flag is set before the call, which keeps it to one
            // call per history.
            if (!firstHandedOver && parse.entries().size() >= first.count) {
                firstHandedOver = true;
                first.reached(parse.entries().first(first.count));
            }
            return true;
        });
    } catch (const GitError &error) {
        // No such path, ref or revision, or an empty repository; a run past its time limit is a failure.
        if (error.kind() != GitError::Kind::commandFailed)
            throw;
        // Cancellation is checked before the failure is turned into an empty list, or a cancelled
        // request would look like a file without history.
        token.throwIfCancelled();
        return {};
    }
    // A cancelled run can also return normally, and its partial list must not pass for the whole
    // history.
    token.throwIfCancelled();
    return parse.finish();
}

// Walks the ref's reflog with git log and, if that fails, asks a second command whether there is a
// reflog at all. That tells "nothing recorded" from a real failure, since the exit status of the
// log does not.
QList<ReflogEntry> RepositoryHistory::reflog(const QString &ref, qint64 maxCount, const CancellationToken &token) const
{
    // "-g" lists reflog entries instead of ancestors, newest first, so `maxCount` keeps the latest
    // ones. The format string belongs to ReflogParser, which has to read the same fields back.
    const QStringList arguments = PinnedOutput::configuration() +
                                  QStringList{QStringLiteral("log"), QStringLiteral("-g"), QStringLiteral("-z")} +
                                  PinnedOutput::logOptions() +
                                  QStringList{QStringLiteral("--format=") + QLatin1String(ReflogParser::prettyFormat),
                                              QStringLiteral("-n"), QString::number(maxCount),
                                              QStringLiteral("--end-of-options"),
                                              GitOutputParsers::validateOptionSafeRef(ref, QStringLiteral("ref")),
                                              QStringLiteral("--")};
    const GitCommandResult result = m_core.run(arguments, GitRunOptions::probe(token));
    if (result.succeeded())
        return ReflogParser::parse(result.stdoutBytes);
    // A ref that has no reflog yet (an unborn HEAD) has no entries; any other failure is reported.
    const GitCommandResult exists = m_core.run(
        {QStringLiteral("reflog"), QStringLiteral("exists"), QStringLiteral("--end-of-options"), ref},
        GitRunOptions::probe(token));
    if (!exists.succeeded())
        return {};
    // The reflog is there, so the log failed for another reason; the error carries the result of
    // the log, not that of the check.
    throw GitError::commandFailed(result);
}

// Turns what the user typed into a commit id, or throws. "main" is tried as refs/heads/main and
// then as main; "refs/tags/v1" is already a full name and goes straight to the second step. A tag,
// a remote branch or an id finds no branch in the first step and is resolved by the second.
QString RepositoryHistory::resolveCompareRef(const QString &ref, const CancellationToken &token) const
{
    const QString trimmed = ref.trimmed();
    // ".." would turn one ref into a range.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('-')) || trimmed.contains(QLatin1String("..")))
        throw GitError::invalidRef(quoted(ref) + QStringLiteral(" is not a valid ref to compare."));
    // A branch's name means the branch, where git would take a tag of that name first.
    std::optional<QString> oid;
    if (!trimmed.startsWith(QLatin1String("refs/")))
        oid = m_core.resolveCommitOID(QStringLiteral("refs/heads/") + trimmed, token);
    if (!oid)
        oid = m_core.resolveCommitOID(trimmed, token);
    if (!oid)
        throw GitError::operationFailed(quoted(trimmed) +
                                        QStringLiteral(" does not name a commit in this repository."));
    return *oid;
}

// Resolves both names, finds the merge base, then reads the commit log and two file listings at
// the same time. The commands after the first step use ids, so a branch that moves meanwhile
// cannot make the commits and the files disagree.
RefComparison RepositoryHistory::compareRefs(const QString &base, const QString &head, RefCompareMode mode,
                                             qint64 maxCommits, const CancellationToken &token,
                                             const std::function<void(const RefComparison &)> &commitsListed) const
{
    // Git takes a negative count as no limit. With 0 the log below still asks for one commit,
    // which is then dropped: both lists are empty and the truncated flag tells whether there was
    // anything to list.
    maxCommits = std::max<qint64>(maxCommits, 0);
    RefComparison comparison;
    comparison.base = base;
    comparison.head = head;
    comparison.mode = mode;
    {
        ChildTasks resolutions(token);
        const auto baseTask =
            resolutions.spawn([&](const CancellationToken &child) { return resolveCompareRef(base, child); });
        const auto headTask =
            resolutions.spawn([&](const CancellationToken &child) { return resolveCompareRef(head, child); });
        comparison.baseOID = resolutions.await(baseTask);
        comparison.headOID = resolutions.await(headTask);
    }

    const GitCommandResult mergeBaseResult =
        m_core.run({QStringLiteral("merge-base"), comparison.baseOID, comparison.headOID}, GitRunOptions::probe(token));
    // Unrelated histories make merge-base exit non-zero, which becomes an empty string here. For
    // three dots that is an error, as there is nothing to diff from; for two dots `mergeBaseOID`
    // just stays unset.
    const QString mergeBase = mergeBaseResult.succeeded() ? mergeBaseResult.stdoutString().trimmed() : QString();
    if (mode == RefCompareMode::threeDot && mergeBase.isEmpty())
        throw GitError::operationFailed(
            quoted(base) + QStringLiteral(" and ") + quoted(head) +
            QStringLiteral(" share no common ancestor. Use A..B to diff the trees directly."));
    if (!mergeBase.isEmpty())
        comparison.mergeBaseOID = mergeBase;

    // "A...B" names the commits reachable from one side but not from both. Both modes list these;
    // the mode changes only which trees are diffed.
    const QString symmetricRange = comparison.baseOID + QStringLiteral("...") + comparison.headOID;
    // For three dots git diffs the merge base against the head.
    const QStringList revisions = mode == RefCompareMode::twoDot ? QStringList{comparison.baseOID, comparison.headOID}
                                                                 : QStringList{symmetricRange};
    // "--left-right" marks the side each commit comes from, which lets one log fill both lists.
    // One commit more than allowed is asked for, to learn whether there are more: with a limit of
    // 100, 101 commits mean the list was cut and 100 mean it is complete.
    const QStringList logArguments = PinnedOutput::configuration() + QStringList{QStringLiteral("log")} +
                                     PinnedOutput::logOptions() +
                                     QStringList{QStringLiteral("--left-right"),
                                                 QStringLiteral("--format=") +
                                                     QLatin1String(CompareLogParser::prettyFormat),
                                                 QStringLiteral("--max-count=") + QString::number(maxCommits + 1),
                                                 symmetricRange, QStringLiteral("--")};
    // The two listings differ in one option and share the revisions, so they describe the same set
    // of files.
    const auto diffArguments = [&](const QString &listing) {
        return PinnedOutput::configuration() + QStringList{QStringLiteral("diff")} + PinnedOutput::listingOptions() +
               QStringList{listing, QStringLiteral("-z")} + revisions + QStringList{QStringLiteral("--")};
    };

    ChildTasks reads(token);
    const auto read = [&](const QStringList &arguments) {
        // `arguments` is captured by value because it is often a temporary that is gone once
        // `read` returns, while the task may still be running.
        return reads.spawn([this, arguments](const CancellationToken &child) {
            return m_core.run(arguments, GitRunOptions::read(child));
        });
    };
    const auto logTask = read(logArguments);
    const auto statisticsTask = read(diffArguments(QStringLiteral("--numstat")));
    const auto statusesTask = read(diffArguments(QStringLiteral("--name-status")));

    // The log is awaited first, so the commits can be handed over without waiting for the
    // listings.
    CompareLogParser::Sides sides = CompareLogParser::parse(reads.await(logTask).stdoutString());
    if (sides.left.size() + sides.right.size() > maxCommits) {
        // The log returned at most one commit too many, so dropping a single one restores the
        // limit. With a limit of 3, two commits on each side make 4, and the tie takes the last
        // one from the left. The longer side is never empty here, as the total is at least 1.
        QList<CompareCommit> &longer = sides.left.size() >= sides.right.size() ? sides.left : sides.right;
        longer.removeLast();
        comparison.commitsTruncated = true;
    }
    comparison.commitsOnlyInBase = std::move(sides.left);
    comparison.commitsOnlyInHead = std::move(sides.right);
    // The file statistics of a long range take many times as long as its log.
    if (commitsListed)
        commitsListed(comparison);

    // The statuses are needed first even though they were started last: numstat gives line counts
    // but not what happened to a file, so its parser takes the status map as well.
    const NameStatusMap statusMap = GitOutputParsers::parseNameStatusZ(reads.await(statusesTask).stdoutBytes);
    comparison.files = GitOutputParsers::parseNumstatZ(reads.await(statisticsTask).stdoutBytes, statusMap);
    return comparison;
}

// Diffs one file between the commits that the comparison has already fixed. Two dots start from
// the base itself, three dots from the merge base, matching the file list of compareRefs.
DiffDocument RepositoryHistory::compareFileDiff(const RefComparison &comparison, const QString &path,
                                                const std::optional<QString> &oldPath, const DiffOptions &options,
                                                qint64 maxBytes, const CancellationToken &token) const
{
    QString oldRevision = comparison.baseOID;
    if (comparison.mode == RefCompareMode::threeDot) {
        if (!comparison.mergeBaseOID)
            throw GitError::operationFailed(QStringLiteral("No merge-base for a three-dot comparison."));
        oldRevision = *comparison.mergeBaseOID;
    }
    QStringList arguments = PinnedOutput::configuration();
    arguments << QStringLiteral("diff") << PinnedOutput::patchOptions() << options.diffArguments() << oldRevision
              << comparison.headOID << QStringLiteral("--");
    // For a renamed file both paths are needed. Limited to the new path alone, git would not see
    // the old file and would show the new one as wholly added.
    if (oldPath && *oldPath != path)
        arguments << *oldPath;
    arguments << path;
    return DiffParser::parse(m_core.run(arguments, GitRunOptions::read(token).cappedAt(maxBytes)), false);
}

// Supplies the two git steps, counting and writing, as callbacks; CommitGraphMaintenance decides
// with the threshold and the age whether they are needed.
bool RepositoryHistory::ensureCommitGraphIfBeneficial(qint64 threshold, double maxAge, const CancellationToken &token,
                                                      std::optional<qint64> headCommitCount) const
{
    const auto countHeadCommits = [this, headCommitCount](const CancellationToken &t) {
        return headCommitCount ? *headCommitCount : m_status.commitCount(QStringLiteral("HEAD"), t);
    };
    // Outside the transcript: maintenance the user did not ask for.
    const auto writeCommitGraph = [this](const CancellationToken &t) {
        // "--reachable" covers the commits of all refs, not just HEAD, and "--changed-paths"
        // stores filters that speed up the log of a single path. A failed write is allowed and
        // comes back as false, since history works without the graph.
        return m_core
            .run({QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable"),
                  QStringLiteral("--changed-paths")},
                 GitRunOptions::write(t).allowingFailure().inTranscript(false))
            .succeeded();
    };
    return CommitGraphMaintenance::ensureCommitGraphIfBeneficial(m_core.context, *m_core.coordinator, countHeadCommits,
                                                                 writeCommitGraph, threshold, maxAge, token);
}

std::optional<QDateTime> RepositoryHistory::commitGraphModificationDate() const
{
    return CommitGraphMaintenance::commitGraphModificationDate(m_core.context);
}

} // namespace brindlemoor

#include "History/RefComparison.h"

#include "Concurrency/ChildTasks.h"
#include "Diff/DiffParser.h"
#include "Git/GitCommandResult.h"
#include "Git/GitOutputParsers.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "History/QueryArguments.h"

#include <algorithm>

namespace brindlemoor {

namespace {

QString quoted(const QString &ref)
{
    return QStringLiteral("\u201C") + ref + QStringLiteral("\u201D");
}

GitCommandResult runRead(const GitRunner &runner, const RepositoryContext &context, const QStringList &arguments,
                         bool allowFailure, const CancellationToken &token,
                         std::optional<qint64> maxStdoutBytes = std::nullopt)
{
    GitRunOptions options = queryarguments::readOptions(allowFailure, token);
    options.maxStdoutBytes = maxStdoutBytes;
    return runner.run(arguments, context.worktreeRoot, options);
}

} // namespace

QString rawValue(RefCompareMode mode)
{
    return mode == RefCompareMode::threeDot ? QStringLiteral("threeDot") : QStringLiteral("twoDot");
}

std::optional<RefCompareMode> refCompareModeFromRawValue(QStringView raw)
{
    for (const RefCompareMode mode : allRefCompareModes()) {
        if (raw == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

QString separator(RefCompareMode mode)
{
    return mode == RefCompareMode::threeDot ? QStringLiteral("...") : QStringLiteral("..");
}

QString title(RefCompareMode mode)
{
    return mode == RefCompareMode::threeDot ? QStringLiteral("A...B (since merge-base)")
                                            : QStringLiteral("A..B (direct tree diff)");
}

const std::array<RefCompareMode, 2> &allRefCompareModes()
{
    static const std::array<RefCompareMode, 2> all{RefCompareMode::threeDot, RefCompareMode::twoDot};
    return all;
}

qint64 RefComparison::totalAdditions() const
{
    qint64 total = 0;
    for (const CommitFileStat &file : files)
        total += file.additions;
    return total;
}

qint64 RefComparison::totalDeletions() const
{
    qint64 total = 0;
    for (const CommitFileStat &file : files)
        total += file.deletions;
    return total;
}

CompareLogParser::Sides CompareLogParser::parse(const QString &output)
{
    Sides sides;
    const auto isLineBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    for (QStringView piece : QStringView(output).split(QChar(0x1E), Qt::SkipEmptyParts)) {
        while (!piece.isEmpty() && isLineBreak(piece.front()))
            piece = piece.sliced(1);
        while (!piece.isEmpty() && isLineBreak(piece.back()))
            piece.chop(1);
        if (piece.isEmpty())
            continue;
        const QList<QStringView> fields = piece.split(QChar(0x1F));
        if (fields.size() < 6)
            continue;
        CompareCommit commit{fields[1].toString(), fields[2].toString(), fields[5].toString(), fields[3].toString(),
                             queryarguments::dateFromSeconds(fields[4].toUtf8())};
        if (fields[0] == QLatin1String("<"))
            sides.left.append(std::move(commit));
        else
            sides.right.append(std::move(commit));
    }
    return sides;
}

QString HistoryQueries::resolveCompareRef(const GitRunner &runner, const RepositoryContext &context,
                                          const QString &ref, const CancellationToken &token)
{
    const QString trimmed = ref.trimmed();
    // ".." would turn one ref into a range.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('-')) || trimmed.contains(QLatin1String("..")))
        throw GitError::invalidBranchName(quoted(ref) + QStringLiteral(" is not a valid ref to compare."));
    const GitCommandResult result =
        runRead(runner, context,
                {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                 QStringLiteral("--end-of-options"), trimmed + QStringLiteral("^{commit}")},
                true, token);
    const QString oid = result.stdoutString().trimmed();
    if (!result.succeeded() || oid.isEmpty())
        throw GitError::operationFailed(quoted(trimmed) + QStringLiteral(" does not name a commit in this repository."));
    return oid;
}

RefComparison HistoryQueries::compareRefs(const GitRunner &runner, const RepositoryContext &context,
                                          const QString &base, const QString &head, RefCompareMode mode,
                                          qint64 maxCommits, const CancellationToken &token)
{
    maxCommits = std::max<qint64>(maxCommits, 0);
    RefComparison comparison;
    comparison.base = base;
    comparison.head = head;
    comparison.mode = mode;
    {
        ChildTasks resolutions(token);
        const auto baseTask = resolutions.spawn(
            [&](const CancellationToken &child) { return resolveCompareRef(runner, context, base, child); });
        const auto headTask = resolutions.spawn(
            [&](const CancellationToken &child) { return resolveCompareRef(runner, context, head, child); });
        comparison.baseOID = resolutions.await(baseTask);
        comparison.headOID = resolutions.await(headTask);
    }

    const GitCommandResult mergeBaseResult =
        runRead(runner, context, {QStringLiteral("merge-base"), comparison.baseOID, comparison.headOID}, true, token);
    const QString mergeBase = mergeBaseResult.succeeded() ? mergeBaseResult.stdoutString().trimmed() : QString();
    if (mode == RefCompareMode::threeDot && mergeBase.isEmpty())
        throw GitError::operationFailed(quoted(base) + QStringLiteral(" and ") + quoted(head)
                                        + QStringLiteral(" share no common ancestor. Use A..B to diff the trees directly."));
    if (!mergeBase.isEmpty())
        comparison.mergeBaseOID = mergeBase;

    const QString symmetricRange = comparison.baseOID + QStringLiteral("...") + comparison.headOID;
    // For three dots git diffs the merge base against the head.
    const QStringList revisions = mode == RefCompareMode::twoDot ? QStringList{comparison.baseOID, comparison.headOID}
                                                                 : QStringList{symmetricRange};
    const QStringList logArguments{QStringLiteral("log"),
                                   QStringLiteral("--left-right"),
                                   QStringLiteral("--no-color"),
                                   QStringLiteral("--format=") + QLatin1String(CompareLogParser::prettyFormat),
                                   QStringLiteral("--max-count=") + QString::number(maxCommits + 1),
                                   symmetricRange,
                                   QStringLiteral("--")};
    const auto diffArguments = [&](const QString &listing) {
        return QStringList{QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("diff"),
                           QStringLiteral("-M"), QStringLiteral("--no-ext-diff"), listing, QStringLiteral("-z")}
               + revisions + QStringList{QStringLiteral("--")};
    };
    const QStringList numstatArguments = diffArguments(QStringLiteral("--numstat"));
    const QStringList nameStatusArguments = diffArguments(QStringLiteral("--name-status"));

    ChildTasks reads(token);
    const auto run = [&](const QStringList &arguments) {
        return reads.spawn(
            [&runner, &context, arguments](const CancellationToken &child) {
                return runRead(runner, context, arguments, false, child);
            });
    };
    const auto logTask = run(logArguments);
    const auto statisticsTask = run(numstatArguments);
    const auto statusesTask = run(nameStatusArguments);

    CompareLogParser::Sides sides = CompareLogParser::parse(reads.await(logTask).stdoutString());
    if (sides.left.size() + sides.right.size() > maxCommits) {
        QList<CompareCommit> &longer = sides.left.size() >= sides.right.size() ? sides.left : sides.right;
        longer.removeLast();
        comparison.commitsTruncated = true;
    }
    comparison.commitsOnlyInBase = std::move(sides.left);
    comparison.commitsOnlyInHead = std::move(sides.right);

    const NameStatusMap statusMap = GitOutputParsers::parseNameStatusZ(reads.await(statusesTask).stdoutBytes);
    comparison.files = GitOutputParsers::parseNumstatZ(reads.await(statisticsTask).stdoutBytes, statusMap);
    return comparison;
}

DiffDocument HistoryQueries::compareFileDiff(const GitRunner &runner, const RepositoryContext &context,
                                             const RefComparison &comparison, const QString &path,
                                             const std::optional<QString> &oldPath, const DiffOptions &options,
                                             qint64 maxBytes, const CancellationToken &token)
{
    QString oldRevision = comparison.baseOID;
    if (comparison.mode == RefCompareMode::threeDot) {
        if (!comparison.mergeBaseOID)
            throw GitError::operationFailed(QStringLiteral("No merge-base for a three-dot comparison."));
        oldRevision = *comparison.mergeBaseOID;
    }
    QStringList arguments{QStringLiteral("-c"),      QStringLiteral("core.quotePath=false"),
                          QStringLiteral("-c"),      QStringLiteral("diff.noprefix=false"),
                          QStringLiteral("diff"),    QStringLiteral("-M"),
                          QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff")};
    arguments << options.diffArguments() << oldRevision << comparison.headOID << QStringLiteral("--");
    if (oldPath && *oldPath != path)
        arguments << *oldPath;
    arguments << path;
    const GitCommandResult result = runRead(runner, context, arguments, false, token, maxBytes);
    return DiffParser::parse(result, false);
}

} // namespace brindlemoor

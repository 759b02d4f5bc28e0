#include "Repository/CommitCount.h"

#include "Git/GitCommandResult.h"
#include "Git/GitOutputParsers.h"
#include "Repository/RepositoryCore.h"
#include "Repository/RepositoryParsers.h"

namespace brindlemoor::CommitCount {

namespace {

// Counted from the last count: with L the commits only the last commit reaches and R those only
// the new one reaches, the new count is last - L + R, whether the new commit descends from the last
// one, was reset back to one of its ancestors, or was rewritten. Nothing when git cannot compare
// them (the last commit may be gone since).
std::optional<qint64> countFromLast(const RepositoryCore &core, const LastCommitCount::Entry &last, const QString &oid,
                                    const CancellationToken &token)
{
    if (last.oid.isEmpty() || last.oid.startsWith(QLatin1Char('-')) || oid.startsWith(QLatin1Char('-')))
        return std::nullopt;
    const GitCommandResult result =
        core.run({QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
                  last.oid + QStringLiteral("...") + oid, QStringLiteral("--")},
                 GitRunOptions::read(token).allowingFailure());
    if (!result.succeeded())
        return std::nullopt;
    const auto sides = RepositoryParsers::parseLeftRightCount(result.stdoutString());
    if (!sides || sides->ahead > last.count)
        return std::nullopt;
    return last.count - sides->ahead + sides->behind;
}

qint64 countFromNothing(const RepositoryCore &core, const QString &oid, const CancellationToken &token)
{
    const GitCommandResult result =
        core.run({QStringLiteral("rev-list"), QStringLiteral("--count"), oid, QStringLiteral("--")},
                 GitRunOptions::read(token));
    const QString text = result.stdoutString().trimmed();
    const auto count = GitOutputParsers::parseDecimal(text);
    if (!count)
        throw GitError::operationFailed(QStringLiteral("git rev-list --count printed no number: '%1'.").arg(text));
    return *count;
}

} // namespace

qint64 count(const RepositoryCore &core, const QString &oid, const CancellationToken &token)
{
    const QString key = QStringLiteral("count:") + oid;
    if (const auto cached = core.revListCountCache.value(key); cached && !cached->isEmpty())
        return cached->first();
    std::optional<qint64> counted;
    if (const auto last = core.lastCommitCount.value())
        counted = last->oid == oid ? last->count : countFromLast(core, *last, oid, token);
    if (!counted)
        counted = countFromNothing(core, oid, token);
    core.revListCountCache.store({*counted}, key);
    core.lastCommitCount.store({oid, *counted});
    return *counted;
}

} // namespace brindlemoor::CommitCount

// Status, counts and the current branch of GitRepositoryService.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"
#include "Git/RepositoryOperationState.h"

namespace brindlemoor {

RepositoryStatusSnapshot GitRepositoryService::status(bool includeIgnored, const CancellationToken &token) const
{
    // Ahead and behind are left to the count cache, so an unchanged HEAD and upstream cost no walk.
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("core.quotePath=false"),
                          QStringLiteral("status"),
                          QStringLiteral("--porcelain=v2"),
                          QStringLiteral("--branch"),
                          QStringLiteral("--no-ahead-behind"),
                          QStringLiteral("--untracked-files=all"),
                          QStringLiteral("-z")};
    if (includeIgnored)
        arguments.append(QStringLiteral("--ignored=traditional"));
    const GitCommandResult result = runRead(arguments, false, token);

    RepositoryStatusSnapshot snapshot = GitStatusParser::parse(result.stdoutBytes);
    // The worktree's own git directory, so a linked worktree reports its own merge or rebase.
    snapshot.operation = RepositoryOperationState::detect(m_context.gitDir);
    if (snapshot.headOID && snapshot.branchName && snapshot.upstreamName) {
        if (const auto upstream = resolveCommitOID(QStringLiteral("HEAD@{upstream}"), token)) {
            const AheadBehind counts = aheadBehind(*snapshot.headOID, *upstream, token);
            snapshot.aheadCount = counts.ahead;
            snapshot.behindCount = counts.behind;
        }
    }
    return snapshot;
}

std::optional<QString> GitRepositoryService::currentBranchFullRef(const CancellationToken &token) const
{
    const GitCommandResult result =
        runRead({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")}, true, token);
    if (result.exitCode != 0 || result.terminationSignal)
        return std::nullopt;
    const QString ref = result.stdoutString().trimmed();
    if (ref.isEmpty())
        return std::nullopt;
    return ref;
}

std::optional<QString> GitRepositoryService::resolveCommitOID(const QString &ref, const CancellationToken &token) const
{
    try {
        // --end-of-options: a ref from a caller can never be taken for an option.
        const GitCommandResult result =
            runRead({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                     QStringLiteral("--end-of-options"), ref + QStringLiteral("^{commit}")},
                    true, token);
        if (!result.succeeded())
            return std::nullopt;
        const QString oid = result.stdoutString().trimmed();
        if (oid.isEmpty())
            return std::nullopt;
        return oid;
    } catch (...) {
        return std::nullopt;
    }
}

qint64 GitRepositoryService::commitCount(const QString &ref, const CancellationToken &token) const
{
    const auto oid = resolveCommitOID(ref, token);
    if (!oid)
        return 0;
    const QString key = QStringLiteral("count:") + *oid;
    if (const auto cached = m_revListCountCache.value(key); cached && !cached->isEmpty())
        return cached->first();
    try {
        const GitCommandResult result =
            runRead({QStringLiteral("rev-list"), QStringLiteral("--count"), *oid, QStringLiteral("--")}, true, token);
        const auto count = GitOutputParsers::parseDecimal(result.stdoutString().trimmed());
        if (!count)
            return 0;
        m_revListCountCache.store({*count}, key);
        return *count;
    } catch (...) {
        return 0;
    }
}

AheadBehind GitRepositoryService::aheadBehind(const QString &headOID, const QString &upstreamOID,
                                              const CancellationToken &token) const
{
    const QString range = headOID + QStringLiteral("...") + upstreamOID;
    const QString key = QStringLiteral("ab:") + range;
    if (const auto cached = m_revListCountCache.value(key); cached && cached->size() >= 2)
        return AheadBehind{cached->at(0), cached->at(1)};
    if (headOID == upstreamOID) {
        m_revListCountCache.store({0, 0}, key);
        return {};
    }
    // Ids normally come from git itself; anything git could read as an option is never passed on.
    if (headOID.isEmpty() || upstreamOID.isEmpty() || headOID.startsWith(QLatin1Char('-')) ||
        upstreamOID.startsWith(QLatin1Char('-')))
        return {};
    try {
        const GitCommandResult result = runRead(
            {QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"), range,
             QStringLiteral("--")},
            true, token);
        if (!result.succeeded())
            return {};
        const auto counts = RepositoryParsers::parseLeftRightCount(result.stdoutString());
        if (!counts)
            return {};
        m_revListCountCache.store({counts->ahead, counts->behind}, key);
        return *counts;
    } catch (...) {
        return {};
    }
}

} // namespace brindlemoor

#include "Repository/RepositoryStatus.h"

#include "Concurrency/ChildTasks.h"
#include "Git/PinnedOutput.h"
#include "Git/RepositoryOperationState.h"
#include "Repository/CommitCount.h"
#include "Repository/RepositoryCore.h"
#include "Repository/RepositoryParsers.h"

namespace brindlemoor {

RepositoryStatusSnapshot RepositoryStatus::status(bool includeIgnored, const CancellationToken &token) const
{
    // Ahead and behind are left to the count cache, so an unchanged HEAD and upstream cost no walk.
    QStringList arguments = PinnedOutput::configuration();
    arguments << QStringLiteral("status") << QStringLiteral("--porcelain=v2") << QStringLiteral("--branch")
              << QStringLiteral("--no-ahead-behind") << QStringLiteral("--untracked-files=all") << QStringLiteral("-z")
              << PinnedOutput::statusOptions();
    if (includeIgnored)
        arguments.append(QStringLiteral("--ignored=traditional"));
    // Only the status says whether there is an upstream, but looking it up beside the status costs
    // less than one more run after it; a lookup that is not needed is dropped with the scope.
    ChildTasks tasks(token);
    const auto upstreamLookup = tasks.spawn([this](const CancellationToken &t) {
        return m_core.resolveCommitOID(QStringLiteral("HEAD@{upstream}"), t);
    });
    const GitCommandResult result = m_core.run(arguments, GitRunOptions::read(token));

    RepositoryStatusSnapshot snapshot = GitStatusParser::parse(result.stdoutBytes);
    // The worktree's own git directory, so a linked worktree reports its own merge or rebase.
    snapshot.operation = RepositoryOperationState::detect(m_core.context.gitDir);
    if (snapshot.headOID && snapshot.branchName && snapshot.upstreamName) {
        if (const auto upstream = tasks.await(upstreamLookup)) {
            const AheadBehind counts = aheadBehind(*snapshot.headOID, *upstream, token);
            snapshot.aheadCount = counts.ahead;
            snapshot.behindCount = counts.behind;
        }
    }
    return snapshot;
}

std::optional<QString> RepositoryStatus::currentBranchFullRef(const CancellationToken &token) const
{
    return m_core.currentBranchFullRef(token);
}

qint64 RepositoryStatus::commitCount(const QString &ref, const CancellationToken &token) const
{
    // A ref that names no commit (an unborn branch among them) has no commits.
    const auto oid = m_core.resolveCommitOID(ref, token);
    if (!oid)
        return 0;
    // The commit exists, so a count that fails is a fault to report, not a zero.
    return CommitCount::count(m_core, *oid, token);
}

AheadBehind RepositoryStatus::aheadBehind(const QString &headOID, const QString &upstreamOID,
                                          const CancellationToken &token) const
{
    const QString range = headOID + QStringLiteral("...") + upstreamOID;
    const QString key = QStringLiteral("ab:") + range;
    if (const auto cached = m_core.revListCountCache.value(key); cached && cached->size() >= 2)
        return AheadBehind{cached->at(0), cached->at(1)};
    if (headOID == upstreamOID) {
        m_core.revListCountCache.store({0, 0}, key);
        return {};
    }
    // Ids normally come from git itself; anything git could read as an option is never passed on.
    if (headOID.isEmpty() || upstreamOID.isEmpty() || headOID.startsWith(QLatin1Char('-')) ||
        upstreamOID.startsWith(QLatin1Char('-')))
        return {};
    // Ids git does not know exit non-zero: nothing to compare. A run that cannot take place throws.
    const GitCommandResult result =
        m_core.run({QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"), range,
                    QStringLiteral("--")},
                   GitRunOptions::probe(token));
    if (!result.succeeded())
        return {};
    const auto counts = RepositoryParsers::parseLeftRightCount(result.stdoutString());
    if (!counts)
        return {};
    m_core.revListCountCache.store({counts->ahead, counts->behind}, key);
    return *counts;
}

} // namespace brindlemoor

// The plain stash writes: push, apply, pop, drop, clear and branch, under the mutation lock and
// addressed by stash commit id. None is journaled.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"

#include <QSet>

#include <algorithm>

namespace brindlemoor {

GitCommandResult GitRepositoryService::runStashWrite(const QStringList &arguments,
                                                     const CancellationToken &token) const
{
    // Unlike every other write, stash commands run with pathspec magic left on.
    GitRunOptions options;
    options.readOnly = false;
    options.literalPathspecs = false;
    options.allowFailure = false;
    options.logToTranscript = true;
    options.token = token;
    return m_runner->run(arguments, m_context.worktreeRoot, options);
}

QList<GitRepositoryService::StashEntry> GitRepositoryService::resolveStashEntries(const CancellationToken &token) const
{
    const GitCommandResult result =
        runRead({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%gd%x09%H")}, false, token);
    QList<StashEntry> entries;
    int index = 0;
    for (const QString &line : result.stdoutString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line that does not parse still holds its position in the list.
        const int position = index++;
        const QStringList pieces = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (pieces.size() >= 2)
            entries.append(StashEntry{position, pieces[0], pieces[1]});
    }
    return entries;
}

QString GitRepositoryService::resolveStashRef(const QString &oid, const CancellationToken &token) const
{
    for (const StashEntry &entry : resolveStashEntries(token)) {
        if (entry.oid == oid)
            return entry.ref;
    }
    throw GitError::undoPreconditionFailed(QStringLiteral("Stash ") + oid.left(8) +
                                           QStringLiteral(" no longer exists (stash list changed)."));
}

void GitRepositoryService::stashPush(const std::optional<QString> &message, bool includeUntracked, bool keepIndex,
                                     const CancellationToken &token)
{
    QStringList arguments{QStringLiteral("stash"), QStringLiteral("push")};
    if (includeUntracked)
        arguments.append(QStringLiteral("-u"));
    if (keepIndex)
        arguments.append(QStringLiteral("--keep-index"));
    if (message && !message->isEmpty())
        arguments << QStringLiteral("-m") << *message;
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    runStashWrite(arguments, token);
}

void GitRepositoryService::stashApply(const QString &oid, bool restoreIndex, const CancellationToken &token)
{
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    QStringList arguments{QStringLiteral("stash"), QStringLiteral("apply")};
    if (restoreIndex)
        arguments.append(QStringLiteral("--index"));
    arguments.append(resolveStashRef(oid, token));
    runStashWrite(arguments, token);
}

void GitRepositoryService::stashPop(const QString &oid, const CancellationToken &token)
{
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    runStashWrite({QStringLiteral("stash"), QStringLiteral("pop"), resolveStashRef(oid, token)}, token);
}

void GitRepositoryService::stashDrop(const QString &oid, const CancellationToken &token)
{
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    runStashWrite({QStringLiteral("stash"), QStringLiteral("drop"), resolveStashRef(oid, token)}, token);
}

int GitRepositoryService::stashDrop(const QStringList &oids, const CancellationToken &token)
{
    const QSet<QString> wanted(oids.cbegin(), oids.cend());
    if (wanted.isEmpty())
        return 0;
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    QList<StashEntry> found;
    for (const StashEntry &entry : resolveStashEntries(token)) {
        if (wanted.contains(entry.oid))
            found.append(entry);
    }
    if (found.isEmpty())
        throw GitError::undoPreconditionFailed(
            QStringLiteral("None of the selected stashes exist anymore (stash list changed)."));
    // Highest position first, so no drop shifts a stash still to be dropped.
    std::sort(found.begin(), found.end(), [](const StashEntry &a, const StashEntry &b) { return a.index > b.index; });
    for (const StashEntry &entry : found)
        runStashWrite({QStringLiteral("stash"), QStringLiteral("drop"), entry.ref}, token);
    return static_cast<int>(found.size());
}

void GitRepositoryService::stashClear(const CancellationToken &token)
{
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    runStashWrite({QStringLiteral("stash"), QStringLiteral("clear")}, token);
}

void GitRepositoryService::stashBranch(const QString &name, const QString &oid, const CancellationToken &token)
{
    const QString branch = validateOptionSafeRef(name, QStringLiteral("branch"));
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    runStashWrite({QStringLiteral("stash"), QStringLiteral("branch"), branch, resolveStashRef(oid, token)}, token);
}

} // namespace brindlemoor

/*
 * Lists, adds and removes linked worktrees with git's own worktree command. The listing is a read
 * without the lock and goes straight to the parser. Adding and removing build their arguments
 * first, then hold the coordinator's mutation lock while git runs, so they take their turn with
 * other changes made under that lock.
 */
#include "Repository/RepositoryWorktrees.h"

#include "Repository/RepositoryCore.h"

namespace brindlemoor {

QList<WorktreeInfo> RepositoryWorktrees::listWorktrees(const CancellationToken &token) const
{
    // NUL-separated: a worktree path may hold a line feed.
    const GitCommandResult result = m_core.run(
        {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
        GitRunOptions::read(token));
    return WorktreeParser::parse(QByteArrayView(result.stdoutBytes));
}

void RepositoryWorktrees::addWorktree(const QString &path, const QString &branch, bool createBranch,
                                      const CancellationToken &token)
{
    m_core.validateBranchName(branch, token);
    // `-b` takes the new branch's name as its value, so both stand before `--`; with no start
    // point given, the branch starts at HEAD. Otherwise the existing branch follows the path as
    // the thing to check out.
    const QStringList arguments = createBranch ? QStringList{QStringLiteral("worktree"), QStringLiteral("add"),
                                                             QStringLiteral("-b"),       branch,
                                                             QStringLiteral("--"),       path}
                                               : QStringList{QStringLiteral("worktree"), QStringLiteral("add"),
                                                             QStringLiteral("--"), path, branch};
    // Held until the function returns, so it covers the whole git run and is released even when
    // that throws.
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    m_core.run(arguments, GitRunOptions::write(token));
}

void RepositoryWorktrees::removeWorktree(const QString &path, bool force, const CancellationToken &token)
{
    QStringList arguments{QStringLiteral("worktree"), QStringLiteral("remove")};
    // Without `--force` git refuses to remove a worktree that has modified or untracked files.
    if (force)
        arguments.append(QStringLiteral("--force"));
    arguments << QStringLiteral("--") << path;
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    m_core.run(arguments, GitRunOptions::write(token));
}

} // namespace brindlemoor

/*
 * Finds the repository a path belongs to by asking git once for the worktree root, the git
 * directory and the common git directory. `resolve` checks the answer and hands the three paths to
 * the constructor, which standardizes them; the other methods work from those stored paths.
 */
#include "Git/RepositoryContext.h"

#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"
#include "Text/LineBreaks.h"

#include <QFileInfo>

namespace brindlemoor {

// The directories are compared after standardizing, so two spellings of one path don't look like a
// linked worktree. Members initialise in declaration order, so `isLinkedWorktree` must be declared
// after both.
RepositoryContext::RepositoryContext(const QString &worktree, const QString &git, const QString &common)
    : worktreeRoot(standardizedPath(worktree)), gitDir(standardizedPath(git)), commonGitDir(standardizedPath(common)),
      isLinkedWorktree(gitDir != commonGitDir)
{
}

RepositoryContext RepositoryContext::resolve(const QString &path, const GitRunner &runner,
                                             const CancellationToken &token)
{
    // Git needs a folder to run in, so a file, or a path that doesn't exist, is replaced by its
    // parent.
    QString folder = path;
    if (!path.endsWith(QLatin1Char('/')) && !QFileInfo(path).isDir())
        folder = QFileInfo(path).path();

    // Only asks; never counted as a mutation, bounded in time and without optional locks.
    const GitCommandResult result =
        runner.run({QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"),
                    QStringLiteral("--show-toplevel"), QStringLiteral("--git-dir"), QStringLiteral("--git-common-dir")},
                   folder, GitRunOptions::probe(token));
    if (!result.succeeded())
        throw GitError::invalidRepository(path);

    const QString text = decodePathBytes(result.stdoutBytes);
    QStringList lines;
    for (const QStringView piece : nonEmptyLines(text)) {
        if (const QStringView line = piece.trimmed(); !line.isEmpty())
            lines.append(line.toString());
    }
    // Lines arrive in the order of the options above, which the constructor call relies on.
    if (lines.size() < 3)
        throw GitError::invalidRepository(path);
    return RepositoryContext(lines.at(0), lines.at(1), lines.at(2));
}

QString RepositoryContext::displayName() const
{
    return QFileInfo(worktreeRoot).fileName();
}

std::optional<RepositoryOperationState> RepositoryContext::detectOperationState() const
{
    // A merge or rebase in progress belongs to one worktree, hence `gitDir` and not
    // `commonGitDir`.
    return RepositoryOperationState::detect(gitDir);
}

size_t qHash(const RepositoryContext &context, size_t seed)
{
    return qHashMulti(seed, context.worktreeRoot, context.gitDir, context.commonGitDir, context.isLinkedWorktree);
}

} // namespace brindlemoor

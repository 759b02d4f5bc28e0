#include "Git/RepositoryContext.h"

#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"

#include <QFileInfo>

namespace brindlemoor {

namespace {

bool isLineBreak(char16_t c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

RepositoryContext::RepositoryContext(const QString &worktree, const QString &git, const QString &common)
    : worktreeRoot(standardizedPath(worktree)), gitDir(standardizedPath(git)), commonGitDir(standardizedPath(common)),
      isLinkedWorktree(gitDir != commonGitDir)
{
}

RepositoryContext RepositoryContext::resolve(const QString &path, const GitRunner &runner,
                                             const CancellationToken &token)
{
    QString folder = path;
    if (!path.endsWith(QLatin1Char('/')) && !QFileInfo(path).isDir())
        folder = QFileInfo(path).path();

    GitRunOptions options;
    // Only asks; never counted as a mutation, bounded in time and without optional locks.
    options.readOnly = true;
    options.literalPathspecs = true;
    options.allowFailure = true;
    options.logToTranscript = false;
    options.token = token;
    const GitCommandResult result =
        runner.run({QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"),
                    QStringLiteral("--show-toplevel"), QStringLiteral("--git-dir"), QStringLiteral("--git-common-dir")},
                   folder, options);
    if (!result.succeeded())
        throw GitError::invalidRepository(path);

    const QString text = decodePathBytes(result.stdoutBytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text.at(i).unicode())) {
            const QString line = text.mid(start, i - start).trimmed();
            if (!line.isEmpty())
                lines.append(line);
            start = i + 1;
        }
    }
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
    return RepositoryOperationState::detect(gitDir);
}

size_t qHash(const RepositoryContext &context, size_t seed)
{
    return qHashMulti(seed, context.worktreeRoot, context.gitDir, context.commonGitDir, context.isLinkedWorktree);
}

} // namespace brindlemoor

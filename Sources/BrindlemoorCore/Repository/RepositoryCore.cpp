/*
 * Runs git in one worktree for several topic classes and turns the results into plain answers,
 * typed errors or undo records. Reads and writes meet in one call that fixes the working folder.
 * Writes that must be undoable wrap that call in a mutation handed to the undo engine. Probes read
 * the exit status as the answer. Path checks work on the file system alone, without git, and their
 * result holds only for the moment of the call.
 */
#include "Repository/RepositoryCore.h"

#include "Platform/FilePaths.h"
#include "Repository/PathListsAndFolders.h"

namespace brindlemoor {

RepositoryCore::RepositoryCore(RepositoryContext repository, std::shared_ptr<const GitRunner> gitRunner,
                               std::shared_ptr<CommonDirCoordinator> commonDirCoordinator,
                               std::shared_ptr<UndoManagerEngine> undo, std::shared_ptr<BrindlemoorStore> localStore,
                               qsizetype countCacheCapacity)
    : context(std::move(repository)),
      runner(std::move(gitRunner)),
      coordinator(std::move(commonDirCoordinator)),
      undoEngine(std::move(undo)),
      store(std::move(localStore)),
      revListCountCache(countCacheCapacity)
{
}

GitCommandResult RepositoryCore::run(const QStringList &arguments, const GitRunOptions &options) const
{
    return runner->run(arguments, context.worktreeRoot, options);
}

// The paths travel NUL-separated, so a newline or quote inside a name stays part of that name.
// `arguments` must be a subcommand that accepts these two options, as `checkout` does in
// discardFiles.
GitCommandResult RepositoryCore::runWithPathsOnStdin(const QStringList &arguments, const QStringList &paths,
                                                     const GitRunOptions &options) const
{
    return run(arguments + QStringList{QStringLiteral("--pathspec-from-file=-"), QStringLiteral("--pathspec-file-nul")},
               options.withStdin(PathListsAndFolders::nulSeparatedPaths(paths)));
}

UndoJournalingResult RepositoryCore::journaledWrite(const UndoableMutationRequest &request,
                                                    const QStringList &arguments) const
{
    // The mutation captures this copy and `arguments` by reference, so it must run before this
    // call returns. The git output is dropped; callers get only the journal part of the engine's
    // result.
    const CancellationToken token = request.token;
    return undoable(request, [&] { (void)run(arguments, GitRunOptions::write(token)); }).journal;
}

std::optional<QString> RepositoryCore::currentBranchFullRef(const CancellationToken &token) const
{
    // With -q, a detached HEAD gives a quiet failing exit, which becomes nullopt. A branch without
    // commits still has a name here, so a first commit can be journaled against it.
    const GitCommandResult result = run({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")},
                                        GitRunOptions::probe(token));
    if (!result.succeeded())
        return std::nullopt;
    const QString ref = result.stdoutString().trimmed();
    if (ref.isEmpty())
        return std::nullopt;
    return ref;
}

std::optional<QString> RepositoryCore::resolveCommitOID(const QString &ref, const CancellationToken &token) const
{
    // --end-of-options: a ref from a caller can never be taken for an option. A ref git cannot
    // resolve is an answer; a run that cannot take place at all is reported.
    const GitCommandResult result = run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                                         QStringLiteral("--end-of-options"), ref + QStringLiteral("^{commit}")},
                                        GitRunOptions::probe(token));
    if (!result.succeeded())
        return std::nullopt;
    const QString oid = result.stdoutString().trimmed();
    if (oid.isEmpty())
        return std::nullopt;
    return oid;
}

void RepositoryCore::validateBranchName(const QString &name, const CancellationToken &token) const
{
    const GitCommandResult result =
        run({QStringLiteral("check-ref-format"), QStringLiteral("--branch"), name}, GitRunOptions::probe(token));
    if (!result.succeeded())
        throw GitError::invalidBranchName(name);
}

QString RepositoryCore::validatedWorktreePath(const QString &relativePath) const
{
    const QString outside = QStringLiteral("Refusing path outside repository worktree: '%1'.").arg(relativePath);
    const QString root = resolvingExistingSymlinks(standardizedPath(context.worktreeRoot));
    // The trailing slash keeps sibling folders out: with root "/w/repo", the path "../repo2/a"
    // becomes "/w/repo2/a", which starts with the root's text but not with "/w/repo/". A root of
    // "/" already ends in a slash and must not get a second one.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');

    if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('/')))
        throw GitError::operationFailed(outside);
    const QString candidate = standardizedPath(prefix + relativePath);
    if (!candidate.startsWith(prefix))
        throw GitError::operationFailed(outside);

    // Only the parent's links are resolved, so a link that is itself the last component can still
    // be named, and discardFiles removes the link rather than its target. The parent of a
    // top-level file equals the root and lacks the trailing slash, hence the separate comparison.
    const QString parent = resolvingExistingSymlinks(PathListsAndFolders::parentPath(candidate));
    if (parent != root && !parent.startsWith(prefix)) {
        throw GitError::operationFailed(
            QStringLiteral("Refusing symlink-escaped path outside repository worktree: '%1'.").arg(relativePath));
    }
    return candidate;
}

QStringList RepositoryCore::remoteCommand(const QString &subcommand,
                                          const std::function<void(const QString &line)> &progress)
{
    // git reports progress only to a terminal unless asked.
    return progress ? QStringList{subcommand, QStringLiteral("--progress")} : QStringList{subcommand};
}

// Pass the same `progress` here and to remoteCommand: one asks git for the lines, the other
// delivers them.
GitRunOptions RepositoryCore::remoteWrite(const CancellationToken &token,
                                          const std::function<void(const QString &line)> &progress)
{
    const GitRunOptions options = GitRunOptions::write(token);
    return progress ? options.reportingProgress(progress) : options;
}

} // namespace brindlemoor

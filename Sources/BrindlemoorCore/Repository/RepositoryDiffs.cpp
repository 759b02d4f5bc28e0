// Working-copy, untracked-file and stash diffs of GitRepositoryService.

#include "Repository/GitRepositoryService.h"

#include "Concurrency/ChildTasks.h"
#include "Diff/DiffParser.h"
#include "Git/GitRunner.h"

namespace brindlemoor {

namespace {

// These settings override the user's configuration for one run: paths outside ASCII arrive
// unescaped, and file headers keep their path prefixes for the parser. git takes -c only before
// the subcommand, so the list must come first.
const QStringList &diffPrefix()
{
    static const QStringList prefix{QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("-c"),
                                    QStringLiteral("diff.noprefix=false")};
    return prefix;
}

QStringList stashPatchArguments(const QString &oid)
{
    return diffPrefix() + QStringList{QStringLiteral("stash"), QStringLiteral("show"), QStringLiteral("-p"),
                                      QStringLiteral("--include-untracked"), oid};
}

} // namespace

DiffDocument GitRepositoryService::diffWorkingCopy(const std::optional<QString> &path, bool staged,
                                                   const DiffOptions &options, qint64 maxBytes,
                                                   const CancellationToken &token) const
{
    // Without --cached git compares the index with the worktree; with it, HEAD with the index.
    // External diff tools and colour are turned off because the parser needs git's plain patch
    // text.
    QStringList arguments = diffPrefix();
    arguments << QStringLiteral("diff") << QStringLiteral("--no-color") << QStringLiteral("--no-ext-diff");
    arguments << options.diffArguments();
    if (staged)
        arguments << QStringLiteral("--cached");
    // The separator makes git read the value as a path even when a branch has the same name. No
    // path means the whole worktree.
    if (path)
        arguments << QStringLiteral("--") << *path;
    return DiffParser::parse(runRead(arguments, false, token, maxBytes), false);
}

DiffDocument GitRepositoryService::diffUntrackedFile(const QString &path, qint64 maxBytes,
                                                     const CancellationToken &token) const
{
    // A plain diff leaves out files that git does not track. Comparing with /dev/null shows the
    // whole file as added.
    QStringList arguments = diffPrefix();
    arguments << QStringLiteral("diff") << QStringLiteral("--no-color") << QStringLiteral("--no-ext-diff")
              << QStringLiteral("--no-index") << QStringLiteral("--") << QStringLiteral("/dev/null") << path;
    // A no-index diff that finds differences exits 1, so the status says nothing.
    return DiffParser::parse(runRead(arguments, true, token, maxBytes), false);
}

// Reads the patch and the line counts as two child tasks, then joins them into one detail. Both
// argument lists are declared before `tasks` because the lambdas hold them by reference.
StashDetail GitRepositoryService::stashDetail(const StashInfo &stash, qint64 maxBytes,
                                              const CancellationToken &token) const
{
    const QString object = validateOptionSafeRef(stash.oid, QStringLiteral("stash"));
    const QStringList patchArguments = stashPatchArguments(object);
    // -z separates the records with NUL and leaves paths unquoted, as parseNumstatZ expects. No
    // prefix setting is needed, since numstat prints bare paths.
    const QStringList numstatArguments{QStringLiteral("-c"),      QStringLiteral("core.quotePath=false"),
                                       QStringLiteral("stash"),   QStringLiteral("show"),
                                       QStringLiteral("--numstat"), QStringLiteral("-z"),
                                       QStringLiteral("--include-untracked"), object};

    ChildTasks tasks(token);
    const auto patch =
        tasks.spawn([&](const CancellationToken &t) { return runRead(patchArguments, true, t, maxBytes); });
    const auto numstat = tasks.spawn([&](const CancellationToken &t) { return runRead(numstatArguments, true, t); });

    StashDetail detail;
    detail.stash = stash;
    // The patch must be parsed first: the file list takes each file's status from the parsed diff,
    // as numstat gives only counts and paths.
    detail.diff = DiffParser::parse(tasks.await(patch), false);
    detail.files = parseNumstatZ(tasks.await(numstat).stdoutBytes, RepositoryParsers::statusMapFromDiff(detail.diff));
    return detail;
}

QByteArray GitRepositoryService::stashPatchData(const QString &oid, qint64 maxBytes,
                                                const CancellationToken &token) const
{
    const QString object = validateOptionSafeRef(oid, QStringLiteral("stash"));
    const GitCommandResult result = runRead(stashPatchArguments(object), false, token, maxBytes);
    // A cut patch is fine for display but could not be applied in full, so an export fails instead
    // of returning part of it. The limit in the message is a whole number: 5242880 bytes reads as
    // 5 MB.
    if (result.stdoutTruncated) {
        throw GitError::operationFailed(QStringLiteral("The stash patch is larger than %1 MB and was not exported.")
                                            .arg(maxBytes / 1'048'576));
    }
    // The bytes are returned undecoded, so file contents in any encoding survive the export.
    return result.stdoutBytes;
}

} // namespace brindlemoor

// Branch, tag, stash, remote, worktree and submodule listings of GitRepositoryService.

#include "Repository/GitRepositoryService.h"

#include "Concurrency/ChildTasks.h"
#include "Git/GitRunner.h"

#include <QFileInfo>

namespace brindlemoor {

// The parser depends on the order of the four tab-separated fields: the selector such as
// stash@{0}, the commit id, the author time in seconds and the reflog message. A failed command
// counts as no stashes.
QList<StashInfo> GitRepositoryService::listStashes(const CancellationToken &token) const
{
    const GitCommandResult result = runRead(
        {QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%gd%x09%H%x09%at%x09%gs")}, true,
        token);
    if (result.exitCode != 0)
        return {};
    return RepositoryParsers::parseStashList(result.stdoutString());
}

// Lists local and remote branches while three tasks collect the pinned, archived and merged marks.
// The helpers behind the marks turn a failure into an empty set, so it costs the marks but not the
// list. A failure of the listing itself is passed on.
QList<BranchInfo> GitRepositoryService::listBranches(const CancellationToken &token) const
{
    ChildTasks tasks(token);
    const auto pinned = tasks.spawn([this](const CancellationToken &t) { return pinnedBranches(t); });
    const auto archived = tasks.spawn([this](const CancellationToken &t) { return archivedBranches(t); });
    const auto merged = tasks.spawn([this](const CancellationToken &t) { return mergedLocalBranches(t); });

    GitCommandResult result;
    try {
        // Newest commit first, with seven tab-separated fields that parseBranchList reads back.
        // The full ref name is sent beside the short one because a local branch can be named like
        // a remote one, and only refs/heads or refs/remotes tells them apart.
        result = runRead({QStringLiteral("for-each-ref"), QStringLiteral("--sort=-committerdate"),
                          QStringLiteral("--format=%(refname)%09%(refname:short)%09%(objectname)%09%(HEAD)%09"
                                         "%(upstream:short)%09%(upstream:track,nobracket)%09%(committerdate:unix)"),
                          QStringLiteral("refs/heads"), QStringLiteral("refs/remotes")},
                         false, token);
    } catch (...) {
        // The tasks are stopped and waited for before the exception leaves, so none is still
        // running on behalf of a call that has failed.
        tasks.cancelAndWait();
        throw;
    }

    RepositoryParsers::BranchMarks marks;
    marks.pinned = tasks.await(pinned);
    marks.archived = tasks.await(archived);
    marks.merged = tasks.await(merged);
    // The clock is read once, so the branches are all measured against the same moment.
    return RepositoryParsers::parseBranchList(result.stdoutString(), marks, QDateTime::currentDateTimeUtc());
}

// Reads a key that may be set many times, one value per line. The set drops duplicates and the
// order of the config file.
QSet<QString> GitRepositoryService::configValueSet(const QString &key, const CancellationToken &token) const
{
    try {
        // A missing key exits non-zero without output, so the status says nothing here.
        const GitCommandResult result =
            runRead({QStringLiteral("config"), QStringLiteral("--get-all"), key}, true, token);
        const QStringList lines = GitOutputParsers::splitLines(result.stdoutString());
        return QSet<QString>(lines.begin(), lines.end());
    } catch (...) {
        return {};
    }
}

QSet<QString> GitRepositoryService::pinnedBranches(const CancellationToken &token) const
{
    return configValueSet(QStringLiteral("brindlemoor.pinned"), token);
}

QSet<QString> GitRepositoryService::archivedBranches(const CancellationToken &token) const
{
    return configValueSet(QStringLiteral("brindlemoor.archived"), token);
}

// Collects the local branches whose tip HEAD already contains. Names that isLongLivedBranchName
// accepts are left out, so such a branch is not marked as merged even when it is.
QSet<QString> GitRepositoryService::mergedLocalBranches(const CancellationToken &token) const
{
    try {
        const GitCommandResult result = runRead({QStringLiteral("branch"), QStringLiteral("--merged"),
                                                 QStringLiteral("HEAD"), QStringLiteral("--format=%(refname:short)")},
                                                true, token);
        QSet<QString> merged;
        for (const QString &line : GitOutputParsers::splitLines(result.stdoutString())) {
            if (!RepositoryParsers::isLongLivedBranchName(line))
                merged.insert(line);
        }
        return merged;
    } catch (...) {
        return {};
    }
}

QList<TagInfo> GitRepositoryService::listTags(const CancellationToken &token) const
{
    // "creatordate" is the tagging date of an annotated tag and the commit date of a lightweight
    // one, which lets both kinds sort together. For an annotated tag the object name is the id of
    // the tag object, not of the commit it points to.
    const GitCommandResult result =
        runRead({QStringLiteral("for-each-ref"), QStringLiteral("--sort=-creatordate"),
                 QStringLiteral("--format=%(refname:short)%09%(objectname)"), QStringLiteral("refs/tags")},
                false, token);
    return RepositoryParsers::parseTagList(result.stdoutString());
}

QList<WorktreeInfo> GitRepositoryService::listWorktrees(const CancellationToken &token) const
{
    // NUL-separated: a worktree path may hold a line feed.
    const GitCommandResult result = runRead(
        {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
        false, token);
    return WorktreeParser::parse(QByteArrayView(result.stdoutBytes));
}

QList<RemoteInfo> GitRepositoryService::listRemotes(const CancellationToken &token) const
{
    // Git prints two lines for a usual remote, one for fetch and one for push, so the parser sees
    // the same name twice.
    const GitCommandResult result = runRead({QStringLiteral("remote"), QStringLiteral("-v")}, true, token);
    if (result.exitCode != 0)
        return {};
    return GitOutputParsers::parseRemoteList(result.stdoutString());
}

QList<SubmoduleInfo> GitRepositoryService::listSubmodules(const CancellationToken &token) const
{
    // Without a .gitmodules file the answer is known, which saves starting git in a repository
    // that has no submodules.
    if (!QFileInfo(m_context.worktreeRoot + QStringLiteral("/.gitmodules")).isFile())
        return {};
    const GitCommandResult result = runRead({QStringLiteral("submodule"), QStringLiteral("status")}, true, token);
    if (result.exitCode != 0)
        return {};
    // The text is passed on untrimmed because the first character of a line is the state: a blank,
    // "-" for not initialised, "+" for another commit checked out or "U" for conflicts.
    return GitOutputParsers::parseSubmoduleStatus(result.stdoutString());
}

} // namespace brindlemoor

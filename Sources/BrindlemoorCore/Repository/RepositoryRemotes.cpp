/*
 * Builds git command lines for remote work and runs them through the shared core. Plain fetches
 * run in the coordinator's fetch slot and edits of the remote list in its mutation slot, while a
 * pull and a pull request checkout take the fetch slot inside an undoable step. Names and URLs are
 * checked before any slot is taken, because a leading "-" would turn them into options. The parent
 * check changes no branch: it picks a parent from the caller's branch list, counts the commits
 * missing from HEAD and then tries the merge without touching index or working tree.
 */
#include "Repository/RepositoryRemotes.h"

#include "Repository/RefNames.h"

#include "Git/GitOutputParsers.h"
#include "Repository/RepositoryCore.h"

#include <algorithm>

namespace brindlemoor {

namespace {

// Usable for `git remote`: not empty and not an option.
bool isUsableRemoteValue(const QString &value)
{
    return !value.isEmpty() && !value.startsWith(QLatin1Char('-'));
}

} // namespace

void RepositoryRemotes::fetch(bool prune, const CancellationToken &token,
                              const std::function<void(const QString &line)> &progress)
{
    // The same callback goes to the command builder here and to the run options below, so the
    // arguments and the way the output is read agree on whether progress is wanted.
    QStringList arguments = RepositoryCore::remoteCommand(QStringLiteral("fetch"), progress);
    arguments.append(QStringLiteral("--all"));
    if (prune)
        arguments.append(QStringLiteral("--prune"));
    m_core.coordinator->withSerializedFetch(
        [&] { (void)m_core.run(arguments, RepositoryCore::remoteWrite(token, progress)); });
}

void RepositoryRemotes::fetchRemote(const QString &remote, bool prune, const CancellationToken &token,
                                    const std::function<void(const QString &line)> &progress)
{
    // The validated name, not the raw argument, goes on the command line. It follows the options
    // with no "--" before it, so a name with a leading "-" would be read as one more option.
    const QString name = GitOutputParsers::validateOptionSafeRef(remote, QStringLiteral("remote"));
    QStringList arguments = RepositoryCore::remoteCommand(QStringLiteral("fetch"), progress);
    if (prune)
        arguments.append(QStringLiteral("--prune"));
    arguments.append(name);
    m_core.coordinator->withSerializedFetch(
        [&] { (void)m_core.run(arguments, RepositoryCore::remoteWrite(token, progress)); });
}

void RepositoryRemotes::pull(bool rebase, const CancellationToken &token,
                             const std::function<void(const QString &line)> &progress)
{
    // With no current branch the undo step covers HEAD instead, and there is no branch to check
    // out again on undo.
    const std::optional<QString> current = m_core.currentBranchFullRef(token);
    UndoableMutationRequest request;
    request.label = rebase ? QStringLiteral("Pull (Rebase)") : QStringLiteral("Pull");
    request.affectedRefs = {current.value_or(QStringLiteral("HEAD"))};
    request.captureIndexTree = true;
    // Undo carries the checked-out branch back with index and working tree, so the undone pull
    // does not stay behind as local edits.
    request.checkoutRestoredRefOnUndo = current;
    request.token = token;
    // "--no-rebase" spares a diverged branch git's question how to reconcile.
    QStringList arguments = RepositoryCore::remoteCommand(QStringLiteral("pull"), progress);
    arguments.append(rebase ? QStringLiteral("--rebase") : QStringLiteral("--no-rebase"));
    (void)m_core.undoable(request, [&] {
        // The undoable step is the outer one and the fetch slot the inner one, as in
        // checkoutPullRequest. Keep this order: code that took the two the other way round could
        // end up waiting for a pull that waits for it.
        m_core.coordinator->withSerializedFetch(
            [&] { (void)m_core.run(arguments, RepositoryCore::remoteWrite(token, progress)); });
    });
}

QList<RemoteInfo> RepositoryRemotes::listRemotes(const CancellationToken &token) const
{
    const GitCommandResult result =
        m_core.run({QStringLiteral("remote"), QStringLiteral("-v")}, GitRunOptions::probe(token));
    // The probe hands a failed exit back as a result, which becomes an empty list here. A caller
    // therefore cannot tell "no remotes" from "git could not list them".
    if (result.exitCode != 0)
        return {};
    return GitOutputParsers::parseRemoteList(result.stdoutString());
}

void RepositoryRemotes::addRemote(const QString &name, const QString &url, const CancellationToken &token)
{
    // Trimming comes before the check, so " -x" is caught as an option and a name of blanks as
    // empty. The trimmed values are also the ones git gets.
    const QString trimmedName = name.trimmed();
    const QString trimmedURL = url.trimmed();
    if (!isUsableRemoteValue(trimmedName) || !isUsableRemoteValue(trimmedURL))
        throw GitError::invalidBranchName(QStringLiteral("Invalid remote name or URL."));
    m_core.coordinator->withSerializedMutation([&] {
        (void)m_core.run({QStringLiteral("remote"), QStringLiteral("add"), trimmedName, trimmedURL},
                         GitRunOptions::write(token));
    });
}

void RepositoryRemotes::setRemoteURL(const QString &name, const QString &url, const CancellationToken &token)
{
    const QString trimmedURL = url.trimmed();
    // Only the URL is trimmed. The name has to match a remote that already exists, so it is passed
    // on exactly as given.
    if (!isUsableRemoteValue(name) || !isUsableRemoteValue(trimmedURL))
        throw GitError::invalidBranchName(QStringLiteral("Invalid remote URL."));
    m_core.coordinator->withSerializedMutation([&] {
        (void)m_core.run({QStringLiteral("remote"), QStringLiteral("set-url"), name, trimmedURL},
                         GitRunOptions::write(token));
    });
}

void RepositoryRemotes::renameRemote(const QString &from, const QString &to, const CancellationToken &token)
{
    // The new name is typed text and gets trimmed; the old one identifies an existing remote and
    // stays untouched.
    const QString trimmedTo = to.trimmed();
    if (!isUsableRemoteValue(from) || !isUsableRemoteValue(trimmedTo))
        throw GitError::invalidBranchName(QStringLiteral("Invalid remote name."));
    m_core.coordinator->withSerializedMutation([&] {
        (void)m_core.run({QStringLiteral("remote"), QStringLiteral("rename"), from, trimmedTo},
                         GitRunOptions::write(token));
    });
}

void RepositoryRemotes::removeRemote(const QString &name, const CancellationToken &token)
{
    if (!isUsableRemoteValue(name))
        return;
    m_core.coordinator->withSerializedMutation([&] {
        (void)m_core.run({QStringLiteral("remote"), QStringLiteral("remove"), name}, GitRunOptions::write(token));
    });
}

void RepositoryRemotes::checkoutPullRequest(const PullRequestItem &pullRequest, const QString &remoteName,
                                            const CancellationToken &token)
{
    const QString remote = GitOutputParsers::validateOptionSafeRef(remoteName, QStringLiteral("remote"));
    const QString number = QString::number(pullRequest.number);
    QString localBranch;
    QString fetchedRef;
    switch (pullRequest.provider) {
    // The server publishes a ref for each request's head, so the fetch works from this remote even
    // when the source branch lives in a fork. Request 42 is fetched as "pull/42/head" into
    // "pr/42".
    case HostingProviderKind::github:
    case HostingProviderKind::forgejo:
        localBranch = QStringLiteral("pr/") + number;
        fetchedRef = QStringLiteral("pull/") + number + QStringLiteral("/head");
        break;
    // The same scheme under GitLab's names: request 42 is fetched as "merge-requests/42/head" into
    // "mr/42".
    case HostingProviderKind::gitlab:
        localBranch = QStringLiteral("mr/") + number;
        fetchedRef = QStringLiteral("merge-requests/") + number + QStringLiteral("/head");
        break;
    // Here the source branch itself is fetched by name, so it has to exist on the given remote.
    // The local branch is still named after the number, which keeps it apart from a local branch
    // with the source's name.
    case HostingProviderKind::bitbucket: {
        const QString &source = pullRequest.sourceBranch;
        const GitError unfetchable = GitError::invalidBranchName(QStringLiteral("Pull request #") + number +
                                                                 QStringLiteral(" has no fetchable source branch."));
        if (source.isEmpty() || source.startsWith(QLatin1Char('-')))
            throw unfetchable;
        // The name comes from a server: git must accept it as a branch before it becomes part of a
        // refspec, so no "+", ":" or pattern can slip in.
        fetchedRef = QStringLiteral("refs/heads/") + source;
        if (!m_core.run({QStringLiteral("check-ref-format"), fetchedRef}, GitRunOptions::probe(token)).succeeded())
            throw unfetchable;
        localBranch = QStringLiteral("pr/") + number;
        break;
    }
    }

    UndoableMutationRequest request;
    request.label = QStringLiteral("Checkout PR #") + number;
    // "switch -C" resets a "pr/42" that is already there, so the undo step has to cover that ref
    // to bring back its former position.
    request.affectedRefs = {QStringLiteral("refs/heads/") + localBranch};
    request.switchBackOnUndo = true;
    request.token = token;
    (void)m_core.undoable(request, [&] {
        // Both commands run within one hold of the fetch slot. FETCH_HEAD is overwritten by the
        // next fetch, so another fetch slipping in between would make the new branch point at the
        // wrong commit.
        m_core.coordinator->withSerializedFetch([&] {
            (void)m_core.run({QStringLiteral("fetch"), remote, fetchedRef}, GitRunOptions::write(token));
            (void)m_core.run(
                {QStringLiteral("switch"), QStringLiteral("-C"), localBranch, QStringLiteral("FETCH_HEAD")},
                GitRunOptions::write(token));
        });
    });
}

std::optional<ParentBranchSyncInfo> RepositoryRemotes::checkParentBranchSync(const QList<BranchInfo> &branches,
                                                                           const CancellationToken &token) const
{
    const auto current = std::find_if(branches.cbegin(), branches.cend(),
                                      [](const BranchInfo &b) { return !b.isRemote && b.isCurrent; });
    // With a detached HEAD no local branch is current, and there is nothing to compare.
    if (current == branches.cend())
        return std::nullopt;
    // The order is the priority: where both "develop" and "main" exist locally, "develop" is the
    // parent. A branch that is itself on this list is treated as having no parent.
    const QStringList candidates{QStringLiteral("develop"), QStringLiteral("main"), QStringLiteral("master")};
    if (candidates.contains(current->name))
        return std::nullopt;
    std::optional<QString> parent;
    for (const QString &candidate : candidates) {
        if (std::any_of(branches.cbegin(), branches.cend(),
                        [&candidate](const BranchInfo &b) { return !b.isRemote && b.name == candidate; })) {
            parent = candidate;
            break;
        }
    }
    if (!parent)
        return std::nullopt;
    // By its full ref: git reads a bare "main" as a tag of that name before the branch.
    const QString parentRef = headsRefPrefix + *parent;

    // The parent comes from the branch list, so a count git cannot make is a fault, not "in sync".
    const GitCommandResult count =
        m_core.run({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD..") + parentRef},
                   GitRunOptions::read(token));
    // "HEAD..parent" counts commits reachable from the parent but not from HEAD: output "3" means
    // three commits to bring in. Zero ends the check before the costlier merge forecast.
    const std::optional<qint64> behind = GitOutputParsers::parseDecimal(count.stdoutString().trimmed());
    if (!behind || *behind <= 0)
        return std::nullopt;

    // Unrelated histories and other refusals exit with codes beyond 0 and 1: no forecast then.
    std::optional<bool> hasConflicts;
    try {
        const GitCommandResult forecast =
            m_core.run({QStringLiteral("merge-tree"), QStringLiteral("--write-tree"), QStringLiteral("HEAD"), parentRef},
                       GitRunOptions::probe(token));
        // merge-tree exits with 0 for a clean merge and 1 for conflicts. The signal is tested
        // first because the exit code of a killed process says nothing about the merge.
        if (!forecast.terminationSignal && (forecast.exitCode == 0 || forecast.exitCode == 1))
            hasConflicts = forecast.exitCode == 1;
    } catch (const GitError &) {
        // A forecast that timed out is only an unknown; `hasConflicts` stays absent to say so.
        // Cancellation is no GitError and passes on.
    }
    return ParentBranchSyncInfo{current->name, *parent, *behind, hasConflicts};
}

} // namespace brindlemoor

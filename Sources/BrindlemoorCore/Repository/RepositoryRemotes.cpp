// Bringing remote work in (fetch, pull, pull-request checkout), editing the list of remotes, and
// the check whether the current branch has fallen behind its parent branch.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"
#include "Undo/UndoManagerEngine.h"

#include <algorithm>

namespace brindlemoor {

namespace {

// Usable for `git remote`: not empty and not an option.
bool isUsableRemoteValue(const QString &value)
{
    return !value.isEmpty() && !value.startsWith(QLatin1Char('-'));
}

} // namespace

void GitRepositoryService::fetch(bool prune, const CancellationToken &token)
{
    QStringList arguments{QStringLiteral("fetch"), QStringLiteral("--all")};
    if (prune)
        arguments.append(QStringLiteral("--prune"));
    m_coordinator->withSerializedFetch([&] { (void)runWrite(arguments, false, token); });
}

void GitRepositoryService::fetchRemote(const QString &remote, bool prune, const CancellationToken &token)
{
    const QString name = validateOptionSafeRef(remote, QStringLiteral("remote"));
    QStringList arguments{QStringLiteral("fetch")};
    if (prune)
        arguments.append(QStringLiteral("--prune"));
    arguments.append(name);
    m_coordinator->withSerializedFetch([&] { (void)runWrite(arguments, false, token); });
}

void GitRepositoryService::pull(bool rebase, const CancellationToken &token)
{
    const std::optional<QString> current = currentBranchFullRef(token);
    UndoableMutationRequest request;
    request.label = rebase ? QStringLiteral("Pull (Rebase)") : QStringLiteral("Pull");
    request.affectedRefs = {current.value_or(QStringLiteral("HEAD"))};
    request.captureIndexTree = true;
    // Undo carries the checked-out branch back with index and working tree, so the undone pull
    // does not stay behind as local edits.
    request.checkoutRestoredRefOnUndo = current;
    request.token = token;
    // "--no-rebase" spares a diverged branch git's question how to reconcile.
    const QStringList arguments{QStringLiteral("pull"), rebase ? QStringLiteral("--rebase") : QStringLiteral("--no-rebase")};
    (void)m_undoEngine->performUndoableMutation(request, m_context, *m_coordinator, [&] {
        m_coordinator->withSerializedFetch([&] { (void)runWrite(arguments, false, token); });
    });
}

void GitRepositoryService::addRemote(const QString &name, const QString &url, const CancellationToken &token)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedURL = url.trimmed();
    if (!isUsableRemoteValue(trimmedName) || !isUsableRemoteValue(trimmedURL))
        throw GitError::invalidBranchName(QStringLiteral("Invalid remote name or URL."));
    m_coordinator->withSerializedMutation([&] {
        (void)runWrite({QStringLiteral("remote"), QStringLiteral("add"), trimmedName, trimmedURL}, false, token);
    });
}

void GitRepositoryService::setRemoteURL(const QString &name, const QString &url, const CancellationToken &token)
{
    const QString trimmedURL = url.trimmed();
    if (!isUsableRemoteValue(name) || !isUsableRemoteValue(trimmedURL))
        throw GitError::invalidBranchName(QStringLiteral("Invalid remote URL."));
    m_coordinator->withSerializedMutation([&] {
        (void)runWrite({QStringLiteral("remote"), QStringLiteral("set-url"), name, trimmedURL}, false, token);
    });
}

void GitRepositoryService::renameRemote(const QString &from, const QString &to, const CancellationToken &token)
{
    const QString trimmedTo = to.trimmed();
    if (!isUsableRemoteValue(from) || !isUsableRemoteValue(trimmedTo))
        throw GitError::invalidBranchName(QStringLiteral("Invalid remote name."));
    m_coordinator->withSerializedMutation([&] {
        (void)runWrite({QStringLiteral("remote"), QStringLiteral("rename"), from, trimmedTo}, false, token);
    });
}

void GitRepositoryService::removeRemote(const QString &name, const CancellationToken &token)
{
    if (!isUsableRemoteValue(name))
        return;
    m_coordinator->withSerializedMutation(
        [&] { (void)runWrite({QStringLiteral("remote"), QStringLiteral("remove"), name}, false, token); });
}

void GitRepositoryService::checkoutPullRequest(const PullRequestItem &pullRequest, const QString &remoteName,
                                               const CancellationToken &token)
{
    const QString remote = validateOptionSafeRef(remoteName, QStringLiteral("remote"));
    const QString number = QString::number(pullRequest.number);
    QString localBranch;
    QString fetchedRef;
    switch (pullRequest.provider) {
    case HostingProviderKind::github:
    case HostingProviderKind::forgejo:
        localBranch = QStringLiteral("pr/") + number;
        fetchedRef = QStringLiteral("pull/") + number + QStringLiteral("/head");
        break;
    case HostingProviderKind::gitlab:
        localBranch = QStringLiteral("mr/") + number;
        fetchedRef = QStringLiteral("merge-requests/") + number + QStringLiteral("/head");
        break;
    case HostingProviderKind::bitbucket: {
        const QString &source = pullRequest.sourceBranch;
        const GitError unfetchable = GitError::invalidBranchName(QStringLiteral("Pull request #") + number +
                                                                 QStringLiteral(" has no fetchable source branch."));
        if (source.isEmpty() || source.startsWith(QLatin1Char('-')))
            throw unfetchable;
        // The name comes from a server: git must accept it as a branch before it becomes part of a
        // refspec, so no "+", ":" or pattern can slip in.
        fetchedRef = QStringLiteral("refs/heads/") + source;
        if (!runRead({QStringLiteral("check-ref-format"), fetchedRef}, true, token).succeeded())
            throw unfetchable;
        localBranch = QStringLiteral("pr/") + number;
        break;
    }
    }

    UndoableMutationRequest request;
    request.label = QStringLiteral("Checkout PR #") + number;
    request.affectedRefs = {QStringLiteral("refs/heads/") + localBranch};
    request.switchBackOnUndo = true;
    request.token = token;
    (void)m_undoEngine->performUndoableMutation(request, m_context, *m_coordinator, [&] {
        m_coordinator->withSerializedFetch([&] {
            (void)runWrite({QStringLiteral("fetch"), remote, fetchedRef}, false, token);
            (void)runWrite({QStringLiteral("switch"), QStringLiteral("-C"), localBranch, QStringLiteral("FETCH_HEAD")},
                           false, token);
        });
    });
}

std::optional<ParentBranchSyncInfo>
GitRepositoryService::checkParentBranchSync(const QList<BranchInfo> &branches, const CancellationToken &token) const
{
    const auto current = std::find_if(branches.cbegin(), branches.cend(),
                                      [](const BranchInfo &b) { return !b.isRemote && b.isCurrent; });
    if (current == branches.cend())
        return std::nullopt;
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

    std::optional<qint64> behind;
    try {
        const GitCommandResult count = runRead(
            {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD..") + *parent}, true, token);
        behind = GitOutputParsers::parseDecimal(count.stdoutString().trimmed());
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!behind || *behind <= 0)
        return std::nullopt;

    std::optional<bool> hasConflicts;
    try {
        const GitCommandResult forecast =
            runRead({QStringLiteral("merge-tree"), QStringLiteral("--write-tree"), QStringLiteral("HEAD"), *parent},
                    true, token);
        if (!forecast.terminationSignal && (forecast.exitCode == 0 || forecast.exitCode == 1))
            hasConflicts = forecast.exitCode == 1;
    } catch (const std::exception &) {
    }
    return ParentBranchSyncInfo{current->name, *parent, *behind, hasConflicts};
}

} // namespace brindlemoor

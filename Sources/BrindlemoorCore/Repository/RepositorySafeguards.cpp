// Push safeguards: the lease a forced push carries, checked locally against the work the remote
// branch holds, and the push destination of a branch.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"

#include <QRegularExpression>

namespace brindlemoor {

namespace {

const QString headsPrefix = QStringLiteral("refs/heads/");

// Takes "refs/heads/main" and "main" alike and gives "main" for both, so callers can put the
// prefix back without doubling it.
QString withoutHeadsPrefix(const QString &branch)
{
    return branch.startsWith(headsPrefix) ? branch.mid(headsPrefix.size()) : branch;
}

// The form without a named ref or expected commit: git then compares the remote branch with its
// remote-tracking ref. It serves where no single branch and destination can be worked out.
QStringList plainLeaseArguments()
{
    return {QStringLiteral("--force-with-lease"), QStringLiteral("--force-if-includes")};
}

} // namespace

// For "main" at commit abc this gives "--force-with-lease=refs/heads/main:abc". Without an
// expected commit nothing follows the colon, which git reads as "the branch must not exist on the
// remote yet".
QStringList GitRepositoryService::PushLease::arguments() const
{
    return {QStringLiteral("--force-with-lease=") + remoteRef + QLatin1Char(':') + expectedOID.value_or(QString()),
            QStringLiteral("--force-if-includes")};
}

// Works from the remote-tracking ref alone, with no contact to the remote. The lease names the
// very commit that was checked against the local branch, and unseen work on that commit's side
// throws instead of yielding a lease.
GitRepositoryService::PushLease GitRepositoryService::resolvePushLease(const QString &localBranch,
                                                                       const QString &remote,
                                                                       const QString &remoteBranch,
                                                                       const CancellationToken &token) const
{
    const QString localName = withoutHeadsPrefix(localBranch);
    const QString remoteName = withoutHeadsPrefix(remoteBranch);
    PushLease lease{headsPrefix + remoteName, std::nullopt};
    const std::optional<QString> tip =
        resolveCommitOID(QStringLiteral("refs/remotes/") + remote + QLatin1Char('/') + remoteName, token);
    // Without a tracking ref nothing is known of the remote branch, so the lease demands that it
    // does not exist there. If it does, git refuses the push.
    if (!tip)
        return lease;
    if (!isIntegratedLocally(*tip, headsPrefix + localName, token)) {
        const QString tracking = remote + QLatin1Char('/') + remoteName;
        throw GitError::operationFailed(
            QStringLiteral("'") + tracking + QStringLiteral("' contains commits (") + tip->left(7) +
            QStringLiteral(") that are not in your local branch '") + localName +
            QStringLiteral("'. Someone else may have pushed. Pull or rebase onto '") + tracking +
            QStringLiteral("' and review their changes before force pushing, or their work would be overwritten."));
    }
    // Has to be the same tip that passed the check. If the remote branch has moved on since the
    // last fetch, it no longer matches and git rejects the push.
    lease.expectedOID = tip;
    return lease;
}

// Asks first whether the remote tip is an ancestor of the local branch, which settles the usual
// case with one command. Only when it is not does the reflog decide. Any failure along the way
// counts as "not integrated", so the caller refuses the push.
bool GitRepositoryService::isIntegratedLocally(const QString &remoteTip, const QString &localRef,
                                               const CancellationToken &token) const
{
    if (runRead({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), remoteTip, localRef}, true, token)
            .succeeded())
        return true;

    // The remote's work may have been contained once and rewritten since (a rebase after a pull):
    // every tip the branch ever had counts.
    const GitCommandResult reflog =
        runRead({QStringLiteral("reflog"), QStringLiteral("show"), QStringLiteral("--format=%H"), localRef,
                 QStringLiteral("--")},
                true, token);
    if (!reflog.succeeded())
        return false;
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    QStringList seen;
    // Resets and switches back and forth can record the same tip several times; each is needed
    // only once as an exclusion.
    for (const QString &line : reflog.stdoutString().split(lineBreak, Qt::SkipEmptyParts)) {
        if (!seen.contains(line))
            seen.append(line);
    }
    if (seen.isEmpty())
        return false;
    // The input is the remote tip followed by "^" and each former local tip, so rev-list counts
    // what the remote holds and no former tip contained. If the branch once stood at a merge
    // containing tip T and was rebased since, T is no ancestor now, yet the count is 0. Standard
    // input is used because a long reflog could exceed the command line's length limit.
    QByteArray input = remoteTip.toUtf8() + '\n';
    for (const QString &oid : seen)
        input += '^' + oid.toUtf8() + '\n';
    // Former tips may have been pruned from the repository; "--ignore-missing" skips them where
    // rev-list would otherwise fail.
    const GitCommandResult count =
        runRead({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("--ignore-missing"),
                 QStringLiteral("--stdin")},
                true, token, std::nullopt, input);
    return count.succeeded() && count.stdoutString().trimmed() == QLatin1String("0");
}

std::optional<GitRepositoryService::PushDestination>
GitRepositoryService::pushDestination(const QString &localRef, const CancellationToken &token) const
{
    GitCommandResult result;
    try {
        result = runRead({QStringLiteral("for-each-ref"),
                          QStringLiteral("--format=%(push:remotename)%00%(push:remoteref)%00%(push)%00%(upstream:"
                                         "remoteref)"),
                          localRef},
                         true, token);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!result.succeeded())
        return std::nullopt;
    // Trimming removes the final newline but no NUL, so empty fields at the end survive and one
    // ref gives exactly four. No match gives a single empty field, and several matches give more
    // than four; both are turned down below.
    const QStringList fields = result.stdoutString().trimmed().split(QChar(u'\0'));
    if (fields.size() != 4 || fields[0].isEmpty())
        return std::nullopt;
    const QString &remote = fields[0];
    if (!fields[1].isEmpty())
        return PushDestination{remote, fields[1]};
    // When git names no remote ref, it is derived from the push tracking ref: with remote
    // "origin", "refs/remotes/origin/topic" becomes "refs/heads/topic". The upstream's ref is only
    // the last resort.
    const QString trackingPrefix = QStringLiteral("refs/remotes/") + remote + QLatin1Char('/');
    if (fields[2].startsWith(trackingPrefix))
        return PushDestination{remote, headsPrefix + fields[2].mid(trackingPrefix.size())};
    if (!fields[3].isEmpty())
        return PushDestination{remote, fields[3]};
    return std::nullopt;
}

QStringList GitRepositoryService::forceWithLeaseArguments(const std::optional<QString> &remote,
                                                          const std::optional<QString> &branch,
                                                          const CancellationToken &token) const
{
    const bool hasRemote = remote && !remote->isEmpty();
    if (branch && !branch->isEmpty()) {
        const qsizetype colon = branch->indexOf(QLatin1Char(':'));
        // "main:release" checks local "main" against the remote's "release"; a plain "main" stands
        // for both sides.
        QStringList pieces = colon < 0 ? QStringList{*branch} : QStringList{branch->left(colon), branch->mid(colon + 1)};
        pieces.removeAll(QString());
        // A lone ":" names no branch to lease.
        if (pieces.isEmpty() || !hasRemote)
            return plainLeaseArguments();
        const QString source = pieces.first();
        const QString destination = pieces.size() == 2 ? pieces[1] : source;
        // HEAD is no branch name, and resolvePushLease would look it up as "refs/heads/HEAD".
        if (source == QLatin1String("HEAD"))
            return plainLeaseArguments();
        return resolvePushLease(source, *remote, destination, token).arguments();
    }

    const std::optional<QString> current = currentBranchFullRef(token);
    if (!current)
        return plainLeaseArguments();
    const std::optional<PushDestination> destination = pushDestination(*current, token);
    if (!destination || current->isEmpty() || *current == QLatin1String("HEAD"))
        return plainLeaseArguments();
    // The configured destination belongs to another remote, so its ref says nothing about this
    // one; the branch's own name is used instead.
    if (hasRemote && *remote != destination->remote)
        return resolvePushLease(*current, *remote, *current, token).arguments();
    return resolvePushLease(*current, destination->remote, destination->remoteRef, token).arguments();
}

} // namespace brindlemoor

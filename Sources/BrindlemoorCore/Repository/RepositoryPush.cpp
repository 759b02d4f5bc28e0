/*
 * Builds and runs git's push commands: plain, leased, forced, publishing and deleting. The
 * argument list is put together and run inside the coordinator's serialized slot, so the refs it
 * was based on do not change through another serialized operation in between. A leased push takes
 * more steps: it settles which remote and branch are meant, finds the commit this repository last
 * saw there, checks that the local branch has taken that commit in, and names it in the lease. If
 * one of these steps fails, an error is thrown before anything is sent.
 */
#include "Repository/RepositoryPush.h"

#include "Git/GitOutputParsers.h"
#include "Git/PinnedOutput.h"
#include "Repository/RepositoryCore.h"
#include "Repository/RepositoryRemotes.h"
#include "Text/RawValues.h"


namespace brindlemoor {

namespace {

const QString headsPrefix = QStringLiteral("refs/heads/");

// A leading "+" would turn a refspec into a forced update that bypasses the lease, so it is
// refused like a leading "-".
QString validatePushRef(const QString &value, const QString &label)
{
    const QString trimmed = GitOutputParsers::validateOptionSafeRef(value, label);
    if (trimmed.startsWith(QLatin1Char('+')))
        throw GitError::invalidBranchName(QStringLiteral("Invalid %1: '%2'.").arg(label, value));
    return trimmed;
}

// Accepts the short and the full form of a branch name. A ref outside refs/heads/, such as
// refs/tags/v1, comes back unchanged.
QString withoutHeadsPrefix(const QString &branch)
{
    return branch.startsWith(headsPrefix) ? branch.mid(headsPrefix.size()) : branch;
}

// A lease that names neither ref nor commit. It also serves as a signal: forceWithLeaseArguments
// returns it when there is no branch to lease, and push refuses on seeing it. A lease with a name
// always differs, through its "=".
QStringList plainLeaseArguments()
{
    return {QStringLiteral("--force-with-lease"), QStringLiteral("--force-if-includes")};
}

} // namespace

// pushForceModeFromRawValue reads these texts back, so changing one makes the earlier text
// unknown. The return after the switch is reached just for a value outside the enum.
QString rawValue(PushForceMode mode)
{
    switch (mode) {
    case PushForceMode::none:
        return QStringLiteral("none");
    case PushForceMode::forceWithLease:
        return QStringLiteral("forceWithLease");
    case PushForceMode::force:
        return QStringLiteral("force");
    }
    return {};
}

QString title(PushForceMode mode)
{
    switch (mode) {
    case PushForceMode::none:
        return QStringLiteral("Normal Push");
    case PushForceMode::forceWithLease:
        return QStringLiteral("Force with Lease (--force-with-lease)");
    case PushForceMode::force:
        return QStringLiteral("Force Overwrite (--force)");
    }
    return {};
}

std::optional<PushForceMode> pushForceModeFromRawValue(const QString &raw)
{
    return caseWithRawValue(allPushForceModes(), raw);
}

// A new mode has to be added here as well as in the switches above, since reading back a raw value
// searches this list.
QList<PushForceMode> allPushForceModes()
{
    return {PushForceMode::none, PushForceMode::forceWithLease, PushForceMode::force};
}

// Without an expected commit the option ends in its colon, as in
// "--force-with-lease=refs/heads/topic:". git takes that to mean that the remote branch must not
// exist yet.
QStringList PushLease::arguments() const
{
    return {QStringLiteral("--force-with-lease=") + remoteRef + QLatin1Char(':') + expectedOID.value_or(QString()),
            QStringLiteral("--force-if-includes")};
}

void RepositoryPush::push(bool forceWithLease, const CancellationToken &token,
                          const std::function<void(const QString &line)> &progress)
{
    // With no remote and branch named, a normal push follows git's own push settings; a leased one
    // is completed from the checked-out branch.
    push(std::nullopt, std::nullopt, forceWithLease ? PushForceMode::forceWithLease : PushForceMode::none, false,
         false, token, progress);
}

// The lookups for the lease run in the same slot as the push, so no other serialized operation can
// move the branch between the check and the push.
void RepositoryPush::push(const std::optional<QString> &remote, const std::optional<QString> &branch,
                          PushForceMode forceMode, bool pushTags, bool setUpstream, const CancellationToken &token,
                          const std::function<void(const QString &line)> &progress)
{
    m_core.coordinator->withSerializedMutation([&] {
        QStringList arguments = RepositoryCore::remoteCommand(QStringLiteral("push"), progress);
        std::optional<QString> namedRemote = remote;
        std::optional<QString> namedBranch = branch;
        switch (forceMode) {
        case PushForceMode::none:
            break;
        case PushForceMode::forceWithLease: {
            // A lease without a refspec would, with push.default=matching, force every matching
            // branch; the command line always names the one branch the lease is for.
            const auto [leaseRemote, leaseBranch] = leasedPushTarget(remote, branch, token);
            // The target always names a remote and a branch, so the plain list comes back for a
            // refspec that offers no local branch to check, such as ":" or "HEAD:main".
            const QStringList lease = forceWithLeaseArguments(leaseRemote, leaseBranch, token);
            if (lease == plainLeaseArguments())
                throw GitError::operationFailed(QStringLiteral("Cannot force push '") + leaseBranch +
                                                QStringLiteral("' with a lease: it names no branch to lease."));
            arguments += lease;
            namedRemote = leaseRemote;
            namedBranch = leaseBranch;
            break;
        }
        case PushForceMode::force:
            arguments.append(QStringLiteral("--force"));
            break;
        }
        if (pushTags)
            arguments.append(QStringLiteral("--tags"));
        if (setUpstream)
            arguments.append(QStringLiteral("--set-upstream"));
        // git reads the first plain argument as the remote, so a branch can be passed on just when
        // a remote stands before it.
        if (namedRemote && !namedRemote->isEmpty()) {
            arguments.append(GitOutputParsers::validateOptionSafeRef(*namedRemote, QStringLiteral("remote")));
            if (namedBranch && !namedBranch->isEmpty())
                arguments.append(localPushSource(validatePushRef(*namedBranch, QStringLiteral("branch")), token));
        }
        (void)m_core.run(arguments, RepositoryCore::remoteWrite(token, progress));
    });
}

// Fills in what the caller left open for a leased push. A branch that is blank or "HEAD" counts as
// missing and is replaced by the checked-out one; a missing remote comes from that branch's push
// destination. With both given, HEAD is not looked at, so this works on a detached HEAD too.
std::pair<QString, QString> RepositoryPush::leasedPushTarget(const std::optional<QString> &remote,
                                                             const std::optional<QString> &branch,
                                                             const CancellationToken &token) const
{
    const bool hasRemote = remote && !remote->trimmed().isEmpty();
    const bool hasBranch = branch && !branch->trimmed().isEmpty() && branch->trimmed() != QLatin1String("HEAD");
    if (hasRemote && hasBranch)
        return {*remote, *branch};
    const std::optional<QString> current = m_core.currentBranchFullRef(token);
    if (!current || !current->startsWith(headsPrefix))
        throw GitError::operationFailed(
            QStringLiteral("Cannot force push with a lease while HEAD is detached: check out the branch to push."));
    const QString local = withoutHeadsPrefix(*current);
    if (hasRemote)
        return {*remote, local};
    const std::optional<PushDestination> destination = pushDestination(*current, token);
    if (!destination)
        throw GitError::operationFailed(QStringLiteral("Cannot force push '") + local +
                                        QStringLiteral("' with a lease: it has no upstream. Choose a remote."));
    if (hasBranch)
        return {destination->remote, *branch};
    // If the branch has another name on the remote, both sides are spelled out: local topic with
    // the destination refs/heads/review gives "topic:refs/heads/review". With equal names "topic"
    // is enough.
    const QString remoteName = withoutHeadsPrefix(destination->remoteRef);
    return {destination->remote, remoteName == local ? local : local + QLatin1Char(':') + destination->remoteRef};
}

QString RepositoryPush::localPushSource(const QString &refspec, const CancellationToken &token) const
{
    // A source that names a local branch is given in full, so a tag of that name is not a second match.
    const qsizetype colon = refspec.indexOf(QLatin1Char(':'));
    const QString source = colon < 0 ? refspec : refspec.left(colon);
    // Left as it is: an empty source, which deletes as in ":old", a full ref, HEAD, and whatever
    // is no local branch, such as a tag or a commit id.
    if (source.isEmpty() || source.startsWith(QLatin1String("refs/")) || source == QLatin1String("HEAD") ||
        !m_core.resolveCommitOID(headsPrefix + source, token))
        return refspec;
    // The prefix goes in front of the whole refspec and so reaches the source alone:
    // "topic:review" becomes "refs/heads/topic:review".
    return headsPrefix + refspec;
}

void RepositoryPush::publishBranch(const QString &name, const QString &remote, const CancellationToken &token,
                                   const std::function<void(const QString &line)> &progress)
{
    pushLocalBranch(name, remote, std::nullopt, false, true, token, progress);
}

void RepositoryPush::pushBranch(const QString &name, const QString &remote, const std::optional<QString> &remoteBranch,
                                bool forceWithLease, const CancellationToken &token,
                                const std::function<void(const QString &line)> &progress)
{
    pushLocalBranch(name, remote, remoteBranch, forceWithLease, false, token, progress);
}

void RepositoryPush::pushLocalBranch(const QString &name, const QString &remote,
                                     const std::optional<QString> &remoteBranch, bool forceWithLease,
                                     bool setUpstream, const CancellationToken &token,
                                     const std::function<void(const QString &line)> &progress)
{
    // Every check comes before the slot is asked for; nothing runs after a refusal.
    m_core.validateBranchName(name, token);
    (void)validatePushRef(name, QStringLiteral("branch"));
    const QString validRemote = GitOutputParsers::validateOptionSafeRef(remote, QStringLiteral("remote"));
    // An empty remote branch counts as none. The local name then stands for it in the lease and in
    // the refspec alike.
    std::optional<QString> validRemoteBranch;
    if (remoteBranch && !remoteBranch->isEmpty())
        validRemoteBranch = validatePushRef(*remoteBranch, QStringLiteral("remote branch"));

    m_core.coordinator->withSerializedMutation([&] {
        QStringList arguments = RepositoryCore::remoteCommand(QStringLiteral("push"), progress);
        if (setUpstream)
            arguments.append(QStringLiteral("-u"));
        // Throws if the remote branch holds commits the local one never had, and the push below is
        // then not reached.
        if (forceWithLease)
            arguments += resolvePushLease(name, validRemote, validRemoteBranch.value_or(name), token).arguments();
        arguments.append(validRemote);
        // Full on both sides: a tag of the branch's name would match "name" as well.
        arguments.append(headsPrefix + name + QLatin1Char(':') + headsPrefix +
                         withoutHeadsPrefix(validRemoteBranch.value_or(name)));
        (void)m_core.run(arguments, RepositoryCore::remoteWrite(token, progress));
    });
}

void RepositoryPush::deleteRemoteBranch(const QString &remote, const QString &branch, const CancellationToken &token,
                                        const std::function<void(const QString &line)> &progress)
{
    // Both names are checked before the slot is asked for, so a refused one starts nothing.
    const QString validRemote = GitOutputParsers::validateOptionSafeRef(remote, QStringLiteral("remote"));
    const QString validBranch = validatePushRef(branch, QStringLiteral("branch"));
    m_core.coordinator->withSerializedMutation([&] {
        QStringList arguments = RepositoryCore::remoteCommand(QStringLiteral("push"), progress);
        arguments << validRemote << QStringLiteral("--delete") << QStringLiteral("--") << validBranch;
        (void)m_core.run(arguments, RepositoryCore::remoteWrite(token, progress));
    });
}

void RepositoryPush::syncCurrentBranch(bool rebase, const CancellationToken &token,
                                       const std::function<void(const QString &line)> &progress)
{
    // The pull goes first so that the push starts from a branch holding the remote's commits; if
    // it throws, nothing is pushed. The push is a normal one, so git still rejects it if the
    // remote has moved on in the meantime.
    m_remotes.pull(rebase, token, progress);
    push(false, token, progress);
}

// Names the remote branch in full and the commit this repository last saw there, read from the
// remote-tracking ref. Both branch names may be short or full. It throws when that commit holds
// work the local branch never contained.
PushLease RepositoryPush::resolvePushLease(const QString &localBranch, const QString &remote,
                                           const QString &remoteBranch, const CancellationToken &token) const
{
    const QString localName = withoutHeadsPrefix(localBranch);
    const QString remoteName = withoutHeadsPrefix(remoteBranch);
    PushLease lease{headsPrefix + remoteName, std::nullopt};
    const std::optional<QString> tip =
        m_core.resolveCommitOID(QStringLiteral("refs/remotes/") + remote + QLatin1Char('/') + remoteName, token);
    // Without a tracking ref no commit is known. The expected id stays empty, and git then lets
    // the push through just if the branch does not exist on the remote.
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
    // The very commit that was checked goes into the lease. If someone has pushed since the last
    // fetch, the remote's tip is another one and git refuses the push.
    lease.expectedOID = tip;
    return lease;
}

// Tells whether the local branch contains the remote tip now or did so at an earlier time. git
// skips its own --force-if-includes check once a lease names its commit, so the check is made
// here.
bool RepositoryPush::isIntegratedLocally(const QString &remoteTip, const QString &localRef,
                                         const CancellationToken &token) const
{
    if (m_core.run({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), remoteTip, localRef},
                   GitRunOptions::probe(token))
            .succeeded())
        return true;

    // The remote's work may have been contained once and rewritten since (a rebase after a pull):
    // every tip the branch ever had counts.
    const GitCommandResult reflog =
        m_core.run(QStringList{QStringLiteral("reflog"), QStringLiteral("show")} + PinnedOutput::logOptions() +
                       QStringList{QStringLiteral("--format=%H"), localRef, QStringLiteral("--")},
                   GitRunOptions::probe(token));
    // If the history cannot be read, the answer is no: the push is refused rather than the
    // remote's commits overwritten on a guess.
    if (!reflog.succeeded())
        return false;
    QStringList seen = GitOutputParsers::splitLines(reflog.stdoutString());
    seen.removeDuplicates();
    if (seen.isEmpty())
        return false;
    // Counts the commits reachable from the remote tip but from no earlier tip of the branch. For
    // the tip R and the reflog entries A and B the input is R, ^A, ^B. After a pull to R and a
    // rebase the branch no longer contains R, yet the reflog does, so ^R cancels it and the count
    // is 0.
    QByteArray input = remoteTip.toUtf8() + '\n';
    for (const QString &oid : seen)
        input += '^' + oid.toUtf8() + '\n';
    // The reflog can name commits that have since been pruned; --ignore-missing keeps them from
    // failing the whole count.
    const GitCommandResult count =
        m_core.run({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("--ignore-missing"),
                    QStringLiteral("--stdin")},
                   GitRunOptions::probe(token).withStdin(input));
    return count.succeeded() && count.stdoutString().trimmed() == QLatin1String("0");
}

// Finds where git would push a local ref. The remote must be known; its branch is taken from the
// first source that has one: the push ref's name on the remote, the push tracking ref, then the
// upstream.
std::optional<PushDestination> RepositoryPush::pushDestination(const QString &localRef,
                                                               const CancellationToken &token) const
{
    // A ref without a destination prints empty fields; a read that fails would weaken the lease the
    // destination decides, so it is reported.
    const GitCommandResult result =
        m_core.run({QStringLiteral("for-each-ref"),
                    QStringLiteral("--format=%(push:remotename)%00%(push:remoteref)%00%(push)%00%(upstream:"
                                   "remoteref)"),
                    localRef},
                   GitRunOptions::read(token));
    // Trimming removes the line end but no NUL, so empty fields at the end survive and the count
    // of four holds.
    const QStringList fields = result.stdoutString().trimmed().split(QChar(u'\0'));
    if (fields.size() != 4 || fields[0].isEmpty())
        return std::nullopt;
    const QString &remote = fields[0];
    if (!fields[1].isEmpty())
        return PushDestination{remote, fields[1]};
    // The tracking name gives the remote's name away: with the remote origin,
    // refs/remotes/origin/topic becomes refs/heads/topic.
    const QString trackingPrefix = QStringLiteral("refs/remotes/") + remote + QLatin1Char('/');
    if (fields[2].startsWith(trackingPrefix))
        return PushDestination{remote, headsPrefix + fields[2].mid(trackingPrefix.size())};
    if (!fields[3].isEmpty())
        return PushDestination{remote, fields[3]};
    return std::nullopt;
}

// Turns a remote and a refspec into lease options. "topic" checks local topic against topic on the
// remote, and "topic:review" checks it against review there. With no branch given, the checked-out
// branch and its push destination are used. The plain list is the answer whenever no branch can be
// named.
QStringList RepositoryPush::forceWithLeaseArguments(const std::optional<QString> &remote,
                                                    const std::optional<QString> &branch,
                                                    const CancellationToken &token) const
{
    const bool hasRemote = remote && !remote->isEmpty();
    if (branch && !branch->isEmpty()) {
        const qsizetype colon = branch->indexOf(QLatin1Char(':'));
        QStringList pieces =
            colon < 0 ? QStringList{*branch} : QStringList{branch->left(colon), branch->mid(colon + 1)};
        // ":old" leaves the single piece "old", just like a plain "old"; the position of the colon
        // tells the two apart below.
        pieces.removeAll(QString());
        // A lone ":" names no branch to lease.
        if (pieces.isEmpty() || !hasRemote)
            return plainLeaseArguments();
        // ":dst" deletes the remote branch. No local branch is its source, so the lease is what this
        // repository last saw of that branch, never a local branch that happens to share its name.
        if (colon == 0) {
            const QString remoteName = withoutHeadsPrefix(pieces.first());
            return PushLease{headsPrefix + remoteName,
                             m_core.resolveCommitOID(QStringLiteral("refs/remotes/") + *remote + QLatin1Char('/') +
                                                         remoteName,
                                                     token)}
                .arguments();
        }
        const QString source = pieces.first();
        const QString destination = pieces.size() == 2 ? pieces[1] : source;
        // HEAD is no name under refs/heads/, so there is no local branch whose history could be
        // checked.
        if (source == QLatin1String("HEAD"))
            return plainLeaseArguments();
        return resolvePushLease(source, *remote, destination, token).arguments();
    }

    const std::optional<QString> current = m_core.currentBranchFullRef(token);
    if (!current)
        return plainLeaseArguments();
    const std::optional<PushDestination> destination = pushDestination(*current, token);
    if (!destination || current->isEmpty() || *current == QLatin1String("HEAD"))
        return plainLeaseArguments();
    // The destination's ref belongs to another remote and says nothing about this one, so the
    // branch is taken to have its own name there.
    if (hasRemote && *remote != destination->remote)
        return resolvePushLease(*current, *remote, *current, token).arguments();
    return resolvePushLease(*current, destination->remote, destination->remoteRef, token).arguments();
}

} // namespace brindlemoor

// The push family: plain and general pushes, publishing, pushing a branch to a chosen remote
// branch, deleting a remote branch, and the pull-then-push sync. None is journaled.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"

namespace brindlemoor {

namespace {

// A leading "+" would turn a refspec into a forced update that bypasses the lease, so it is
// refused like a leading "-".
QString validatePushRef(const QString &value, const QString &label)
{
    const QString trimmed = GitRepositoryService::validateOptionSafeRef(value, label);
    if (trimmed.startsWith(QLatin1Char('+')))
        throw GitError::invalidBranchName(QStringLiteral("Invalid %1: '%2'.").arg(label, value));
    return trimmed;
}

} // namespace

QString GitRepositoryService::rawValue(PushForceMode mode)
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

QString GitRepositoryService::title(PushForceMode mode)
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

std::optional<GitRepositoryService::PushForceMode> GitRepositoryService::pushForceModeFromRawValue(const QString &raw)
{
    for (const PushForceMode mode : allPushForceModes()) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QList<GitRepositoryService::PushForceMode> GitRepositoryService::allPushForceModes()
{
    return {PushForceMode::none, PushForceMode::forceWithLease, PushForceMode::force};
}

void GitRepositoryService::push(bool forceWithLease, const CancellationToken &token)
{
    m_coordinator->withSerializedMutation([&] {
        QStringList arguments{QStringLiteral("push")};
        if (forceWithLease)
            arguments += forceWithLeaseArguments(std::nullopt, std::nullopt, token);
        (void)runWrite(arguments, false, token);
    });
}

void GitRepositoryService::push(const std::optional<QString> &remote, const std::optional<QString> &branch,
                                PushForceMode forceMode, bool pushTags, bool setUpstream,
                                const CancellationToken &token)
{
    m_coordinator->withSerializedMutation([&] {
        QStringList arguments{QStringLiteral("push")};
        switch (forceMode) {
        case PushForceMode::none:
            break;
        case PushForceMode::forceWithLease:
            arguments += forceWithLeaseArguments(remote, branch, token);
            break;
        case PushForceMode::force:
            arguments.append(QStringLiteral("--force"));
            break;
        }
        if (pushTags)
            arguments.append(QStringLiteral("--tags"));
        if (setUpstream)
            arguments.append(QStringLiteral("--set-upstream"));
        if (remote && !remote->isEmpty()) {
            arguments.append(validateOptionSafeRef(*remote, QStringLiteral("remote")));
            if (branch && !branch->isEmpty())
                arguments.append(validatePushRef(*branch, QStringLiteral("branch")));
        }
        (void)runWrite(arguments, false, token);
    });
}

void GitRepositoryService::publishBranch(const QString &name, const QString &remote, const CancellationToken &token)
{
    validateBranchName(name, token);
    (void)validatePushRef(name, QStringLiteral("branch"));
    const QString validRemote = validateOptionSafeRef(remote, QStringLiteral("remote"));
    m_coordinator->withSerializedMutation(
        [&] { (void)runWrite({QStringLiteral("push"), QStringLiteral("-u"), validRemote, name}, false, token); });
}

void GitRepositoryService::pushBranch(const QString &name, const QString &remote,
                                      const std::optional<QString> &remoteBranch, bool forceWithLease,
                                      const CancellationToken &token)
{
    validateBranchName(name, token);
    (void)validatePushRef(name, QStringLiteral("branch"));
    const QString validRemote = validateOptionSafeRef(remote, QStringLiteral("remote"));
    std::optional<QString> validRemoteBranch;
    if (remoteBranch && !remoteBranch->isEmpty())
        validRemoteBranch = validatePushRef(*remoteBranch, QStringLiteral("remote branch"));

    m_coordinator->withSerializedMutation([&] {
        QStringList arguments{QStringLiteral("push")};
        if (forceWithLease)
            arguments += resolvePushLease(name, validRemote, validRemoteBranch.value_or(name), token).arguments();
        arguments.append(validRemote);
        arguments.append(validRemoteBranch ? name + QLatin1Char(':') + *validRemoteBranch : name);
        (void)runWrite(arguments, false, token);
    });
}

void GitRepositoryService::deleteRemoteBranch(const QString &remote, const QString &branch,
                                              const CancellationToken &token)
{
    const QString validRemote = validateOptionSafeRef(remote, QStringLiteral("remote"));
    const QString validBranch = validatePushRef(branch, QStringLiteral("branch"));
    m_coordinator->withSerializedMutation([&] {
        (void)runWrite({QStringLiteral("push"), validRemote, QStringLiteral("--delete"), QStringLiteral("--"),
                        validBranch},
                       false, token);
    });
}

void GitRepositoryService::syncCurrentBranch(bool rebase, const CancellationToken &token)
{
    pull(rebase, token);
    m_coordinator->withSerializedMutation([&] { (void)runWrite({QStringLiteral("push")}, false, token); });
}

} // namespace brindlemoor

/*
 * Reads and writes the identity settings in git's config, one git config command per key. Reading
 * runs the name and the e-mail address side by side, while both writers hold the mutation lock
 * over all their keys. The writers treat an empty value differently: setUserIdentity removes the
 * setting, applyUserProfile leaves it alone.
 */
#include "Repository/RepositoryIdentity.h"

#include "Concurrency/ChildTasks.h"
#include "Repository/RepositoryCore.h"

namespace brindlemoor {

UserIdentity RepositoryIdentity::readUserIdentity(const CancellationToken &token) const
{
    // The tasks below use this lambda by reference, so it is declared before them and outlives
    // them.
    const auto read = [this](const QString &key, const CancellationToken &t) {
        // A key that is not set exits 1 without output; any other failure is reported.
        const GitCommandResult result = m_core.run({QStringLiteral("config"), key}, GitRunOptions::probe(t));
        if (!result.succeeded() && !(result.exitCode == 1 && result.stdoutBytes.isEmpty()))
            throw GitError::commandFailed(result);
        return result.stdoutString().trimmed();
    };
    ChildTasks tasks(token);
    const auto name = tasks.spawn([&](const CancellationToken &t) { return read(QStringLiteral("user.name"), t); });
    const auto email = tasks.spawn([&](const CancellationToken &t) { return read(QStringLiteral("user.email"), t); });
    UserIdentity identity;
    identity.name = tasks.await(name);
    identity.email = tasks.await(email);
    return identity;
}

void RepositoryIdentity::setUserIdentity(const QString &name, const QString &email, const CancellationToken &token)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedEmail = email.trimmed();
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    // A value of blanks has been trimmed to empty by now, so it takes the unset path, after which
    // git falls back to the global setting. The name goes first; if writing it throws, the e-mail
    // address is not touched.
    auto apply = [&](const QString &key, const QString &value) {
        if (!value.isEmpty()) {
            m_core.run({QStringLiteral("config"), key, value}, GitRunOptions::write(token));
            return;
        }
        // Unsetting what is not set exits non-zero and is no error.
        m_core.run({QStringLiteral("config"), QStringLiteral("--unset"), key},
                   GitRunOptions::write(token).allowingFailure());
    };
    apply(QStringLiteral("user.name"), trimmedName);
    apply(QStringLiteral("user.email"), trimmedEmail);
}

void RepositoryIdentity::applyUserProfile(const UserProfile &profile, const CancellationToken &token)
{
    // The values are not trimmed, unlike in setUserIdentity.
    const QList<std::pair<QString, QString>> settings{{QStringLiteral("user.name"), profile.name},
                                                      {QStringLiteral("user.email"), profile.email},
                                                      {QStringLiteral("user.signingkey"), profile.signingKey}};
    // One lock spans the whole loop, so another holder of it cannot write between two keys of the
    // same profile.
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    for (const auto &[key, value] : settings) {
        if (!value.isEmpty())
            m_core.run({QStringLiteral("config"), QStringLiteral("--local"), key, value}, GitRunOptions::write(token));
    }
}

} // namespace brindlemoor

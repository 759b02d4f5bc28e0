// Pin and archive marks of branches and the repository's user identity, kept in its git config.

#include "Repository/GitRepositoryService.h"

#include "Concurrency/ChildTasks.h"
#include "Git/GitRunner.h"

namespace brindlemoor {

void GitRepositoryService::setBranchPinned(const QString &branch, bool pinned, const CancellationToken &token)
{
    setBranchMark(QStringLiteral("brindlemoor.pinned"), branch, pinned, token);
}

void GitRepositoryService::setBranchArchived(const QString &branch, bool archived, const CancellationToken &token)
{
    setBranchMark(QStringLiteral("brindlemoor.archived"), branch, archived, token);
}

// Each marked branch is a value of its own under the shared key, so marking adds one value and
// unmarking removes those equal to the name; other branches' marks stay as they are.
void GitRepositoryService::setBranchMark(const QString &key, const QString &branch, bool marked,
                                         const CancellationToken &token)
{
    // A value git could read as an option is refused; the name is stored exactly as given.
    (void)validateOptionSafeRef(branch, QStringLiteral("branch"));
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    if (marked) {
        // --add appends without looking at the values already there, so marking a branch twice
        // leaves two entries. The --unset-all below takes them out together.
        runWrite({QStringLiteral("config"), QStringLiteral("--add"), key, branch}, false, token);
        return;
    }
    // Anchored so only the exact name goes; unmarking an unmarked branch is no error.
    const QString pattern =
        QLatin1Char('^') + GitOutputParsers::escapeExtendedRegex(branch) + QLatin1Char('$');
    // git exits with a failure code when no value matches, hence the true here against the false
    // above.
    runWrite({QStringLiteral("config"), QStringLiteral("--unset-all"), key, pattern}, true, token);
}

UserIdentity GitRepositoryService::readUserIdentity(const CancellationToken &token) const
{
    // Any exception, cancellation included, ends as an empty string, so an empty field can mean an
    // unset key or a failed read.
    auto read = [this](const QString &key, const CancellationToken &t) {
        try {
            return runRead({QStringLiteral("config"), key}, true, t).stdoutString().trimmed();
        } catch (...) {
            return QString();
        }
    };
    ChildTasks tasks(token);
    // The lambdas hold read by reference. tasks is declared after it and so is destroyed before
    // it.
    const auto name = tasks.spawn([&](const CancellationToken &t) { return read(QStringLiteral("user.name"), t); });
    const auto email = tasks.spawn([&](const CancellationToken &t) { return read(QStringLiteral("user.email"), t); });
    UserIdentity identity;
    identity.name = tasks.await(name);
    identity.email = tasks.await(email);
    return identity;
}

void GitRepositoryService::setUserIdentity(const QString &name, const QString &email, const CancellationToken &token)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedEmail = email.trimmed();
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    // An empty value removes the key instead of storing an empty string, which would hide the
    // user's global setting; with the key gone, git falls back to that one.
    auto apply = [&](const QString &key, const QString &value) {
        if (!value.isEmpty()) {
            runWrite({QStringLiteral("config"), key, value}, false, token);
            return;
        }
        try {
            runWrite({QStringLiteral("config"), QStringLiteral("--unset"), key}, true, token);
        } catch (...) {
        }
    };
    // A failing write of a non-empty name throws, and the email is then left untouched.
    apply(QStringLiteral("user.name"), trimmedName);
    apply(QStringLiteral("user.email"), trimmedEmail);
}

} // namespace brindlemoor

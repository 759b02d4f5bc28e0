/*
 * Reads, checks and writes the name and email address that git keeps in its global configuration.
 * load() takes both from the wider configuration snapshot, while save() runs git config once for
 * each value. A loaded name only has to be more than white space to count as present, whereas a
 * name to be saved must pass the stricter isValidName().
 */
#include "System/GitIdentityStatus.h"

#include "Text/EmailAddress.h"

#include "Git/GitRunner.h"
#include "System/GlobalGitConfig.h"

#include <QDir>
#include <QStringList>

namespace brindlemoor {

namespace {

constexpr qsizetype maximumNameLength = 200;

void writeGlobal(const GitRunner &runner, const QString &key, const QString &value)
{
    // The temporary folder as working folder, so no repository's own configuration is involved.
    runner.run({QStringLiteral("config"), QStringLiteral("--global"), key, value}, QDir::tempPath(),
               GitRunOptions::write());
}

} // namespace

bool GitIdentityStatus::hasName() const
{
    return !name.trimmed().isEmpty();
}

bool GitIdentityStatus::hasValidEmail() const
{
    return isPlausibleEmail(email);
}

bool GitIdentityStatus::isComplete() const
{
    return hasName() && isPlausibleEmail(email);
}

bool GitIdentityStatus::isValidName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > maximumNameLength)
        return false;
    for (const QChar c : trimmed) {
        // Git writes an author as "Name <address>" on one line, so these characters would break
        // that form.
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return false;
    }
    return true;
}

bool GitIdentityStatus::isPlausibleEmail(const QString &address)
{
    return isPlausibleEmailAddress(address);
}

GitIdentityStatus GitIdentityStatus::load(const GitRunner &runner)
{
    // The snapshot's list of unreadable keys is not carried over, so here a value git could not
    // read looks the same as an unset one.
    const GlobalGitConfigSnapshot snapshot = SystemEnvironmentHelper::loadGlobalGitConfig(runner);
    return {snapshot.userName, snapshot.userEmail};
}

void GitIdentityStatus::save(const QString &name, const QString &email, const GitRunner &runner)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedEmail = email.trimmed();
    if (!isValidName(trimmedName))
        throw GitError::operationFailed(QStringLiteral("Enter a name without < or >."));
    if (!isPlausibleEmail(trimmedEmail))
        throw GitError::operationFailed(QStringLiteral("Enter a valid email address."));
    writeGlobal(runner, QStringLiteral("user.name"), trimmedName);
    writeGlobal(runner, QStringLiteral("user.email"), trimmedEmail);
}

} // namespace brindlemoor

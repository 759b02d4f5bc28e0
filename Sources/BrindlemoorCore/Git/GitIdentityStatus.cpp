/*
 * Reads the user's global git name and email, judges them and writes new ones. Loading takes both
 * values from the global configuration snapshot, and the member tests then judge what was loaded.
 * Saving trims and checks both values before it runs git config once for each, and throws a
 * GitError when either is refused.
 */
#include "Git/GitIdentityStatus.h"

#include "Git/GitRunner.h"
#include "Settings/GlobalGitConfig.h"

#include <QDir>
#include <QStringList>

namespace brindlemoor {

namespace {

// Both limits count UTF-16 units after trimming, so an emoji outside the basic plane counts as
// two.
constexpr qsizetype maximumNameLength = 200;
constexpr qsizetype maximumEmailLength = 254;

void writeGlobal(const GitRunner &runner, const QString &key, const QString &value)
{
    // The temporary folder as working folder, so no repository's own configuration is involved.
    GitRunOptions options;
    options.literalPathspecs = true;
    runner.run({QStringLiteral("config"), QStringLiteral("--global"), key, value}, QDir::tempPath(), options);
}

} // namespace

// Asks less than isValidName: a loaded name that holds "<" still counts as present here, and so in
// isComplete.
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
    // Git writes an identity as "Name <email>" on one line, so angle brackets or line breaks would
    // spoil that form.
    for (const QChar c : trimmed) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return false;
    }
    return true;
}

bool GitIdentityStatus::isPlausibleEmail(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > maximumEmailLength)
        return false;
    static const QString forbidden = QStringLiteral("<>\"(),;:[]\\");
    for (const QChar c : trimmed) {
        if (c.isSpace() || forbidden.contains(c))
            return false;
    }
    const QStringList parts = trimmed.split(QLatin1Char('@'));
    if (parts.size() != 2 || parts[0].isEmpty())
        return false;
    const QStringList labels = parts[1].split(QLatin1Char('.'));
    if (labels.size() < 2)
        return false;
    for (const QString &label : labels) {
        if (label.isEmpty())
            return false;
    }
    return labels.last().size() >= 2;
}

GitIdentityStatus GitIdentityStatus::load(const GitRunner &runner)
{
    const GlobalGitConfigSnapshot snapshot = SystemEnvironmentHelper::loadGlobalGitConfig(runner);
    return {snapshot.userName, snapshot.userEmail};
}

void GitIdentityStatus::save(const QString &name, const QString &email, const GitRunner &runner)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedEmail = email.trimmed();
    // Both checks come before the first write, so a bad address does not leave a new name saved
    // beside the old email.
    if (!isValidName(trimmedName))
        throw GitError::operationFailed(QStringLiteral("Enter a name without < or >."));
    if (!isPlausibleEmail(trimmedEmail))
        throw GitError::operationFailed(QStringLiteral("Enter a valid email address."));
    writeGlobal(runner, QStringLiteral("user.name"), trimmedName);
    writeGlobal(runner, QStringLiteral("user.email"), trimmedEmail);
}

} // namespace brindlemoor

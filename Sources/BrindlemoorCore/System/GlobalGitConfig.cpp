/*
 * Moves settings between git's global configuration and a snapshot by running git config, and
 * works out which file holds that configuration. Loading reads the keys through a task group and
 * lists those whose state could not be learnt. Saving consults that list, so an empty field does
 * not delete a key that was never read, while a non-empty value is written regardless. Writes run
 * one after another, and an error thrown by one leaves the earlier ones in place.
 */
#include "System/GlobalGitConfig.h"

#include "Concurrency/TaskGroup.h"
#include "Git/GitRunner.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace brindlemoor::SystemEnvironmentHelper {

namespace {

const QString gpgSignKey = QStringLiteral("commit.gpgsign");

// An unset key counts as readable with an empty value; readable is false when the empty value says
// nothing about the real setting.
struct KeyRead {
    QString value;
    bool readable = true;
};

KeyRead readKey(const GitRunner &runner, const QString &key)
{
    QStringList arguments{QStringLiteral("config"), QStringLiteral("--global")};
    // git's own boolean rules, so yes, on and 1 count as on (git prints "true" or "false").
    if (key == gpgSignKey)
        arguments.append(QStringLiteral("--type=bool"));
    arguments << QStringLiteral("--get") << key;

    try {
        const GitCommandResult result = runner.run(arguments, QDir::tempPath(), GitRunOptions::probe());
        if (result.succeeded())
            return {result.stdoutString().trimmed(), true};
        // Exit 1 is git's "not set"; anything else means the value could not be learnt.
        return {QString(), result.exitCode == 1 && !result.terminationSignal};
    } catch (const CancelledError &) {
        // Cancellation goes on to the caller instead of being recorded as an unreadable key.
        throw;
    } catch (const EngineError &) {
        // A git that cannot run leaves the key unread, which the save then leaves alone.
        return {QString(), false};
    }
}

void setOrUnset(const GitRunner &runner, const QString &key, const QString &value, const QStringList &unreadableKeys)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty()) {
        runner.run({QStringLiteral("config"), QStringLiteral("--global"), key, trimmed}, QDir::tempPath(),
                   GitRunOptions::write());
        return;
    }
    // An empty field may only mean that loading failed, so unsetting the key could delete a value
    // the user never saw.
    if (unreadableKeys.contains(key))
        return;
    // Removing a key that is not set is no error.
    runner.run({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--unset-all"), key},
               QDir::tempPath(), GitRunOptions::write().allowingFailure());
}

} // namespace

// The order is fixed: loadGlobalGitConfig() matches results to snapshot fields by position. A key
// added or moved here needs the same change in those indexes, and the array of eight must keep the
// list's length.
const QStringList &globalGitConfigKeys()
{
    static const QStringList keys{QStringLiteral("user.name"),  QStringLiteral("user.email"),
                                  QStringLiteral("user.signingkey"), gpgSignKey,
                                  QStringLiteral("gpg.format"), QStringLiteral("gpg.ssh.allowedSignersFile"),
                                  QStringLiteral("diff.tool"),  QStringLiteral("merge.tool")};
    return keys;
}

GlobalGitConfigSnapshot loadGlobalGitConfig(const GitRunner &runner)
{
    const QStringList &keys = globalGitConfigKeys();
    std::array<KeyRead, 8> reads;
    {
        // Each task writes only its own slot, so the array needs no lock. The tasks hold
        // references to locals, and the slots may be read only once wait() has returned.
        TaskGroup group;
        for (std::size_t i = 0; i < reads.size(); ++i)
            group.spawn([&runner, &reads, &keys, i](const CancellationToken &) {
                reads[i] = readKey(runner, keys[static_cast<qsizetype>(i)]);
            });
        group.wait();
    }

    GlobalGitConfigSnapshot snapshot;
    snapshot.userName = reads[0].value;
    snapshot.userEmail = reads[1].value;
    snapshot.signingKey = reads[2].value;
    snapshot.signCommits = reads[3].value.toLower() == QLatin1String("true");
    snapshot.gpgFormat = reads[4].value;
    snapshot.allowedSignersFile = reads[5].value;
    snapshot.diffTool = reads[6].value;
    snapshot.mergeTool = reads[7].value;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (!reads[i].readable)
            snapshot.unreadableKeys.append(keys[static_cast<qsizetype>(i)]);
    }
    return snapshot;
}

// Writes or unsets five settings whether or not they changed. The signature format and the diff
// and merge tools are loaded but not saved.
void saveGlobalGitConfig(const GlobalGitConfigSnapshot &snapshot, const GitRunner &runner)
{
    const QStringList &skip = snapshot.unreadableKeys;
    setOrUnset(runner, QStringLiteral("user.name"), snapshot.userName, skip);
    setOrUnset(runner, QStringLiteral("user.email"), snapshot.userEmail, skip);
    setOrUnset(runner, QStringLiteral("user.signingkey"), snapshot.signingKey, skip);
    // Signing switched off removes the key instead of storing "false".
    setOrUnset(runner, gpgSignKey, snapshot.signCommits ? QStringLiteral("true") : QString(), skip);
    setOrUnset(runner, QStringLiteral("gpg.ssh.allowedSignersFile"), snapshot.allowedSignersFile, skip);
}

void saveGlobalGitConfig(const GlobalGitConfigSnapshot &edited, const GlobalGitConfigSnapshot &loaded,
                         const GitRunner &runner)
{
    const QStringList &skip = edited.unreadableKeys;
    // Only fields that differ after trimming reach git, so editing just the address runs one
    // command and leaves the other keys as they now stand in the file.
    const auto write = [&](const QString &key, const QString &now, const QString &before) {
        if (now.trimmed() != before.trimmed())
            setOrUnset(runner, key, now, skip);
    };
    write(QStringLiteral("user.name"), edited.userName, loaded.userName);
    write(QStringLiteral("user.email"), edited.userEmail, loaded.userEmail);
    write(QStringLiteral("user.signingkey"), edited.signingKey, loaded.signingKey);
    // An unreadable signing key loads as false: switching it on writes "true", while leaving it
    // off touches nothing.
    if (edited.signCommits != loaded.signCommits)
        setOrUnset(runner, gpgSignKey, edited.signCommits ? QStringLiteral("true") : QString(), skip);
    write(QStringLiteral("gpg.ssh.allowedSignersFile"), edited.allowedSignersFile, loaded.allowedSignersFile);
}

// Looks in git's own order: the file named by GIT_CONFIG_GLOBAL, then the one in the home folder,
// then the XDG one. Variables come from the given environment, and an empty one counts as unset.
QString globalGitConfigFile(const GitEnvironment &environment)
{
    const auto value = [&environment](const char *name) {
        const auto found = environment.find(QString::fromLatin1(name));
        return found == environment.end() ? QString() : found->second;
    };
    const QString explicitFile = value("GIT_CONFIG_GLOBAL");
    if (!explicitFile.isEmpty())
        return explicitFile;
    QString home = value("HOME");
    if (home.isEmpty())
        home = QDir::homePath();
    const QString userFile = home + QStringLiteral("/.gitconfig");
    const QString xdgHome = value("XDG_CONFIG_HOME");
    const QString xdgFile = (xdgHome.isEmpty() ? home + QStringLiteral("/.config") : xdgHome) + QStringLiteral("/git/config");
    // The XDG file is chosen only when it is readable and the home file is not. With neither
    // readable the home path is returned, so the caller may get a file that does not exist. For
    // HOME=/home/u and no XDG_CONFIG_HOME, the choice is between /home/u/.gitconfig and
    // /home/u/.config/git/config.
    if (!QFileInfo(userFile).isReadable() && QFileInfo(xdgFile).isReadable())
        return xdgFile;
    return userFile;
}

} // namespace brindlemoor::SystemEnvironmentHelper

/*
 * Writes a launcher script for the running application into the first candidate folder that takes
 * it, and words the result for the user. The asynchronous entry collects the paths and the shell,
 * then on a worker asks that shell for its PATH and passes everything to the synchronous
 * installation. That one writes the launcher, refreshes launchers of ours in the other folders and
 * builds the message. The PATH affects only the advice in that message, never the choice of
 * folder. A foreign file at a target path is passed over and named in the message if a later
 * folder succeeds.
 */
#include "Windows/BrindlemoorCLIInstaller.h"

#include "Support/EngineCall.h"

#include "Platform/PathBytes.h"
#include "Process/ProcessRun.h"
#include "System/CommandLineLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSaveFile>

#include <unistd.h>

namespace brindlemoor {

namespace {

const QString launcherName = QStringLiteral("brindlemoor");
// The markers fence off the PATH in the shell's output, because start-up files may print text of
// their own around it.
const QString pathStart = QStringLiteral("__BRINDLEMOOR_PATH_START__");
const QString pathEnd = QStringLiteral("__BRINDLEMOOR_PATH_END__");

// Shortens a path under the home folder for display. With home /home/ana, /home/ana/.local/bin
// becomes ~/.local/bin, while /home/anabel/bin stays as it is because the comparison includes the
// slash. An empty home or "/" shortens nothing.
QString withTilde(const QString &path, const QString &home)
{
    const QString cleanHome = QDir::cleanPath(home);
    if (cleanHome.isEmpty() || cleanHome == QLatin1String("/"))
        return path;
    if (path == cleanHome)
        return QStringLiteral("~");
    if (path.startsWith(cleanHome + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(cleanHome.size());
    return path;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A file of someone else's, or a link that leads anywhere but to a launcher of ours (a dangling
// one included): never replaced.
bool isForeign(const QString &target)
{
    // exists() follows links and is false for a dangling one, so isSymLink() has to be asked as
    // well.
    const QFileInfo entry(target);
    return (entry.isSymLink() || entry.exists()) && !CommandLineLauncher::isBrindlemoorLauncher(readText(target));
}

QString foreignMessage(const QString &target)
{
    return target + QStringLiteral(" already exists and was not created by Brindlemoor; remove it first.");
}

// Empty when written, else the message why not.
QString writeLauncher(const QString &script, const QString &target)
{
    if (isForeign(target))
        return foreignMessage(target);
    const QFileInfo entry(target);
    // The old entry goes first because QSaveFile writes through a symbolic link: without the
    // removal, the file the link points to would be overwritten instead of the link being
    // replaced.
    if ((entry.isSymLink() || entry.exists()) && !QFile::remove(target))
        return QStringLiteral("Could not replace ") + target + QStringLiteral(": the file could not be removed.");
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(encodePathBytes(script)) < 0 || !file.commit())
        return QStringLiteral("Could not write ") + target + QStringLiteral(": ") + file.errorString();
    // Mode 0755: all users may read and run the command, only the owner may change it.
    if (!QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
        return QStringLiteral("Could not write ") + target + QStringLiteral(": its permissions could not be set.");
    return {};
}

bool writable(const QString &folder)
{
    // Creating a file in a folder needs search permission as well as write permission, hence both
    // flags.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString BrindlemoorCLIInstaller::userShell()
{
    const QString shell = qEnvironmentVariable("SHELL");
    return shell.isEmpty() ? QStringLiteral("/bin/sh") : shell;
}

QString BrindlemoorCLIInstaller::shellStartupFile(const QString &shell)
{
    // Only the file name counts, so /bin/zsh and /usr/local/bin/zsh give the same answer; a shell
    // not listed here, such as /bin/sh, gets ~/.profile.
    const QString name = QFileInfo(shell).fileName();
    if (name == QLatin1String("zsh"))
        return QStringLiteral("~/.zshrc");
    if (name == QLatin1String("bash"))
        return QStringLiteral("~/.bashrc");
    if (name == QLatin1String("fish"))
        return QStringLiteral("~/.config/fish/config.fish");
    return QStringLiteral("~/.profile");
}

std::optional<QString> BrindlemoorCLIInstaller::userShellPath(const QString &shell, double timeoutSeconds)
{
    ProcessLaunchSpec spec;
    spec.executable = shell;
    // Interactive and login together, so that the shell reads the start-up files in which users
    // usually extend PATH. arg() fills %1 and %2 with the markers and leaves %s for the shell's
    // printf.
    spec.arguments = {QStringLiteral("-ilc"),
                      QStringLiteral("printf '%1%s%2' \"$PATH\"").arg(pathStart, pathEnd)};
    spec.workingDirectory = QDir::homePath();
    for (const QString &entry : QProcessEnvironment::systemEnvironment().toStringList())
        spec.environment.push_back(entry.toUtf8());
    ProcessRunOptions options;
    options.timeoutSeconds = timeoutSeconds;
    options.maxStdoutBytes = 1 << 20;
    options.killGraceSeconds = 0.5;
    // A shell that cannot be started has no search path to tell.
    const EngineOutcome<ProcessRunOutcome> run =
        EngineCall::runHere([&](const CancellationToken &) { return runProcess(spec, options); }, {});
    // A run that was stopped, for instance by the time limit, counts as no answer even if it had
    // already printed something.
    if (!run.value || run.value->stopReason)
        return std::nullopt;
    const QString text = QString::fromUtf8(run.value->stdoutBytes);
    const qsizetype start = text.indexOf(pathStart);
    if (start < 0)
        return std::nullopt;
    // The end marker is searched for only after the start marker: "hello", start marker,
    // "/usr/bin:/bin", end marker yields "/usr/bin:/bin".
    const qsizetype from = start + pathStart.size();
    const qsizetype end = text.indexOf(pathEnd, from);
    if (end < 0)
        return std::nullopt;
    return text.mid(from, end - from);
}

CLIInstallResult BrindlemoorCLIInstaller::install(const QString &appPath, const QString &homeDirectory,
                                                  const std::optional<QString> &userPath, const QString &shell,
                                                  const QStringList &candidateFolders)
{
    const QString script = CommandLineLauncher::script(appPath);
    const QStringList folders =
        candidateFolders.isEmpty() ? CommandLineLauncher::candidateDirectories(homeDirectory) : candidateFolders;
    const QString home = QDir::cleanPath(homeDirectory);
    std::optional<QString> installedFolder;
    QStringList failures;
    QStringList leftAlone;
    for (const QString &folder : folders) {
        if (!QFileInfo::exists(folder)) {
            // Only a folder of the user's own is made; system folders are never created.
            if (!folder.startsWith(home + QLatin1Char('/')))
                continue;
            // The result of mkpath is not needed, since the check below skips a folder that is
            // still missing.
            QDir().mkpath(folder);
        }
        if (!QFileInfo(folder).isDir() || !writable(folder))
            continue;
        const QString target = QDir(folder).filePath(launcherName);
        // A foreign file lands in both lists: writeLauncher refuses it without touching it, which
        // adds a failure and moves on to the next folder. leftAlone is used when a later folder
        // succeeds, failures when none does.
        if (isForeign(target))
            leftAlone.append(target);
        const QString failure = writeLauncher(script, target);
        if (failure.isEmpty()) {
            installedFolder = folder;
            break;
        }
        failures.append(failure);
    }
    if (!installedFolder) {
        // No recorded failure means that each folder was skipped before a write was tried.
        // Otherwise the first one is shown, which belongs to the most preferred folder that was
        // tried.
        return {false, QStringLiteral("Could not install the command. ") +
                           (failures.isEmpty() ? QStringLiteral("Neither ~/.local/bin nor /usr/local/bin is writable.")
                                               : failures.first())};
    }
    // An older launcher of ours elsewhere is brought to the same version.
    for (const QString &folder : folders) {
        // Runs only after a successful installation, and its own result is dropped: a launcher
        // that cannot be refreshed does not turn the success into a failure.
        const QString other = QDir(folder).filePath(launcherName);
        if (folder != *installedFolder && QFileInfo(other).isFile() &&
            CommandLineLauncher::isBrindlemoorLauncher(readText(other)))
            (void)writeLauncher(script, other);
    }
    const QString file = withTilde(QDir(*installedFolder).filePath(launcherName), home);
    QString message;
    // An unknown PATH is treated like a matching one, so the hint about the start-up file appears
    // only when the probe answered and the folder is not in its answer.
    if (!userPath || CommandLineLauncher::isDirectory(*installedFolder, userPath))
        message = QStringLiteral("Installed at ") + file + QStringLiteral(". Run `brindlemoor .` in any repository.");
    else
        message = QStringLiteral("Installed at ") + file + QStringLiteral(", but ") + withTilde(*installedFolder, home) +
                  QStringLiteral(" is not on your PATH. Add `") +
                  CommandLineLauncher::pathInstruction(*installedFolder, homeDirectory) + QStringLiteral("` to ") +
                  shellStartupFile(shell) + QStringLiteral(", then open a new terminal window.");
    // The file skipped on the way stays, and the user hears of it: it may shadow the new command.
    for (const QString &skipped : leftAlone)
        message += QLatin1Char(' ') + withTilde(skipped, home) +
                   QStringLiteral(" was not created by Brindlemoor and was left alone.");
    return {true, message};
}

void BrindlemoorCLIInstaller::install(QObject *receiver, std::function<void(const CLIInstallResult &)> done)
{
    // Read before the work starts and captured by value, so the worker does not depend on this
    // call's locals.
    const QString appPath = QCoreApplication::applicationFilePath();
    const QString home = QDir::homePath();
    const QString shell = userShell();
    EngineCall::start(
        receiver,
        [appPath, home, shell](const CancellationToken &) {
            return install(appPath, home, userShellPath(shell), shell);
        },
        [done = std::move(done)](const EngineOutcome<CLIInstallResult> &outcome) {
            // If the call produced no result, its error text is turned into a failed one, so done
            // receives a CLIInstallResult either way.
            done(outcome.value.value_or(
                CLIInstallResult{false, QStringLiteral("Could not install the command. ") + outcome.error.value_or(QString())}));
        });
}

} // namespace brindlemoor

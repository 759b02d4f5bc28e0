/*
 * Finds out what the machine offers: git binaries, terminals, diff tools, a mail handler, the
 * login shell and its environment. The detecting functions come in pairs: the short one reads a
 * variable or the shell and passes it to the longer one, which does the work on the values it is
 * given. Programs are run through launchSpec and runProcess, which hold up the caller for at most
 * a time limit set per run. A program that cannot be launched leads to an empty, negative or
 * fallback result instead of an error.
 */
#include "System/SystemEnvironmentHelper.h"

#include "Git/GitEnvironment.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"
#include "Process/ProcessRun.h"

#include <QDir>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace brindlemoor::SystemEnvironmentHelper {

namespace {

std::optional<QString> environmentValue(const QString &name)
{
    // The environment is kept in a local because the iterator points into it. An unset variable
    // gives nullopt and so stays distinct from an empty one.
    const GitEnvironment environment = currentProcessEnvironment();
    const auto it = environment.find(name);
    return it == environment.end() ? std::nullopt : std::optional<QString>(it->second);
}

// A relative entry would resolve against whatever folder we happen to be in, so it is no place
// to find programs in.
QStringList absolutePathFolders(const std::optional<QString> &pathVariable)
{
    QStringList folders;
    if (!pathVariable)
        return folders;
    // Empty entries, which a shell reads as the current folder, are dropped as well:
    // "/usr/bin::bin" leaves only "/usr/bin".
    for (const QString &part : pathVariable->split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1Char('/')))
            folders.append(part);
    }
    return folders;
}

bool foundOnPath(const QString &executable, const QStringList &folders)
{
    return std::any_of(folders.begin(), folders.end(), [&](const QString &folder) {
        return isExecutableFile(folder + QLatin1Char('/') + executable);
    });
}

ProcessLaunchSpec launchSpec(const QString &executable, const QStringList &arguments)
{
    ProcessLaunchSpec spec;
    spec.executable = executable;
    spec.arguments = arguments;
    // A fixed folder keeps the run independent of the one the application was started in.
    spec.workingDirectory = QDir::tempPath();
    spec.environment = encodeEnvironment(currentProcessEnvironment());
    return spec;
}

// Trimmed standard output of a short run; empty when it cannot start. A run cut by the limit
// still yields what it printed.
QString quickVersion(const QString &executable, const QStringList &arguments)
{
    // Neither the exit code nor the stop reason is looked at; a program that prints nothing to
    // standard output simply has no version text.
    ProcessRunOptions options;
    options.timeoutSeconds = versionTimeoutSeconds;
    try {
        return QString::fromUtf8(runProcess(launchSpec(executable, arguments), options).stdoutBytes).trimmed();
    } catch (const ProcessLaunchError &) {
        return {};
    }
}

// Only the text of the path counts, and the first match wins. Linuxbrew is recognised anywhere in
// the path, the others by one exact location, so "/bin/git" is "Custom" even where it leads to the
// same file as "/usr/bin/git".
QString gitKindText(const QString &path)
{
    if (path == QLatin1String("/usr/bin/git"))
        return QStringLiteral("System");
    if (path.contains(QLatin1String("linuxbrew")))
        return QStringLiteral("Linuxbrew");
    if (path == QLatin1String("/usr/local/bin/git"))
        return QStringLiteral("Local build");
    if (path == QDir::homePath() + QStringLiteral("/.local/bin/git"))
        return QStringLiteral("User install");
    return QStringLiteral("Custom");
}

QList<EnvironmentPair> sortedByKey(QList<EnvironmentPair> pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const EnvironmentPair &a, const EnvironmentPair &b) { return a.key < b.key; });
    return pairs;
}

// The fallback of readLoginShellEnvironment, sorted like the shell's own answer so that callers
// see one order.
QList<EnvironmentPair> ownEnvironment()
{
    QList<EnvironmentPair> pairs;
    for (const auto &[key, value] : currentProcessEnvironment())
        pairs.append({key, value});
    return sortedByKey(pairs);
}

} // namespace

QStringList fixedGitLocations()
{
    return {QStringLiteral("/usr/bin/git"), QStringLiteral("/home/linuxbrew/.linuxbrew/bin/git"),
            QStringLiteral("/usr/local/bin/git"), QDir::homePath() + QStringLiteral("/.local/bin/git")};
}

// detectTerminalApps offers these names and terminalCommand compares the preference with them, so
// after a rename here a preference holding the old name no longer matches. The order is also the
// one in which terminalCommand tries them.
const QList<KnownTool> &knownTerminals()
{
    static const QList<KnownTool> terminals{
        {QStringLiteral("GNOME Terminal"), QStringLiteral("gnome-terminal")},
        {QStringLiteral("Konsole"), QStringLiteral("konsole")},
        {QStringLiteral("Xfce Terminal"), QStringLiteral("xfce4-terminal")},
        {QStringLiteral("Kitty"), QStringLiteral("kitty")},
        {QStringLiteral("Alacritty"), QStringLiteral("alacritty")},
        {QStringLiteral("WezTerm"), QStringLiteral("wezterm")},
        {QStringLiteral("foot"), QStringLiteral("foot")},
        {QStringLiteral("xterm"), QStringLiteral("xterm")},
    };
    return terminals;
}

// diffTool in OutsideToolLaunch matches its preference against the same names. A tool added only
// here would be offered, but choosing it would leave the decision to git's configuration.
const QList<KnownTool> &knownDiffMergeTools()
{
    static const QList<KnownTool> tools{
        {QStringLiteral("Meld"), QStringLiteral("meld")},
        {QStringLiteral("KDiff3"), QStringLiteral("kdiff3")},
        {QStringLiteral("Kompare"), QStringLiteral("kompare")},
        {QStringLiteral("Beyond Compare"), QStringLiteral("bcompare")},
        {QStringLiteral("p4merge"), QStringLiteral("p4merge")},
        {QStringLiteral("Visual Studio Code"), QStringLiteral("code")},
    };
    return tools;
}

QList<DetectedBinaryOption> detectGitBinaries(const std::optional<QString> &extraPath)
{
    return detectGitBinaries(extraPath, environmentValue(QStringLiteral("PATH")));
}

QList<DetectedBinaryOption> detectGitBinaries(const std::optional<QString> &extraPath,
                                              const std::optional<QString> &pathVariable)
{
    // The order of the candidates is the order of the options: fixed places, then PATH, then the
    // extra path. With "/usr/bin" on PATH, its git is already taken from the fixed places and is
    // not listed twice.
    QStringList candidates = fixedGitLocations();
    for (const QString &folder : absolutePathFolders(pathVariable))
        candidates.append(folder + QStringLiteral("/git"));
    if (extraPath && !extraPath->isEmpty())
        candidates.append(*extraPath);

    QList<DetectedBinaryOption> options;
    QStringList taken;
    for (const QString &candidate : candidates) {
        // Compared as text: two spellings of one file are two entries, as the user wrote them.
        if (taken.contains(candidate) || !isExecutableFile(candidate))
            continue;
        taken.append(candidate);
        // Each accepted candidate is really run, one after the other, so every slow binary can add
        // up to the version limit to the whole call.
        QString version = quickVersion(candidate, {QStringLiteral("--version")});
        // "git version 2.43.0" shrinks to "2.43.0" and gives the label "/usr/bin/git (System;
        // 2.43.0)"; without a version it reads "/usr/bin/git (System)".
        version.remove(QStringLiteral("git version "));
        QString label = candidate + QStringLiteral(" (") + gitKindText(candidate);
        if (!version.isEmpty())
            label += QStringLiteral("; ") + version;
        label += QLatin1Char(')');
        options.append({candidate, label});
    }
    return options;
}

QStringList detectTerminalApps()
{
    return detectTerminalApps(environmentValue(QStringLiteral("PATH")));
}

QStringList detectTerminalApps(const std::optional<QString> &pathVariable)
{
    const QStringList folders = absolutePathFolders(pathVariable);
    QStringList names;
    for (const KnownTool &terminal : knownTerminals()) {
        if (foundOnPath(terminal.executable, folders))
            names.append(terminal.name);
    }
    // The list is never empty. "Terminal" is no name in knownTerminals, so as a preference it
    // sends terminalCommand on to its other sources.
    if (names.isEmpty())
        names.append(QStringLiteral("Terminal"));
    return names;
}

QStringList detectDiffMergeTools()
{
    return detectDiffMergeTools(environmentValue(QStringLiteral("PATH")));
}

QStringList detectDiffMergeTools(const std::optional<QString> &pathVariable)
{
    const QStringList folders = absolutePathFolders(pathVariable);
    // "None" comes first whatever is installed, so there is a choice even without tools.
    QStringList names{QStringLiteral("None")};
    for (const KnownTool &tool : knownDiffMergeTools()) {
        if (foundOnPath(tool.executable, folders))
            names.append(tool.name);
    }
    return names;
}

QString loginShell()
{
    return loginShell(environmentValue(QStringLiteral("SHELL")));
}

QString loginShell(const std::optional<QString> &shellVariable)
{
    // A set variable is returned as it is, without a check that the shell exists.
    if (shellVariable && !shellVariable->isEmpty())
        return *shellVariable;
    // getpwuid_r: other threads may look up accounts at the same time.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 for "no fixed size"; the buffer then gets a size of its own.
    QByteArray buffer(size > 0 ? static_cast<qsizetype>(size) : 16384, '\0');
    passwd entry{};
    passwd *found = nullptr;
    // A user without an account entry gives 0 with found left null, so both are tested. An empty
    // shell field also leads to /bin/sh. pw_shell points into buffer and is decoded while that
    // still exists.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), static_cast<size_t>(buffer.size()), &found) == 0 && found &&
        found->pw_shell && *found->pw_shell)
        return decodePathBytes(QByteArrayView(found->pw_shell));
    return QStringLiteral("/bin/sh");
}

bool hasMailtoHandler(const CancellationToken &token)
{
    return hasMailtoHandler(environmentValue(QStringLiteral("PATH")), token);
}

bool hasMailtoHandler(const std::optional<QString> &pathVariable, const CancellationToken &token,
                      double timeoutSeconds)
{
    const QString name = QStringLiteral("xdg-mime");
    std::optional<QString> executable;
    // The first match in PATH order is used, as a shell would; if it then fails to start, later
    // folders are not tried.
    for (const QString &folder : absolutePathFolders(pathVariable)) {
        if (isExecutableFile(folder + QLatin1Char('/') + name)) {
            executable = folder + QLatin1Char('/') + name;
            break;
        }
    }
    if (!executable)
        return false;
    ProcessRunOptions options;
    options.timeoutSeconds = timeoutSeconds;
    options.token = token;
    options.maxStdoutBytes = 64 * 1024;
    try {
        const ProcessRunOutcome outcome = runProcess(
            launchSpec(*executable,
                       {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")}),
            options);
        // Cancelling throws here, so a cut-off query is not mistaken for the answer that there is
        // no handler.
        token.throwIfCancelled();
        // A successful exit is not enough: xdg-mime prints the handler's desktop file, and empty
        // output means that none is set.
        return !outcome.stopReason && outcome.status.exitCode == 0 && !outcome.stdoutBytes.trimmed().isEmpty();
    } catch (const ProcessLaunchError &) {
        return false;
    }
}

QList<EnvironmentPair> readLoginShellEnvironment()
{
    return readLoginShellEnvironment(loginShell());
}

QList<EnvironmentPair> readLoginShellEnvironment(const QString &shell, double timeoutSeconds)
{
    // `env -0` keeps values with line breaks whole; standard input is /dev/null, so a profile that
    // asks a question gets an end of file instead of waiting for an answer. Whatever the profile
    // prints comes before a marker of this run's own, "=" and NUL included.
    const QByteArray marker = "BRINDLEMOOR-ENVIRONMENT-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    ProcessRunOptions options;
    options.timeoutSeconds = timeoutSeconds;
    try {
        // -l makes the shell read its login profile and -c runs the line given. The shell receives
        // \000 as text and printf turns it into the NUL that ends the marker; env -0 then ends
        // each variable with a NUL of its own.
        const ProcessRunOutcome outcome = runProcess(
            launchSpec(shell, {QStringLiteral("-l"), QStringLiteral("-c"),
                               QStringLiteral("printf '%s\\000' ") + QString::fromLatin1(marker) + QStringLiteral("; env -0")}),
            options);
        // Half an environment from a shell we had to stop is worse than our own, and so is one
        // without the marker, which cannot be told from what the profile printed.
        const std::optional<QList<EnvironmentPair>> pairs =
            outcome.stopReason ? std::nullopt : parseEnvironmentAfterMarker(outcome.stdoutBytes, marker);
        return pairs ? sortedByKey(*pairs) : ownEnvironment();
    } catch (const ProcessLaunchError &) {
        return ownEnvironment();
    }
}

// Example with marker M and "|" for NUL: "hi M|A=1|B=x=y|" gives A with "1" and B with "x=y". A
// missing marker gives nullopt, while a marker with nothing after it gives an empty list, and only
// nullopt makes readLoginShellEnvironment fall back.
std::optional<QList<EnvironmentPair>> parseEnvironmentAfterMarker(const QByteArray &output, QByteArrayView marker)
{
    // The closing NUL is part of the search text, so start lands on the first byte of the first
    // variable.
    const QByteArray opening = marker.toByteArray() + '\0';
    const qsizetype at = output.indexOf(opening);
    if (at < 0)
        return std::nullopt;
    QList<EnvironmentPair> pairs;
    qsizetype start = at + opening.size();
    // Only entries ended by a NUL are taken; text after the last one is left out, as it may be cut
    // short.
    for (qsizetype end = output.indexOf('\0', start); end >= 0; start = end + 1, end = output.indexOf('\0', start)) {
        const QByteArrayView entry = QByteArrayView(output).sliced(start, end - start);
        if (entry.isEmpty())
            continue;
        // The first "=" separates name and value, so a value may contain more of them. Entries
        // without one are skipped.
        const qsizetype eq = entry.indexOf('=');
        if (eq < 0)
            continue;
        pairs.append({decodePathBytes(entry.first(eq)), decodePathBytes(entry.sliced(eq + 1))});
    }
    return pairs;
}

// Looks for the words anywhere in the name and in any case, so "GITHUB_TOKEN" and "db_password"
// match, and "GIT_AUTHOR_NAME" does too because it contains AUTH. Only the name is examined, not
// the value.
bool isSensitiveEnvironmentName(const QString &name)
{
    static const QStringList words{QStringLiteral("TOKEN"), QStringLiteral("SECRET"), QStringLiteral("PASS"),
                                   QStringLiteral("KEY"), QStringLiteral("AUTH")};
    return std::any_of(words.begin(), words.end(),
                       [&name](const QString &word) { return name.contains(word, Qt::CaseInsensitive); });
}

} // namespace brindlemoor::SystemEnvironmentHelper

/*
 * Judges a git executable by its path, its executable bit and what it prints for --version, and
 * words the result for the user. The probe runs the binary and passes the output to evaluate,
 * which starts nothing itself and settles on a kind, a version and at most one issue. A separate
 * table ties each kind to its stored text and its display text. Failures to launch become a status
 * with an issue instead of an exception.
 */
#include "Git/GitInstallationProbe.h"

#include "Git/GitEnvironment.h"
#include "Platform/FilePaths.h"
#include "Process/ProcessRun.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace brindlemoor {

namespace {

struct KindRow {
    GitInstallationKind kind;
    const char16_t *raw;
    const char16_t *display;
};

// The raw texts are what toJson writes and gitInstallationKindFromRawValue matches, so after a
// change to one, values written earlier are no longer recognised. The missing row must stay last,
// because rowOf falls back to the last row.
constexpr std::array<KindRow, 6> kindRows{{
    {GitInstallationKind::distributionPackage, u"distributionPackage", u"Distribution package"},
    {GitInstallationKind::localBuild, u"localBuild", u"Local build"},
    {GitInstallationKind::userInstall, u"userInstall", u"User install"},
    {GitInstallationKind::linuxbrew, u"linuxbrew", u"Linuxbrew"},
    {GitInstallationKind::custom, u"custom", u"Custom"},
    {GitInstallationKind::missing, u"missing", u"Not installed"},
}};

const KindRow &rowOf(GitInstallationKind kind)
{
    for (const KindRow &row : kindRows) {
        if (row.kind == kind)
            return row;
    }
    return kindRows.back();
}

const QString distributionGitPath = QStringLiteral("/usr/bin/git");
const QString localBuildGitPath = QStringLiteral("/usr/local/bin/git");
const QString linuxbrewPrefix = QStringLiteral("/home/linuxbrew/");
const QString linuxbrewGitPath = QStringLiteral("/home/linuxbrew/.linuxbrew/bin/git");

// Built on each call because it depends on the home folder, unlike the fixed paths above.
QString userInstallGitPath()
{
    return QDir::homePath() + QStringLiteral("/.local/bin/git");
}

} // namespace

QString displayName(GitInstallationKind kind)
{
    return QString::fromUtf16(rowOf(kind).display);
}

QString rawValue(GitInstallationKind kind)
{
    return QString::fromUtf16(rowOf(kind).raw);
}

std::optional<GitInstallationKind> gitInstallationKindFromRawValue(const QString &raw)
{
    for (const KindRow &row : kindRows) {
        if (raw == QStringView(row.raw))
            return row.kind;
    }
    return std::nullopt;
}

QJsonValue toJson(GitInstallationKind kind)
{
    return QJsonValue(rawValue(kind));
}

std::optional<GitInstallationKind> gitInstallationKindFromJson(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return gitInstallationKindFromRawValue(value.toString());
}

QString GitInstallationIssue::title() const
{
    if (std::holds_alternative<Missing>(value))
        return QStringLiteral("Git is not installed");
    if (const auto *outdatedIssue = std::get_if<Outdated>(&value))
        return QStringLiteral("Git ") + outdatedIssue->version.description() + QStringLiteral(" is too old");
    // Only UnreadableVersion is left here; a new alternative in the variant would get this text
    // too unless it is tested for above.
    return QStringLiteral("Git could not be started");
}

QString GitInstallationIssue::advice() const
{
    if (std::holds_alternative<Missing>(value))
        return QStringLiteral("Install Git (sudo apt-get install git), or choose a Git binary.");
    if (std::holds_alternative<Outdated>(value))
        return QStringLiteral("Brindlemoor needs Git ") + GitVersion::minimumSupported.description() +
               QStringLiteral(" or newer. Install a current Git (scripts/bootstrap builds one) or choose a newer binary.");
    return QStringLiteral("The selected binary did not report a Git version. Choose a different Git binary.");
}

// Compares the text of the path as given: links are not followed and "/usr/bin/../bin/git" counts
// as custom. The Linuxbrew test takes a whole prefix, so a git deeper in that tree also matches.
// It comes before the user install, so a home folder under that prefix gives linuxbrew.
GitInstallationKind GitInstallationProbe::classifyKind(const QString &path)
{
    if (path == distributionGitPath)
        return GitInstallationKind::distributionPackage;
    if (path.startsWith(linuxbrewPrefix))
        return GitInstallationKind::linuxbrew;
    if (path == localBuildGitPath)
        return GitInstallationKind::localBuild;
    if (path == userInstallGitPath())
        return GitInstallationKind::userInstall;
    return GitInstallationKind::custom;
}

GitInstallationStatus GitInstallationProbe::evaluate(const QString &path, bool isExecutable,
                                                     const std::optional<QString> &versionOutput)
{
    // The order decides which issue is reported. A file that cannot be executed is missing,
    // whatever its path would say about its kind.
    if (!isExecutable)
        return {path, GitInstallationKind::missing, std::nullopt, GitInstallationIssue::missing(path)};
    const GitInstallationKind kind = classifyKind(path);
    const std::optional<GitVersion> version = versionOutput ? GitVersion::parse(*versionOutput) : std::nullopt;
    // No output at all and output without a readable version end the same way. The kind is still
    // kept, so the user can be told where that git lies.
    if (!version)
        return {path, kind, std::nullopt, GitInstallationIssue::unreadableVersion()};
    // The minimum version itself is accepted, as only a lower one counts as outdated.
    if (*version < GitVersion::minimumSupported)
        return {path, kind, version, GitInstallationIssue::outdated(*version)};
    return {path, kind, version, std::nullopt};
}

GitInstallationStatus GitInstallationProbe::probe(const QString &gitPath, double timeoutSeconds)
{
    const bool executable = isExecutableFile(gitPath);
    std::optional<QString> versionOutput;
    // Without an executable file nothing is run and versionOutput stays empty; a launch that fails
    // leaves it empty too, and evaluate then reports an unreadable version.
    if (executable) {
        // Whatever the exit status, what git printed is what it has to say about its version.
        if (const std::optional<ProcessOutput> output = runProcess(gitPath, {QStringLiteral("--version")}, timeoutSeconds))
            versionOutput = output->stdoutText;
    }
    return evaluate(gitPath, executable, versionOutput);
}

QStringList GitInstallationProbe::candidatePaths()
{
    return {distributionGitPath, localBuildGitPath, userInstallGitPath(), linuxbrewGitPath};
}

QStringList GitInstallationProbe::installedCandidates()
{
    QStringList installed;
    // Keeps the order of candidatePaths(), so the first entry is the preferred one among those
    // found.
    for (const QString &path : candidatePaths()) {
        if (isExecutableFile(path))
            installed.append(path);
    }
    return installed;
}

std::optional<GitInstallationProbe::ProcessOutput>
GitInstallationProbe::runProcess(const QString &executable, const QStringList &arguments, double timeoutSeconds)
{
    if (!isExecutableFile(executable))
        return std::nullopt;

    // The application's own environment, not the runner's: this judges the binary as the user has it.
    GitEnvironment environment = currentProcessEnvironment();
    // Asks for untranslated output, since the text is parsed for a version. These two values
    // replace any the user has set.
    environment[QStringLiteral("LC_ALL")] = QStringLiteral("C");
    environment[QStringLiteral("GIT_TERMINAL_PROMPT")] = QStringLiteral("0");

    ProcessLaunchSpec spec;
    // Checked above against our working folder, so the child must not resolve it against its own.
    spec.executable = QFileInfo(executable).absoluteFilePath();
    spec.arguments = arguments;
    // Keeps the child out of whatever folder the application was started in, which might be a
    // repository.
    spec.workingDirectory = QDir::tempPath();
    spec.environment = encodeEnvironment(environment);

    ProcessRunOptions options;
    options.timeoutSeconds = timeoutSeconds;

    try {
        // The namespace is needed: inside this class the plain name means this member, which hides
        // the free function.
        const ProcessRunOutcome outcome = brindlemoor::runProcess(spec, options);
        ProcessOutput output;
        // A signal number takes the place of the exit code, so a child killed by signal 9 and one
        // that exits with 9 look alike in this field.
        output.status = outcome.status.signal ? *outcome.status.signal : outcome.status.exitCode;
        output.stdoutText = QString::fromUtf8(outcome.stdoutBytes);
        output.stderrText = QString::fromUtf8(outcome.stderrBytes);
        return output;
    } catch (const ProcessLaunchError &) {
        // Gives the caller the same empty result as a file that is not executable. Exceptions of
        // other types pass through.
        return std::nullopt;
    }
}

} // namespace brindlemoor

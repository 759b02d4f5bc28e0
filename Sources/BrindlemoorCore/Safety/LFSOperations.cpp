/*
 * Runs the Git LFS commands of one repository and turns their output into values for the callers.
 * The reading methods go straight to the runner with probe options and take no coordinator
 * section. The methods that change something all pass through runAction, which confirms that the
 * extension is installed and then runs git with write options inside the coordinator's fetch or
 * mutation section. Nothing is cached between calls, so a status taken after an action reads the
 * files and asks git afresh.
 */
#include "Safety/LFSOperations.h"

#include "Concurrency/ChildTasks.h"
#include "Git/CommonDirCoordinator.h"
#include "Git/GitRunner.h"
#include "Platform/PathBytes.h"
#include "Safety/PathsAndTexts.h"
#include "Text/LineBreaks.h"

#include <QFile>

#include <algorithm>
#include <functional>

namespace brindlemoor {

namespace {

constexpr double statusSeconds = 60;
constexpr double listingSeconds = 120;

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// A file that cannot be opened and one that is not valid UTF-8 give the same empty answer, so
// callers cannot tell the two apart.
std::optional<QString> readUtf8File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PathsAndTexts::strictUtf8(file.readAll());
}

} // namespace

// Splits at the first two spaces only, so a path keeps its own spaces. "4d7a214614 * img/a b.png"
// has them at 10 and 12, which gives the id before 10, the marker "*" at 11 and the path "img/a
// b.png" from 13 on.
QList<LFSFileEntry> LFSFileEntry::parseLsFiles(QStringView text)
{
    QList<LFSFileEntry> entries;
    for (const QStringView line : nonEmptyLines(text)) {
        const qsizetype first = line.indexOf(QLatin1Char(' '));
        const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(' '), first + 1);
        if (second < 0)
            continue;
        const QStringView oid = line.left(first);
        const QStringView marker = line.mid(first + 1, second - first - 1);
        // At least ten hexadecimal digits are required, which lets abbreviated ids through as well
        // as full ones and drops lines of prose.
        if (oid.size() < 10 || !std::all_of(oid.begin(), oid.end(), isHexDigit))
            continue;
        if (marker != QLatin1String("*") && marker != QLatin1String("-"))
            continue;
        entries.append(LFSFileEntry{oid.toString(), marker == QLatin1String("*"), line.mid(second + 1).toString()});
    }
    return entries;
}

LFSOperations::LFSOperations(RepositoryContext context, std::shared_ptr<const GitRunner> runner,
                             std::shared_ptr<CommonDirCoordinator> coordinator)
    : m_context(std::move(context)), m_runner(std::move(runner)), m_coordinator(std::move(coordinator))
{
}

LFSInstallation LFSOperations::lfsInstallation(const CancellationToken &token) const
{
    return LFSDetector::detectInstallation(*m_runner, m_context.worktreeRoot, token);
}

QList<LFSTrackPattern> LFSOperations::lfsTrackPatterns() const
{
    QList<LFSTrackPattern> patterns;
    if (const auto text = readUtf8File(m_context.worktreeRoot + QStringLiteral("/.gitattributes")))
        patterns += LFSDetector::parseGitAttributes(*text, QStringLiteral(".gitattributes"));
    if (const auto text = readUtf8File(m_context.commonGitDir + QStringLiteral("/info/attributes")))
        patterns += LFSDetector::parseGitAttributes(*text, QStringLiteral(".git/info/attributes"));
    return patterns;
}

LFSRepositoryStatus LFSOperations::lfsRepositoryStatus(const CancellationToken &token) const
{
    ChildTasks tasks(token);
    // The installation probe runs as a child task while this method reads the attribute files and
    // asks for the filter settings, neither of which needs its answer.
    const auto probe = tasks.spawn([this](const CancellationToken &childToken) { return lfsInstallation(childToken); });

    LFSRepositoryStatus status;
    status.patterns = lfsTrackPatterns();
    const std::optional<GitCommandResult> filters = PathsAndTexts::probeOrNothing([&] {
        return m_runner->run({QStringLiteral("config"), QStringLiteral("--get-regexp"),
                              QStringLiteral("^filter\\.lfs\\.(process|smudge)$")},
                             m_context.worktreeRoot, GitRunOptions::probe(token));
    });
    // git exits with 1 when no key matches; only the printed keys count.
    status.isFilterConfigured = filters && !filters->stdoutString().trimmed().isEmpty();
    // Awaited before the condition below, which needs both the installation and the patterns.
    status.installation = tasks.await(probe);

    // Without a tracked pattern the slower status command is skipped, even when attribute lines
    // that do not track exist.
    if (status.installation.isInstalled && status.usesLFS()) {
        const std::optional<GitCommandResult> report = PathsAndTexts::probeOrNothing([&] {
            return m_runner->run({QStringLiteral("lfs"), QStringLiteral("status")}, m_context.worktreeRoot,
                                 GitRunOptions::probe(token).withTimeout(GitTimeout::seconds(statusSeconds)));
        });
        // A failed run shows git's error text in place of the report; a run that could not be made
        // leaves the report empty.
        if (report)
            status.statusReport = (report->succeeded() ? report->stdoutString() : report->stderrString()).trimmed();
    }
    return status;
}

QList<LFSFileEntry> LFSOperations::lfsFiles(const CancellationToken &token) const
{
    const GitCommandResult result =
        m_runner->run({QStringLiteral("lfs"), QStringLiteral("ls-files"), QStringLiteral("--long")},
                      m_context.worktreeRoot, GitRunOptions::probe(token).withTimeout(GitTimeout::seconds(listingSeconds)));
    // A refusal by git looks the same to the caller as a repository without LFS files.
    if (!result.succeeded())
        return {};
    // Decoded as path bytes rather than as strict UTF-8, because the lines carry file names.
    return LFSFileEntry::parseLsFiles(decodePathBytes(result.stdoutBytes));
}

void LFSOperations::runAction(const QStringList &arguments, Section section, const CancellationToken &token) const
{
    // Probed outside any section, so a missing extension never waits for other work.
    if (!lfsInstallation(token).isInstalled)
        throw GitError::operationFailed(LFSInstallation::installHint());
    const auto run = [&] { return m_runner->run(arguments, m_context.worktreeRoot, GitRunOptions::write(token)); };
    if (section == Section::fetch)
        m_coordinator->withSerializedFetch(run);
    else
        m_coordinator->withSerializedMutation(run);
}

void LFSOperations::lfsPull(const CancellationToken &token) const
{
    // Pull also replaces pointers in the worktree with content, so it takes the mutation section,
    // while lfsFetch only downloads objects and takes the fetch one.
    runAction({QStringLiteral("lfs"), QStringLiteral("pull")}, Section::mutation, token);
}

void LFSOperations::lfsFetch(const CancellationToken &token) const
{
    runAction({QStringLiteral("lfs"), QStringLiteral("fetch")}, Section::fetch, token);
}

void LFSOperations::lfsTrack(const QString &pattern, const CancellationToken &token) const
{
    // Checked before runAction, so a refused pattern is reported without starting any git process,
    // even when the extension is missing.
    if (const std::optional<QString> message = LFSDetector::validateTrackPattern(pattern))
        throw GitError::operationFailed(*message);
    // The check above refused a leading "-", so the pattern cannot pose as an option.
    runAction({QStringLiteral("lfs"), QStringLiteral("track"), pattern.trimmed()}, Section::mutation, token);
}

void LFSOperations::lfsInstallHooks(const CancellationToken &token) const
{
    // With --local the filter settings go into this repository's configuration, not into the
    // user's global one.
    runAction({QStringLiteral("lfs"), QStringLiteral("install"), QStringLiteral("--local")}, Section::mutation, token);
}

} // namespace brindlemoor

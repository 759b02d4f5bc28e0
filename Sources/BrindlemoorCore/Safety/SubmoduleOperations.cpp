/*
 * Runs git for the submodules of one worktree. Reading goes through the runner directly and hands
 * both outputs to the parsers, whose merged list is the result. The writes share one shape: check
 * the paths, build the arguments, then run them through runMutation, which takes the coordinator's
 * slot. Since checking comes first, a refused path or override throws before git is started.
 */
#include "Safety/SubmoduleOperations.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitRunner.h"
#include "Git/GitlinkProbe.h"
#include "Platform/PathBytes.h"
#include "Safety/PathsAndTexts.h"

namespace brindlemoor {

namespace {

// Refuses line breaks and NUL, so that an override stays one line and one whole argument; a NUL
// would end the argument early where the system takes C strings. An empty value passes.
bool isPlainValue(const QString &value)
{
    for (const QChar c : value) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(u'\0'))
            return false;
    }
    return true;
}

} // namespace

const QStringList &SubmoduleOperations::allowedOverrideKeys()
{
    static const QStringList keys{QStringLiteral("protocol.file.allow"), QStringLiteral("protocol.allow"),
                                  QStringLiteral("submodule.fetchJobs"), QStringLiteral("fetch.parallel")};
    return keys;
}

SubmoduleOperations::SubmoduleOperations(RepositoryContext context, std::shared_ptr<const GitRunner> runner,
                                         std::shared_ptr<CommonDirCoordinator> coordinator)
    : m_context(std::move(context)), m_runner(std::move(runner)), m_coordinator(std::move(coordinator))
{
}

QList<SubmoduleEntry> SubmoduleOperations::submoduleEntries(const CancellationToken &token) const
{
    // The worktree root is also the working directory of the run below, which is why that run can
    // name the file without a folder.
    if (!PathsAndTexts::entryExists(m_context.worktreeRoot + QStringLiteral("/.gitmodules")))
        return {};
    const GitCommandResult config =
        m_runner->run({QStringLiteral("config"), QStringLiteral("--file"), QStringLiteral(".gitmodules"),
                       QStringLiteral("--list"), QStringLiteral("-z")},
                      m_context.worktreeRoot, GitRunOptions::probe(token));
    // A failed read is not an error here: the records stay empty, and submodules that the status
    // reports can still be listed.
    const QList<GitModulesParser::Record> records =
        config.succeeded() ? GitModulesParser::parseConfigList(config.stdoutBytes) : QList<GitModulesParser::Record>();
    // Without a gitlink the status lists nothing, so it is not asked.
    QStringList paths;
    // Only records with a path of their own are offered to the probe. The others remain in the
    // records and still reach the merge.
    for (const GitModulesParser::Record &record : records) {
        if (record.path && !record.path->isEmpty())
            paths.append(*record.path);
    }
    // Merging with no status lines lists each record as uninitialized, the default of an entry.
    if (!GitlinkProbe::indexHoldsGitlink(*m_runner, m_context.worktreeRoot, paths, token))
        return SubmoduleStatusParser::merge(records, {});
    // The setting asks git to leave non-ASCII path bytes unescaped, because merge compares these
    // paths character by character with those from `.gitmodules`.
    const GitCommandResult statusRun = GitlinkProbe::submoduleStatus(
        *m_runner, m_context.worktreeRoot, {QStringLiteral("-c"), QStringLiteral("core.quotePath=false")}, token);
    const QList<SubmoduleStatusParser::Line> lines = statusRun.succeeded()
                                                         ? SubmoduleStatusParser::parse(decodePathBytes(statusRun.stdoutBytes))
                                                         : QList<SubmoduleStatusParser::Line>();
    return SubmoduleStatusParser::merge(records, lines);
}

// The first bad path throws, so no part of a list is acted on. A leading "-" is refused although
// the callers also put "--" before the paths. An empty list passes and is returned as it came.
QStringList SubmoduleOperations::validatedPaths(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (path.isEmpty() || path.startsWith(QLatin1Char('-')))
            throw GitError::operationFailed(QStringLiteral("Invalid submodule path “") + path + QStringLiteral("”."));
    }
    return paths;
}

// Each pair becomes two arguments: fetch.parallel with the value 4 gives "-c" and
// "fetch.parallel=4". The map is sorted by key, so equal overrides give the same command line.
QStringList SubmoduleOperations::configArguments(const ConfigOverrides &overrides)
{
    QStringList arguments;
    for (const auto &[key, value] : overrides) {
        // Git ignores letter case in these keys, so the comparison does as well; the key is then
        // passed on in the caller's spelling.
        if (!allowedOverrideKeys().contains(key, Qt::CaseInsensitive) || !isPlainValue(value))
            throw GitError::operationFailed(QStringLiteral("Invalid configuration override “") + key +
                                            QStringLiteral("”."));
        arguments << QStringLiteral("-c") << key + QLatin1Char('=') + value;
    }
    return arguments;
}

// Holding the coordinator's slot keeps this write from overlapping others that go through the same
// coordinator. The lambda borrows the arguments and the token by reference, so it may be used only
// while this call is running.
void SubmoduleOperations::runMutation(const QStringList &arguments, const CancellationToken &token) const
{
    m_coordinator->withSerializedMutation(
        [&] { return m_runner->run(arguments, m_context.worktreeRoot, GitRunOptions::write(token)); });
}

void SubmoduleOperations::initializeSubmodules(const QStringList &paths, const ConfigOverrides &overrides,
                                               const CancellationToken &token) const
{
    const QStringList checked = validatedPaths(paths);
    // The "-c" pairs have to come before the subcommand, where git takes them as its own options;
    // after "submodule" they would be read as that command's arguments.
    QStringList arguments = configArguments(overrides);
    arguments << QStringLiteral("submodule") << QStringLiteral("update") << QStringLiteral("--init");
    // The "--" ends the options, so whatever follows is read as a path. With no paths it is left
    // out along with them.
    if (!checked.isEmpty())
        arguments << QStringLiteral("--") << checked;
    runMutation(arguments, token);
}

// Differs from initializeSubmodules in `--recursive`, which also initialises and updates the
// submodules nested inside each submodule.
void SubmoduleOperations::updateSubmodules(const QStringList &paths, const ConfigOverrides &overrides,
                                           const CancellationToken &token) const
{
    const QStringList checked = validatedPaths(paths);
    QStringList arguments = configArguments(overrides);
    arguments << QStringLiteral("submodule") << QStringLiteral("update") << QStringLiteral("--init")
              << QStringLiteral("--recursive");
    if (!checked.isEmpty())
        arguments << QStringLiteral("--") << checked;
    runMutation(arguments, token);
}

// Copies the URLs from `.gitmodules` into the repository's own configuration, nested submodules
// included. It fetches nothing, so it takes no overrides.
void SubmoduleOperations::syncSubmodules(const QStringList &paths, const CancellationToken &token) const
{
    const QStringList checked = validatedPaths(paths);
    QStringList arguments{QStringLiteral("submodule"), QStringLiteral("sync"), QStringLiteral("--recursive")};
    if (!checked.isEmpty())
        arguments << QStringLiteral("--") << checked;
    runMutation(arguments, token);
}

// The result is a file path, not a URL with a scheme. The state comes from the entry as it was
// listed; no git runs here, so the folder itself is checked on disk below.
std::optional<QString> SubmoduleOperations::submoduleWorktreeURL(const SubmoduleEntry &entry) const
{
    if (entry.state == SubmoduleState::uninitialized)
        return std::nullopt;
    // Resolved through its links, so a submodule folder that is a link out of the worktree is refused.
    const QString root = PathsAndTexts::resolvedPath(m_context.worktreeRoot);
    const QString candidate = PathsAndTexts::resolvedPath(m_context.worktreeRoot + QLatin1Char('/') + entry.path);
    // The root is excluded by itself because an entry path such as "." resolves to it, and the
    // repository would then open as its own submodule.
    if (candidate == root || !PathsAndTexts::isPathInside(candidate, root))
        return std::nullopt;
    // In a submodule ".git" is often a file that points to the git directory rather than a folder,
    // so only its existence is asked for.
    if (!PathsAndTexts::entryExists(candidate + QStringLiteral("/.git")))
        return std::nullopt;
    return candidate;
}

} // namespace brindlemoor

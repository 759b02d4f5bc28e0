#include "Safety/RepositoryTrustScanner.h"

#include "Concurrency/ThreadPool.h"
#include "Git/GitRunner.h"
#include "Git/UntrustedRead.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"
#include "Platform/Sha256.h"
#include "Safety/BoundedFileRead.h"
#include "Safety/PathsAndTexts.h"
#include "Text/LineBreaks.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>
#include <future>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor::RepositoryTrustScanner {

namespace {

using Kind = RepositoryTrustFinding::Kind;

// git gives up beyond this many nested includes; so does the scan.
constexpr int maxIncludeDepth = 10;
constexpr qint64 hashChunkBytes = 65536;

// git beyond this many repositories deep is not followed; the scan then says it could not check.
constexpr int maxNestingDepth = 10;
constexpr qint64 gitFileLimitBytes = 4096;

// Nothing the repository names runs while git inspects it, and a read it holds up ends soon.
QStringList inspectionSettings()
{
    return UntrustedRead::options().arguments;
}

GitRunOptions inspection(const CancellationToken &token)
{
    return UntrustedRead::options().probe(token);
}

// git would wait on a FIFO or a device as long as nothing writes to it; the scan reads regular files
// only, symbolic links followed.
bool isRegularFile(const QString &path)
{
    struct stat status {};
    return ::stat(encodePathBytes(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

QString trimmedOr(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// Some folder from here up holds a ".git" entry: git's refusal then means the repository could not
// be checked, not that there is nothing to check.
bool looksLikeRepository(const QString &folder)
{
    for (QString current = folder;; current = PathsAndTexts::parentFolder(current)) {
        if (PathsAndTexts::entryExists(current + QStringLiteral("/.git")))
            return true;
        if (current == QLatin1String("/"))
            return false;
    }
}

bool isIncludeKey(const QString &key)
{
    const QString lower = key.toLower();
    return lower == QLatin1String("include.path") ||
           (lower.startsWith(QLatin1String("includeif.")) && lower.endsWith(QLatin1String(".path")));
}

// A path as git reads it in include and hooks settings: "~/" is the home folder, a relative path is
// taken against `base`. Nothing for forms the scan cannot follow ("~user", "%(prefix)").
std::optional<QString> configuredPath(const QString &value, const QString &base)
{
    if (value.isEmpty())
        return std::nullopt;
    if (value == QLatin1String("~") || value.startsWith(QLatin1String("~/")))
        return standardizedPath(QDir::homePath() + value.mid(1));
    if (value.startsWith(QLatin1Char('~')) || value.startsWith(QLatin1String("%(")))
        return std::nullopt;
    if (value.startsWith(QLatin1Char('/')))
        return standardizedPath(value);
    return standardizedPath(base + QLatin1Char('/') + value);
}

std::optional<QString> lastValue(const QList<ConfigEntry> &entries, QLatin1String lowerKey)
{
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (it->key.toLower() == lowerKey)
            return it->value;
    }
    return std::nullopt;
}

std::optional<QString> streamingSha256(const QString &path)
{
    // Non-blocking, so a FIFO planted among the hooks cannot hold the scan.
    const int descriptor = ::open(encodePathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<QString> digest;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        Sha256 hash;
        QByteArray buffer(hashChunkBytes, Qt::Uninitialized);
        for (;;) {
            const ssize_t count = ::read(descriptor, buffer.data(), static_cast<size_t>(buffer.size()));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                break;
            if (count == 0) {
                digest = hash.hexResult();
                break;
            }
            hash.addData(QByteArrayView(buffer.constData(), count));
        }
    }
    ::close(descriptor);
    return digest;
}

QStringList findSubmoduleConfigFiles(const QString &modulesFolder)
{
    if (!QFileInfo(modulesFolder).isDir())
        return {};
    QStringList files;
    QDirIterator it(modulesFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == QLatin1String("config"))
            files.append(path);
    }
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return PathsAndTexts::compareCanonically(a, b) < 0;
    });
    return files;
}

// The folder a core.hooksPath value names; a relative one is taken against the worktree, where
// git runs hooks.
std::optional<QString> hooksPathFolder(const QList<ConfigEntry> &entries, const QString &worktree)
{
    const std::optional<QString> value = lastValue(entries, QLatin1String("core.hookspath"));
    return value ? configuredPath(*value, worktree) : std::nullopt;
}

// A folder named by a file of git's own ("gitdir: <path>", "commondir"): its first line, taken
// against `base` when relative.
std::optional<QString> pathInGitFile(const QString &file, const QString &base, QByteArrayView prefix)
{
    QByteArray content;
    try {
        content = readRegularFileBounded(file, gitFileLimitBytes).data;
    } catch (const std::exception &) {
        return std::nullopt;
    }
    const qsizetype lineFeed = content.indexOf('\n');
    QByteArray line = (lineFeed < 0 ? content : content.left(lineFeed)).trimmed();
    if (!line.startsWith(prefix.toByteArray()))
        return std::nullopt;
    line = line.mid(prefix.size()).trimmed();
    if (line.isEmpty())
        return std::nullopt;
    const QString path = decodePathBytes(line);
    return standardizedPath(path.startsWith(QLatin1Char('/')) ? path : base + QLatin1Char('/') + path);
}

// The git directory of a gitlink's folder: its ".git" folder, or the one its ".git" file names;
// nothing when git would find none there either.
std::optional<QString> nestedGitDir(const QString &folder)
{
    const QString dotGit = folder + QStringLiteral("/.git");
    const QFileInfo info(dotGit);
    std::optional<QString> gitDir;
    if (info.isDir())
        gitDir = standardizedPath(dotGit);
    else if (info.isFile())
        gitDir = pathInGitFile(dotGit, folder, "gitdir:");
    if (!gitDir || !QFileInfo(*gitDir).isDir())
        return std::nullopt;
    return gitDir;
}

// A linked worktree's git directory names the repository's own in its "commondir" file.
QString commonDirOf(const QString &gitDir)
{
    const QString file = gitDir + QStringLiteral("/commondir");
    if (!PathsAndTexts::entryExists(file))
        return gitDir;
    return pathInGitFile(file, gitDir, "").value_or(gitDir);
}

// The index of a worktree with each entry's mode, or why git could not list it.
struct IndexListing {
    std::optional<GitCommandResult> result;
    QString error;
};

IndexListing listIndex(const GitRunner &runner, const QString &worktree, const CancellationToken &token)
{
    try {
        return {runner.run(inspectionSettings() + QStringList{QStringLiteral("ls-files"), QStringLiteral("--stage"),
                                                              QStringLiteral("-z")},
                           worktree, inspection(token)),
                {}};
    } catch (const std::exception &error) {
        return {std::nullopt, errorText(error)};
    }
}

// Asks where a folder's repository is: its worktree's top level (when `withWorktree`), then the git
// directory and the common one, one a line. An implicit bare repository is not entered.
QStringList whereArguments(bool withWorktree)
{
    QStringList arguments = inspectionSettings() + QStringList{QStringLiteral("-c"),
                                                               QStringLiteral("safe.bareRepository=explicit"),
                                                               QStringLiteral("rev-parse"),
                                                               QStringLiteral("--path-format=absolute")};
    if (withWorktree)
        arguments.append(QStringLiteral("--show-toplevel"));
    arguments += QStringList{QStringLiteral("--git-dir"), QStringLiteral("--git-common-dir")};
    return arguments;
}

// The lines of a successful answer, when there are `count` of them.
std::optional<QStringList> answerLines(const GitCommandResult &result, qsizetype count)
{
    if (!result.succeeded())
        return std::nullopt;
    const QString text = decodePathBytes(result.stdoutBytes);
    QStringList lines;
    for (const QStringView line : nonEmptyLines(text))
        lines.append(line.toString());
    if (lines.size() != count)
        return std::nullopt;
    return lines;
}

// Waits for a job run ahead on every way out, since the job holds references to the scan's runner.
template <class Result>
class AheadJob final {
public:
    explicit AheadJob(std::future<Result> job) : m_job(std::move(job)) {}
    AheadJob(const AheadJob &) = delete;
    AheadJob &operator=(const AheadJob &) = delete;
    ~AheadJob()
    {
        if (m_job.valid())
            m_job.wait();
    }
    Result take() { return m_job.get(); }

private:
    std::future<Result> m_job;
};

class Scan final {
public:
    Scan(const GitRunner &runner, const CancellationToken &token) : m_runner(runner), m_token(token) {}

    struct Location {
        QString gitDir;
        QString commonDir;
        std::optional<QString> worktree; // nothing for a bare repository, which has none
    };

    [[nodiscard]] bool stopped() const { return m_token.isCancelled(); }
    [[nodiscard]] bool visited(const QString &file) const { return m_visited.contains(PathsAndTexts::resolvedPath(file)); }
    [[nodiscard]] QList<RepositoryTrustFinding> takeFindings() { return std::move(m_findings); }

    std::optional<Location> locate(const QString &folder)
    {
        // Mostly a worktree, which one run places whole; a bare repository or a git directory has
        // no top level, and is asked again without it.
        GitCommandResult result;
        try {
            result = m_runner.run(whereArguments(true), folder, inspection(m_token));
            if (const std::optional<QStringList> lines = answerLines(result, 3))
                return Location{standardizedPath(lines->at(1)), standardizedPath(lines->at(2)),
                                standardizedPath(lines->at(0))};
            result = m_runner.run(whereArguments(false), folder, inspection(m_token));
        } catch (const std::exception &error) {
            addError(QStringLiteral("repository"), errorText(error), folder);
            return std::nullopt;
        }
        if (!result.succeeded()) {
            if (looksLikeRepository(folder))
                addError(QStringLiteral("repository"),
                         trimmedOr(result.stderrString(), QStringLiteral("git rev-parse failed")), folder);
            return std::nullopt;
        }
        const std::optional<QStringList> lines = answerLines(result, 2);
        if (!lines) {
            addError(QStringLiteral("repository"), QStringLiteral("git did not name the git directory"), folder);
            return std::nullopt;
        }
        return Location{standardizedPath(lines->at(0)), standardizedPath(lines->at(1)), std::nullopt};
    }

    // The entries of one configuration file with those of its includes in place, each unsafe one
    // added as a finding; nothing when the file could not be read (`failure` then says why).
    // `expected`: entries of the file itself (not of its includes) that git writes there on its own.
    std::optional<QList<ConfigEntry>> readConfigFile(const QString &path, QString &failure,
                                                     const std::function<bool(const ConfigEntry &)> &expected = {})
    {
        m_visited.insert(PathsAndTexts::resolvedPath(path));
        const std::optional<QList<ConfigEntry>> entries = listConfigFile(path, failure);
        if (!entries)
            return std::nullopt;
        QList<ConfigEntry> flattened;
        addEntries(path, *entries, 0, flattened, expected);
        return flattened;
    }

    void addHooks(const QString &folder)
    {
        const QString resolved = PathsAndTexts::resolvedPath(folder);
        if (m_hookFolders.contains(resolved))
            return;
        m_hookFolders.insert(resolved);
        m_findings += scanExecutableHooks(folder);
    }

    void addNestedRepositories(const QString &worktree, const QString &gitDir, std::optional<IndexListing> listed)
    {
        m_repositories.insert(PathsAndTexts::resolvedPath(gitDir));
        addGitlinks(worktree, 1, std::move(listed));
    }

    void addError(const QString &key, const QString &value, const QString &origin)
    {
        m_findings.append({Kind::scanError, key, value, origin});
    }

    [[nodiscard]] bool hasError() const
    {
        return std::any_of(m_findings.cbegin(), m_findings.cend(),
                           [](const RepositoryTrustFinding &finding) { return finding.kind == Kind::scanError; });
    }

private:
    std::optional<QList<ConfigEntry>> listConfigFile(const QString &path, QString &failure) const
    {
        if (!isRegularFile(path)) {
            failure = path + QStringLiteral(" is not a regular file");
            return std::nullopt;
        }
        // Run from the root folder, so git sets up no repository while it reads the file.
        GitCommandResult result;
        try {
            result = m_runner.run(inspectionSettings() + QStringList{QStringLiteral("config"), QStringLiteral("--file"),
                                                                   path, QStringLiteral("--list"),
                                                                   QStringLiteral("-z"), QStringLiteral("--show-scope"),
                                                                   QStringLiteral("--show-origin")},
                                  QDir::rootPath(), inspection(m_token));
        } catch (const std::exception &error) {
            failure = errorText(error);
            return std::nullopt;
        }
        if (!result.succeeded()) {
            failure = trimmedOr(result.stderrString(), QStringLiteral("git config failed"));
            return std::nullopt;
        }
        return parseConfigEntriesZ(result.stdoutBytes);
    }

    // The paths of the gitlinks in the index of the worktree, each once; nothing when git cannot
    // list them, which is a finding. `listed`: the listing, when it was run ahead.
    std::optional<QStringList> listGitlinks(const QString &worktree, std::optional<IndexListing> listed = std::nullopt)
    {
        if (!listed)
            listed = listIndex(m_runner, worktree, m_token);
        if (!listed->result) {
            addError(QStringLiteral("repository"), listed->error, worktree);
            return std::nullopt;
        }
        const GitCommandResult &result = *listed->result;
        if (!result.succeeded()) {
            addError(QStringLiteral("repository"),
                     trimmedOr(result.stderrString(), QStringLiteral("git ls-files failed")), worktree);
            return std::nullopt;
        }
        QStringList paths;
        for (const QByteArray &record : result.stdoutBytes.split('\0')) {
            // "<mode> <object> <stage>\t<path>"
            const qsizetype tab = record.indexOf('\t');
            if (tab < 0 || !record.startsWith("160000 "))
                continue;
            const QString path = decodePathBytes(record.mid(tab + 1));
            if (paths.isEmpty() || paths.last() != path) // the stages of one path come together
                paths.append(path);
        }
        return paths;
    }

    void addGitlinks(const QString &worktree, int depth, std::optional<IndexListing> listed = std::nullopt)
    {
        const std::optional<QStringList> paths = listGitlinks(worktree, std::move(listed));
        if (!paths || paths->isEmpty())
            return;
        if (depth > maxNestingDepth) {
            addError(QStringLiteral("repository"), QStringLiteral("too many nested repositories"), worktree);
            return;
        }
        for (const QString &path : *paths) {
            if (stopped())
                return;
            const QString folder = worktree + QLatin1Char('/') + path;
            const std::optional<QString> gitDir = nestedGitDir(folder);
            if (!gitDir || m_repositories.contains(PathsAndTexts::resolvedPath(*gitDir)))
                continue;
            m_repositories.insert(PathsAndTexts::resolvedPath(*gitDir));
            addNestedRepository(folder, *gitDir, depth);
        }
    }

    // Its configuration (unless read already as an absorbed submodule's), its hooks and the
    // repositories inside it.
    void addNestedRepository(const QString &worktree, const QString &gitDir, int depth)
    {
        const QString commonDir = commonDirOf(gitDir);
        QList<ConfigEntry> entries;
        for (const QString &file :
             {commonDir + QStringLiteral("/config"), gitDir + QStringLiteral("/config.worktree")}) {
            if (!PathsAndTexts::entryExists(file) || m_visited.contains(PathsAndTexts::resolvedPath(file)))
                continue;
            QString failure;
            if (const auto read = readConfigFile(file, failure))
                entries += *read;
            else
                addError(QStringLiteral("submodule-config"), file, file);
        }
        addHooks(commonDir + QStringLiteral("/hooks"));
        if (const auto folder = hooksPathFolder(entries, worktree))
            addHooks(*folder);
        addGitlinks(worktree, depth + 1);
    }

    // Includes are followed here rather than by git, conditional ones whatever their condition, so
    // what an included file sets is listed even where git would only include it inside the repository.
    void addEntries(const QString &file, const QList<ConfigEntry> &entries, int depth, QList<ConfigEntry> &flattened,
                    const std::function<bool(const ConfigEntry &)> &expected = {})
    {
        for (const ConfigEntry &entry : entries) {
            flattened.append(entry);
            if (!isSafeConfigEntry(entry.key, entry.value) && !(expected && expected(entry)))
                m_findings.append({Kind::configKey, entry.key, entry.value, entry.origin});
            if (!isIncludeKey(entry.key))
                continue;
            const std::optional<QString> included = configuredPath(entry.value, PathsAndTexts::parentFolder(file));
            // git skips an include whose file is missing.
            if (!included || !QFileInfo::exists(*included))
                continue;
            const QString resolved = PathsAndTexts::resolvedPath(*included);
            if (m_visited.contains(resolved))
                continue;
            if (depth + 1 >= maxIncludeDepth) {
                addError(QStringLiteral("config"), QStringLiteral("too many nested includes"), resolved);
                continue;
            }
            m_visited.insert(resolved);
            QString failure;
            const std::optional<QList<ConfigEntry>> nested = listConfigFile(resolved, failure);
            if (!nested) {
                addError(QStringLiteral("config"), failure, resolved);
                continue;
            }
            addEntries(resolved, *nested, depth + 1, flattened);
        }
    }

    const GitRunner &m_runner;
    const CancellationToken &m_token;
    QList<RepositoryTrustFinding> m_findings;
    QSet<QString> m_visited;
    QSet<QString> m_hookFolders;
    QSet<QString> m_repositories; // git directories, resolved
};

// A worktree's git directory and the folder it checks out (nothing for a bare repository's).
struct WorktreeGitDir {
    QString gitDir;
    std::optional<QString> worktree;
};

// The main worktree's (the common directory itself) and every linked one's, by the "gitdir" file
// that names its ".git" file. `mainWorktree`: where git placed it, when the scan runs there.
QList<WorktreeGitDir> worktreeGitDirs(const QString &commonDir, std::optional<QString> mainWorktree)
{
    QList<WorktreeGitDir> result;
    if (!mainWorktree && PathsAndTexts::lastPathComponent(commonDir) == QLatin1String(".git"))
        mainWorktree = PathsAndTexts::parentFolder(commonDir);
    result.append({commonDir, mainWorktree});
    const QString folder = commonDir + QStringLiteral("/worktrees");
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return PathsAndTexts::compareCanonically(a, b) < 0; });
    for (const QString &name : names) {
        const QString gitDir = folder + QLatin1Char('/') + name;
        std::optional<QString> dotGit = pathInGitFile(gitDir + QStringLiteral("/gitdir"), gitDir, "");
        result.append({gitDir, dotGit ? std::optional(PathsAndTexts::parentFolder(*dotGit)) : std::nullopt});
    }
    return result;
}

// git sets core.worktree in every submodule's configuration to the submodule's folder in the
// superproject's worktree, whose ".git" file names the submodule's git directory back: that value
// runs nothing. Pointing anywhere else, it still is a finding.
bool isOwnSubmoduleWorktree(const ConfigEntry &entry, const QString &moduleDir,
                            const std::optional<QString> &superprojectWorktree)
{
    if (!superprojectWorktree || entry.key.toLower() != QLatin1String("core.worktree"))
        return false;
    const std::optional<QString> target = configuredPath(entry.value, moduleDir);
    if (!target)
        return false;
    const QString resolved = PathsAndTexts::resolvedPath(*target);
    const QString root = PathsAndTexts::resolvedPath(*superprojectWorktree);
    if (resolved == root || !PathsAndTexts::isPathInside(resolved, root))
        return false;
    const std::optional<QString> gitDir = nestedGitDir(resolved);
    return gitDir && PathsAndTexts::resolvedPath(*gitDir) == PathsAndTexts::resolvedPath(moduleDir);
}

// The configuration and hooks of each submodule git keeps below `modulesFolder`.
void addSubmoduleConfigurations(Scan &scan, const QString &modulesFolder,
                                const std::optional<QString> &superprojectWorktree)
{
    for (const QString &configFile : findSubmoduleConfigFiles(modulesFolder)) {
        if (scan.stopped())
            break;
        const QString moduleDir = PathsAndTexts::parentFolder(configFile);
        QString failure;
        const std::optional<QList<ConfigEntry>> entries =
            scan.readConfigFile(configFile, failure, [&](const ConfigEntry &entry) {
                return isOwnSubmoduleWorktree(entry, moduleDir, superprojectWorktree);
            });
        if (!entries)
            scan.addError(QStringLiteral("submodule-config"), configFile, configFile);
        scan.addHooks(moduleDir + QStringLiteral("/hooks"));
        if (entries) {
            const std::optional<QString> worktreeSetting = lastValue(*entries, QLatin1String("core.worktree"));
            const QString moduleWorktree =
                worktreeSetting ? configuredPath(*worktreeSetting, moduleDir).value_or(moduleDir) : moduleDir;
            if (const auto folder = hooksPathFolder(*entries, moduleWorktree))
                scan.addHooks(*folder);
        }
    }
}

} // namespace

QList<ConfigEntry> parseConfigEntriesZ(QByteArrayView data)
{
    const QList<QByteArray> pieces = data.toByteArray().split('\0');
    QList<ConfigEntry> entries;
    if (pieces.size() < 3)
        return entries;
    for (qsizetype i = 0; i + 2 < pieces.size(); i += 3) {
        ConfigEntry entry;
        entry.scope = QString::fromUtf8(pieces[i]).toLower();
        entry.origin = decodePathBytes(pieces[i + 1]);
        const QByteArray &body = pieces[i + 2];
        const qsizetype lineFeed = body.indexOf('\n');
        entry.key = decodePathBytes(lineFeed < 0 ? body : body.left(lineFeed));
        entry.value = lineFeed < 0 ? QString() : decodePathBytes(body.mid(lineFeed + 1));
        entries.append(entry);
    }
    return entries;
}

QList<RepositoryTrustFinding> parseConfigListZ(QByteArrayView data, bool requireLocalScope)
{
    QList<RepositoryTrustFinding> findings;
    for (const ConfigEntry &entry : parseConfigEntriesZ(data)) {
        if (requireLocalScope && entry.scope != QLatin1String("local") && entry.scope != QLatin1String("worktree"))
            continue;
        if (!isSafeConfigEntry(entry.key, entry.value))
            findings.append({Kind::configKey, entry.key, entry.value, entry.origin});
    }
    return findings;
}

QList<RepositoryTrustFinding> scanExecutableHooks(const QString &folder)
{
    // Without QDir::Hidden the listing leaves out names that begin with ".".
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return PathsAndTexts::compareCanonically(a, b) < 0; });

    QList<RepositoryTrustFinding> findings;
    for (const QString &name : names) {
        if (name.endsWith(QLatin1String(".sample")))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray encoded = encodePathBytes(path);
        struct stat status {};
        if (::access(encoded.constData(), X_OK) != 0 || ::stat(encoded.constData(), &status) != 0 ||
            S_ISDIR(status.st_mode))
            continue;
        const QString hash = streamingSha256(path).value_or(QStringLiteral("unreadable"));
        findings.append({Kind::executableHook, name, path + QStringLiteral("#sha256:") + hash, folder});
    }
    return findings;
}

std::optional<Placement> place(const QString &folder, const GitRunner &runner, const CancellationToken &token)
{
    QString from = folder;
    if (!folder.endsWith(QLatin1Char('/')) && !QFileInfo(folder).isDir())
        from = QFileInfo(folder).path();
    try {
        const std::optional<QStringList> lines =
            answerLines(runner.run(whereArguments(true), from, inspection(token)), 3);
        if (!lines)
            return std::nullopt;
        return Placement(RepositoryContext(lines->at(0), lines->at(1), lines->at(2)));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

RepositoryTrustReport scan(const QString &directory, const GitRunner &runner, const CancellationToken &token,
                           const std::optional<Placement> &placed)
{
    RepositoryTrustReport report;
    report.directory = PathsAndTexts::resolvedPath(directory);
    if (!QFileInfo(report.directory).isDir())
        return report;

    Scan scan(runner, token);
    const auto finish = [&] {
        if (scan.stopped() && !scan.hasError())
            scan.addError(QStringLiteral("repository"), CancelledError().description(), report.directory);
        report.findings = scan.takeFindings();
        return report;
    };

    const std::optional<Scan::Location> location =
        placed ? std::optional(Scan::Location{placed->context().gitDir, placed->context().commonGitDir,
                                              placed->context().worktreeRoot})
               : scan.locate(report.directory);
    const std::optional<QString> worktree = location ? location->worktree : std::nullopt;
    if (!location) {
        // git could not place it, held up by what its configuration names, say: that configuration
        // read here still says what it is. A read that fails as git did adds nothing to say.
        const QString plainConfig = report.directory + QStringLiteral("/.git/config");
        QString failure;
        if (scan.hasError() && !scan.stopped() && PathsAndTexts::entryExists(plainConfig) &&
            !scan.readConfigFile(plainConfig, failure) && !isRegularFile(plainConfig))
            scan.addError(QStringLiteral("config"), failure, plainConfig);
        return finish();
    }
    // The index is listed for its gitlinks while the configuration is read.
    std::optional<AheadJob<IndexListing>> indexJob;
    if (worktree && !scan.stopped())
        indexJob.emplace(ThreadPool::io().async(
            [&runner, folder = *worktree, token] { return listIndex(runner, folder, token); }));

    // The repository's own files: the common configuration and, where present, this worktree's.
    QList<ConfigEntry> repositoryEntries;
    const QString commonConfig = location->commonDir + QStringLiteral("/config");
    const QString worktreeConfig = location->gitDir + QStringLiteral("/config.worktree");
    for (const QString &file : {commonConfig, worktreeConfig}) {
        if (!PathsAndTexts::entryExists(file) || scan.stopped())
            continue;
        QString failure;
        if (const auto entries = scan.readConfigFile(file, failure))
            repositoryEntries += *entries;
        else
            scan.addError(QStringLiteral("config"), failure, file == commonConfig ? report.directory : file);
    }

    scan.addHooks(location->commonDir + QStringLiteral("/hooks"));
    // A hooks folder the repository names itself is hashed too, so an edited script there asks again.
    if (const auto folder = hooksPathFolder(repositoryEntries, worktree.value_or(location->gitDir)))
        scan.addHooks(*folder);

    // The other worktrees of the repository: git reads their own configuration when it runs there,
    // as the worktrees section's summaries do, and their submodules' in their own git directories.
    const QList<WorktreeGitDir> worktrees = worktreeGitDirs(
        location->commonDir, location->gitDir == location->commonDir ? worktree : std::nullopt);
    for (const WorktreeGitDir &other : worktrees) {
        const QString file = other.gitDir + QStringLiteral("/config.worktree");
        if (scan.stopped() || other.gitDir == location->gitDir || !PathsAndTexts::entryExists(file) ||
            scan.visited(file))
            continue;
        QString failure;
        const std::optional<QList<ConfigEntry>> entries = scan.readConfigFile(file, failure);
        if (!entries) {
            scan.addError(QStringLiteral("config"), failure, file);
            continue;
        }
        if (const auto folder = hooksPathFolder(repositoryEntries + *entries, other.worktree.value_or(other.gitDir)))
            scan.addHooks(*folder);
    }
    for (const WorktreeGitDir &each : worktrees)
        addSubmoduleConfigurations(scan, each.gitDir + QStringLiteral("/modules"), each.worktree);

    // Repositories inside the worktree that git enters on its own, such as status does to see
    // whether a submodule is modified: absorbed or not, or wherever a ".git" file points.
    if (indexJob && !scan.stopped())
        scan.addNestedRepositories(*worktree, location->gitDir, indexJob->take());
    return finish();
}

} // namespace brindlemoor::RepositoryTrustScanner

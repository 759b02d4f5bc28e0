// The hooks inventory: the scripts of the active hooks folder, the hook-manager configuration files
// and folders at the worktree root, and the hook managers a "package.json" names.

#include "Safety/GitHooksService.h"

#include "Git/GitOutputParsers.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"
#include "Safety/BoundedFileRead.h"
#include "Safety/PathsAndTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

// One known configuration file, with its path relative to the worktree root.
struct ConfigFileRow {
    const char *relativePath;
    const char *manager;
    const char *summary;
};

// The order of the rows is the order in which entries are listed and managers detected. Several
// rows may name the same manager, which detect then reports once.
const ConfigFileRow configFileRows[] = {
    {".pre-commit-config.yaml", "pre-commit", "Python pre-commit framework configuration defining repository hook stages."},
    {".pre-commit-config.yml", "pre-commit", "Python pre-commit framework configuration defining repository hook stages."},
    {"lefthook.yml", "Lefthook", "Lefthook Git hooks manager configuration."},
    {".lefthook.yml", "Lefthook", "Lefthook Git hooks manager configuration."},
    {"lefthook.yaml", "Lefthook", "Lefthook Git hooks manager configuration."},
    {".lefthook.yaml", "Lefthook", "Lefthook Git hooks manager configuration."},
    {"lefthook-local.yml", "Lefthook", "Local Lefthook override configuration."},
    {".lintstagedrc", "lint-staged", "lint-staged configuration for running checks on staged files."},
    {".lintstagedrc.json", "lint-staged", "lint-staged JSON configuration for running checks on staged files."},
    {".lintstagedrc.yaml", "lint-staged", "lint-staged YAML configuration for running checks on staged files."},
    {".lintstagedrc.yml", "lint-staged", "lint-staged YAML configuration for running checks on staged files."},
    {"lint-staged.config.js", "lint-staged", "lint-staged JavaScript configuration for running checks on staged files."},
    {"lint-staged.config.mjs", "lint-staged", "lint-staged ESM configuration for running checks on staged files."},
    {"lint-staged.config.cjs", "lint-staged", "lint-staged CommonJS configuration for running checks on staged files."},
};

// Pairs a name to look for with the manager it stands for. The name is a folder, a JSON key or a
// part of a path, depending on the table.
struct NamedManager {
    const char *name;
    const char *manager;
};

const NamedManager managerFolders[] = {{".husky", "Husky"}, {".githooks", ".githooks"}};
const NamedManager packageKeys[] = {
    {"husky", "Husky"}, {"lint-staged", "lint-staged"}, {"simple-git-hooks", "simple-git-hooks"}, {"yorkie", "Yorkie"}};
// Searched for inside the lowercased core.hooksPath value, so these names must be lowercase
// themselves or they would not match.
const NamedManager hooksPathMarkers[] = {{"husky", "Husky"}, {"githooks", ".githooks"}};

// The defaults are also the answer for a path that cannot be examined: it does not exist and has
// no type, size or time.
struct FileFacts {
    bool exists = false;
    bool isDirectory = false;
    bool isRegular = false;
    bool isSymlink = false;
    qint64 size = 0;
    std::optional<QDateTime> modifiedAt;
};

// With followLinks the facts are those of the target and isSymlink stays false. A dangling link
// therefore exists without followLinks and does not exist with it.
FileFacts factsOf(const QString &path, bool followLinks)
{
    struct stat status {};
    const QByteArray encoded = encodePathBytes(path);
    FileFacts facts;
    if ((followLinks ? ::stat(encoded.constData(), &status) : ::lstat(encoded.constData(), &status)) != 0)
        return facts;
    facts.exists = true;
    facts.isDirectory = S_ISDIR(status.st_mode);
    facts.isRegular = S_ISREG(status.st_mode);
    facts.isSymlink = S_ISLNK(status.st_mode);
    facts.size = status.st_size;
    // Whole seconds in UTC; the fraction of the timestamp is dropped.
    facts.modifiedAt = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec, Qt::UTC);
    return facts;
}

// Gives the text stored in the link as it stands, which may be a relative path and need not lead
// to an existing file.
std::optional<QString> linkTarget(const QString &path)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(encodePathBytes(path).constData(), buffer.data(), buffer.size());
    // readlink cuts a long target without reporting it, so a completely filled buffer may hold
    // just a part and is treated as no answer. The longest target returned is 4095 bytes.
    if (length < 0 || length >= buffer.size())
        return std::nullopt;
    return decodePathBytes(QByteArrayView(buffer.constData(), length));
}

// Asks whether this process may execute the file, following links, so the answer can differ from
// the plain mode bits.
bool isExecutable(const QString &path)
{
    return ::access(encodePathBytes(path).constData(), X_OK) == 0;
}

// Hidden names are included, and callers filter them out. QDir::System is needed to get dangling
// links, which QDir otherwise leaves out. An unreadable folder gives an empty list.
QStringList sortedChildren(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return GitOutputParsers::compareNamesNaturally(a, b) < 0;
    });
    return names;
}

// Null means that the catalog does not know the name. Otherwise the pointer leads into the
// catalog's own container and is not the caller's to free.
const GitHookCatalogEntry *catalogEntry(const QString &name)
{
    const auto found = GitHookCatalog::byName().constFind(name);
    return found == GitHookCatalog::byName().constEnd() ? nullptr : &*found;
}

// Gathers entries and manager names step by step. The steps share m_seen, so a file reachable in
// several ways is listed by the first step that meets it; addHooksFolder fills the set without
// consulting it and therefore has to run before the others.
class Inventory final {
public:
    Inventory(QString root, QString resolvedRoot, QString resolvedGitDir, QString resolvedCommonDir,
              QString resolvedHooksDir)
        : m_root(std::move(root)), m_resolvedRoot(std::move(resolvedRoot)), m_resolvedGitDir(std::move(resolvedGitDir)),
          m_resolvedCommonDir(std::move(resolvedCommonDir)), m_resolvedHooksDir(std::move(resolvedHooksDir))
    {
    }

    // Keeps the order of first detection and drops repeats.
    void detect(const QString &manager)
    {
        if (!m_frameworks.contains(manager))
            m_frameworks.append(manager);
    }

    // Lists the scripts directly inside the folder, including links whose target lies elsewhere or
    // is missing. Subfolders are not entered.
    void addHooksFolder(const QString &hooksDir)
    {
        for (const QString &name : sortedChildren(hooksDir)) {
            if (name.startsWith(QLatin1Char('.')))
                continue;
            const QString path = standardizedPath(hooksDir + QLatin1Char('/') + name);
            const FileFacts own = factsOf(path, false);
            // The second look follows links, so a link to a folder is left out as well. A dangling
            // link passes both tests and is listed.
            if (own.isDirectory || factsOf(path, true).isDirectory)
                continue;
            const QString resolved = PathsAndTexts::resolvedPath(path);
            const bool isSample = name.endsWith(QLatin1String(".sample"));
            // Seven is the length of ".sample", so "pre-commit.sample" is looked up as
            // "pre-commit" and gets that hook's lifecycle and summary.
            const QString baseName = isSample ? name.chopped(7) : name;
            const GitHookCatalogEntry *catalog = catalogEntry(baseName);

            GitHookEntry entry;
            entry.name = name;
            entry.baseHookName = baseName;
            entry.path = path;
            entry.isExecutable = isExecutable(path);
            // The suffix decides before the execute bit: an executable "pre-commit.sample" is
            // still a sample, since Git runs a hook only under its exact name.
            entry.kind = isSample ? GitHookKind::sample()
                                  : entry.isExecutable ? GitHookKind::active() : GitHookKind::inactive();
            entry.lifecycle = catalog ? catalog->lifecycle : GitHookLifecycle::other;
            entry.summary = catalog ? catalog->summary
                            : isSample ? QStringLiteral("Sample hook script inside the active hooks directory.")
                                       : QStringLiteral("Custom script in the active Git hooks directory.");
            entry.isStandardHook = catalog != nullptr;
            entry.isSymlink = own.isSymlink;
            if (own.isSymlink)
                entry.symlinkTarget = linkTarget(path);
            // Such a link can be listed and deleted, but validateMutableHookFile refuses to edit
            // it or change its mode.
            entry.isExternalSymlink = own.isSymlink && !PathsAndTexts::isPathInside(resolved, m_resolvedHooksDir);
            entry.isTrackedInRepo = isTracked(resolved);
            // For a link, size and time come from the target, because the link's own size is just
            // the length of its path. A dangling link reports 0 and no time.
            const FileFacts sizeSource = own.isSymlink ? factsOf(resolved, true) : own;
            entry.fileSize = sizeSource.exists ? sizeSource.size : 0;
            entry.modifiedAt = sizeSource.exists ? sizeSource.modifiedAt : std::nullopt;
            m_entries.append(entry);
            // The resolved path is recorded, so a configuration file or manager script that a hook
            // links to is not listed a second time.
            m_seen.insert(resolved);
        }
    }

    // Each candidate is judged by its resolved path but shown under its path in the worktree.
    void addConfigFiles()
    {
        for (const ConfigFileRow &row : configFileRows) {
            const QString relative = QString::fromLatin1(row.relativePath);
            const QString path = standardizedPath(m_root + QLatin1Char('/') + relative);
            const QString resolved = PathsAndTexts::resolvedPath(path);
            const FileFacts facts = factsOf(resolved, true);
            // Skips missing files, folders with a matching name and links that leave the worktree,
            // without detecting a manager for them. If ".lintstagedrc.yml" links to
            // ".lintstagedrc.yaml", the ".yaml" row comes first and gives the only entry.
            if (!PathsAndTexts::isPathInside(resolved, m_resolvedRoot) || !facts.isRegular || m_seen.contains(resolved))
                continue;
            m_seen.insert(resolved);
            const QString manager = QString::fromLatin1(row.manager);
            detect(manager);
            m_entries.append(managerEntry(relative, relative, path, manager, GitHookLifecycle::other,
                                          QString::fromUtf8(row.summary), false, facts));
        }
    }

    // Covers manager folders that exist in the worktree, whether or not core.hooksPath points at
    // them.
    void addManagerFolders()
    {
        for (const NamedManager &folder : managerFolders) {
            const QString folderName = QString::fromLatin1(folder.name);
            const QString path = standardizedPath(m_root + QLatin1Char('/') + folderName);
            const QString resolvedFolder = PathsAndTexts::resolvedPath(path);
            if (!QFileInfo(path).isDir() || !PathsAndTexts::isPathInside(resolvedFolder, m_resolvedRoot))
                continue;
            const QString manager = QString::fromLatin1(folder.manager);
            // Detection comes before the comparison with the active folder, so the manager is
            // reported even if the folder's scripts are listed elsewhere or it holds none.
            detect(manager);
            // As the active hooks folder its scripts are already listed.
            if (resolvedFolder == m_resolvedHooksDir)
                continue;
            for (const QString &name : sortedChildren(path)) {
                // Leaves out support files along with hidden ones, such as the "_" folder that
                // Husky keeps.
                if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('_')))
                    continue;
                const QString childPath = standardizedPath(path + QLatin1Char('/') + name);
                const QString resolved = PathsAndTexts::resolvedPath(childPath);
                const FileFacts facts = factsOf(resolved, true);
                if (!PathsAndTexts::isPathInside(resolved, m_resolvedRoot) || !facts.isRegular ||
                    m_seen.contains(resolved))
                    continue;
                m_seen.insert(resolved);
                // The full name is looked up here: a "pre-commit.sample" in this folder does not
                // match the "pre-commit" entry.
                const GitHookCatalogEntry *catalog = catalogEntry(name);
                m_entries.append(managerEntry(
                    folderName + QLatin1Char('/') + name, name, childPath, manager,
                    catalog ? catalog->lifecycle : GitHookLifecycle::other,
                    catalog ? catalog->summary
                            : QStringLiteral("Hook script stored in ") + folderName +
                                  QStringLiteral("/ (not currently set as core.hooksPath)."),
                    catalog != nullptr, facts));
            }
        }
    }

    // Adds one entry for the whole file, however many managers it names. A file that cannot be
    // used simply adds nothing.
    void addPackageJson()
    {
        const QString path = standardizedPath(m_root + QStringLiteral("/package.json"));
        const QString resolved = PathsAndTexts::resolvedPath(path);
        if (!PathsAndTexts::isPathInside(resolved, m_resolvedRoot))
            return;
        BoundedFileRead read;
        // A GitHooksError from the read means there is nothing to report here, so the rest of the
        // inventory is still delivered; other exceptions go on to the caller.
        try {
            read = readRegularFileBounded(resolved, GitHooksService::packageJsonLimitBytes);
        } catch (const GitHooksError &) {
            return;
        }
        // JSON that was cut off at the limit could not be parsed in full.
        if (read.isTruncated)
            return;
        const QJsonDocument document = QJsonDocument::fromJson(read.data);
        // Invalid JSON yields a null document, so it ends here just like a file whose top level is
        // an array.
        if (!document.isObject())
            return;
        QStringList managers;
        for (const NamedManager &key : packageKeys) {
            // Only top-level keys count, and their values are not examined. A manager listed
            // merely under "devDependencies" is not found.
            if (document.object().contains(QLatin1String(key.name)))
                managers.append(QString::fromLatin1(key.manager));
        }
        if (managers.isEmpty())
            return;
        // Runs before the m_seen test, so the managers are reported even if the file itself
        // already has an entry.
        for (const QString &manager : managers)
            detect(manager);
        if (m_seen.contains(resolved))
            return;
        m_seen.insert(resolved);
        GitHookEntry entry;
        entry.name = QStringLiteral("package.json");
        entry.baseHookName = entry.name;
        entry.path = path;
        // With the keys "husky" and "lint-staged" the kind reads "Husky + lint-staged" and the
        // summary "Contains Husky, lint-staged configuration."
        entry.kind = GitHookKind::frameworkConfig(managers.join(QStringLiteral(" + ")));
        entry.summary = QStringLiteral("Contains ") + managers.join(QStringLiteral(", ")) + QStringLiteral(" configuration.");
        entry.isTrackedInRepo = true;
        // Size and time come from the read itself, so they belong to the content that was parsed.
        entry.fileSize = read.fileSize;
        entry.modifiedAt = read.modifiedAt;
        m_entries.append(entry);
    }

    [[nodiscard]] const QList<GitHookEntry> &entries() const { return m_entries; }
    [[nodiscard]] const QStringList &frameworks() const { return m_frameworks; }

private:
    // Decides by location and does not ask Git's index: a script in ".githooks" of the worktree
    // counts as tracked, one in ".git/hooks" does not. All paths compared must be resolved.
    [[nodiscard]] bool isTracked(const QString &resolved) const
    {
        return PathsAndTexts::isPathInside(resolved, m_resolvedRoot) &&
               !PathsAndTexts::isPathInside(resolved, m_resolvedGitDir) &&
               !PathsAndTexts::isPathInside(resolved, m_resolvedCommonDir);
    }

    // Builds the entry for a configuration file or manager script. Link state and execute
    // permission are taken from the path as shown, size and time from the facts of the resolved
    // file. Callers must have checked that the file lies in the worktree, as isTrackedInRepo is
    // set on that ground.
    static GitHookEntry managerEntry(const QString &name, const QString &baseName, const QString &path,
                                     const QString &manager, GitHookLifecycle lifecycle, const QString &summary,
                                     bool isStandard, const FileFacts &resolvedFacts)
    {
        GitHookEntry entry;
        entry.name = name;
        entry.baseHookName = baseName;
        entry.path = path;
        entry.kind = GitHookKind::frameworkConfig(manager);
        entry.lifecycle = lifecycle;
        entry.summary = summary;
        entry.isStandardHook = isStandard;
        entry.isExecutable = isExecutable(path);
        entry.isSymlink = factsOf(path, false).isSymlink;
        if (entry.isSymlink)
            entry.symlinkTarget = linkTarget(path);
        entry.isTrackedInRepo = true;
        entry.fileSize = resolvedFacts.size;
        entry.modifiedAt = resolvedFacts.modifiedAt;
        return entry;
    }

    // The root as it appears in listed paths; the four resolved paths below serve comparisons
    // only.
    QString m_root;
    QString m_resolvedRoot;
    QString m_resolvedGitDir;
    QString m_resolvedCommonDir;
    QString m_resolvedHooksDir;
    // Holds resolved paths, so that two names for one file compare equal.
    QSet<QString> m_seen;
    QList<GitHookEntry> m_entries;
    QStringList m_frameworks;
};

} // namespace

// Reads the active folder and the core.hooksPath setting first, then runs the inventory steps. The
// result is a snapshot that does not follow later changes on disk.
GitHooksSnapshot GitHooksService::inspectHooks(const CancellationToken &token) const
{
    GitHooksSnapshot snapshot;
    snapshot.activeHooksDir = resolveActiveHooksDir(token);
    const HooksPathSetting setting = readHooksPathSetting(token);
    snapshot.configuredHooksPath = setting.path;
    snapshot.configuredHooksOrigin = setting.originLabel;
    snapshot.isGlobalHooksPath = setting.isGlobal;

    const QString root = standardizedPath(m_context.worktreeRoot);
    const QString resolvedHooksDir = PathsAndTexts::resolvedPath(snapshot.activeHooksDir);
    snapshot.activeHooksDirExists = QFileInfo(snapshot.activeHooksDir).isDir();
    snapshot.isActiveHooksDirOutsideRepository = !liesInsideRepository(resolvedHooksDir);

    Inventory inventory(root, PathsAndTexts::resolvedPath(root), PathsAndTexts::resolvedPath(m_context.gitDir),
                        PathsAndTexts::resolvedPath(m_context.commonGitDir), resolvedHooksDir);
    // Runs before the folder steps, so a manager recognized from the setting heads the list. A
    // value of ".husky/_" contains "husky" and gives Husky even if that folder does not exist.
    if (setting.path) {
        const QString lower = setting.path->toLower();
        for (const NamedManager &marker : hooksPathMarkers) {
            if (lower.contains(QLatin1String(marker.name)))
                inventory.detect(QString::fromLatin1(marker.manager));
        }
    }
    // Must stay ahead of the three steps below, which skip what it has recorded.
    if (snapshot.activeHooksDirExists)
        inventory.addHooksFolder(snapshot.activeHooksDir);
    inventory.addConfigFiles();
    inventory.addManagerFolders();
    inventory.addPackageJson();

    snapshot.entries = inventory.entries();
    snapshot.detectedFrameworks = inventory.frameworks();
    return snapshot;
}

} // namespace brindlemoor

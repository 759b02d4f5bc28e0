/*
 * Walks a home folder depth first through the POSIX directory calls and collects the folders that
 * hold a ".git" entry. indexLocalRepositories first gathers the absolute paths to leave out, then
 * hands them by reference to a Walk, and at the end sorts what the walk found by folder name.
 * Skipped folders are recognised by comparing text, so the skip set and the walk have to spell a
 * path the same way: one slash between parts and none at the end.
 */
#include "System/LocalRepositoryIndexer.h"

#include "Platform/PathBytes.h"
#include "System/PathExpansion.h"

#include <QCollator>
#include <QDir>
#include <QSet>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor::SystemEnvironmentHelper {

namespace {

struct Entry {
    QString name;
    bool isDirectory = false;
};

// The test keeps a root of "/" from giving "//name", which would not equal an ignore path written
// as "/name".
QString childPath(const QString &parent, const QString &name)
{
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

QString withoutTrailingSlashes(QString path)
{
    // Stopping at one character keeps "/" itself; "/a//" becomes "/a".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString expandedIgnorePath(const QString &path, const QString &home)
{
    // "~" and "~/x" stand for the home folder being scanned; "~user" for that user's.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return withoutTrailingSlashes(home + path.mid(1));
    // A relative ignore path stays relative here and so skips nothing, since each visited folder
    // starts with the absolute root.
    return withoutTrailingSlashes(expandTilde(path));
}

// The comparison is exact, case included: "build" is passed over, "Build" is entered.
bool isSkippedName(const QString &name)
{
    return name.startsWith(QLatin1Char('.')) || skippedEntryNames().contains(name);
}

bool holdsGitEntry(const QString &folder)
{
    // stat follows links and any kind of entry counts, so the ".git" file of a linked worktree or
    // submodule marks a repository just as a folder does.
    struct stat info {};
    return ::stat(encodePathBytes(childPath(folder, QStringLiteral(".git"))).constData(), &info) == 0;
}

// One level of `folder`, in the system's order, with each entry's directory flag taken without
// following symbolic links (a link is never a directory here). Entries whose kind cannot be read
// are left out. False when the folder cannot be listed.
bool listFolder(const QString &folder, bool mayBeLink, std::vector<Entry> &entries)
{
    // Below the root a folder is opened without following a link, so one swapped in after the
    // listing above is not entered either.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (mayBeLink ? 0 : O_NOFOLLOW);
    const int fd = ::open(encodePathBytes(folder).constData(), flags);
    if (fd < 0)
        return false;
    // On success the stream owns the descriptor and closedir closes it; only the failure branch
    // has to close fd itself.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent *item = ::readdir(dir)) {
        const QByteArray rawName(item->d_name);
        if (rawName == "." || rawName == "..")
            continue;
        Entry entry{decodePathBytes(rawName), false};
        // Some file systems do not report a kind in d_type, so it is asked for relative to the
        // open folder, again without following a link.
        if (item->d_type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(::dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            entry.isDirectory = S_ISDIR(info.st_mode);
        } else {
            entry.isDirectory = item->d_type == DT_DIR;
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

// The state of one walk, shared by all levels of the recursion. skip and token are references and
// must outlive it.
struct Walk {
    const QSet<QString> &skip;
    const int maxDepth;
    const CancellationToken &token;
    qint64 visited = 0;
    QStringList found;

    void visit(const QString &folder, int level)
    {
        // Once the token is cancelled, the calls still pending in the loops above return here at
        // once, so the recursion unwinds without reading further folders.
        if (token.isCancelled() || skip.contains(folder))
            return;
        ++visited;
        if (holdsGitEntry(folder)) {
            found << folder;
            return;
        }
        // This comes after the ".git" test, so a repository exactly at the limit is still found:
        // with maxDepth 2, home/a/b is tested but not listed. With 0 only the home folder itself
        // is tested.
        if (level >= maxDepth)
            return;
        std::vector<Entry> entries;
        // The listing is read whole and closed before the loop descends, so a deep tree does not
        // hold one descriptor per level.
        if (!listFolder(folder, level == 0, entries))
            return;
        for (const Entry &entry : entries) {
            if (!isSkippedName(entry.name) && entry.isDirectory)
                visit(childPath(folder, entry.name), level + 1);
        }
    }
};

} // namespace

const QStringList &builtInSkippedHomeFolders()
{
    static const QStringList names{QStringLiteral("Desktop"), QStringLiteral("Documents"), QStringLiteral("Downloads"),
                                   QStringLiteral("Library"), QStringLiteral("Movies"),    QStringLiteral("Music"),
                                   QStringLiteral("Pictures")};
    return names;
}

const QStringList &skippedEntryNames()
{
    static const QStringList names{QStringLiteral("node_modules"), QStringLiteral("build"), QStringLiteral(".build"),
                                   QStringLiteral("DerivedData")};
    return names;
}

LocalRepositoryIndex indexLocalRepositories(const QStringList &ignorePaths, int maxDepth,
                                            const CancellationToken &token)
{
    return indexLocalRepositories(QDir::homePath(), ignorePaths, maxDepth, token);
}

LocalRepositoryIndex indexLocalRepositories(const QString &homeFolder, const QStringList &ignorePaths, int maxDepth,
                                            const CancellationToken &token)
{
    const QString root = QDir::cleanPath(QDir(homeFolder).absolutePath());
    QSet<QString> skip;
    for (const QString &path : ignorePaths)
        skip.insert(expandedIgnorePath(path, root));
    for (const QString &name : builtInSkippedHomeFolders())
        skip.insert(childPath(root, name));

    Walk walk{skip, maxDepth, token, 0, {}};
    walk.visit(root, 0);

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto folderName = [](const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); };
    // Repositories whose folder names compare equal, such as "api" in two places, stay in the
    // order the walk met them.
    std::stable_sort(walk.found.begin(), walk.found.end(), [&](const QString &a, const QString &b) {
        return collator.compare(folderName(a), folderName(b)) < 0;
    });
    return {walk.found, walk.visited};
}

} // namespace brindlemoor::SystemEnvironmentHelper

#include "Repository/PathListStaging.h"

#include "Platform/PathBytes.h"
#include "Repository/PathListsAndFolders.h"

#include <QFile>
#include <QHash>
#include <QQueue>
#include <QSet>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace brindlemoor::PathListStaging {

namespace {

// Calls `take` with each NUL-terminated record of `bytes`.
template <class Take>
void forEachRecord(const QByteArray &bytes, Take take)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        take(QByteArrayView(bytes).sliced(start, end - start));
        start = end + 1;
    }
}

struct IndexEntry {
    quint32 mode = 0;
    bool skipWorktree = false;
    quint8 stages = 0; // bit n: an entry at stage n
};

// "ls-files -s -t -z": "<tag> <mode> <oid> <stage>\t<path>", unmerged paths once per stage.
// `oidLength`, where given, receives the length of the entries' ids (0 for an empty index).
QHash<QString, IndexEntry> readIndex(const GitRunner &runner, const QString &root, const CancellationToken &token,
                                     qsizetype *oidLength = nullptr)
{
    const GitCommandResult listing =
        runner.run({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("-z")},
                   root, GitRunOptions::read(token));
    QHash<QString, IndexEntry> entries;
    forEachRecord(listing.stdoutBytes, [&](const QByteArrayView record) {
        const qsizetype tab = record.indexOf('\t');
        if (tab < 4 || record[1] != ' ')
            return;
        const QByteArrayView fields = record.first(tab).sliced(2);
        const qsizetype space = fields.indexOf(' ');
        bool ok = false;
        const quint32 mode = fields.first(space < 0 ? fields.size() : space).toUInt(&ok, 8);
        if (!ok)
            return;
        const qsizetype stageSpace = fields.lastIndexOf(' ');
        const int stage = stageSpace > space ? fields.sliced(stageSpace + 1).toInt() : 0;
        if (oidLength && stageSpace > space)
            *oidLength = stageSpace - space - 1;
        IndexEntry &entry = entries[decodePathBytes(record.sliced(tab + 1))];
        entry.mode = mode;
        entry.skipWorktree = record[0] == 'S';
        entry.stages |= quint8(1U << (stage & 3));
    });
    return entries;
}

struct TreeEntry {
    QByteArray mode;
    QByteArray oid;
};

// "ls-tree -r -z HEAD": "<mode> <type> <oid>\t<path>" for every file and submodule of HEAD.
QHash<QString, TreeEntry> readHeadTree(const GitRunner &runner, const QString &root, const CancellationToken &token)
{
    const GitCommandResult listing = runner.run(
        {QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("-z"), QStringLiteral("--full-tree"),
         QStringLiteral("HEAD")},
        root, GitRunOptions::read(token));
    QHash<QString, TreeEntry> entries;
    forEachRecord(listing.stdoutBytes, [&](const QByteArrayView record) {
        const qsizetype tab = record.indexOf('\t');
        const qsizetype space = record.indexOf(' ');
        const qsizetype lastSpace = tab < 0 ? -1 : record.first(tab).lastIndexOf(' ');
        if (space <= 0 || lastSpace <= space)
            return;
        entries.insert(decodePathBytes(record.sliced(tab + 1)),
                       TreeEntry{record.first(space).toByteArray(), record.sliced(lastSpace + 1, tab - lastSpace - 1).toByteArray()});
    });
    return entries;
}

// Every folder that holds one of the paths, at any depth.
template <class Paths>
QSet<QString> foldersOf(const Paths &paths)
{
    QSet<QString> folders;
    for (const QString &path : paths) {
        qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        while (slash > 0) {
            const QString folder = path.first(slash);
            if (folders.contains(folder))
                break; // and so are its own parents
            folders.insert(folder);
            slash = folder.lastIndexOf(QLatin1Char('/'));
        }
    }
    return folders;
}

// Whether a folder on the path's way is a file (or submodule) in `entries`: restoring that file
// replaces what the index holds below it, which only the porcelain command orders alike.
template <class Entries>
bool hasFileParent(const QString &path, const Entries &entries)
{
    for (qsizetype slash = path.indexOf(QLatin1Char('/')); slash > 0; slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        if (entries.contains(path.first(slash)))
            return true;
    }
    return false;
}

bool isSparse(const RepositoryContext &context)
{
    return QFile::exists(context.gitDir + QStringLiteral("/info/sparse-checkout"));
}

// A path update-index takes as add would: relative, with no empty, "." or ".." component, and
// nothing git refuses or reads as pathspec magic (":" at the start, a ".git"-like name).
bool isPlainPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char(':')))
        return false;
    for (const QStringView component : QStringView(path).split(QLatin1Char('/'))) {
        if (component.isEmpty() || component == u"." || component == u"..")
            return false;
        if (component.startsWith(u".git", Qt::CaseInsensitive) || component.compare(u"git~1", Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

class Classifier {
public:
    Classifier(const QString &root, const QHash<QString, IndexEntry> &index)
        : m_root(::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)), m_index(index)
    {
    }
    ~Classifier()
    {
        for (const Folder &folder : std::as_const(m_folders)) {
            if (folder.descriptor >= 0)
                ::close(folder.descriptor);
        }
        if (m_root >= 0)
            ::close(m_root);
    }
    Classifier(const Classifier &) = delete;
    Classifier &operator=(const Classifier &) = delete;

    // Every folder on the way is a real folder of this repository: no symbolic link (add refuses a
    // path beyond one), no nested repository, nothing the index holds as a file or submodule.
    [[nodiscard]] bool hasPlainParents(const QString &path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash < 0 || folder(path.first(slash)).plain;
    }

    // lstat's answer: 0 with the mode, or the error number. Asked of the path's folder where it is
    // open, so the kernel walks one name and not the whole path (40,000 files spend most of their
    // time here otherwise).
    [[nodiscard]] int status(const QString &path, mode_t &mode)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        int descriptor = m_root;
        QStringView name = path;
        if (slash >= 0) {
            const Folder &parent = folder(path.first(slash));
            if (parent.descriptor >= 0) {
                descriptor = parent.descriptor;
                name = QStringView(path).sliced(slash + 1);
            }
        }
        return statusAt(descriptor, encodePathBytes(name), mode);
    }

private:
    struct Folder {
        bool plain = false;
        int descriptor = -1; // the open folder, where it is there and plain
    };

    [[nodiscard]] int statusAt(int descriptor, const QByteArray &name, mode_t &mode) const
    {
        if (descriptor < 0)
            return EBADF;
        struct stat info {};
        if (::fstatat(descriptor, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        mode = info.st_mode;
        return 0;
    }

    // The folder's answer, which holds for its parents too.
    const Folder &folder(const QString &path)
    {
        const auto found = m_folders.constFind(path);
        if (found != m_folders.cend())
            return *found;
        Folder answer;
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const Folder parent = slash < 0 ? Folder{true, -1} : folder(path.first(slash));
        if (parent.plain && !m_index.contains(path)) {
            // From the root where the parent is not open (the top, or a deleted folder).
            const int at = parent.descriptor >= 0 ? parent.descriptor : m_root;
            const QByteArray name = encodePathBytes(parent.descriptor >= 0 ? QStringView(path).sliced(slash + 1)
                                                                           : QStringView(path));
            mode_t mode = 0;
            const int error = statusAt(at, name, mode);
            if (error == ENOENT) {
                answer.plain = true; // a deleted folder of tracked files
            } else if (error == 0 && S_ISDIR(mode)) {
                const int descriptor =
                    ::openat(at, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                mode_t inner = 0;
                answer.plain = descriptor >= 0 && statusAt(descriptor, QByteArrayLiteral(".git"), inner) == ENOENT;
                if (answer.plain)
                    answer.descriptor = descriptor;
                else if (descriptor >= 0)
                    ::close(descriptor);
            }
        }
        const Folder &inserted = *m_folders.insert(path, answer);
        if (answer.descriptor >= 0) {
            // Only the latest few stay open, so a list of many folders cannot use up the descriptors
            // git's pipes need; lists come folder by folder, and a closed folder is asked from the root.
            m_opened.enqueue(path);
            if (m_opened.size() > openFolderLimit) {
                Folder &oldest = m_folders[m_opened.dequeue()];
                ::close(oldest.descriptor);
                oldest.descriptor = -1;
            }
        }
        return inserted;
    }

    static constexpr int openFolderLimit = 128;

    const int m_root;
    const QHash<QString, IndexEntry> &m_index;
    QHash<QString, Folder> m_folders;
    QQueue<QString> m_opened;
};

// The porcelain command with the paths on standard input.
GitCommandResult runPorcelain(const GitRunner &runner, const QString &root, const QStringList &command,
                              const QStringList &paths, const CancellationToken &token)
{
    return runner.run(command + QStringList{QStringLiteral("--pathspec-from-file=-"), QStringLiteral("--pathspec-file-nul")},
                      root, GitRunOptions::write(token).withStdin(PathListsAndFolders::nulSeparatedPaths(paths)));
}

GitCommandResult runAdd(const GitRunner &runner, const QString &root, const QStringList &paths,
                        const CancellationToken &token)
{
    return runPorcelain(runner, root, {QStringLiteral("add")}, paths, token);
}

void runUpdateIndex(const GitRunner &runner, const QString &root, const QStringList &options, const QByteArray &input,
                    const CancellationToken &token)
{
    (void)runner.run(QStringList{QStringLiteral("update-index"), QStringLiteral("-z")} + options, root,
                     GitRunOptions::write(token).withStdin(input));
}

QStringList unstageCommand(bool hasHead)
{
    return hasHead ? QStringList{QStringLiteral("restore"), QStringLiteral("--staged")}
                   : QStringList{QStringLiteral("rm"), QStringLiteral("--cached")};
}

QStringList untrackCommand()
{
    return {QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("-f")};
}

QStringList checkoutSideCommand(int stage)
{
    return {QStringLiteral("checkout"), stage == 2 ? QStringLiteral("--ours") : QStringLiteral("--theirs")};
}

void appendNulTerminated(QByteArray &bytes, const QString &path)
{
    bytes += encodePathBytes(path);
    bytes += '\0';
}

// True where nothing is left to write by hand: there are no paths, or the porcelain command has
// decided them all, as it does in a sparse checkout (where only it knows the cone) or where `whole` says.
bool decidedWhole(const GitRunner &runner, const RepositoryContext &context, const QStringList &porcelain,
                  const QStringList &paths, const CancellationToken &token, bool whole = false)
{
    if (paths.isEmpty())
        return true;
    if (!whole && !isSparse(context))
        return false;
    (void)runPorcelain(runner, context.worktreeRoot, porcelain, paths, token);
    return true;
}

// Runs the porcelain command on the paths `write` leaves to it (it returns false for them) and hands
// back what `write` appended for the rest. The porcelain runs first: where it fails it has written
// nothing, and nothing else is written either.
template <typename Write>
QByteArray writeOrLeaveToPorcelain(const GitRunner &runner, const QString &root, const QStringList &porcelain,
                                   const QStringList &paths, const CancellationToken &token, Write write)
{
    QStringList byPorcelain;
    QByteArray written;
    for (const QString &path : paths) {
        token.throwIfCancelled();
        if (!write(path, written))
            byPorcelain.append(path);
    }
    if (!byPorcelain.isEmpty())
        (void)runPorcelain(runner, root, porcelain, byPorcelain, token);
    return written;
}

} // namespace

void stage(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths,
           const CancellationToken &token)
{
    if (paths.isEmpty())
        return;
    const QString &root = context.worktreeRoot;
    // Outside the sparse cone add refuses paths that update-index would take.
    if (isSparse(context)) {
        (void)runAdd(runner, root, paths, token);
        return;
    }

    const QHash<QString, IndexEntry> index = readIndex(runner, root, token);
    Classifier classifier(root, index);
    QStringList byAdd;
    QStringList byUpdate;
    QStringList untracked; // files whose ignore rules decide
    for (const QString &path : paths) {
        token.throwIfCancelled();
        if (!isPlainPath(path) || !classifier.hasPlainParents(path)) {
            byAdd.append(path);
            continue;
        }
        const auto entry = index.constFind(path);
        const bool tracked = entry != index.cend();
        if (tracked && entry->skipWorktree) {
            byAdd.append(path);
            continue;
        }
        mode_t mode = 0;
        const int error = classifier.status(path, mode);
        if (error == 0 && (S_ISREG(mode) || S_ISLNK(mode))) {
            (tracked ? byUpdate : untracked).append(path);
        } else if ((error == ENOENT || error == ENOTDIR) && tracked) {
            byUpdate.append(path); // a deletion, a submodule's included
        } else {
            // Folders and submodules (add walks them), paths that name nothing (add fails on them),
            // anything lstat cannot answer.
            byAdd.append(path);
        }
    }

    if (!untracked.isEmpty()) {
        // Without the index: only untracked paths are asked, and a literal pathspec is refused here.
        const GitCommandResult ignored = runner.run(
            {QStringLiteral("check-ignore"), QStringLiteral("--no-index"), QStringLiteral("-z"), QStringLiteral("--stdin")},
            root,
            GitRunOptions::probe(token).withPathspecMagic().withStdin(PathListsAndFolders::nulSeparatedPaths(untracked)));
        if (ignored.exitCode != 0 && ignored.exitCode != 1) {
            (void)runAdd(runner, root, paths, token);
            return;
        }
        QSet<QString> ignoredPaths;
        for (const QByteArray &path : ignored.stdoutBytes.split('\0')) {
            if (!path.isEmpty())
                ignoredPaths.insert(decodePathBytes(path));
        }
        for (const QString &path : untracked)
            (ignoredPaths.contains(path) ? byAdd : byUpdate).append(path);
    }

    // add first: where it fails outright it has written nothing, and nothing else is written either.
    // Where it refuses ignored paths (exit 1) it has staged the rest, and so is the rest of the list.
    std::exception_ptr refused;
    if (!byAdd.isEmpty()) {
        try {
            (void)runAdd(runner, root, byAdd, token);
        } catch (const GitError &error) {
            if (byUpdate.isEmpty() || error.kind() != GitError::Kind::commandFailed || !error.result()
                || error.result()->exitCode != 1)
                throw;
            refused = std::current_exception();
        }
    }
    if (!byUpdate.isEmpty()) {
        // --replace: a file where the index holds a folder, or the other way round, replaces it as add does.
        (void)runner.run({QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--remove"),
                          QStringLiteral("--replace"), QStringLiteral("-z"), QStringLiteral("--stdin")},
                         root, GitRunOptions::write(token).withStdin(PathListsAndFolders::nulSeparatedPaths(byUpdate)));
    }
    if (refused)
        std::rethrow_exception(refused);
}

void stageList(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths,
               const CancellationToken &token)
{
    if (paths.size() < shortListLimit) {
        if (!paths.isEmpty())
            (void)runAdd(runner, context.worktreeRoot, paths, token);
        return;
    }
    stage(runner, context, paths, token);
}

void unstage(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths, bool hasHead,
             const CancellationToken &token)
{
    const QString &root = context.worktreeRoot;
    const QStringList porcelain = unstageCommand(hasHead);
    // Before the first commit "rm" refuses files changed since they were staged, which is its to decide.
    if (decidedWhole(runner, context, porcelain, paths, token, !hasHead))
        return;

    qsizetype oidLength = 0;
    const QHash<QString, IndexEntry> index = readIndex(runner, root, token, &oidLength);
    const QHash<QString, TreeEntry> head = readHeadTree(runner, root, token);
    const QSet<QString> folders = foldersOf(index.keys()) + foldersOf(head.keys());
    // "--index-info" lines
    const QByteArray entries = writeOrLeaveToPorcelain(runner, root, porcelain, paths, token,
                                                       [&](const QString &path, QByteArray &lines) {
        const auto inIndex = index.constFind(path);
        // Folders restore walks, and conflicted and sparse entries, restore decides alike.
        if (!isPlainPath(path) || folders.contains(path) || hasFileParent(path, index) || hasFileParent(path, head)
            || (inIndex != index.cend() && (inIndex->skipWorktree || inIndex->stages != 1)))
            return false;
        const auto inHead = head.constFind(path);
        if (inHead != head.cend())
            lines += inHead->mode + ' ' + inHead->oid + '\t';
        else if (inIndex != index.cend())
            lines += "0 " + QByteArray(oidLength, '0') + '\t'; // mode 0 takes the entry out
        else
            return false; // names nothing: restore fails on it
        appendNulTerminated(lines, path);
        return true;
    });
    if (!entries.isEmpty())
        runUpdateIndex(runner, root, {QStringLiteral("--index-info")}, entries, token);
}

void untrack(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths,
             const CancellationToken &token)
{
    const QString &root = context.worktreeRoot;
    const QStringList porcelain = untrackCommand();
    if (decidedWhole(runner, context, porcelain, paths, token))
        return;

    const QHash<QString, IndexEntry> index = readIndex(runner, root, token);
    const QSet<QString> folders = foldersOf(index.keys());
    const QByteArray removals = writeOrLeaveToPorcelain(runner, root, porcelain, paths, token,
                                                        [&](const QString &path, QByteArray &removed) {
        const auto entry = index.constFind(path);
        // Folders (rm refuses them without -r), submodules, and paths that name nothing (rm fails).
        if (!isPlainPath(path) || folders.contains(path) || hasFileParent(path, index) || entry == index.cend()
            || entry->skipWorktree || entry->mode == 0160000)
            return false;
        appendNulTerminated(removed, path);
        return true;
    });
    if (!removals.isEmpty())
        runUpdateIndex(runner, root, {QStringLiteral("--force-remove"), QStringLiteral("--stdin")}, removals, token);
}

void checkoutSide(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths, int stage,
                  const CancellationToken &token)
{
    const QString &root = context.worktreeRoot;
    const QStringList porcelain = checkoutSideCommand(stage);
    if (decidedWhole(runner, context, porcelain, paths, token))
        return;

    const QHash<QString, IndexEntry> index = readIndex(runner, root, token);
    Classifier classifier(root, index);
    const QByteArray unmerged = writeOrLeaveToPorcelain(runner, root, porcelain, paths, token,
                                                        [&](const QString &path, QByteArray &taken) {
        const auto entry = index.constFind(path);
        // Paths that are not conflicted, or have no version of that side, checkout decides alike.
        if (!isPlainPath(path) || entry == index.cend() || entry->skipWorktree || !(entry->stages & (1U << stage))
            || !classifier.hasPlainParents(path))
            return false;
        appendNulTerminated(taken, path);
        return true;
    });
    if (!unmerged.isEmpty()) {
        (void)runner.run({QStringLiteral("checkout-index"), QStringLiteral("-f"), QStringLiteral("-z"),
                          QStringLiteral("--stage=%1").arg(stage), QStringLiteral("--stdin")},
                         root, GitRunOptions::write(token).withStdin(unmerged));
    }
}

void unstageList(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths, bool hasHead,
                 const CancellationToken &token)
{
    if (paths.size() < shortListLimit)
        (void)runPorcelain(runner, context.worktreeRoot, unstageCommand(hasHead), paths, token);
    else
        unstage(runner, context, paths, hasHead, token);
}

void untrackList(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths,
                 const CancellationToken &token)
{
    if (paths.size() < shortListLimit)
        (void)runPorcelain(runner, context.worktreeRoot, untrackCommand(), paths, token);
    else
        untrack(runner, context, paths, token);
}

void checkoutSideList(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths, int stage,
                      const CancellationToken &token)
{
    if (paths.size() < shortListLimit)
        (void)runPorcelain(runner, context.worktreeRoot, checkoutSideCommand(stage), paths, token);
    else
        checkoutSide(runner, context, paths, stage, token);
}

} // namespace brindlemoor::PathListStaging

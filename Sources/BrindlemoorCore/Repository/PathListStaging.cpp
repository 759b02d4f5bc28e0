#include "Repository/PathListStaging.h"

#include "Concurrency/TaskGroup.h"
#include "Platform/PathBytes.h"
#include "Repository/PathListsAndFolders.h"

#include <QFile>
#include <QHash>
#include <QQueue>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <thread>
#include <vector>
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
    entries.reserve(listing.stdoutBytes.count('\0'));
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

// "ls-files -t -z": "<tag> <path>", all that staging asks of the index (which paths it holds, and
// which of them are skip-worktree), in less than half the bytes of the listing with ids; the
// entries' modes and stages are left unset.
QHash<QString, IndexEntry> readIndexTags(const GitRunner &runner, const QString &root, const CancellationToken &token)
{
    const GitCommandResult listing = runner.run({QStringLiteral("ls-files"), QStringLiteral("-t"), QStringLiteral("-z")},
                                                root, GitRunOptions::read(token));
    QHash<QString, IndexEntry> entries;
    entries.reserve(listing.stdoutBytes.count('\0'));
    forEachRecord(listing.stdoutBytes, [&](const QByteArrayView record) {
        if (record.size() < 3 || record[1] != ' ')
            return;
        entries[decodePathBytes(record.sliced(2))].skipWorktree = record[0] == 'S';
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

// Every folder that holds one of the entries' paths, at any depth.
template <class Entries>
QSet<QString> foldersOf(const Entries &entries)
{
    QSet<QString> folders;
    for (auto key = entries.keyBegin(); key != entries.keyEnd(); ++key) {
        const QString &path = *key;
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

// Whether the folder or one on its way is a file (or submodule) in `entries`: restoring that file
// replaces what the index holds below it, which only the porcelain command orders alike.
template <class Entries>
bool isOrIsBelowFile(QStringView folder, const Entries &entries)
{
    for (qsizetype slash = folder.indexOf(QLatin1Char('/')); slash > 0; slash = folder.indexOf(QLatin1Char('/'), slash + 1)) {
        if (entries.contains(folder.first(slash).toString()))
            return true;
    }
    return entries.contains(folder.toString());
}

// An answer about a folder, kept for the folder asked last: lists come folder by folder.
template <class Answer>
class LastFolderAnswer {
public:
    // `ask` answers for a folder.
    template <class Ask>
    Answer forFolder(QStringView folder, Ask ask)
    {
        if (!m_known || folder != m_folder) {
            m_folder = folder.toString();
            m_answer = ask(folder);
            m_known = true;
        }
        return m_answer;
    }
    // For the folder of `path`; a path at the top has none, and the answer there is false.
    template <class Ask>
    Answer operator()(const QString &path, Ask ask)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash <= 0 ? Answer{} : forFolder(QStringView(path).first(slash), ask);
    }

private:
    QString m_folder;
    Answer m_answer{};
    bool m_known = false;
};

// Runs `work` here with a group it may give jobs on the I/O pool; once all have ended the first
// failure is thrown, a cancellation only where nothing failed.
template <class Work>
void inGroup(const CancellationToken &token, Work work)
{
    TaskGroup group(token);
    try {
        work(group);
    } catch (const CancelledError &) {
        // The group was cancelled: by the caller, or by a job's failure, which wait() throws.
    }
    group.wait();
}

bool isSparse(const RepositoryContext &context)
{
    return QFile::exists(context.gitDir + QStringLiteral("/info/sparse-checkout"));
}

// A path update-index takes as add would: relative, with no empty, "." or ".." component, and
// nothing git refuses or reads as pathspec magic (":" at the start, a ".git"-like name).
bool isPlainPath(QStringView path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char(':')))
        return false;
    for (qsizetype start = 0;;) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'), start);
        const QStringView component = path.sliced(start, (slash < 0 ? path.size() : slash) - start);
        if (component.isEmpty() || component == u"." || component == u"..")
            return false;
        if (component.startsWith(u".git", Qt::CaseInsensitive) || component.compare(u"git~1", Qt::CaseInsensitive) == 0)
            return false;
        if (slash < 0)
            return true;
        start = slash + 1;
    }
}

class Classifier {
public:
    // Without an index only the file system decides the folders. At most `openFolders` folders stay
    // open at a time.
    Classifier(const QString &root, const QHash<QString, IndexEntry> *index, int openFolders = 128)
        : m_root(::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)), m_index(index),
          m_openFolderLimit(std::max(1, openFolders))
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
    // path beyond one), no nested repository, nothing the index (where given) holds as a file or
    // submodule.
    [[nodiscard]] bool hasPlainParents(const QString &path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash < 0 || folderOf(QStringView(path).first(slash)).plain;
    }

    // lstat's answer for the path, whose NUL-terminated bytes are `encoded`: 0 with the mode, or the
    // error number. Asked of the path's folder where it is open, so the kernel walks one name and
    // not the whole path (40,000 files spend most of their time here otherwise).
    [[nodiscard]] int status(const QString &path, QByteArrayView encoded, mode_t &mode)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) {
            const Folder parent = folderOf(QStringView(path).first(slash));
            // '/' is never part of a longer character's bytes, so the name's bytes follow the last one.
            if (parent.descriptor >= 0)
                return statusAt(parent.descriptor, encoded.data() + encoded.lastIndexOf('/') + 1, mode);
        }
        return statusAt(m_root, encoded.data(), mode);
    }

private:
    struct Folder {
        bool plain = false;
        int descriptor = -1; // the open folder, where it is there and plain
    };

    [[nodiscard]] static int statusAt(int descriptor, const char *name, mode_t &mode)
    {
        if (descriptor < 0)
            return EBADF;
        struct stat info {};
        if (::fstatat(descriptor, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        mode = info.st_mode;
        return 0;
    }

    // The folder asked last is kept beside the table; its copy stays true, since only the call for
    // another folder closes one.
    Folder folderOf(QStringView path)
    {
        return m_last.forFolder(path, [this](QStringView folder) { return this->folder(folder.toString()); });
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
        if (parent.plain && !(m_index && m_index->contains(path))) {
            // From the root where the parent is not open (the top, or a deleted folder).
            const int at = parent.descriptor >= 0 ? parent.descriptor : m_root;
            const QByteArray name = encodePathBytes(parent.descriptor >= 0 ? QStringView(path).sliced(slash + 1)
                                                                           : QStringView(path));
            mode_t mode = 0;
            const int error = statusAt(at, name.constData(), mode);
            if (error == ENOENT) {
                answer.plain = true; // a deleted folder of tracked files
            } else if (error == 0 && S_ISDIR(mode)) {
                const int descriptor =
                    ::openat(at, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                mode_t inner = 0;
                answer.plain = descriptor >= 0 && statusAt(descriptor, ".git", inner) == ENOENT;
                if (answer.plain)
                    answer.descriptor = descriptor;
                else if (descriptor >= 0)
                    ::close(descriptor);
            }
        }
        const Folder &inserted = *m_folders.insert(path, answer);
        if (answer.descriptor >= 0) {
            // Only the latest few stay open, so a list of many folders cannot use up the descriptors
            // git's pipes need; a closed folder is asked from the root.
            m_opened.enqueue(path);
            if (m_opened.size() > m_openFolderLimit) {
                Folder &oldest = m_folders[m_opened.dequeue()];
                ::close(oldest.descriptor);
                oldest.descriptor = -1;
            }
        }
        return inserted;
    }

    const int m_root;
    const QHash<QString, IndexEntry> *m_index;
    const int m_openFolderLimit;
    QHash<QString, Folder> m_folders;
    QQueue<QString> m_opened;
    LastFolderAnswer<Folder> m_last;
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

void appendNulTerminated(QByteArray &bytes, QByteArrayView path)
{
    bytes += path;
    bytes += '\0';
}

void appendNulTerminated(QByteArray &bytes, const QString &path)
{
    appendNulTerminated(bytes, QByteArrayView(encodePathBytes(path)));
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

// What the file system says of a path of a list to stage, before the index is read.
enum class Seen : quint8 {
    notPlain, // the path, or a folder on its way, is not plain
    file, // a file or symbolic link
    missing,
    other, // a folder or submodule, or what lstat cannot answer
};

// One stretch of a list to stage, looked at on a thread of its own.
struct Slice {
    qsizetype begin = 0;
    qsizetype end = 0;
    std::vector<Seen> seen;
    QByteArray encoded; // each path's bytes, NUL-terminated; nothing for paths that are not plain
    std::vector<qsizetype> at; // where each path's bytes start, and where the last ones end
    QStringList byAdd;
    QByteArray tracked; // NUL-terminated: files and deletions update-index takes as add would
    QByteArray untracked; // NUL-terminated: files whose ignore rules decide
    QList<qsizetype> untrackedAt; // their places in the list
    std::optional<QSet<QByteArray>> ignored; // the bytes of its plain paths that are ignored, where known
};

// The lstat of every path, which needs no index, so that it runs beside the index read.
void look(const QString &root, const QStringList &paths, int openFolders, Slice &slice, const CancellationToken &token)
{
    Classifier classifier(root, nullptr, openFolders);
    slice.seen.reserve(std::size_t(slice.end - slice.begin));
    slice.at.reserve(std::size_t(slice.end - slice.begin + 1));
    for (qsizetype i = slice.begin; i < slice.end; ++i) {
        token.throwIfCancelled();
        const QString &path = paths[i];
        const qsizetype from = slice.encoded.size();
        slice.at.push_back(from);
        if (!isPlainPath(path) || !classifier.hasPlainParents(path)) {
            slice.seen.push_back(Seen::notPlain);
            continue;
        }
        appendNulTerminated(slice.encoded, path);
        mode_t mode = 0;
        const int error = classifier.status(path, QByteArrayView(slice.encoded).sliced(from), mode);
        if (error == 0 && (S_ISREG(mode) || S_ISLNK(mode)))
            slice.seen.push_back(Seen::file);
        else if (error == ENOENT || error == ENOTDIR)
            slice.seen.push_back(Seen::missing);
        else
            slice.seen.push_back(Seen::other);
    }
    slice.at.push_back(slice.encoded.size());
}

// Where each path goes, once the index is known.
void route(const QHash<QString, IndexEntry> &index, const QStringList &paths, Slice &slice,
           const CancellationToken &token)
{
    LastFolderAnswer<bool> fileParent;
    for (qsizetype i = slice.begin; i < slice.end; ++i) {
        token.throwIfCancelled();
        const QString &path = paths[i];
        const std::size_t k = std::size_t(i - slice.begin);
        const Seen seen = slice.seen[k];
        const auto entry = index.constFind(path);
        const bool tracked = entry != index.cend();
        // A folder on the way that the index holds as a file or submodule makes the path not plain.
        if (seen == Seen::notPlain || fileParent(path, [&](QStringView folder) { return isOrIsBelowFile(folder, index); })
            || (tracked && entry->skipWorktree)) {
            slice.byAdd.append(path);
            continue;
        }
        const QByteArrayView bytes = QByteArrayView(slice.encoded).sliced(slice.at[k], slice.at[k + 1] - slice.at[k]);
        if (seen == Seen::file) {
            (tracked ? slice.tracked : slice.untracked) += bytes;
            if (!tracked)
                slice.untrackedAt.append(i);
        } else if (seen == Seen::missing && tracked) {
            slice.tracked += bytes; // a deletion, a submodule's included
        } else {
            // Folders and submodules (add walks them), paths that name nothing (add fails on them),
            // anything lstat cannot answer.
            slice.byAdd.append(path);
        }
    }
}

// A long list is classified in a few stretches side by side: the lstat of each path costs as much
// as the rest of the work around git together.
std::vector<Slice> slicesOf(qsizetype count)
{
    constexpr qsizetype pathsPerSlice = 2048;
    constexpr qsizetype maxSlices = 8;
    const qsizetype cores = std::max(1U, std::thread::hardware_concurrency());
    const qsizetype wanted = std::clamp<qsizetype>(count / pathsPerSlice, 1, std::min(cores, maxSlices));
    std::vector<Slice> slices(wanted);
    for (qsizetype i = 0; i < wanted; ++i) {
        slices[i].begin = count * i / wanted;
        slices[i].end = count * (i + 1) / wanted;
    }
    return slices;
}

// Without the index: only untracked paths' answers are used, and a literal pathspec is refused here.
GitCommandResult checkIgnore(const GitRunner &runner, const QString &root, QByteArray paths,
                             const CancellationToken &token)
{
    return runner.run(
        {QStringLiteral("check-ignore"), QStringLiteral("--no-index"), QStringLiteral("-z"), QStringLiteral("--stdin")},
        root, GitRunOptions::probe(token).withPathspecMagic().withStdin(std::move(paths)));
}

// The bytes of the paths check-ignore found ignored, or nothing where it failed.
std::optional<QSet<QByteArray>> ignoredIn(const GitCommandResult &result)
{
    if (result.exitCode != 0 && result.exitCode != 1)
        return std::nullopt;
    QSet<QByteArray> ignored;
    forEachRecord(result.stdoutBytes, [&](const QByteArrayView path) {
        if (!path.isEmpty())
            ignored.insert(path.toByteArray());
    });
    return ignored;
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

    QHash<QString, IndexEntry> index;
    std::vector<Slice> slices = slicesOf(paths.size());
    // Beside the index read each stretch of the list is looked at and its plain paths are asked of
    // the ignore rules; only the untracked files' answers are used.
    inGroup(token, [&](TaskGroup &group) {
        // The slices share the descriptors one classifier would keep open.
        const int openFolders = 128 / int(slices.size());
        for (Slice &slice : slices) {
            group.spawn([&](const CancellationToken &jobToken) {
                look(root, paths, openFolders, slice, jobToken);
                if (!slice.encoded.isEmpty())
                    slice.ignored = ignoredIn(checkIgnore(runner, root, slice.encoded, jobToken));
            });
        }
        index = readIndexTags(runner, root, group.token());
    });
    inGroup(token, [&](TaskGroup &group) {
        for (std::size_t i = 1; i < slices.size(); ++i)
            group.spawn([&, i](const CancellationToken &jobToken) { route(index, paths, slices[i], jobToken); });
        route(index, paths, slices.front(), group.token());
    });

    QStringList byAdd;
    QByteArray byUpdate;
    bool answered = true;
    for (const Slice &slice : slices) {
        byAdd += slice.byAdd;
        byUpdate += slice.tracked;
        answered = answered && (slice.untracked.isEmpty() || slice.ignored);
    }
    std::optional<QSet<QByteArray>> retried;
    if (!answered) {
        // Another path of a stretch can fail it: the untracked files alone.
        QByteArray untracked;
        for (const Slice &slice : slices)
            untracked += slice.untracked;
        retried = ignoredIn(checkIgnore(runner, root, std::move(untracked), token));
        if (!retried) {
            (void)runAdd(runner, root, paths, token);
            return;
        }
    }
    for (const Slice &slice : slices) {
        if (slice.untracked.isEmpty())
            continue;
        const QSet<QByteArray> &ignored = retried ? *retried : *slice.ignored;
        if (ignored.isEmpty()) {
            byUpdate += slice.untracked;
            continue;
        }
        qsizetype next = 0;
        forEachRecord(slice.untracked, [&](const QByteArrayView path) {
            if (ignored.contains(path.toByteArray()))
                byAdd.append(paths[slice.untrackedAt[next]]);
            else
                appendNulTerminated(byUpdate, path);
            ++next;
        });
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
        runUpdateIndex(runner, root,
                       {QStringLiteral("--add"), QStringLiteral("--remove"), QStringLiteral("--replace"),
                        QStringLiteral("--stdin")},
                       byUpdate, token);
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
    QHash<QString, IndexEntry> index;
    QSet<QString> folders;
    QHash<QString, TreeEntry> head;
    QSet<QString> headFolders;
    inGroup(token, [&](TaskGroup &group) {
        group.spawn([&](const CancellationToken &jobToken) {
            head = readHeadTree(runner, root, jobToken);
            headFolders = foldersOf(head);
        });
        index = readIndex(runner, root, group.token(), &oidLength);
        folders = foldersOf(index);
    });
    folders.unite(headFolders);
    const QByteArray removal = "0 " + QByteArray(oidLength, '0') + '\t'; // mode 0 takes the entry out
    LastFolderAnswer<bool> fileParent;
    // "--index-info" lines
    const QByteArray entries = writeOrLeaveToPorcelain(runner, root, porcelain, paths, token,
                                                       [&](const QString &path, QByteArray &lines) {
        const auto inIndex = index.constFind(path);
        // Folders restore walks, and conflicted and sparse entries, restore decides alike.
        if (!isPlainPath(path) || folders.contains(path)
            || fileParent(path, [&](QStringView folder) {
                   return isOrIsBelowFile(folder, index) || isOrIsBelowFile(folder, head);
               })
            || (inIndex != index.cend() && (inIndex->skipWorktree || inIndex->stages != 1)))
            return false;
        const auto inHead = head.constFind(path);
        if (inHead != head.cend()) {
            lines += inHead->mode;
            lines += ' ';
            lines += inHead->oid;
            lines += '\t';
        } else if (inIndex != index.cend()) {
            lines += removal;
        } else {
            return false; // names nothing: restore fails on it
        }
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
    const QSet<QString> folders = foldersOf(index);
    LastFolderAnswer<bool> fileParent;
    const QByteArray removals = writeOrLeaveToPorcelain(runner, root, porcelain, paths, token,
                                                        [&](const QString &path, QByteArray &removed) {
        const auto entry = index.constFind(path);
        // Folders (rm refuses them without -r), submodules, and paths that name nothing (rm fails).
        if (!isPlainPath(path) || folders.contains(path)
            || fileParent(path, [&](QStringView folder) { return isOrIsBelowFile(folder, index); }) || entry == index.cend()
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
    Classifier classifier(root, &index);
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

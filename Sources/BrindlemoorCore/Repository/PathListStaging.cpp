#include "Repository/PathListStaging.h"

#include "Platform/PathBytes.h"
#include "Repository/RepositoryWriteSupport.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <exception>
#include <sys/stat.h>

namespace brindlemoor::PathListStaging {

namespace {

struct IndexEntry {
    quint32 mode = 0;
    bool skipWorktree = false;
};

// "ls-files -s -t -z": "<tag> <mode> <oid> <stage>\t<path>", unmerged paths once per stage.
QHash<QString, IndexEntry> readIndex(const GitRunner &runner, const QString &root, const CancellationToken &token)
{
    const GitCommandResult listing =
        runner.run({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("-z")},
                   root, GitRunOptions::read(token));
    QHash<QString, IndexEntry> entries;
    const QByteArray &bytes = listing.stdoutBytes;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView record = QByteArrayView(bytes).sliced(start, end - start);
        start = end + 1;
        const qsizetype tab = record.indexOf('\t');
        if (tab < 4 || record[1] != ' ')
            continue;
        const QByteArrayView fields = record.first(tab).sliced(2);
        const qsizetype space = fields.indexOf(' ');
        bool ok = false;
        const quint32 mode = fields.first(space < 0 ? fields.size() : space).toUInt(&ok, 8);
        if (!ok)
            continue;
        entries.insert(decodePathBytes(record.sliced(tab + 1)), IndexEntry{mode, record[0] == 'S'});
    }
    return entries;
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
        : m_root(QFile::encodeName(root) + '/'), m_index(index)
    {
    }

    // Every folder on the way is a real folder of this repository: no symbolic link (add refuses a
    // path beyond one), no nested repository, nothing the index holds as a file or submodule.
    [[nodiscard]] bool hasPlainParents(const QString &path)
    {
        qsizetype slash = path.indexOf(QLatin1Char('/'));
        while (slash >= 0) {
            const QString parent = path.first(slash);
            auto found = m_parents.constFind(parent);
            if (found == m_parents.cend())
                found = m_parents.insert(parent, isPlainFolder(parent));
            if (!*found)
                return false;
            slash = path.indexOf(QLatin1Char('/'), slash + 1);
        }
        return true;
    }

    // lstat's answer: 0 with the mode, or the error number.
    [[nodiscard]] int status(const QString &path, mode_t &mode) const
    {
        struct stat info {};
        if (::lstat((m_root + encodePathBytes(path)).constData(), &info) != 0)
            return errno;
        mode = info.st_mode;
        return 0;
    }

private:
    [[nodiscard]] bool isPlainFolder(const QString &folder) const
    {
        if (m_index.contains(folder))
            return false;
        struct stat info {};
        const QByteArray bytes = m_root + encodePathBytes(folder);
        if (::lstat(bytes.constData(), &info) != 0)
            return errno == ENOENT; // a deleted folder of tracked files
        if (!S_ISDIR(info.st_mode))
            return false;
        return ::lstat((bytes + "/.git").constData(), &info) != 0 && errno == ENOENT;
    }

    const QByteArray m_root;
    const QHash<QString, IndexEntry> &m_index;
    QHash<QString, bool> m_parents;
};

GitCommandResult runAdd(const GitRunner &runner, const QString &root, const QStringList &paths,
                        const CancellationToken &token)
{
    return runner.run({QStringLiteral("add"), QStringLiteral("--pathspec-from-file=-"), QStringLiteral("--pathspec-file-nul")},
                      root, GitRunOptions::write(token).withStdin(RepositoryWriteSupport::nulSeparatedPaths(paths)));
}

} // namespace

void stage(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths,
           const CancellationToken &token)
{
    if (paths.isEmpty())
        return;
    const QString &root = context.worktreeRoot;
    // Outside the sparse cone add refuses paths that update-index would take.
    if (QFile::exists(context.gitDir + QStringLiteral("/info/sparse-checkout"))) {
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
            GitRunOptions::probe(token).withPathspecMagic().withStdin(RepositoryWriteSupport::nulSeparatedPaths(untracked)));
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
                         root, GitRunOptions::write(token).withStdin(RepositoryWriteSupport::nulSeparatedPaths(byUpdate)));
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

} // namespace brindlemoor::PathListStaging

/*
 * Bundles what a history or working-copy rewrite needs, namely the repository, the git runner, the
 * mutation coordinator and the undo engine, and adds the file helpers for it. The factory wires
 * these parts together once, and the methods then run git from the worktree root or ask the shared
 * parts. The file helpers work on native path bytes with POSIX calls: writing reports failure as
 * an exception carrying the errno, reading as an empty optional, and removal not at all.
 */
#include "Rewrite/RewriteContext.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitOutputParsers.h"
#include "Git/RepositoryOperationState.h"
#include "Platform/PathBytes.h"
#include "Repository/GitRepositoryService.h"
#include "Undo/UndoFileSystem.h"

#include <QDir>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

// All three values are filled in by one arg call, so a "%3" inside a path is not taken for a place
// to fill. A caller must save errno before any cleanup call that could overwrite it.
RewriteFileError::RewriteFileError(const QString &action, const QString &path, int errorNumber)
    : EngineError(QStringLiteral("Cannot %1 '%2': %3")
                      .arg(action, displayPath(path), QString::fromStdString(std::generic_category().message(errorNumber)))),
      m_path(path), m_errorNumber(errorNumber)
{
}

RewriteContext RewriteContext::make(std::shared_ptr<const GitRepositoryService> service,
                                std::shared_ptr<const GitRunner> runner, std::shared_ptr<BrindlemoorStore> store,
                                const QString &undoPayloadDirectory)
{
    // Copied out before the service is moved into the result below.
    RepositoryContext context = service->context();
    // Looked up by the common git directory, so contexts for linked worktrees of one repository
    // ask for the same coordinator.
    std::shared_ptr<CommonDirCoordinator> coordinator = CommonDirRegistry::shared().coordinator(context.commonGitDir, runner);
    auto undoEngine = std::make_shared<UndoManagerEngine>(std::move(store), undoPayloadDirectory, std::nullopt,
                                                          GitRepositoryService::undoSnapshotFileLimitBytes, runner);
    // The moves come last because the coordinator and the undo engine above still needed the
    // runner and the context.
    RewriteContext parts{std::move(service), std::move(context), std::move(runner), std::move(coordinator),
                       std::move(undoEngine), {}};
    // Goes through parts.runner, since the local runner has been moved from by now.
    if (const std::optional<QString> &helper = parts.runner->sequenceEditorExecutableURL())
        parts.sequenceEditor = *helper;
    return parts;
}

GitCommandResult RewriteContext::git(const QStringList &arguments, const GitRunOptions &options) const
{
    return runner->run(arguments, context.worktreeRoot, options);
}

std::optional<RepositoryOperationState> RewriteContext::operationState() const
{
    return RepositoryOperationState::detect(context.gitDir);
}

std::optional<QString> RewriteContext::currentBranchFullRef(const CancellationToken &token) const
{
    return service->status().currentBranchFullRef(token);
}

QString RewriteContext::resolveCommit(const QString &revision, const CancellationToken &token) const
{
    // "--end-of-options" keeps a revision that starts with '-' from being read as an option. The
    // "^{commit}" suffix turns an annotated tag into its commit and makes a tree or blob fail.
    return git({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--end-of-options"),
                revision + QStringLiteral("^{commit}")},
               GitRunOptions::read(token))
        .stdoutString()
        .trimmed();
}

void RewriteContext::discardIfHollow(const UndoJournalingResult &journal) const
{
    // Without a saved record there is nothing to discard.
    if (journal.record && journal.recordSaved)
        (void)undoEngine->discardRecordIfHollow(*journal.record, context);
}

QString RewriteContext::worktreePath(const QString &relativePath) const
{
    // Two checks apply: this one yields the path to return, while the one below is called only for
    // its exception, which is replaced by a message naming the relative path.
    const QString path = service->validatedWorktreePath(relativePath);
    try {
        (void)undofs::checkedTargetPath(context.worktreeRoot, relativePath);
    } catch (const GitError &) {
        throw GitError::operationFailed(QStringLiteral("Refusing path through a symbolic link: '") + relativePath +
                                        QStringLiteral("'."));
    }
    return path;
}

namespace RewriteFiles {

void createPrivateFolder(const QString &path)
{
    const QString parent = path.left(path.lastIndexOf(QLatin1Char('/')));
    // mkpath gives no error number, so EACCES is reported for whatever went wrong. Parents that
    // already exist are fine, unlike the folder itself.
    if (!parent.isEmpty() && !QDir().mkpath(parent))
        throw RewriteFileError(QStringLiteral("create the folder"), parent, EACCES);
    const QByteArray native = encodePathBytes(path);
    // A folder that is already there is not ours to fill.
    if (::mkdir(native.constData(), 0700) != 0)
        throw RewriteFileError(QStringLiteral("create the folder"), path, errno);
    // mkdir honours the umask, so the mode is set outright.
    if (::chmod(native.constData(), 0700) != 0)
        throw RewriteFileError(QStringLiteral("make private"), path, errno);
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = encodePathBytes(path);
    const qsizetype slash = native.lastIndexOf('/');
    // The temporary file sits in the target's own folder, so the rename stays on one file system
    // and readers see either the old content or the new, whole. For "/a/b.txt" the template is
    // "/a/.b.txt.brindlemoor-XXXXXX".
    QByteArray temporary = native.left(slash + 1) + '.' + native.mid(slash + 1) + ".brindlemoor-XXXXXX";
    // mkstemp replaces the X's in place, so `temporary` holds the real name from here on. It
    // creates the file with mode 0600, which the rename carries over to the target.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw RewriteFileError(QStringLiteral("write"), path, errno);
    qsizetype written = 0;
    // A write may take fewer bytes than asked: if 4 of 10 go out, the next round starts at 4 with
    // 6 left. Empty content skips the loop and leaves an empty file.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved before close and unlink, which may change errno. A write of zero bytes sets no
            // errno, so EIO takes its place.
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temporary.constData());
            throw RewriteFileError(QStringLiteral("write"), path, error);
        }
        written += n;
    }
    // A close can still report a failed write, and in that case the rename is not tried and the
    // old file stays.
    if (::close(fd) != 0 || ::rename(temporary.constData(), native.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw RewriteFileError(QStringLiteral("write"), path, error);
    }
}

std::optional<QByteArray> readRegularFile(const QString &path)
{
    const QByteArray native = encodePathBytes(path);
    struct stat attributes {};
    // lstat does not follow links, so a symbolic link is turned away here, just like a folder or a
    // missing file.
    if (::lstat(native.constData(), &attributes) != 0 || !S_ISREG(attributes.st_mode))
        return std::nullopt;
    // O_NOFOLLOW makes the open fail if a link took the file's place after the lstat.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            // The part read so far is dropped, so a caller gets the whole content or nothing.
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(buffer, n);
    }
    ::close(fd);
    // An empty file gives empty bytes here, which differs from the nullopt of a file that could
    // not be read.
    return content;
}

void removeFolder(const QString &path) noexcept
{
    try {
        // The result is ignored, so a folder that is missing or only partly removed passes
        // silently.
        QDir(path).removeRecursively();
    } catch (...) {
        // Nothing reads a work folder that could not be removed.
    }
}

} // namespace RewriteFiles

QString validatedCommitArgument(const QString &commit)
{
    return GitOutputParsers::validateOptionSafeRef(commit, QStringLiteral("commit"));
}

} // namespace brindlemoor

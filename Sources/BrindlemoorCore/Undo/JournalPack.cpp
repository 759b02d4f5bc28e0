/*
 * Packs the bytes of working files into one journal file and later restores single files from it.
 * A writer copies sources one after another into a partial file, and the offset, length and hash
 * that each append returns are what a snapshot needs to find its bytes again. finish flushes the
 * partial file and moves it to the final name, while discardIfUnfinished drops it. In the other
 * direction, restoreFileSnapshot checks the target path, then removes the item, recreates the
 * link, or lets copyJournalRange fill a temporary file that is renamed over the target.
 */
#include "Undo/JournalPack.h"

#include "Git/GitCommandResult.h"
#include "Platform/Sha256.h"
#include "Undo/UndoFileSystem.h"

#include <QUuid>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

using undofs::nativePath;

// A read interrupted by a signal is repeated, so callers see only data, end of file (0) or a real
// error with errno still set.
ssize_t readSome(int fd, char *buffer, qint64 size)
{
    for (;;) {
        const ssize_t count = ::read(fd, buffer, static_cast<size_t>(size));
        if (count < 0 && errno == EINTR)
            continue;
        return count;
    }
}

GitError missingPayload(const QString &relativePath)
{
    return GitError::undoPreconditionFailed(QStringLiteral("Missing journal payload for ") + relativePath);
}

} // namespace

// The partial path is computed from m_finalPath, as the parameter has been moved from by then;
// m_finalPath must therefore stay declared before m_partialPath.
JournalPackWriter::JournalPackWriter(QString finalPath)
    : m_finalPath(std::move(finalPath)), m_partialPath(partialPathFor(m_finalPath))
{
    ::unlink(nativePath(m_partialPath).constData());
}

QString JournalPackWriter::partialPathFor(const QString &finalPath)
{
    QString base = finalPath;
    const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A dot counts as an extension only after the last slash: "/u/x.y/7" has its slash at 6 and
    // its dot at 4, so nothing is cut and the result is "/u/x.y/7.pack.partial".
    if (dot > slash)
        base.truncate(dot);
    return base + QStringLiteral(".pack.partial");
}

// The file is created on the first append, so a step that journals no file leaves nothing on disk.
int JournalPackWriter::openWriter()
{
    if (m_fd.isOpen())
        return m_fd.get();
    m_fd.reset(::open(nativePath(m_partialPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                      0600));
    if (!m_fd.isOpen())
        throw UndoFileError(UndoFileError::Kind::fileWriteUnknown, m_partialPath);
    return m_fd.get();
}

JournalPackAppendResult JournalPackWriter::append(const QString &sourcePath)
{
    // Opened before the pack, so an unreadable source creates no partial file. O_NOFOLLOW makes a
    // symbolic link fail here instead of journaling the file it points to.
    const FileDescriptor source(
        ::open(nativePath(sourcePath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!source.isOpen())
        throw UndoFileError(UndoFileError::Kind::readFailed, sourcePath, errno);
    const int pack = openWriter();
    // The current pack length is where this file begins: with 10 bytes packed, a 5-byte file
    // yields offset 10 and length 5, and m_length becomes 15.
    const qint64 offset = m_length;
    qint64 total = 0;
    Sha256 hash;
    QByteArray buffer(undofs::chunkBytes, Qt::Uninitialized);
    for (;;) {
        const ssize_t count = readSome(source.get(), buffer.data(), buffer.size());
        if (count < 0)
            throw UndoFileError(UndoFileError::Kind::readFailed, sourcePath, errno);
        if (count == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), count));
        if (!writeAll(pack, QByteArrayView(buffer.constData(), count)))
            throw UndoFileError(UndoFileError::Kind::writeFailed, m_partialPath, errno);
        total += count;
    }
    m_length += total;
    return {offset, total, hash.hexResult()};
}

void JournalPackWriter::finish()
{
    m_finished = true;
    if (!m_fd.isOpen())
        return;
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete pack.
    if (::fsync(m_fd.get()) != 0) {
        // Saved first, because closing the descriptor may overwrite errno.
        const int error = errno;
        m_fd.reset();
        throw UndoFileError(UndoFileError::Kind::writeFailed, m_partialPath, error);
    }
    // Closing can still report a delayed write error, so its result counts as well.
    if (!m_fd.close())
        throw UndoFileError(UndoFileError::Kind::writeFailed, m_partialPath, errno);
    const QByteArray partial = nativePath(m_partialPath);
    // Reached when only empty files were appended. Their snapshots need no pack, since
    // copyJournalRange returns before opening it when the length is 0.
    if (m_length == 0) {
        ::unlink(partial.constData());
        return;
    }
    const QByteArray finalName = nativePath(m_finalPath);
    ::unlink(finalName.constData());
    if (::rename(partial.constData(), finalName.constData()) != 0)
        throw UndoFileError(UndoFileError::Kind::writeFailed, m_finalPath, errno);
}

void JournalPackWriter::discardIfUnfinished()
{
    if (m_finished)
        return;
    m_fd.reset();
    ::unlink(nativePath(m_partialPath).constData());
}

void copyJournalRange(const QString &packPath, qint64 offset, qint64 length, const QString &destination,
                      const QString &relativePath)
{
    const FileDescriptor target(
        ::open(nativePath(destination).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!target.isOpen())
        throw UndoFileError(UndoFileError::Kind::fileWriteUnknown, destination);
    // An empty payload is complete once the target has been created, and the pack may not exist at
    // all.
    if (length < 1)
        return;
    struct stat attributes {};
    // The range must lie wholly inside the pack: in one of 15 bytes, offset 10 with length 5
    // passes (15 < 15 is false), while length 6 is reported as missing.
    if (::stat(nativePath(packPath).constData(), &attributes) != 0 || offset < 0 || attributes.st_size < offset + length)
        throw missingPayload(relativePath);
    const FileDescriptor pack(::open(nativePath(packPath).constData(), O_RDONLY | O_CLOEXEC));
    if (!pack.isOpen())
        throw missingPayload(relativePath);
    if (::lseek(pack.get(), static_cast<off_t>(offset), SEEK_SET) < 0)
        throw UndoFileError(UndoFileError::Kind::readFailed, packPath, errno);
    QByteArray buffer(std::min<qint64>(length, undofs::chunkBytes), Qt::Uninitialized);
    qint64 remaining = length;
    while (remaining > 0) {
        // Capped at what remains, so the bytes of the next packed file are not copied too.
        const ssize_t count = readSome(pack.get(), buffer.data(), std::min<qint64>(remaining, buffer.size()));
        if (count < 0)
            throw UndoFileError(UndoFileError::Kind::readFailed, packPath, errno);
        // End of file despite the size check means the pack shrank meanwhile; without this the
        // loop would not end.
        if (count == 0)
            throw missingPayload(relativePath);
        if (!writeAll(target.get(), QByteArrayView(buffer.constData(), count)))
            throw UndoFileError(UndoFileError::Kind::writeFailed, destination, errno);
        remaining -= count;
    }
    if (::fsync(target.get()) != 0)
        throw UndoFileError(UndoFileError::Kind::writeFailed, destination, errno);
}

void restoreFileSnapshot(const FileUndoSnapshot &snapshot, const QString &root, const QString &packPath,
                         mode_t folderMode)
{
    const QString target = undofs::checkedTargetPath(root, snapshot.relativePath);
    // A file the step created is undone by removing it; no payload is read.
    if (!snapshot.existedBefore) {
        undofs::removeItem(target, snapshot.relativePath);
        return;
    }
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString parent = target.left(slash);
    undofs::createFolders(parent, folderMode);

    if (snapshot.isSymlink && snapshot.symlinkDestination) {
        // symlink() fails when the name is taken, so the old item goes first. A folder there makes
        // removeItem throw, and nothing is changed.
        undofs::removeItem(target, snapshot.relativePath);
        if (::symlink(nativePath(*snapshot.symlinkDestination).constData(), nativePath(target).constData()) != 0)
            throw UndoFileError(UndoFileError::Kind::writeFailed, target, errno);
        return;
    }

    // Placed in the target's own folder so that the rename stays within one file system and is
    // atomic. "/r/src/a.txt" gets "/r/src/.a.txt.brindlemoor-undo-" plus a fresh UUID.
    const QString temporary = parent + QStringLiteral("/.") + target.mid(slash + 1) +
                              QStringLiteral(".brindlemoor-undo-") +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    try {
        copyJournalRange(packPath, snapshot.payloadOffset, snapshot.payloadLength, temporary, snapshot.relativePath);
        const auto existing = undofs::itemAttributes(target);
        if (existing && S_ISLNK(existing->st_mode))
            undofs::removeItem(target, snapshot.relativePath);
        else if (existing && S_ISDIR(existing->st_mode))
            undofs::removeItem(target, snapshot.relativePath); // refuses: folders are left alone
        if (::rename(nativePath(temporary).constData(), nativePath(target).constData()) != 0)
            throw UndoFileError(UndoFileError::Kind::fileWriteUnknown, target);
    } catch (...) {
        // Passed on unchanged; only the temporary copy goes.
        ::unlink(nativePath(temporary).constData());
        throw;
    }
    // The temporary file was created with 0600, so the recorded mode is applied last; until then
    // the restored file is open to its owner alone.
    if (::chmod(nativePath(target).constData(), snapshot.originalPOSIXMode) != 0)
        throw UndoFileError(UndoFileError::Kind::permissionsFailed, target, errno);
}

} // namespace brindlemoor

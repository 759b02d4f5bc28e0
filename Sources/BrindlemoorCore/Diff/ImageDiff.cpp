/*
 * Loads the two sides of an image change as raw bytes and tells how they relate. Working copy and
 * commit requests each fill a payload whose sides come from a git object, named by a revision
 * expression, or from a file opened below the worktree root. A side that cannot be found is
 * absent, while one that is found but too large or unreadable keeps its size and label without
 * data. The change kind rests only on which sides are present. Size limits are checked before the
 * content is read and again on what was read, because an index entry or a file can change in
 * between.
 */
#include "Diff/ImageDiff.h"

#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Platform/PathBytes.h"
#include "Process/FileDescriptor.h"

#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace ImageDiffSupport {

const QSet<QString> &imageExtensions()
{
    // Entries must be lower case without a dot, because isImagePath() lower-cases the extension
    // before looking it up.
    static const QSet<QString> extensions{
        QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("tiff"), QStringLiteral("tif"),
        QStringLiteral("bmp"),  QStringLiteral("icns"), QStringLiteral("ico"),
    };
    return extensions;
}

bool isImagePath(QStringView path)
{
    // Without a slash lastIndexOf() gives -1, so the slice starts at 0 and the whole path is the
    // name. Cutting the folders off first keeps a dot in a folder name from counting:
    // "shots.png/readme" has no extension.
    const QStringView name = path.sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString extension = name.sliced(dot + 1).toString().toLower();
    // "a/Logo.PNG" gives "png" and matches; "photo." has an empty extension and does not. A file
    // named just ".png" counts as an image, since its dot at position 0 is accepted.
    return !extension.isEmpty() && imageExtensions().contains(extension);
}

} // namespace ImageDiffSupport

ImageDiffChangeKind ImageDiffPayload::changeKind() const
{
    // Only the presence of a side counts, so an image over the size limit still makes the change
    // modified, added or deleted.
    if (oldSide && newSide)
        return ImageDiffChangeKind::modified;
    if (oldSide)
        return ImageDiffChangeKind::deleted;
    if (newSide)
        return ImageDiffChangeKind::added;
    return ImageDiffChangeKind::unavailable;
}

std::optional<qint64> ImageDiffPayload::byteDelta() const
{
    if (!oldSide || !newSide)
        return std::nullopt;
    // Uses the recorded sizes rather than the data, so it also works for sides whose bytes were
    // left out. Going from 1200 to 900 bytes gives -300.
    return newSide->byteCount - oldSide->byteCount;
}

namespace {

const QString kWorkingCopyLabel = QStringLiteral("Working Copy");

// One byte over the limit, so that something larger than the limit is recognised as cut.
qint64 limitPlusOne(qint64 maxBytes)
{
    // The largest value is returned unchanged because adding one would overflow.
    return maxBytes < std::numeric_limits<qint64>::max() ? maxBytes + 1 : maxBytes;
}

// Reads at most `limit` bytes; absent when reading fails.
std::optional<QByteArray> readUpTo(int fd, qint64 limit, qint64 expectedSize)
{
    QByteArray bytes;
    // The expected size is only a hint for the allocation; a file that has grown since is still
    // read up to `limit`.
    bytes.reserve(qsizetype(std::min(limit, expectedSize)));
    char buffer[1 << 16];
    while (bytes.size() < limit) {
        // The last request shrinks to what is left, so the result never passes `limit`. A read
        // interrupted by a signal (EINTR) falls through all branches and is tried again.
        const ssize_t n = ::read(fd, buffer, size_t(std::min<qint64>(sizeof buffer, limit - bytes.size())));
        if (n > 0)
            bytes.append(buffer, n);
        else if (n == 0)
            break;
        else if (errno != EINTR)
            return std::nullopt;
    }
    return bytes;
}

} // namespace

// The runner is kept by reference, so it must outlive the loader.
ImageDiffLoader::ImageDiffLoader(const GitRunner &runner, QString worktreeRoot)
    : m_runner(runner), m_worktreeRoot(std::move(worktreeRoot))
{
}

std::optional<ImageDiffSide> ImageDiffLoader::loadImageObject(const QString &spec, const QString &label,
                                                              qint64 maxBytes, const CancellationToken &token) const
{
    const GitCommandResult sizeResult =
        m_runner.run({QStringLiteral("cat-file"), QStringLiteral("-s"), spec}, m_worktreeRoot,
                     GitRunOptions::probe(token));
    // A failed size query means there is no such object, which makes the side absent. Failures
    // after this point return a side with its size but no data.
    if (!sizeResult.succeeded())
        return std::nullopt;
    bool ok = false;
    const qint64 size = sizeResult.stdoutString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Asking the size first keeps an oversized image out of the pipe altogether.
    if (size > maxBytes)
        return ImageDiffSide{std::nullopt, size, label};

    // The cap is one byte above the limit: with a limit of 100, up to 101 bytes may arrive, and
    // 101 is enough to reject the blob. This matters for a spec such as ":0:path", which can name
    // another blob by the time of this second run.
    const GitCommandResult blob = m_runner.run({QStringLiteral("cat-file"), QStringLiteral("blob"), spec},
                                               m_worktreeRoot,
                                               GitRunOptions::probe(token).cappedAt(limitPlusOne(maxBytes)));
    if (blob.succeeded() && !blob.stdoutTruncated && blob.stdoutBytes.size() <= maxBytes)
        return ImageDiffSide{blob.stdoutBytes, blob.stdoutBytes.size(), label};
    return ImageDiffSide{std::nullopt, size, label};
}

std::optional<ImageDiffSide> ImageDiffLoader::loadWorkingTreeImage(const QString &path, qint64 maxBytes) const
{
    // The path must be relative and stay below the root, so absolute paths and ".." components are
    // refused before anything is opened.
    if (path.isEmpty() || path.startsWith(u'/'))
        return std::nullopt;
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty() || components.contains(QStringLiteral("..")))
        return std::nullopt;

    // Walked one folder at a time without following links, so neither the file nor any folder above
    // it inside the worktree can be a symbolic link leading elsewhere.
    const FileDescriptor root(::open(encodePathBytes(m_worktreeRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.isOpen())
        return std::nullopt;
    int folder = root.get();
    FileDescriptor current;
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        // The argument is evaluated before reset() is entered, so the descriptor in `folder` is
        // still open while openat() uses it. `folder` must then be set to the new descriptor, as
        // the one it held has been replaced.
        current.reset(::openat(folder, encodePathBytes(components[i]).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!current.isOpen())
            return std::nullopt;
        folder = current.get();
    }

    const QByteArray name = encodePathBytes(components.last());
    struct stat attributes {};
    // A symbolic link fails the regular file test here because it is examined itself, not its
    // target. The side is then absent rather than a side without data.
    if (::fstatat(folder, name.constData(), &attributes, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(attributes.st_mode))
        return std::nullopt;
    const qint64 size = attributes.st_size;
    const ImageDiffSide withoutData{std::nullopt, size, kWorkingCopyLabel};
    if (size > maxBytes)
        return withoutData;

    // O_NONBLOCK: should the file be swapped for a FIFO after the check, opening must not hang.
    const FileDescriptor file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Repeats the type check on the opened descriptor, since the name may have come to mean
    // something else after fstatat().
    struct stat opened {};
    if (!file.isOpen() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return withoutData;
    std::optional<QByteArray> bytes = readUpTo(file.get(), limitPlusOne(maxBytes), size);
    if (!bytes || bytes->size() > maxBytes)
        return withoutData;
    // Taken before the move below empties `bytes`. It is the number of bytes really read, which
    // can differ from the size seen earlier.
    const qint64 count = bytes->size();
    return ImageDiffSide{std::move(bytes), count, kWorkingCopyLabel};
}

ImageDiffPayload ImageDiffLoader::loadWorkingCopyImageDiff(const QString &path, const std::optional<QString> &oldPath,
                                                           bool staged, bool isUntracked, qint64 maxBytes,
                                                           const CancellationToken &token) const
{
    const QString oldName = oldPath.value_or(path);
    const QString head = QStringLiteral("HEAD");
    const QString index = QStringLiteral("Index");
    ImageDiffPayload payload{path, oldPath, std::nullopt, std::nullopt};
    if (staged) {
        payload.oldSide = loadImageObject(QStringLiteral("HEAD:") + oldName, head, maxBytes, token);
        // ":0:" names the normal, unconflicted index entry. The index already holds a renamed file
        // under its new name, so only HEAD is asked for the old one.
        payload.newSide = loadImageObject(QStringLiteral(":0:") + path, index, maxBytes, token);
    } else if (isUntracked) {
        payload.newSide = loadWorkingTreeImage(path, maxBytes);
    } else {
        payload.oldSide = loadImageObject(QStringLiteral(":0:") + path, index, maxBytes, token);
        // A path in conflict has no stage 0 entry, so the comparison falls back to the last
        // commit.
        if (!payload.oldSide)
            payload.oldSide = loadImageObject(QStringLiteral("HEAD:") + oldName, head, maxBytes, token);
        payload.newSide = loadWorkingTreeImage(path, maxBytes);
    }
    return payload;
}

ImageDiffPayload ImageDiffLoader::loadCommitImageDiff(const QString &oid, const QString &path,
                                                      const std::optional<QString> &oldPath, qint64 maxBytes,
                                                      const CancellationToken &token) const
{
    // Only a plain object id may be glued into a revision expression.
    static const QRegularExpression objectId(QStringLiteral("\\A[0-9a-fA-F]{4,64}\\z"));
    if (!objectId.match(oid).hasMatch())
        throw GitError::operationFailed(QStringLiteral("Not a commit id: “") + oid + QStringLiteral("”."));

    const QString oldName = oldPath.value_or(path);
    ImageDiffPayload payload{path, oldPath, std::nullopt, std::nullopt};
    // "^1" is the first parent. A root commit has none, so the run fails, the old side stays
    // absent and the image shows as added.
    const GitCommandResult parent = m_runner.run(
        {QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), oid + QStringLiteral("^1^{commit}")},
        m_worktreeRoot, GitRunOptions::probe(token));
    if (parent.succeeded()) {
        const QString parentId = parent.stdoutString().trimmed();
        payload.oldSide = loadImageObject(parentId + u':' + oldName, parentId.left(7), maxBytes, token);
    }
    payload.newSide = loadImageObject(oid + u':' + path, oid.left(7), maxBytes, token);
    return payload;
}

} // namespace brindlemoor

/*
 * File system helpers for undo: they describe the state of working files and change it under
 * strict path rules. Paths are held as QString and turned into native bytes just before a system
 * call. Items are examined with lstat, so a symbolic link is treated as itself and not as what it
 * points to. Fingerprints reduce an item to a comparable string, and expandFilesRecursively turns
 * folders into lists of files. Before writing below a root, a caller runs checkedTargetPath first,
 * then createFolders, which by itself accepts linked folders. Failures surface as UndoFileError,
 * refusals as GitError.
 */
#include "Undo/UndoFileSystem.h"

#include "Git/GitCommandResult.h"
#include "Platform/PathBytes.h"
#include "Platform/Sha256.h"
#include "Process/FileDescriptor.h"

#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

// Builds the message for an error. With an error number it reads like: Could not read "/r/a":
// Permission denied. With 0 the sentence simply ends after the path.
QString describe(UndoFileError::Kind kind, const QString &path, int errorNumber)
{
    QString text;
    switch (kind) {
    case UndoFileError::Kind::fileWriteUnknown:
        text = QStringLiteral("The file \"%1\" could not be written.").arg(path);
        break;
    case UndoFileError::Kind::readFailed:
        text = QStringLiteral("Could not read \"%1\"").arg(path);
        break;
    case UndoFileError::Kind::writeFailed:
        text = QStringLiteral("Could not write \"%1\"").arg(path);
        break;
    case UndoFileError::Kind::removeFailed:
        text = QStringLiteral("Could not remove \"%1\"").arg(path);
        break;
    case UndoFileError::Kind::createFolderFailed:
        text = QStringLiteral("Could not create the folder \"%1\"").arg(path);
        break;
    case UndoFileError::Kind::permissionsFailed:
        text = QStringLiteral("Could not set the permissions of \"%1\"").arg(path);
        break;
    }
    // The fileWriteUnknown text is already a full sentence with its period, so it takes no system
    // reason.
    if (kind != UndoFileError::Kind::fileWriteUnknown)
        text += errorNumber != 0 ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errorNumber)) + QLatin1Char('.')
                                 : QStringLiteral(".");
    return text;
}

// Appends the files below a folder, its own entries first and then each subfolder's, in the order
// readdir gives them. Links are listed but not entered, so a link cycle cannot cause endless
// recursion. A folder that cannot be opened adds nothing.
void expandFolder(const QByteArray &folder, const QString &prefix, QStringList &result, QSet<QString> &taken)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> subfolders;
    QStringList subPrefixes;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // The path used for access stays in raw bytes; only the listed name is decoded.
        const QByteArray full = folder + '/' + name;
        struct stat attributes {};
        if (::lstat(full.constData(), &attributes) != 0)
            continue;
        const QString relative = prefix + QLatin1Char('/') + decodePathBytes(name);
        // Sockets, pipes and devices match neither branch and are left out.
        if (S_ISREG(attributes.st_mode) || S_ISLNK(attributes.st_mode)) {
            if (!taken.contains(relative)) {
                taken.insert(relative);
                result.append(relative);
            }
        } else if (S_ISDIR(attributes.st_mode)) {
            // Listed after this folder's own entries are read, so the handle is not held open deeply.
            subfolders.append(full);
            subPrefixes.append(relative);
        }
    }
    ::closedir(dir);
    for (qsizetype i = 0; i < subfolders.size(); ++i)
        expandFolder(subfolders.at(i), subPrefixes.at(i), result, taken);
}

// Empty parts vanish, so "a//b/" gives "a" and "b".
QStringList splitComponents(const QString &relativePath)
{
    return relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

// The base class is initialized before m_path, so describe still sees the path before it is moved
// away.
UndoFileError::UndoFileError(Kind kind, QString path, int errorNumber)
    : EngineError(describe(kind, path, errorNumber)), m_kind(kind), m_path(std::move(path)),
      m_errorNumber(errorNumber)
{
}

namespace undofs {

QByteArray nativePath(const QString &path)
{
    return encodePathBytes(path);
}

QString joinPath(const QString &root, const QString &relativePath)
{
    if (root.endsWith(QLatin1Char('/')))
        return root + relativePath;
    return root + QLatin1Char('/') + relativePath;
}

// An empty result covers any lstat failure, for example a parent folder without search permission,
// and not just a missing item.
std::optional<struct stat> itemAttributes(const QString &path)
{
    struct stat attributes {};
    if (::lstat(nativePath(path).constData(), &attributes) != 0)
        return std::nullopt;
    return attributes;
}

std::optional<QString> readLinkText(const QString &path)
{
    const QByteArray native = nativePath(path);
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(native.constData(), buffer.data(), static_cast<size_t>(buffer.size()));
        if (length < 0)
            return std::nullopt;
        // readlink cuts long text silently. A result that fills the buffer may be incomplete, so
        // 4096 bytes returned into 4096 leads to another try with 8192.
        if (length < buffer.size())
            return decodePathBytes(QByteArrayView(buffer.constData(), length));
        buffer.resize(buffer.size() * 2);
    }
}

QString sha256Hex(const QByteArray &bytes)
{
    return Sha256::hexHash(bytes);
}

// Gives an empty result when the file cannot be opened, which includes a symbolic link because of
// O_NOFOLLOW.
std::optional<QString> sha256HexOfFile(const QString &path)
{
    // O_NONBLOCK so that a named pipe in the way can never stall the caller.
    const FileDescriptor fd(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return std::nullopt;
    Sha256 hash;
    QByteArray buffer(chunkBytes, Qt::Uninitialized);
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer.data(), static_cast<size_t>(buffer.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // A hash of what was read before the error would pass for the file's content.
            struct stat attributes {};
            if (::fstat(fd.get(), &attributes) != 0)
                return QStringLiteral("unreadable");
            // The prefix keeps this apart from a real hash, while size and time still let two
            // states be compared.
            return QStringLiteral("unreadable:") + largeFileFingerprint(attributes);
        }
        if (count == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), count));
    }
    return hash.hexResult();
}

// Keeps 16 hex digits, which is 64 bits of the hash.
QString shortHash(const QString &text)
{
    return sha256Hex(text.toUtf8()).left(16);
}

// Stands in for a content hash by size and modification time, so a change that preserves both goes
// unnoticed.
QString largeFileFingerprint(const struct stat &attributes)
{
    const qint64 seconds = attributes.st_mtim.tv_sec;
    const qint64 nanoseconds = attributes.st_mtim.tv_nsec;
    // Adding 500 rounds to the nearest microsecond: 2 s and 1500 ns give 2000000 + 2000 / 1000 =
    // 2000002.
    const qint64 microseconds = seconds * 1'000'000 + (nanoseconds + 500) / 1000;
    return QStringLiteral("large:") + QString::number(static_cast<qint64>(attributes.st_size)) + QLatin1Char(':') +
           QString::number(microseconds);
}

// The kind of item decides the form of the result, so a file replaced by a link or folder compares
// as changed. An empty result means the item is missing or could not be opened.
std::optional<QString> fingerprint(const QString &relativePath, const QString &root, qint64 maxSnapshotFileBytes)
{
    const QString path = joinPath(root, relativePath);
    const auto attributes = itemAttributes(path);
    if (!attributes)
        return std::nullopt;
    if (S_ISLNK(attributes->st_mode)) {
        if (const auto destination = readLinkText(path))
            return QStringLiteral("symlink:") + *destination;
    }
    if (S_ISDIR(attributes->st_mode))
        return QString::fromLatin1(directoryFingerprint);
    if (!S_ISREG(attributes->st_mode) && !S_ISLNK(attributes->st_mode))
        return QString::fromLatin1(specialFileFingerprint);
    // A file of exactly the limit is still hashed; one byte more and its content is not read.
    if (attributes->st_size > maxSnapshotFileBytes)
        return largeFileFingerprint(*attributes);
    return sha256HexOfFile(path);
}

// Returns paths relative to the root, without duplicates. If folder "d" holds only "a", the input
// "d/", "d/a", "x" gives "d/a", "x". A path where nothing exists is kept as it is.
QStringList expandFilesRecursively(const QStringList &paths, const QString &root)
{
    QString resolvedRoot = root;
    // realpath allocates the result here, so it is released with free. If it fails, the root is
    // used as given.
    if (char *resolved = ::realpath(nativePath(root).constData(), nullptr)) {
        resolvedRoot = decodePathBytes(resolved);
        std::free(resolved);
    }
    QStringList result;
    QSet<QString> taken;
    for (QString path : paths) {
        // With a trailing slash, lstat would follow a link to a folder and the link would be
        // expanded instead of listed.
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (path.isEmpty())
            continue;
        const QString full = joinPath(resolvedRoot, path);
        const auto attributes = itemAttributes(full);
        if (attributes && S_ISDIR(attributes->st_mode)) {
            expandFolder(nativePath(full), path, result, taken);
            continue;
        }
        if (!taken.contains(path)) {
            taken.insert(path);
            result.append(path);
        }
    }
    return result;
}

// Returns the absolute target, or throws if the relative path could lead out of the root. "a//b"
// becomes root/a/b; "", "/x" and "a/../x" are refused.
QString checkedTargetPath(const QString &root, const QString &relativePath)
{
    const auto refuse = [&relativePath]() {
        return GitError::undoPreconditionFailed(QStringLiteral("Refusing to write '") + relativePath +
                                                QStringLiteral("': the path leaves the folder it belongs to."));
    };
    // A null character would end the path early in the system calls, so another file than the one
    // checked would be touched.
    if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('/')) || relativePath.contains(QChar(0)))
        throw refuse();
    const QStringList components = splitComponents(relativePath);
    if (components.isEmpty())
        throw refuse();
    for (const QString &component : components) {
        if (component == QLatin1String("..") || component == QLatin1String("."))
            throw refuse();
    }
    // A parent that is a symbolic link could point anywhere; missing parents are made by us later.
    QString current = root;
    // The last component is left out: a link standing at the target itself is replaced by the
    // caller, not followed.
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        current = joinPath(current, components.at(i));
        const auto attributes = itemAttributes(current);
        // Below a missing folder nothing can exist, so there are no further links to look for.
        if (!attributes)
            break;
        if (S_ISLNK(attributes->st_mode))
            throw refuse();
    }
    return joinPath(root, components.join(QLatin1Char('/')));
}

// Works from "/" downwards, so the path must be absolute. Folders that exist keep their mode; new
// ones get the given mode reduced by the umask.
void createFolders(const QString &path, mode_t mode)
{
    const QStringList components = splitComponents(path);
    QString current;
    for (const QString &component : components) {
        current += QLatin1Char('/') + component;
        const QByteArray native = nativePath(current);
        struct stat attributes {};
        if (::lstat(native.constData(), &attributes) == 0) {
            if (S_ISDIR(attributes.st_mode))
                continue;
            // Symbolic links to folders are accepted only above the caller's checked part (system
            // folders such as a linked /tmp); checkedTargetPath refuses them below a root.
            if (S_ISLNK(attributes.st_mode) && ::stat(native.constData(), &attributes) == 0 && S_ISDIR(attributes.st_mode))
                continue;
            throw UndoFileError(UndoFileError::Kind::createFolderFailed, current, ENOTDIR);
        }
        // EEXIST is accepted because another process may create the folder between the lstat and
        // this call.
        if (::mkdir(native.constData(), mode) != 0 && errno != EEXIST)
            throw UndoFileError(UndoFileError::Kind::createFolderFailed, current, errno);
    }
}

void createPrivateFolder(const QString &path)
{
    createFolders(path, 0700);
    // Needed since createFolders leaves the mode of an existing folder alone. Only the last folder
    // is tightened, not its parents.
    if (::chmod(nativePath(path).constData(), 0700) != 0)
        throw UndoFileError(UndoFileError::Kind::permissionsFailed, path, errno);
}

// A missing item counts as removed. A link to a folder is unlinked like a file, as itemAttributes
// does not follow it.
void removeItem(const QString &path, const QString &relativePath)
{
    const auto attributes = itemAttributes(path);
    if (!attributes)
        return;
    if (S_ISDIR(attributes->st_mode))
        throw GitError::undoPreconditionFailed(QStringLiteral("A folder now stands at '") + relativePath +
                                               QStringLiteral("'; undo does not remove folders."));
    // ENOENT means that the item vanished after the check, which is the wanted outcome.
    if (::unlink(nativePath(path).constData()) != 0 && errno != ENOENT)
        throw UndoFileError(UndoFileError::Kind::removeFailed, path, errno);
}

} // namespace undofs

} // namespace brindlemoor

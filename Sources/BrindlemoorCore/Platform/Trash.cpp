#include "Platform/Trash.h"

#include "Platform/PathBytes.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

QString trashReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<struct stat> itemStat(const QByteArray &native, bool followLink)
{
    struct stat info {};
    if ((followLink ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info)) != 0)
        return std::nullopt;
    return info;
}

// Creates the folder (0700) unless it is there; false when it cannot be, or is not a real folder.
bool ensurePrivateFolder(const QByteArray &native)
{
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    const std::optional<struct stat> info = itemStat(native, false);
    return info && S_ISDIR(info->st_mode);
}

// A trash folder with its files/ and info/ folders, made where missing.
bool ensureTrash(const QString &trash)
{
    const QByteArray native = encodePathBytes(trash);
    return ensurePrivateFolder(native) && ensurePrivateFolder(native + "/files") && ensurePrivateFolder(native + "/info");
}

// The top folder of the volume holding `path`: the highest ancestor on the same device.
QString mountTop(const QString &path, dev_t device)
{
    QString top = path;
    while (top != QLatin1String("/")) {
        const QString parent = QDir::cleanPath(top + QStringLiteral("/.."));
        const std::optional<struct stat> info = itemStat(encodePathBytes(parent), true);
        if (!info || info->st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// The trash for an item on another volume than the home trash, made when needed; empty when none
// may be used.
QString volumeTrash(const QString &top)
{
    const QString uid = QString::number(::getuid());
    // An administrator's shared .Trash counts only as a sticky real folder, never through a link.
    const QString shared = top + QStringLiteral("/.Trash");
    if (const std::optional<struct stat> info = itemStat(encodePathBytes(shared), false);
        info && S_ISDIR(info->st_mode) && (info->st_mode & S_ISVTX)) {
        const QString own = shared + QLatin1Char('/') + uid;
        if (ensureTrash(own))
            return own;
    }
    const QString own = (top == QLatin1String("/") ? QString() : top) + QStringLiteral("/.Trash-") + uid;
    return ensureTrash(own) ? own : QString();
}

QByteArray trashInfo(const QString &recordedPath)
{
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QString::fromLatin1(encodePathBytes(recordedPath)), "/") +
           "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
           "\n";
}

} // namespace

TrashError::TrashError(QString path, const QString &reason)
    : EngineError(QStringLiteral("Cannot move %1 to the trash: %2").arg(displayPath(path), reason)),
      m_path(std::move(path))
{
}

QString Trash::homeTrashDirectory()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Trash"));
}

QString Trash::moveToTrash(const QString &path)
{
    const QString item = QDir::cleanPath(path);
    const QByteArray native = encodePathBytes(item);
    if (!QDir::isAbsolutePath(item) || item == QLatin1String("/"))
        throw TrashError(path, QStringLiteral("not an absolute path of a file"));
    const std::optional<struct stat> info = itemStat(native, false);
    if (!info)
        throw TrashError(path, trashReason(errno));

    const QString home = homeTrashDirectory();
    QDir().mkpath(QFileInfo(home).path());
    QString trash;
    bool homeVolume = false;
    if (const std::optional<struct stat> homeBase = itemStat(encodePathBytes(QFileInfo(home).path()), true);
        homeBase && homeBase->st_dev == info->st_dev) {
        homeVolume = true;
        trash = ensureTrash(home) ? home : QString();
    }
    const QString top = homeVolume ? QString() : mountTop(QFileInfo(item).path(), info->st_dev);
    if (!homeVolume)
        trash = volumeTrash(top);
    if (trash.isEmpty())
        throw TrashError(path, QStringLiteral("no trash folder can be made on its volume"));

    // A volume's trash records the path from its top, so the volume may be mounted elsewhere later.
    const QString recorded = homeVolume || top == QLatin1String("/") ? item : item.mid(top.size() + 1);
    const QByteArray record = trashInfo(recorded);
    const QString name = QFileInfo(item).fileName();
    const QByteArray infoFolder = encodePathBytes(trash + QStringLiteral("/info/"));
    const QByteArray filesFolder = encodePathBytes(trash + QStringLiteral("/files/"));
    for (int attempt = 1; attempt < 10'000; ++attempt) {
        const QString candidate = attempt == 1 ? name : name + QLatin1Char('.') + QString::number(attempt);
        const QByteArray encoded = encodePathBytes(candidate);
        // The record is made first, exclusively: its name reserves the name in files/.
        const QByteArray infoPath = infoFolder + encoded + ".trashinfo";
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw TrashError(path, trashReason(errno));
        }
        const bool written = ::write(fd, record.constData(), size_t(record.size())) == record.size();
        const int writeError = written ? 0 : errno == 0 ? EIO : errno;
        const int closeError = ::close(fd) == 0 ? 0 : errno;
        if (writeError != 0 || closeError != 0) {
            ::unlink(infoPath.constData());
            throw TrashError(path, trashReason(writeError != 0 ? writeError : closeError));
        }
        const QByteArray target = filesFolder + encoded;
        // A leftover in files/ without a record holds the name; the next one is tried.
        if (itemStat(target, false)) {
            ::unlink(infoPath.constData());
            continue;
        }
        if (::rename(native.constData(), target.constData()) == 0)
            return decodePathBytes(target);
        const int error = errno;
        ::unlink(infoPath.constData());
        throw TrashError(path, trashReason(error));
    }
    throw TrashError(path, QStringLiteral("the trash holds too many items of that name"));
}

} // namespace brindlemoor

#include "Platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

// XDG base directories must be absolute; anything else is ignored.
QString xdgDirectory(const char *variable)
{
    const QString value = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(value) ? value : QString();
}

QString describeError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

AppPathsError::AppPathsError(Kind kind, QString path, const QString &reason)
    : EngineError(kind == Kind::cannotCreate
                      ? QStringLiteral("Cannot create the folder %1: %2").arg(path, reason)
                      : QStringLiteral("The folder %1 is not private to this user: %2").arg(path, reason)),
      m_kind(kind), m_path(std::move(path))
{
}

QString AppPaths::applicationDataDirectory()
{
    QString base = xdgDirectory("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString path = QDir::cleanPath(base + QStringLiteral("/Brindlemoor"));
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(base);
        // It holds copies of user files (undo payloads) and logs.
        ::mkdir(QFile::encodeName(path).constData(), 0700);
    }
    return path;
}

QString AppPaths::privateTemporaryDirectory()
{
    const QString runtime = xdgDirectory("XDG_RUNTIME_DIR");
    const QString path = runtime.isEmpty()
                             ? QDir::cleanPath(QDir::tempPath() + QStringLiteral("/brindlemoor-%1").arg(::getuid()))
                             : QDir::cleanPath(runtime + QStringLiteral("/brindlemoor"));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) {
        // The umask may have taken bits away; we created it, so set them.
        ::chmod(native.constData(), 0700);
    } else if (errno != EEXIST) {
        throw AppPathsError(AppPathsError::Kind::cannotCreate, path, describeError(errno));
    }
    // lstat: a symbolic link planted in a shared temporary folder is refused like a foreign folder.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        throw AppPathsError(AppPathsError::Kind::cannotCreate, path, describeError(errno));
    if (!S_ISDIR(info.st_mode))
        throw AppPathsError(AppPathsError::Kind::notPrivate, path, QStringLiteral("it is not a folder"));
    if (info.st_uid != ::getuid())
        throw AppPathsError(AppPathsError::Kind::notPrivate, path, QStringLiteral("it belongs to another user"));
    if ((info.st_mode & 07777) != 0700)
        throw AppPathsError(AppPathsError::Kind::notPrivate, path,
                            QStringLiteral("its mode is %1, not 0700").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return path;
}

} // namespace brindlemoor

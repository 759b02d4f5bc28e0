/*
 * Builds one readable sentence from a path and a reason, so both constructors word their errors
 * alike.
 */
#include "Platform/FileSystemError.h"

#include <cstring>

namespace brindlemoor {

namespace {

QString describe(const QString &path, const QString &message)
{
    const QString name = path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    return QStringLiteral("The file “%1” could not be used: %2.").arg(name.isEmpty() ? path : name, message);
}

} // namespace

// The base class is initialized before the members, so describe reads the path before it is moved
// into m_path.
FileSystemError::FileSystemError(QString path, int errorNumber)
    : EngineError(describe(path, QString::fromLocal8Bit(std::strerror(errorNumber)))), m_path(std::move(path)),
      m_errorNumber(errorNumber)
{
}

FileSystemError::FileSystemError(QString path, const QString &message)
    : EngineError(describe(path, message)), m_path(std::move(path))
{
}

} // namespace brindlemoor

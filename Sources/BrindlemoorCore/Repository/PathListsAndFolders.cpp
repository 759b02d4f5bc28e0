/*
 * Encodes path lists as byte buffers or size-limited batches, and wraps a few file-system calls.
 * Wherever bytes are counted or passed on, they come from encodePathBytes.
 */
#include "Repository/PathListsAndFolders.h"

#include "Platform/PathBytes.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace brindlemoor::PathListsAndFolders {

QByteArray nulSeparatedPaths(const QStringList &paths)
{
    QByteArray bytes;
    for (const QString &path : paths) {
        bytes += encodePathBytes(path);
        bytes += '\0';
    }
    return bytes;
}

QList<QStringList> batchesOfPaths(const QStringList &paths, qsizetype maxBytes)
{
    QList<QStringList> batches;
    QStringList current;
    qsizetype currentBytes = 0;
    for (const QString &path : paths) {
        const qsizetype size = encodePathBytes(path).size() + 1;
        // With `maxBytes` 10, paths of 4, 4 and 3 bytes cost 5, 5 and 4 with their terminators, so
        // the first two share a batch. An empty batch is not closed, so an oversized path gets its
        // own.
        if (!current.isEmpty() && currentBytes + size > maxBytes) {
            batches.append(current);
            current.clear();
            currentBytes = 0;
        }
        current.append(path);
        currentBytes += size;
    }
    if (!current.isEmpty())
        batches.append(current);
    return batches;
}

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path without a slash gives "/" too, not an empty string.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

void createFolders(const QString &folder)
{
    std::filesystem::create_directories(std::filesystem::path(encodePathBytes(folder).toStdString()));
}

bool somethingExistsAt(const QString &path)
{
    struct stat info {};
    // Any lstat failure, a folder that may not be searched included, reads as nothing there.
    return ::lstat(encodePathBytes(path).constData(), &info) == 0;
}

void throwFileError(const char *what, const QString &path, int errorNumber)
{
    throw std::filesystem::filesystem_error(what, std::filesystem::path(encodePathBytes(path).toStdString()),
                                            std::error_code(errorNumber, std::generic_category()));
}

} // namespace brindlemoor::PathListsAndFolders

/*
 * Reads a regular file up to a byte limit through a single descriptor. The path is opened first,
 * the type check and metadata then come from that open descriptor, and a loop collects bytes until
 * the limit is passed or the file ends. Open, type and read failures leave through the same
 * GitHooksError.
 */
#include "Safety/BoundedFileRead.h"

#include "Platform/PathBytes.h"
#include "Process/FileDescriptor.h"
#include "Safety/GitHookModel.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

constexpr qint64 chunkBytes = 16384;

} // namespace

BoundedFileRead readRegularFileBounded(const QString &path, qint64 maxBytes)
{
    // Built only when thrown; errno is not carried along.
    const auto refuse = [&] { return GitHooksError(GitHooksError::Kind::notARegularFile, path); };
    const FileDescriptor file(::open(encodePathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        throw refuse();
    // Checking the descriptor rather than the path ties the type, size and bytes to the same file.
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw refuse();

    // One byte beyond the limit reveals truncation: with a limit of 10, reading 11 bytes means
    // truncated, 10 means complete.
    const qint64 wanted = maxBytes + 1;
    QByteArray data;
    // The reported size only sizes the buffer; the loop decides how much is read.
    data.reserve(static_cast<qsizetype>(std::min<qint64>(std::max<qint64>(status.st_size, 0), wanted)));
    char buffer[chunkBytes];
    while (data.size() < wanted) {
        const qint64 request = std::min<qint64>(chunkBytes, wanted - data.size());
        const ssize_t count = ::read(file.get(), buffer, static_cast<size_t>(request));
        // A signal interrupted the read before any data arrived, so it is retried.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw refuse();
        if (count == 0)
            break;
        data.append(buffer, count);
    }

    BoundedFileRead read;
    read.isTruncated = data.size() > maxBytes;
    if (read.isTruncated)
        data.truncate(static_cast<qsizetype>(maxBytes));
    read.data = std::move(data);
    read.fileSize = status.st_size;
    read.modifiedAt = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec, Qt::UTC);
    return read;
}

} // namespace brindlemoor

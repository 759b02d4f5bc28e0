/*
 * Closes an owned descriptor when it is replaced or given up, and writes a whole buffer through as
 * many write calls as it takes.
 */
#include "Process/FileDescriptor.h"

#include <cerrno>

#include <unistd.h>

namespace brindlemoor {

void FileDescriptor::reset(int fd) noexcept
{
    const int old = std::exchange(m_fd, fd);
    // Resetting to the descriptor already held must not close it, or the owner would keep a closed
    // number.
    if (old >= 0 && old != fd)
        (void)::close(old);
}

bool writeAll(int fd, QByteArrayView bytes) noexcept
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO; // nothing taken and no reason given: do not spin on it
            return false;
        }
        // If 3 of 10 bytes were taken, the next call starts at the fourth with 7 left.
        data += written;
        left -= written;
    }
    return true;
}

bool FileDescriptor::close() noexcept
{
    // Released first, so the destructor finds -1 and cannot close the same number again, even when
    // this close fails. Owning nothing counts as success.
    const int old = release();
    return old < 0 || ::close(old) == 0;
}

} // namespace brindlemoor

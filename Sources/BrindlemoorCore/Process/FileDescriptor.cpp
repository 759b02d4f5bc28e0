#include "Process/FileDescriptor.h"

#include <unistd.h>

namespace brindlemoor {

void FileDescriptor::reset(int fd) noexcept
{
    const int old = std::exchange(m_fd, fd);
    if (old >= 0 && old != fd)
        (void)::close(old);
}

bool FileDescriptor::close() noexcept
{
    const int old = release();
    return old < 0 || ::close(old) == 0;
}

} // namespace brindlemoor

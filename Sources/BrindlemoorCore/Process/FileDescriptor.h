#pragma once
// The one owner of a raw file descriptor in the engine: closed when the owner goes, movable, never
// copied, so no error path can leak a pipe end or an open file. And the blocking write of a buffer.

#include <QByteArrayView>

#include <utility>

namespace brindlemoor {

class FileDescriptor final {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~FileDescriptor() { reset(); }

    [[nodiscard]] int get() const noexcept { return m_fd; }
    [[nodiscard]] bool isOpen() const noexcept { return m_fd >= 0; }

    // Gives the descriptor up without closing it.
    [[nodiscard]] int release() noexcept { return std::exchange(m_fd, -1); }
    // Closes the current descriptor (its close error ignored) and takes `fd`.
    void reset(int fd = -1) noexcept;
    // Closes now and reports whether close succeeded (errno tells why not), for writers that must
    // know their data reached the file.
    [[nodiscard]] bool close() noexcept;

private:
    int m_fd = -1;
};

// Writes all of `bytes` to a blocking descriptor, retrying interrupted and partial writes. False when
// the descriptor refuses (errno says why, EPIPE when a child stopped reading).
[[nodiscard]] bool writeAll(int fd, QByteArrayView bytes) noexcept;

} // namespace brindlemoor

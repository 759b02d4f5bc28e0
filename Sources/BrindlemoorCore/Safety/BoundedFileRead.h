#pragma once
// Reads at most a given number of bytes of one regular file, through one descriptor, for the hooks
// inventory and the hook file operations.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace brindlemoor {

struct BoundedFileRead {
    QByteArray data; // at most the limit
    bool isTruncated = false; // the file holds more than the limit
    qint64 fileSize = 0;
    std::optional<QDateTime> modifiedAt; // whole seconds
    bool operator==(const BoundedFileRead &) const = default;
};

// Follows symbolic links; opens without blocking, so a FIFO cannot hold the caller. Throws
// GitHooksError::notARegularFile with the path when the file cannot be opened, is not a regular
// file or a read fails.
[[nodiscard]] BoundedFileRead readRegularFileBounded(const QString &path, qint64 maxBytes);

} // namespace brindlemoor

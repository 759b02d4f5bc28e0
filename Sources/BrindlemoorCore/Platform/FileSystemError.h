#pragma once
// A failure the file system itself reported (a missing file, no permission, a full disk), carried
// with the path and the system's own words, for operations whose Parts let such errors pass through.

#include "Concurrency/EngineError.h"

#include <QString>

namespace brindlemoor {

class FileSystemError final : public EngineError {
public:
    // "The file “<last path component>” could not be used: <the system's message>."
    FileSystemError(QString path, int errorNumber);
    // For a failure known only by a library's message (an atomic write's error string).
    FileSystemError(QString path, const QString &message);

    [[nodiscard]] const QString &path() const noexcept { return m_path; }
    // 0 when only a message is known.
    [[nodiscard]] int errorNumber() const noexcept { return m_errorNumber; }

private:
    QString m_path;
    int m_errorNumber = 0;
};

} // namespace brindlemoor

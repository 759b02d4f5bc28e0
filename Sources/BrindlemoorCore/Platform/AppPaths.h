#pragma once
// Where the application keeps its data (database, logs) and its private temporary files. Works without
// a QCoreApplication, so the helper programs find the same folders.

#include "Concurrency/EngineError.h"

#include <QString>

namespace brindlemoor {

class AppPathsError final : public EngineError {
public:
    enum class Kind { cannotCreate, notPrivate };

    AppPathsError(Kind kind, QString path, const QString &reason);
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const QString &path() const noexcept { return m_path; }

private:
    Kind m_kind;
    QString m_path;
};

class AppPaths final {
public:
    AppPaths() = delete;

    // $XDG_DATA_HOME (else ~/.local/share) + "/Brindlemoor", created (0700) when missing.
    [[nodiscard]] static QString applicationDataDirectory();
    // $XDG_RUNTIME_DIR/brindlemoor, else <temp>/brindlemoor-<uid>; created 0700. Throws AppPathsError
    // when it cannot be created, or exists but is not a real folder of ours with mode 0700.
    [[nodiscard]] static QString privateTemporaryDirectory();
};

} // namespace brindlemoor

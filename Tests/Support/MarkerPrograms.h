#pragma once
// Programs planted in hostile repositories: each only leaves a marker file behind, so a test can
// tell whether git started anything the repository names.

#include "FakeExecutable.h"
#include "TemporaryDirectory.h"

#include <QFile>

namespace brindlemoor::test {

// A program that records that it ran by creating `marker`, then prints `output`.
class MarkerPrograms final {
public:
    [[nodiscard]] QString marker() const { return m_folder.filePath(QStringLiteral("marker")); }
    [[nodiscard]] bool ran() const { return QFile::exists(marker()); }
    QString program(const QString &name, const QByteArray &output = {}) const
    {
        return writeFakeExecutable(m_folder.path(), name, "touch '" + marker().toUtf8() + "'\n" + output);
    }
    [[nodiscard]] QString folder() const { return m_folder.path(); }

private:
    TemporaryDirectory m_folder{QStringLiteral("programs")};
};

} // namespace brindlemoor::test

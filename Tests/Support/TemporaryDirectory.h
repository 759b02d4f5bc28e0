#pragma once
// A folder under the test run's temporary root, removed with everything in it when it goes.

#include <QString>

namespace brindlemoor::test {

class TemporaryDirectory final {
public:
    explicit TemporaryDirectory(const QString &prefix = QStringLiteral("tmp"));
    TemporaryDirectory(TemporaryDirectory &&other) noexcept;
    TemporaryDirectory(const TemporaryDirectory &) = delete;
    TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;
    TemporaryDirectory &operator=(TemporaryDirectory &&) = delete;
    ~TemporaryDirectory();

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QString filePath(const QString &relative) const { return m_path + QLatin1Char('/') + relative; }

private:
    QString m_path;
};

} // namespace brindlemoor::test

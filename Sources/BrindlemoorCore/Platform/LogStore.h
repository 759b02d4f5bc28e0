#pragma once
// The application's log store: every log message as one JSON line in a rotating file, which the
// diagnostics export reads back. Writing never fails its caller.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace brindlemoor {

struct LogRecord {
    QDateTime time; // UTC, millisecond precision
    QString subsystem;
    QString category;
    QString level; // "debug", "info", "notice", "error" or "fault"
    QString message;
    qint64 processId = 0;

    bool operator==(const LogRecord &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    // Nothing for an object that is not a record (a damaged line).
    [[nodiscard]] static std::optional<LogRecord> fromJson(const QJsonObject &object);
};

class LogStore final {
public:
    static constexpr qint64 rotationBytes = 2 * 1024 * 1024;
    static constexpr int rotatedFileCount = 3;
    static inline const QString fileName = QStringLiteral("brindlemoor.log");

    // An empty directory means AppPaths::applicationDataDirectory() + "/Logs", resolved at first use.
    explicit LogStore(QString directory = {});
    LogStore(const LogStore &) = delete;
    LogStore &operator=(const LogStore &) = delete;

    // The process-wide store that BrindlemoorLog writes to.
    [[nodiscard]] static LogStore &shared();

    void setDirectory(const QString &path);
    [[nodiscard]] QString directory() const;
    // The current file; older ones carry the suffixes ".1" (newest) to ".3".
    [[nodiscard]] QString filePath() const;

    void append(const LogRecord &record);
    // Records at or after `since`, oldest first across the rotated files, at most the newest
    // `maxEntries`; only those of `processId` when given. Unreadable files and lines are skipped.
    [[nodiscard]] std::vector<LogRecord> read(const QDateTime &since, int maxEntries,
                                              std::optional<qint64> processId = std::nullopt) const;

private:
    [[nodiscard]] QString resolvedDirectory() const;

    mutable std::mutex m_mutex;
    mutable QString m_directory;
};

} // namespace brindlemoor

#pragma once
// The application's loggers: one subsystem, four categories. Messages go to Qt's logging categories
// (and so to stderr) and, as JSON lines, to the log store the diagnostics export reads back.

#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <array>
#include <optional>

namespace brindlemoor {

enum class LogLevel { debug, info, notice /* the unified log's "default" */, error, fault };

// "debug", "info", "notice", "error", "fault": the names the log store and the diagnostics use.
[[nodiscard]] QString logLevelName(LogLevel level);

struct LogValue {
    QString text;
    bool isPrivate = false;

    [[nodiscard]] static LogValue publicValue(QString text);
    // Never stored or printed: it stands as "<private>".
    [[nodiscard]] static LogValue privateValue(QString text);
};

class Logger final {
public:
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    // `format` uses %1..%n; private values are stored and printed as "<private>".
    void log(LogLevel level, const QString &format, const QList<LogValue> &values = {}) const;
    void notice(const QString &format, const QList<LogValue> &values = {}) const;
    void info(const QString &format, const QList<LogValue> &values = {}) const;
    void error(const QString &format, const QList<LogValue> &values = {}) const;

    [[nodiscard]] const QString &category() const { return m_category; }

private:
    friend class BrindlemoorLog;
    Logger(const char *qtCategoryName, QString category);

    QLoggingCategory m_qtCategory;
    QString m_category;
};

class BrindlemoorLog final {
public:
    BrindlemoorLog() = delete;

    static constexpr const char *subsystem = "de.copperwillow.brindlemoor";
    enum class Category { git, undo, ui, updates };

    [[nodiscard]] static std::optional<Category> categoryFromRawValue(const QString &raw);
    [[nodiscard]] static QString rawValue(Category category);
    [[nodiscard]] static const std::array<Category, 4> &allCases();

    [[nodiscard]] static const Logger &git();
    [[nodiscard]] static const Logger &undo();
    [[nodiscard]] static const Logger &ui();
    [[nodiscard]] static const Logger &updates();
    [[nodiscard]] static const Logger &logger(Category category);

    // The message as stored: %1..%n replaced in one pass, private values as "<private>".
    [[nodiscard]] static QString composeMessage(const QString &format, const QList<LogValue> &values);
};

} // namespace brindlemoor

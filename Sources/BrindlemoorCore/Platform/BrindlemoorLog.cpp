/*
 * Composes each log text once and sends that same text both to Qt's logging and to the shared log
 * store. Callers pick a logger through BrindlemoorLog, and its level methods all end in log(),
 * which has composeMessage() fill the placeholders before either output sees the text. A private
 * value is therefore replaced before it can reach stderr or the store. Each logger is built on
 * first use and then lives until the process ends.
 */
#include "Platform/BrindlemoorLog.h"

#include "Platform/LogStore.h"

#include <QDateTime>

#include <unistd.h>

namespace brindlemoor {

namespace {

const QString kPrivatePlaceholder = QStringLiteral("<private>");

// QChar::isDigit would also accept the decimal digits of other scripts; placeholders use 0 to 9
// alone.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return QStringLiteral("debug");
    case LogLevel::info:
        return QStringLiteral("info");
    case LogLevel::notice:
        return QStringLiteral("notice");
    case LogLevel::error:
        return QStringLiteral("error");
    case LogLevel::fault:
        return QStringLiteral("fault");
    }
    // Reached only by a value outside the enum. The switch has no default label, so the compiler
    // can warn when a new level lacks a name.
    return QStringLiteral("notice");
}

LogValue LogValue::publicValue(QString text)
{
    return {std::move(text), false};
}

LogValue LogValue::privateValue(QString text)
{
    return {std::move(text), true};
}

// QLoggingCategory keeps the name's pointer without copying the text, so the name must outlive the
// logger, as a string literal does.
Logger::Logger(const char *qtCategoryName, QString category)
    : m_qtCategory(qtCategoryName), m_category(std::move(category))
{
}

void Logger::log(LogLevel level, const QString &format, const QList<LogValue> &values) const
{
    const QString message = BrindlemoorLog::composeMessage(format, values);
    // Named so that the bytes outlive the calls below, which take a bare pointer. The text goes in
    // as an argument of "%s", since a percent sign in it would otherwise be read as a printf
    // directive.
    const QByteArray utf8 = message.toUtf8();
    const QMessageLogger qtLogger;
    // Qt has no notice level; faults are not fatal here.
    switch (level) {
    case LogLevel::debug:
        qtLogger.debug(m_qtCategory, "%s", utf8.constData());
        break;
    case LogLevel::info:
    case LogLevel::notice:
        qtLogger.info(m_qtCategory, "%s", utf8.constData());
        break;
    case LogLevel::error:
    case LogLevel::fault:
        qtLogger.critical(m_qtCategory, "%s", utf8.constData());
        break;
    }
    // Qt's filter rules may silence the calls above, but the entry is appended regardless. It also
    // keeps notice and fault apart, which Qt's output merges with info and error.
    LogStore::shared().append({QDateTime::currentDateTimeUtc(), QString::fromLatin1(BrindlemoorLog::subsystem),
                               m_category, logLevelName(level), message, static_cast<qint64>(::getpid())});
}

void Logger::notice(const QString &format, const QList<LogValue> &values) const
{
    log(LogLevel::notice, format, values);
}

void Logger::info(const QString &format, const QList<LogValue> &values) const
{
    log(LogLevel::info, format, values);
}

void Logger::error(const QString &format, const QList<LogValue> &values) const
{
    log(LogLevel::error, format, values);
}

// The match is exact and case-sensitive: "git" is found, "Git" and an empty text give nothing.
std::optional<BrindlemoorLog::Category> BrindlemoorLog::categoryFromRawValue(const QString &raw)
{
    for (Category category : allCases()) {
        if (rawValue(category) == raw)
            return category;
    }
    return std::nullopt;
}

QString BrindlemoorLog::rawValue(Category category)
{
    switch (category) {
    case Category::git:
        return QStringLiteral("git");
    case Category::undo:
        return QStringLiteral("undo");
    case Category::ui:
        return QStringLiteral("ui");
    case Category::updates:
        return QStringLiteral("updates");
    }
    return QStringLiteral("git");
}

const std::array<BrindlemoorLog::Category, 4> &BrindlemoorLog::allCases()
{
    // A new category must be added here too, or categoryFromRawValue() never finds it.
    static constexpr std::array<Category, 4> cases{Category::git, Category::undo, Category::ui, Category::updates};
    return cases;
}

const Logger &BrindlemoorLog::git()
{
    static const Logger logger("de.copperwillow.brindlemoor.git", QStringLiteral("git"));
    return logger;
}

const Logger &BrindlemoorLog::undo()
{
    static const Logger logger("de.copperwillow.brindlemoor.undo", QStringLiteral("undo"));
    return logger;
}

const Logger &BrindlemoorLog::ui()
{
    static const Logger logger("de.copperwillow.brindlemoor.ui", QStringLiteral("ui"));
    return logger;
}

const Logger &BrindlemoorLog::updates()
{
    static const Logger logger("de.copperwillow.brindlemoor.updates", QStringLiteral("updates"));
    return logger;
}

const Logger &BrindlemoorLog::logger(Category category)
{
    switch (category) {
    case Category::git:
        return git();
    case Category::undo:
        return undo();
    case Category::ui:
        return ui();
    case Category::updates:
        return updates();
    }
    return git();
}

QString BrindlemoorLog::composeMessage(const QString &format, const QList<LogValue> &values)
{
    // One pass, so a value that itself holds "%2" is not expanded again.
    QString message;
    message.reserve(format.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == QLatin1Char('%') && i + 1 < format.size() && isAsciiDigit(format.at(i + 1))) {
            qsizetype end = i + 1;
            qsizetype index = 0;
            // Takes as many digits as it can, but stops once the index exceeds the number of
            // values, so a long run of digits cannot overflow. With one value, "%10" reads 1, then
            // 10, and is no placeholder.
            while (end < format.size() && isAsciiDigit(format.at(end)) && index <= values.size())
                index = index * 10 + format.at(end++).digitValue();
            if (index >= 1 && index <= values.size()) {
                const LogValue &value = values.at(index - 1);
                // The placeholder is the same for every private value, so not even its length or
                // emptiness shows.
                message += value.isPrivate ? kPrivatePlaceholder : value.text;
                // The loop's own increment then moves on to the first character after the digits.
                i = end - 1;
                continue;
            }
        }
        // A "%" without a matching value stays as written, and its digits follow in the next
        // rounds: "%0", or "%3" with two values.
        message += format.at(i);
    }
    return message;
}

} // namespace brindlemoor

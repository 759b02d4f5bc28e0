/*
 * Collects environment facts, Git command history and log lines into a diagnostics bundle, and
 * converts that bundle to and from JSON. recentLogEntries fetches unredacted log lines, makeBundle
 * trims the history and redacts commands and log messages, and encode then writes whatever the
 * bundle holds. Redaction therefore has to happen before encoding, since none of the toJson
 * methods alters text. Decoding is strict: a missing or wrongly typed member anywhere makes the
 * whole bundle fail. Two further methods render the command history as plain text, one redacted
 * and one with fuller local detail.
 */
#include "Diagnostics/DiagnosticsBundle.h"

#include "Git/DiagnosticsRedactor.h"
#include "Platform/BrindlemoorLog.h"
#include "Platform/LogStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brindlemoor {

namespace {

const QString kArrow = QStringLiteral(" \u2192 exit ");

// An absent key yields an undefined value, which is not a string, so absent and wrongly typed
// members both give nullopt. An empty string counts as present.
std::optional<QString> stringMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// JSON numbers arrive as doubles, so the checks come before the cast: 3.0 gives 3, 3.5 gives
// nullopt. The bound is 2 to the power of 53, beyond which a double can no longer hold every
// integer.
std::optional<qint64> integerMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Exactly representable integers only: a fraction is a decoding failure, not something to round.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// Exported times always carry their zone; a time without one would be read as local time.
std::optional<QDateTime> dateMember(const QJsonObject &object, const QString &key)
{
    const auto text = stringMember(object, key);
    if (!text)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODate);
    // Text ending in "10:00:00+02:00" passes and becomes 08:00 UTC; the same text without an
    // offset parses as local time and is refused.
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return time.toUTC();
}

// Record must offer a static fromJson that returns an optional. The first element that is not an
// object or does not decode fails the whole array, so a caller never receives a shortened list; an
// empty array is valid and gives an empty list.
template <typename Record>
std::optional<QList<Record>> arrayMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    QList<Record> records;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        auto record = Record::fromJson(element.toObject());
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

// Halves round away from zero, so 12.5 becomes 13. Infinite and not-a-number durations are
// reported as 0.
qint64 roundedMilliseconds(double durationMs)
{
    // Durations are finite and non-negative; anything else would make llround undefined.
    return std::isfinite(durationMs) ? std::llround(durationMs) : 0;
}

// Gives a line such as "[time] git status → exit 0 (13 ms)". The command is inserted as passed, so
// the caller must redact it beforehand or mask the finished line.
QString transcriptLineText(const QDateTime &time, const QString &command, qint32 exitCode, double durationMs)
{
    return QLatin1Char('[') + DiagnosticsService::isoTimestamp(time) + QStringLiteral("] ") + command + kArrow +
           QString::number(exitCode) + QStringLiteral(" (") + QString::number(roundedMilliseconds(durationMs)) +
           QStringLiteral(" ms)");
}

// Removes one matching pair of quotes; a lone quote character or a mismatched pair is left as it
// is. Backslash escapes are resolved only inside double quotes, as in a shell, so \" becomes a
// plain quote there, while single-quoted text keeps its backslashes.
QString unquotedOsReleaseValue(QString value)
{
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front()) {
        const bool doubleQuoted = value.front() == QLatin1Char('"');
        value = value.mid(1, value.size() - 2);
        if (doubleQuoted) {
            QString unescaped;
            for (qsizetype i = 0; i < value.size(); ++i) {
                // Skips the backslash and takes the next character literally. The bounds test
                // keeps a backslash at the very end as ordinary text instead of reading past the
                // value.
                if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
                    ++i;
                unescaped += value[i];
            }
            value = unescaped;
        }
    }
    return value;
}

// Shows at least two components and drops a third that is zero: "12" becomes "12.0", "22.04.0"
// becomes "22.04", and "22.04.3" stays. Four or more components are returned unchanged.
QString formattedVersionId(const QString &versionId)
{
    QStringList parts = versionId.split(QLatin1Char('.'));
    if (parts.size() > 3)
        return versionId;
    const auto isAsciiDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    for (const QString &part : parts) {
        // Not a plain dotted number ("rolling", "12-beta"): shown as the system states it.
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), isAsciiDigit))
            return versionId;
    }
    // The components keep their written form, so "22.04" stays as the distribution names it.
    while (parts.size() < 2)
        parts << QStringLiteral("0");
    if (parts.size() == 3 && parts[2].toLongLong() == 0)
        parts.removeLast();
    return parts.join(QLatin1Char('.'));
}

} // namespace

// The Git version and the view name are sanitized here, so values passed through this constructor
// are cleaned before they are stored. fromJson assigns the fields directly and keeps the text it
// reads.
DiagnosticsEnvironment::DiagnosticsEnvironment(QString appVersion_, QString appBuild_, QString osVersion_,
                                               QString architecture_, const QString &gitVersion_,
                                               QString gitInstallation_, const QString &currentView_,
                                               QString language_)
    : appVersion(std::move(appVersion_)),
      appBuild(std::move(appBuild_)),
      osVersion(std::move(osVersion_)),
      architecture(std::move(architecture_)),
      gitVersion(DiagnosticsRedactor::sanitizeGitVersion(gitVersion_)),
      gitInstallation(std::move(gitInstallation_)),
      currentView(sanitizeViewName(currentView_)),
      language(std::move(language_))
{
}

// Replaces anything that does not look like an internal identifier with a fixed word, so free text
// cannot enter a report through the view name. "commit.detail" passes; "My Branch", an empty name
// or one longer than 48 characters becomes "other".
QString DiagnosticsEnvironment::sanitizeViewName(const QString &name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9.-]*")));
    // The pattern admits ASCII only, so code units count the characters.
    if (name.size() <= 48 && pattern.match(name).hasMatch())
        return name;
    return QStringLiteral("other");
}

// The first file that opens decides, with /etc taking precedence over /usr/lib. The kernel type
// and version stand in only when neither can be opened.
QString DiagnosticsEnvironment::currentOSVersion()
{
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return osVersionFromOsRelease(QString::fromUtf8(file.readAll()));
    }
    return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

QString DiagnosticsEnvironment::osVersionFromOsRelease(const QString &osRelease)
{
    QString name = QStringLiteral("Linux");
    QString versionId;
    for (const QString &rawLine : osRelease.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // indexOf gives -1 without an equals sign and 0 when the key is empty; both kinds of line
        // are skipped, along with comments.
        if (line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        const QString key = line.left(equals);
        // Trimming again after the quotes are gone makes a quoted blank count as empty, so a blank
        // NAME keeps the "Linux" fallback. If a key is repeated, the later usable line wins.
        const QString value = unquotedOsReleaseValue(line.mid(equals + 1)).trimmed();
        if (key == QLatin1String("NAME") && !value.isEmpty())
            name = value;
        else if (key == QLatin1String("VERSION_ID"))
            versionId = value;
    }
    // NAME "Ubuntu" with VERSION_ID "22.04" gives "Ubuntu 22.04". Distributions without a
    // VERSION_ID are shown by name alone.
    return versionId.isEmpty() ? name : name + QLatin1Char(' ') + formattedVersionId(versionId);
}

QString DiagnosticsEnvironment::currentArchitecture()
{
    return QSysInfo::currentCpuArchitecture();
}

// These label and value pairs become lines of the feedback mail, in this order. They are a subset
// of toJson: architecture, Git installation and language appear only in the JSON.
QList<std::pair<QString, QString>> DiagnosticsEnvironment::disclosureLines() const
{
    return {
        {QStringLiteral("OS"), osVersion},
        {QStringLiteral("Brindlemoor"), appVersion + QStringLiteral(" (") + appBuild + QLatin1Char(')')},
        {QStringLiteral("Git"), gitVersion},
        {QStringLiteral("View"), currentView},
    };
}

QJsonObject DiagnosticsEnvironment::toJson() const
{
    return {{QStringLiteral("appVersion"), appVersion},
            {QStringLiteral("appBuild"), appBuild},
            {QStringLiteral("osVersion"), osVersion},
            {QStringLiteral("architecture"), architecture},
            {QStringLiteral("gitVersion"), gitVersion},
            {QStringLiteral("gitInstallation"), gitInstallation},
            {QStringLiteral("currentView"), currentView},
            {QStringLiteral("language"), language}};
}

// Each key is paired with a pointer to the field it fills, and the first missing or non-string
// member ends the attempt. The keys must match those in toJson, so a new field has to be added in
// both places to survive a round trip. Bundles and feedback reports both decode their environment
// through here.
std::optional<DiagnosticsEnvironment> DiagnosticsEnvironment::fromJson(const QJsonObject &object)
{
    DiagnosticsEnvironment environment;
    for (const auto &[key, field] : {std::pair{QStringLiteral("appVersion"), &environment.appVersion},
                                     std::pair{QStringLiteral("appBuild"), &environment.appBuild},
                                     std::pair{QStringLiteral("osVersion"), &environment.osVersion},
                                     std::pair{QStringLiteral("architecture"), &environment.architecture},
                                     std::pair{QStringLiteral("gitVersion"), &environment.gitVersion},
                                     std::pair{QStringLiteral("gitInstallation"), &environment.gitInstallation},
                                     std::pair{QStringLiteral("currentView"), &environment.currentView},
                                     std::pair{QStringLiteral("language"), &environment.language}}) {
        auto value = stringMember(object, key);
        if (!value)
            return std::nullopt;
        *field = std::move(*value);
    }
    return environment;
}

QJsonObject DiagnosticsTranscriptLine::toJson() const
{
    return {{QStringLiteral("timestamp"), DiagnosticsService::isoTimestamp(timestamp)},
            {QStringLiteral("command"), command},
            {QStringLiteral("exitCode"), exitCode},
            {QStringLiteral("durationMs"), durationMs}};
}

std::optional<DiagnosticsTranscriptLine> DiagnosticsTranscriptLine::fromJson(const QJsonObject &object)
{
    const auto timestamp = dateMember(object, QStringLiteral("timestamp"));
    const auto command = stringMember(object, QStringLiteral("command"));
    const auto exitCode = integerMember(object, QStringLiteral("exitCode"));
    const auto durationMs = integerMember(object, QStringLiteral("durationMs"));
    // The exit code was read as 64 bits, so its range is tested before the narrowing cast; a value
    // such as 3000000000 is rejected rather than wrapped. The null tests come first because the
    // comparisons dereference the optional.
    if (!timestamp || !command || !exitCode || !durationMs || *exitCode < std::numeric_limits<qint32>::min() ||
        *exitCode > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return DiagnosticsTranscriptLine{*timestamp, *command, static_cast<qint32>(*exitCode), *durationMs};
}

QJsonObject DiagnosticsLogLine::toJson() const
{
    return {{QStringLiteral("timestamp"), DiagnosticsService::isoTimestamp(timestamp)},
            {QStringLiteral("category"), category},
            {QStringLiteral("level"), level},
            {QStringLiteral("message"), message}};
}

// Category and level may be any string; they are not compared with the names logLevelForBundle
// produces.
std::optional<DiagnosticsLogLine> DiagnosticsLogLine::fromJson(const QJsonObject &object)
{
    const auto timestamp = dateMember(object, QStringLiteral("timestamp"));
    const auto category = stringMember(object, QStringLiteral("category"));
    const auto level = stringMember(object, QStringLiteral("level"));
    const auto message = stringMember(object, QStringLiteral("message"));
    if (!timestamp || !category || !level || !message)
        return std::nullopt;
    return DiagnosticsLogLine{*timestamp, *category, *level, *message};
}

// Both lists keep their order in the JSON arrays. The text is written exactly as the bundle holds
// it.
QJsonObject DiagnosticsBundle::toJson() const
{
    QJsonArray transcriptArray;
    for (const DiagnosticsTranscriptLine &line : transcript)
        transcriptArray.append(line.toJson());
    QJsonArray logArray;
    for (const DiagnosticsLogLine &line : log)
        logArray.append(line.toJson());
    return {{QStringLiteral("format"), format},
            {QStringLiteral("generatedAt"), DiagnosticsService::isoTimestamp(generatedAt)},
            {QStringLiteral("privacy"), privacy},
            {QStringLiteral("environment"), environment.toJson()},
            {QStringLiteral("transcript"), transcriptArray},
            {QStringLiteral("log"), logArray}};
}

// Every member is required, and each is decoded before the combined test below. Any format number
// that fits an int is accepted and handed back, so whether that format is understood is left to
// the caller.
std::optional<DiagnosticsBundle> DiagnosticsBundle::fromJson(const QJsonObject &object)
{
    const auto format = integerMember(object, QStringLiteral("format"));
    const auto generatedAt = dateMember(object, QStringLiteral("generatedAt"));
    const auto privacy = stringMember(object, QStringLiteral("privacy"));
    const QJsonValue environmentValue = object.value(QStringLiteral("environment"));
    const auto environment = environmentValue.isObject() ? DiagnosticsEnvironment::fromJson(environmentValue.toObject())
                                                         : std::nullopt;
    auto transcript = arrayMember<DiagnosticsTranscriptLine>(object, QStringLiteral("transcript"));
    auto log = arrayMember<DiagnosticsLogLine>(object, QStringLiteral("log"));
    if (!format || *format < std::numeric_limits<int>::min() || *format > std::numeric_limits<int>::max() ||
        !generatedAt || !privacy || !environment || !transcript || !log)
        return std::nullopt;
    DiagnosticsBundle bundle;
    bundle.format = static_cast<int>(*format);
    bundle.generatedAt = *generatedAt;
    bundle.privacy = *privacy;
    bundle.environment = *environment;
    bundle.transcript = std::move(*transcript);
    bundle.log = std::move(*log);
    return bundle;
}

// Because fractions of a second are dropped, a time that goes through JSON and back matches the
// original only to the second.
QString DiagnosticsService::isoTimestamp(const QDateTime &time)
{
    // Qt::ISODate drops the milliseconds and writes "Z" for UTC.
    return time.toUTC().toString(Qt::ISODate);
}

// The environment is copied as given, while commands and log messages pass through the redactor.
// Only the command history is capped here; the log lines are all taken, so their number must be
// limited beforehand, as recentLogEntries does.
DiagnosticsBundle DiagnosticsService::makeBundle(const DiagnosticsEnvironment &environment,
                                                 const std::vector<GitTranscriptEntry> &transcript,
                                                 const QList<DiagnosticsLogLine> &logEntries, int maxTranscriptEntries,
                                                 const QDateTime &now)
{
    DiagnosticsBundle bundle;
    bundle.generatedAt = now;
    bundle.environment = environment;
    // Clamping to zero must precede the cast, because -1 as an unsigned size would be huge and
    // keep the whole history. With five entries and a maximum of three, keep is 3 and the loop
    // starts at index 2, so the end of the history survives.
    const std::size_t keep = std::min(transcript.size(), static_cast<std::size_t>(std::max(maxTranscriptEntries, 0)));
    for (auto it = transcript.end() - static_cast<std::ptrdiff_t>(keep); it != transcript.end(); ++it)
        bundle.transcript.append(redactedTranscriptLine(*it));
    for (const DiagnosticsLogLine &line : logEntries)
        bundle.log.append({line.timestamp, line.category, line.level, DiagnosticsRedactor::redact(line.message)});
    return bundle;
}

// Only these four values are carried over. The entry's stderr snippet is left out, so command
// output does not reach the bundle this way.
DiagnosticsTranscriptLine DiagnosticsService::redactedTranscriptLine(const GitTranscriptEntry &entry)
{
    return {entry.timestamp, DiagnosticsRedactor::redactCommand(entry.arguments), entry.exitCode,
            roundedMilliseconds(entry.durationMs)};
}

QByteArray DiagnosticsService::encode(const DiagnosticsBundle &bundle)
{
    // QJsonObject keeps its members sorted by key and QJsonDocument leaves "/" unescaped.
    return QJsonDocument(bundle.toJson()).toJson(QJsonDocument::Indented);
}

// Uses local time, unlike the UTC times inside the bundle. The stamp has no colons, which some
// file systems refuse, and resolves to the second, so two calls within one second suggest the same
// name.
QString DiagnosticsService::suggestedFileName(const QDateTime &now)
{
    // Qt formats digits the same in every locale, as en_US_POSIX does.
    const QString stamp = now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    return QStringLiteral("Brindlemoor-Diagnostics-") + stamp + QStringLiteral(".json");
}

// Two header lines and a blank line come first, even when there are no entries. Unlike
// localTranscriptText, this leaves out stderr and passes the arguments through redactCommand.
QString DiagnosticsService::redactedTranscriptText(const std::vector<GitTranscriptEntry> &entries)
{
    QStringList lines{QStringLiteral("# Brindlemoor Git Command Transcript (redacted)"),
                      QStringLiteral("# ") + DiagnosticsBundle::privacyNote, QString()};
    for (const GitTranscriptEntry &entry : entries)
        lines << transcriptLineText(entry.timestamp, DiagnosticsRedactor::redactCommand(entry.arguments),
                                    entry.exitCode, entry.durationMs);
    return lines.join(QLatin1Char('\n'));
}

// Keeps the command line and the stderr excerpt, and applies only maskSecrets, so the result says
// more than the redacted transcript does and is no substitute for it.
QString DiagnosticsService::localTranscriptText(const std::vector<GitTranscriptEntry> &entries)
{
    QStringList texts;
    for (const GitTranscriptEntry &entry : entries) {
        QString text = transcriptLineText(entry.timestamp, entry.commandLine(), entry.exitCode, entry.durationMs);
        if (!entry.stderrSnippet.isEmpty()) {
            // replace edits in place and the entry is const, so it works on a copy. Every excerpt
            // line ends up indented by four spaces, which sets it apart from the bracketed line
            // above.
            QString excerpt = entry.stderrSnippet;
            text += QStringLiteral("\n    ") + excerpt.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
        }
        // Masking runs after the excerpt is appended, so the command and the stderr text both go
        // through it.
        texts << DiagnosticsRedactor::maskSecrets(text);
    }
    return texts.join(QLatin1Char('\n'));
}

// Supplies the shared store and the current time; the overload below takes both as arguments, so
// its result does not depend on the clock.
QList<DiagnosticsLogLine> DiagnosticsService::recentLogEntries(double maxAgeSeconds, int limit)
{
    return recentLogEntries(LogStore::shared(), maxAgeSeconds, limit, QDateTime::currentDateTimeUtc());
}

QList<DiagnosticsLogLine> DiagnosticsService::recentLogEntries(const LogStore &store, double maxAgeSeconds, int limit,
                                                               const QDateTime &now)
{
    QList<DiagnosticsLogLine> lines;
    if (limit <= 0)
        return lines;
    // An age beyond any clock (or not a number) sets no lower bound.
    const double maxAgeMs = maxAgeSeconds * 1000;
    // An age of 3600 seconds sets the bound 3,600,000 ms before now. The magnitude test also keeps
    // llround and the 64-bit conversion within range.
    const QDateTime since = std::isfinite(maxAgeMs) && std::fabs(maxAgeMs) < 1e15
                                ? now.addMSecs(-static_cast<qint64>(std::llround(maxAgeMs)))
                                : QDateTime();
    // Uncapped here: the cap applies to our subsystem's lines, which are filtered afterwards.
    const std::vector<LogRecord> records =
        store.read(since, std::numeric_limits<int>::max(), QCoreApplication::applicationPid());
    const QString subsystem = QString::fromLatin1(BrindlemoorLog::subsystem);
    for (const LogRecord &record : records) {
        if (record.subsystem != subsystem)
            continue;
        // The message is passed on as stored; makeBundle redacts it later, so these lines should
        // not be exported directly. The level is narrowed to a known set here.
        lines.append({record.time, record.category, logLevelForBundle(record.level), record.message});
    }
    // Removes from the front, so the last lines in store order remain: 120 lines with a limit of
    // 100 lose the first 20.
    if (lines.size() > limit)
        lines.remove(0, lines.size() - limit);
    return lines;
}

// Restricts levels to a closed list, so no unexpected store text appears in a bundle. The
// comparison is case-sensitive: "error" stays, "Error" becomes "other".
QString DiagnosticsService::logLevelForBundle(const QString &storeLevel)
{
    for (const char *known : {"debug", "info", "notice", "error", "fault"}) {
        if (storeLevel == QLatin1String(known))
            return storeLevel;
    }
    return QStringLiteral("other");
}

} // namespace brindlemoor

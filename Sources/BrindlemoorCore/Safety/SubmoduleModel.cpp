/*
 * Turns two git outputs into the one list of submodules. parseConfigList reads the `.gitmodules`
 * entries into records, parse reads the status lines, and merge joins the two on the path, with
 * the records deciding the order. The functions run no git and keep no state between calls, so
 * each result depends on its arguments alone. The state's text forms, one for storing and one for
 * showing, stand apart from that path.
 */
#include "Safety/SubmoduleModel.h"

#include "Git/GitOutputParsers.h"
#include "Git/GitTranscript.h"
#include "Text/LineBreaks.h"
#include "Text/RawValues.h"

#include <QHash>
#include <QSet>

namespace brindlemoor {

QString rawValue(SubmoduleState state)
{
    switch (state) {
    case SubmoduleState::initialized:
        return QStringLiteral("initialized");
    case SubmoduleState::uninitialized:
        return QStringLiteral("uninitialized");
    case SubmoduleState::modified:
        return QStringLiteral("modified");
    case SubmoduleState::conflict:
        return QStringLiteral("conflict");
    }
    return {};
}

// The candidates are listed by hand, so a new SubmoduleState has to be added here as well as in
// rawValue, or its stored text would not be found again.
std::optional<SubmoduleState> submoduleStateFromRawValue(const QString &raw)
{
    return caseWithRawValue({SubmoduleState::initialized, SubmoduleState::uninitialized, SubmoduleState::modified,
                             SubmoduleState::conflict},
                            raw);
}

QString title(SubmoduleState state)
{
    switch (state) {
    case SubmoduleState::initialized:
        return QStringLiteral("Up to date");
    case SubmoduleState::uninitialized:
        return QStringLiteral("Not initialized");
    case SubmoduleState::modified:
        return QStringLiteral("Different commit checked out");
    case SubmoduleState::conflict:
        return QStringLiteral("Merge conflict");
    }
    return {};
}

namespace GitModulesParser {

QList<Record> parseConfigList(QByteArrayView bytes)
{
    static const QString prefix = QStringLiteral("submodule.");
    QList<Record> records;
    QHash<QString, qsizetype> indexByName;
    for (const QString &entry : GitOutputParsers::splitNullTerminated(bytes)) {
        // With `-z` git puts a line feed between key and value and a NUL after the entry. Only the
        // first line feed separates, so a value may hold line feeds of its own; an entry without
        // one is a key alone.
        const qsizetype lineFeed = entry.indexOf(QLatin1Char('\n'));
        const QString key = lineFeed < 0 ? entry : entry.left(lineFeed);
        const QString value = lineFeed < 0 ? QString() : entry.mid(lineFeed + 1);
        if (!key.startsWith(prefix))
            continue;
        const qsizetype lastDot = key.lastIndexOf(QLatin1Char('.'));
        // A name may hold dots itself, so it runs from the prefix to the last dot:
        // "submodule.libs/v1.2.path" gives the name "libs/v1.2" and the variable "path". In
        // "submodule.recurse" the last dot is at 9, before the prefix size of 10, so there is no
        // name and the entry is skipped; an empty name puts it at 10 and is skipped too.
        if (lastDot <= prefix.size())
            continue;
        const QString name = key.mid(prefix.size(), lastDot - prefix.size());
        const QString variable = key.mid(lastDot + 1).toLower();
        auto found = indexByName.constFind(name);
        if (found == indexByName.constEnd()) {
            // The size before the append is the index the new record is about to get. Indexes are
            // kept rather than pointers because a growing list may move its records.
            found = indexByName.insert(name, records.size());
            records.append(Record{name, std::nullopt, std::nullopt, std::nullopt});
        }
        // A variable given twice keeps its last value, and variables other than these three still
        // create the record but leave no value in it.
        Record &record = records[*found];
        if (variable == QLatin1String("path"))
            record.path = value;
        else if (variable == QLatin1String("url"))
            record.url = value;
        else if (variable == QLatin1String("branch"))
            record.branch = value;
    }
    return records;
}

} // namespace GitModulesParser

namespace SubmoduleStatusParser {

namespace {

bool isHexObjectId(QStringView text)
{
    // 40 digits is the length of a SHA-1 id; the 64 digits of a SHA-256 id pass as well, since
    // there is no upper limit.
    if (text.size() < 40)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

} // namespace

QList<Line> parse(QStringView text)
{
    QList<Line> lines;
    for (const QStringView raw : nonEmptyLines(text)) {
        Line line;
        // The first column is git's state mark. A submodule at its recorded commit has a blank
        // there, which falls to the default case. Reading at(0) relies on nonEmptyLines leaving
        // out empty lines.
        switch (raw.at(0).unicode()) {
        case u'-':
            line.state = SubmoduleState::uninitialized;
            break;
        case u'+':
            line.state = SubmoduleState::modified;
            break;
        case u'U':
            line.state = SubmoduleState::conflict;
            break;
        default:
            line.state = SubmoduleState::initialized;
            break;
        }
        const QStringView rest = raw.mid(1);
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        // A line whose second column is not an object id is not a status line and is dropped
        // without an error.
        if (blank < 0 || !isHexObjectId(rest.left(blank)))
            continue;
        line.oid = rest.left(blank).toString();
        const QStringView remainder = rest.mid(blank + 1);
        // The last " (" is taken, so a path with a bracket of its own stays whole: "libs/a (old)
        // (v1.0)" has it at 12 of 19 characters, giving the path "libs/a (old)" and a describe
        // text of 19 - 12 - 3 = 4 characters, "v1.0". The 3 covers the blank and both brackets.
        const qsizetype open = remainder.lastIndexOf(QLatin1String(" ("));
        if (remainder.endsWith(QLatin1Char(')')) && open >= 0) {
            line.describe = remainder.mid(open + 2, remainder.size() - open - 3).toString();
            line.path = remainder.left(open).toString();
        } else {
            line.path = remainder.toString();
        }
        lines.append(line);
    }
    return lines;
}

// Paths are compared as exact strings, so both inputs must spell them alike. A record without a
// path is looked up under its name.
QList<SubmoduleEntry> merge(const QList<GitModulesParser::Record> &records, const QList<Line> &status)
{
    QHash<QString, Line> byPath;
    for (const Line &line : status)
        byPath.insert(line.path, line);

    QList<SubmoduleEntry> entries;
    QSet<QString> seen;
    for (const GitModulesParser::Record &record : records) {
        SubmoduleEntry entry;
        entry.name = record.name;
        entry.path = record.path.value_or(record.name);
        entry.url = GitTranscriptEntry::redactCredentials(record.url.value_or(QString()));
        entry.branch = record.branch;
        seen.insert(entry.path);
        // Without a status line the entry keeps its defaults: uninitialized, with an empty commit
        // id.
        if (const auto found = byPath.constFind(entry.path); found != byPath.constEnd()) {
            entry.commitOID = found->oid;
            entry.state = found->state;
            entry.describe = found->describe;
        }
        entries.append(entry);
    }
    // What is left are paths git knows but `.gitmodules` does not name; the path then serves as
    // the name too, and there is no URL or branch to give.
    for (const Line &line : status) {
        if (seen.contains(line.path))
            continue;
        entries.append(SubmoduleEntry{line.path, line.path, QString(), std::nullopt, line.oid, line.state,
                                      line.describe});
    }
    return entries;
}

} // namespace SubmoduleStatusParser

} // namespace brindlemoor

/*
 * Turns NUL-separated reflog output into entries, stepping through the fields in groups of
 * fieldCount, and reads the position out of an entry's selector on request.
 */
#include "History/Reflog.h"

#include "History/OutputFields.h"
#include "Text/LineBreaks.h"

#include <QByteArrayView>

namespace brindlemoor {

std::optional<qint64> ReflogEntry::index() const
{
    const qsizetype open = selector.lastIndexOf(QLatin1Char('{'));
    const qsizetype close = selector.lastIndexOf(QLatin1Char('}'));
    // For "HEAD@{3}" the braces are at 5 and 7, so one character at 6 is read; empty braces are
    // only 1 apart and give nothing.
    if (open < 0 || close < 0 || open >= close || close - open < 2)
        return std::nullopt;
    bool ok = false;
    const qint64 value = QStringView(selector).sliced(open + 1, close - open - 1).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QList<ReflogEntry> ReflogParser::parse(const QByteArray &output)
{
    QList<ReflogEntry> entries;
    QList<QByteArrayView> fields = OutputFields::splitKeepingEmpty(output, '\0');
    // Without this, output that stops right after an entry's fifth NUL would seem to have a sixth,
    // empty field and pass as complete.
    if (!fields.isEmpty() && fields.back().isEmpty())
        fields.removeLast(); // after the last NUL
    for (qsizetype first = 0; first + fieldCount <= fields.size(); first += fieldCount) {
        QList<QString> parts;
        for (qsizetype i = first; i < first + fieldCount; ++i)
            parts.append(QString::fromUtf8(fields[i]));
        const QString oid = parts[0].trimmed();
        if (oid.isEmpty())
            continue;
        ReflogEntry entry;
        entry.oid = oid;
        entry.shortOID = parts[1];
        entry.selector = parts[2];
        entry.commitSubject = parts[5];
        entry.date = OutputFields::dateFromSeconds(fields[first + 4]);
        const QString &subject = parts[3];
        // Only the first ": " splits: "commit (amend): Fix typo" gives the action "commit (amend)"
        // and the message "Fix typo". With none, the whole subject is the action and the message
        // stays empty.
        const qsizetype colon = subject.indexOf(QLatin1String(": "));
        if (colon >= 0) {
            entry.action = subject.first(colon);
            entry.message = subject.sliced(colon + 2);
        } else {
            entry.action = trimSpacesAndTabs(subject).toString();
        }
        entries.append(std::move(entry));
    }
    return entries;
}

} // namespace brindlemoor

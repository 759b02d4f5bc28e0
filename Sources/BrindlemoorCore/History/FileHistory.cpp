#include "History/FileHistory.h"

#include "History/HistoryLogStreamer.h"
#include "Platform/PathBytes.h"

#include <utility>

namespace brindlemoor {

namespace {

QByteArrayView trimmedLineBreaks(QByteArrayView field)
{
    while (!field.isEmpty() && (field.front() == '\n' || field.front() == '\r'))
        field = field.sliced(1);
    while (!field.isEmpty() && (field.back() == '\n' || field.back() == '\r'))
        field.chop(1);
    return field;
}

// A name-status code: a capital letter and an optional score ("M", "R100"). A commit id, which
// follows when a commit lists no file, is lower-case hexadecimal.
bool isStatusCode(QByteArrayView field)
{
    if (field.isEmpty() || field.size() > 5 || field.front() < 'A' || field.front() > 'Z')
        return false;
    for (const char c : field.sliced(1)) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Reads one NUL-ended field from the front of `rest`; the whole rest when no NUL follows.
QByteArrayView takeField(QByteArrayView &rest)
{
    const qsizetype nul = rest.indexOf('\0');
    const QByteArrayView field = nul < 0 ? rest : rest.first(nul);
    rest = nul < 0 ? QByteArrayView() : rest.sliced(nul + 1);
    return field;
}

// Takes the entries at the front of `rest` into `entries`. Unless `final`, an entry whose end has
// not arrived yet (a field still without its NUL, or no field yet after the header to say whether a
// status follows) stays in `rest` for more output.
void takeEntries(QByteArrayView &rest, QString &currentPath, bool final, QList<FileHistoryEntry> &entries)
{
    // Each commit is its eight header fields, then, after a line break, the status of the file and
    // its path, or its two paths for a rename or copy; all NUL-ended.
    for (;;) {
        while (!rest.isEmpty() && (rest.front() == '\n' || rest.front() == '\r'))
            rest = rest.sliced(1);
        if (rest.isEmpty())
            return;
        int fields = 0;
        const qsizetype end = CommitLogStreamer::findRecordEnd(rest, fields);
        if (end < 0 && !final)
            return;
        QByteArrayView after = end < 0 ? QByteArrayView() : rest.sliced(end + 1);

        QString status;
        QStringList paths;
        QByteArrayView afterStatus = after;
        const bool statusEnded = afterStatus.contains('\0');
        if (!final && !statusEnded)
            return;
        if (const QByteArrayView field = trimmedLineBreaks(takeField(afterStatus)); isStatusCode(field)) {
            status = QString::fromUtf8(field);
            const int pathCount = status.startsWith(QLatin1Char('R')) || status.startsWith(QLatin1Char('C')) ? 2 : 1;
            // Paths keep bytes that are not UTF-8, so a later command gets the same name back.
            for (int i = 0; i < pathCount; ++i) {
                if (!final && !afterStatus.contains('\0'))
                    return;
                if (afterStatus.isEmpty())
                    break;
                paths.append(decodePathBytes(takeField(afterStatus)));
            }
            after = afterStatus;
        }
        std::optional<CommitRecord> record = CommitLogStreamer::parseRecord(end < 0 ? rest : rest.first(end));
        rest = after;
        if (!record)
            continue;

        FileHistoryEntry entry{std::move(*record), currentPath, std::nullopt, status};
        if (paths.size() == 2 && entry.isRename()) {
            entry.oldPath = paths[0];
            entry.path = paths[1];
        } else if (!paths.isEmpty()) {
            entry.path = paths.back();
        }

        // Older commits know the file by its former name; a copy's source lives on separately.
        if (entry.oldPath && entry.status.startsWith(QLatin1Char('R')))
            currentPath = *entry.oldPath;
        else
            currentPath = entry.path;
        entries.append(std::move(entry));
    }
}

} // namespace

QList<FileHistoryEntry> FileHistoryParser::parse(const QByteArray &output, const QString &requestedPath)
{
    QList<FileHistoryEntry> entries;
    QString currentPath = requestedPath;
    QByteArrayView rest(output);
    takeEntries(rest, currentPath, true, entries);
    return entries;
}

FileHistoryParser::Streaming::Streaming(const QString &requestedPath) : m_currentPath(requestedPath) {}

void FileHistoryParser::Streaming::append(QByteArrayView bytes)
{
    m_pending.append(bytes);
    QByteArrayView rest(m_pending);
    takeEntries(rest, m_currentPath, false, m_entries);
    m_pending.remove(0, m_pending.size() - rest.size());
}

QList<FileHistoryEntry> FileHistoryParser::Streaming::finish()
{
    QByteArrayView rest(m_pending);
    takeEntries(rest, m_currentPath, true, m_entries);
    m_pending.clear();
    return std::exchange(m_entries, {});
}

} // namespace brindlemoor

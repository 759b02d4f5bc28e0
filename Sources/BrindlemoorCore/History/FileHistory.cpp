#include "History/FileHistory.h"

#include "History/HistoryLogStreamer.h"
#include "History/OutputFields.h"
#include "Platform/PathBytes.h"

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

bool beginsWithLetter(const QString &text)
{
    return !text.isEmpty() && text.front().isLetter();
}

} // namespace

QList<FileHistoryEntry> FileHistoryParser::parse(const QByteArray &output, const QString &requestedPath)
{
    QList<FileHistoryEntry> entries;
    QString currentPath = requestedPath;
    for (const QByteArrayView piece : OutputFields::splitKeepingEmpty(output, '\x1e')) {
        if (piece.isEmpty())
            continue;
        const QList<QByteArrayView> parts = OutputFields::splitKeepingEmpty(piece, '\0');
        std::optional<CommitRecord> record = CommitLogStreamer::parseRecord(parts.front());
        if (!record)
            continue;

        // Paths keep bytes that are not UTF-8, so a later command gets the same name back.
        QStringList fields;
        for (qsizetype i = 1; i < parts.size(); ++i)
            fields.append(decodePathBytes(trimmedLineBreaks(parts[i])));
        while (!fields.isEmpty() && fields.back().isEmpty())
            fields.removeLast();
        while (!fields.isEmpty() && fields.front().isEmpty())
            fields.removeFirst();

        FileHistoryEntry entry{std::move(*record), currentPath, std::nullopt, QString()};
        if (!fields.isEmpty() && beginsWithLetter(fields.front())) {
            entry.status = fields.front();
            if (entry.isRename()) {
                if (fields.size() >= 3) {
                    entry.oldPath = fields[1];
                    entry.path = fields[2];
                } else if (fields.size() == 2) {
                    entry.path = fields[1];
                }
            } else if (fields.size() >= 2) {
                entry.path = fields[1];
            }
        }

        // Older commits know the file by its former name; a copy's source lives on separately.
        if (entry.oldPath && entry.status.startsWith(QLatin1Char('R')))
            currentPath = *entry.oldPath;
        else
            currentPath = entry.path;
        entries.append(std::move(entry));
    }
    return entries;
}

} // namespace brindlemoor

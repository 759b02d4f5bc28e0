#pragma once
// The commits that touched one file, newest first, followed back through renames: each with the
// change status and the path the file had in that commit.

#include "History/CommitGraph.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

struct FileHistoryEntry {
    CommitRecord commit;
    QString path; // after the change
    std::optional<QString> oldPath; // before a rename or copy
    QString status; // as git prints it ("M", "A", "R100"); empty when the output had none

    [[nodiscard]] const QString &id() const { return commit.oid; }
    // Copies count as renames here.
    [[nodiscard]] bool isRename() const
    {
        return status.startsWith(QLatin1Char('R')) || status.startsWith(QLatin1Char('C'));
    }

    bool operator==(const FileHistoryEntry &) const = default;
};

namespace FileHistoryParser {
// The output of a log with the history's record format (CommitLogStreamer::logFormatArgument),
// -z and --name-status. Never fails: commits whose header does not parse are skipped.
[[nodiscard]] QList<FileHistoryEntry> parse(const QByteArray &output, const QString &requestedPath);

// The same parse fed as git writes: each entry is taken once its last field has arrived.
class Streaming final {
public:
    explicit Streaming(const QString &requestedPath);
    void append(QByteArrayView bytes);
    // The entries taken so far.
    [[nodiscard]] const QList<FileHistoryEntry> &entries() const { return m_entries; }
    // All entries, with what the end of the output completes.
    [[nodiscard]] QList<FileHistoryEntry> finish();

private:
    QByteArray m_pending;
    QString m_currentPath;
    QList<FileHistoryEntry> m_entries;
};
} // namespace FileHistoryParser

} // namespace brindlemoor

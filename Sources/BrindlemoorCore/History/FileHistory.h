#pragma once
// The commits that touched one file, newest first, followed back through renames: each with the
// change status and the path the file had in that commit.

#include "History/CommitGraph.h"

#include <QByteArray>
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
} // namespace FileHistoryParser

} // namespace brindlemoor

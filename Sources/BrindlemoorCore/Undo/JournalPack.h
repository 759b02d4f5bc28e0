#pragma once
// An undo step's payload pack: the journaled bytes of its working files, concatenated in one file
// written under a ".partial" name and renamed when complete; and the copy of one file back out of it.

#include "Process/FileDescriptor.h"
#include "Undo/UndoJournalRecord.h"

#include <QString>

#include <sys/types.h>

namespace brindlemoor {

struct JournalPackAppendResult {
    qint64 offset = 0;
    qint64 length = 0;
    QString sha256;
};

class JournalPackWriter final {
public:
    // Dropping a writer touches no file; only the descriptor is given back.
    explicit JournalPackWriter(QString finalPath);
    JournalPackWriter(const JournalPackWriter &) = delete;
    JournalPackWriter &operator=(const JournalPackWriter &) = delete;

    // "<id>.pack" becomes "<id>.pack.partial".
    [[nodiscard]] static QString partialPathFor(const QString &finalPath);

    [[nodiscard]] const QString &finalPath() const { return m_finalPath; }
    [[nodiscard]] const QString &partialPath() const { return m_partialPath; }
    [[nodiscard]] qint64 length() const { return m_length; }

    // Copies the file's bytes onto the end of the pack in 1 MiB chunks, hashing them on the way.
    JournalPackAppendResult append(const QString &sourcePath);
    // Flushes and renames the pack to its final name; a pack without bytes leaves no file.
    void finish();
    // Removes the partial file unless finish() was called. Never fails.
    void discardIfUnfinished();

private:
    int openWriter();

    QString m_finalPath;
    QString m_partialPath;
    FileDescriptor m_fd;
    qint64 m_length = 0;
    bool m_finished = false;
};

// Writes `length` bytes of the pack from `offset` into a new file at `destination`. Throws
// GitError::undoPreconditionFailed "Missing journal payload for <relativePath>" when the pack lacks them.
void copyJournalRange(const QString &packPath, qint64 offset, qint64 length, const QString &destination,
                      const QString &relativePath);

// Puts one snapshot back at root/relativePath: its bytes (through a temporary file and an atomic
// rename), its link, or its absence. The path is checked to stay inside `root`.
void restoreFileSnapshot(const FileUndoSnapshot &snapshot, const QString &root, const QString &packPath,
                         mode_t folderMode);

} // namespace brindlemoor

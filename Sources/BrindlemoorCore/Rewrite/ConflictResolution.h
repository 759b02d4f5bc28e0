#pragma once
// What the hunk-by-hunk conflict resolver reads and writes: the stages and versions of one conflicted
// path, git's three-way file merge of them, and the resolved content saved and staged as one
// undoable step.

#include "Concurrency/CancellationToken.h"
#include "Rewrite/MergeConflictDocument.h"
#include "Rewrite/RewriteContext.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace brindlemoor {

class ConflictResolution final {
public:
    static constexpr qsizetype mergeMarkerSize = 32;

    explicit ConflictResolution(RewriteContext parts) : m_parts(std::move(parts)) {}

    // Throws GitError::operationFailed when the path has no unmerged stage. A working file that is
    // missing, not a regular file or unreadable is absent, never an error.
    [[nodiscard]] ConflictFileVersions conflictVersions(const QString &path, const CancellationToken &token = {}) const;
    // git's merge of ours, base and theirs, run on copies in a private temporary folder that is
    // removed when the call ends.
    [[nodiscard]] MergeConflictDocument mergeConflictDocument(const ConflictFileVersions &versions,
                                                              const CancellationToken &token = {}) const;
    // Writes the content over the working file (a symbolic link there is replaced, not followed) and
    // stages it.
    UndoJournalingResult saveConflictResolution(const QString &path, const QByteArray &resolvedContent,
                                                const CancellationToken &token = {}) const;

    // The entries of `ls-files -u -z` output that name exactly `path`, in git's order.
    [[nodiscard]] static QList<ConflictStageEntry> parseStageList(QByteArrayView output, const QString &path);

private:
    [[nodiscard]] QList<ConflictStageEntry> stageEntries(const QString &path, const CancellationToken &token) const;

    RewriteContext m_parts;
};

} // namespace brindlemoor

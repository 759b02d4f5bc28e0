#pragma once
// Index writes: staging and unstaging whole files, untracking, settling conflicted files with one
// side, and staging, unstaging or discarding selected lines of one hunk.

#include "Concurrency/CancellationToken.h"
#include "Diff/DiffDocument.h"
#include "Diff/PatchStagingEngine.h"
#include "Repository/RepositoryTopic.h"
#include "Undo/UndoManagerEngine.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

class RepositoryStatus;

// The side a conflicted file is settled with: index stage 2 (ours) or 3 (theirs).
enum class ConflictResolutionSide { ours, theirs };

class RepositoryStaging final : private RepositoryTopic {
public:
    RepositoryStaging(const RepositoryCore &core, const RepositoryStatus &status)
        : RepositoryTopic(core), m_status(status)
    {
    }

    // Whole-file index writes under the mutation lock; an empty list runs nothing.
    void stageFile(const QString &path, const CancellationToken &token = {});
    void stageFiles(const QStringList &paths, const CancellationToken &token = {});
    void stageAll(const CancellationToken &token = {});
    // `originalPath` is the old name of a staged rename; both names go back to HEAD's state.
    void unstageFile(const QString &path, const std::optional<QString> &originalPath = std::nullopt,
                     const CancellationToken &token = {});
    void unstageFiles(const QStringList &paths, const CancellationToken &token = {});
    void unstageAll(const CancellationToken &token = {});
    // Removes the paths from the index only, as one undoable step.
    UndoJournalingResult untrackFiles(const QStringList &paths, const CancellationToken &token = {});

    // Takes one side for each path (removing it where that side deleted it), as one undoable step.
    void resolveConflict(const QStringList &paths, ConflictResolutionSide side, const CancellationToken &token = {});
    // The object id of the path's index entry, which a diff is read together with so that staging its
    // lines can be guarded; nothing when the index has no entry for it.
    [[nodiscard]] std::optional<QString> indexBlobOID(const QString &path, const CancellationToken &token = {}) const;
    // Applies the selected lines of one hunk to the index or the working tree. GitError::staleIndex
    // when the guarded index entry is no longer `expectedIndexBlobOID` or the patch does not apply.
    void stageOrUnstageLines(const DiffDocument &document, qint64 hunkIndex, const DiffLineSet &selectedLineIndices,
                             const std::optional<QString> &expectedIndexBlobOID,
                             const std::optional<QString> &overridePath, PatchStagingEngine::Mode mode,
                             const CancellationToken &token = {});

private:
    // Before the first commit there is no HEAD to restore the index from.
    [[nodiscard]] QStringList unstageCommand(const CancellationToken &token) const;

    const RepositoryStatus &m_status;
};

} // namespace brindlemoor

#pragma once
// Line staging: builds a one-hunk patch holding exactly the selected changes of a diff and applies it
// to the index (stage, unstage) or the working tree (discard) with one `git apply`, after checking
// that the index still holds what the diff was made from.

#include "Concurrency/CancellationToken.h"
#include "Diff/DiffDocument.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace brindlemoor {

class CommonDirCoordinator;
class GitRunner;
struct RepositoryContext;

namespace PatchStagingEngine {

enum class Mode {
    stage,   // the working-tree diff, applied to the index
    unstage, // the staged diff, applied to the index in reverse
    discard, // the working-tree diff, applied to the working tree in reverse
};

// The header lines of a file section as the diff holds them, each ended by a line feed, and
// whether they name the paths ("--- " and "+++ " lines), which a section without text hunks lacks.
struct PatchFileHeader {
    QByteArray bytes;
    bool hasPathLines = false;
    bool isSymbolicLink = false; // either side has the mode of a symbolic link
};
[[nodiscard]] PatchFileHeader fileHeader(const DiffDocument &document, const DiffFileDescriptor &file);

// The patch of the selected lines (indices into `document.lines`) of one hunk; of all its lines for a
// symbolic link, which is never changed by line. Throws GitError::invalidPatch for a hunk index out
// of range or a selection without a changed line.
[[nodiscard]] QByteArray buildPatch(const DiffDocument &document, qint64 hunkIndex,
                                    const DiffLineSet &selectedLineIndices, Mode mode);

// Builds the patch and applies it while holding the common git directory's mutation slot. `path`
// of the guard is `overridePath` when given, else the hunk's file's display path.
void applyLineSelection(const DiffDocument &document, qint64 hunkIndex, const DiffLineSet &selectedLineIndices,
                        const std::optional<QString> &expectedIndexBlobOID,
                        const std::optional<QString> &overridePath, Mode mode, const RepositoryContext &context,
                        CommonDirCoordinator &coordinator, const GitRunner &runner,
                        const CancellationToken &token = {});

// The index guard and the apply of a ready patch; the caller holds the mutation slot. git applies a
// patch whole or not at all: GitError::staleIndex when the index moved on or git refuses the patch
// (nothing was changed then), else the runner's errors of the apply.
void applyPatchUnlocked(const QByteArray &patch, const QString &path,
                        const std::optional<QString> &expectedIndexBlobOID, Mode mode,
                        const RepositoryContext &context, const GitRunner &runner,
                        const CancellationToken &token = {});

// The object id of the path's first index entry, or nothing when it has none.
[[nodiscard]] std::optional<QString> currentIndexBlobOID(const QString &path, const RepositoryContext &context,
                                                         const GitRunner &runner,
                                                         const CancellationToken &token = {});

} // namespace PatchStagingEngine

} // namespace brindlemoor

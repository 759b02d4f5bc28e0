#pragma once
// Cuts chosen whole hunks of one file out of a parsed diff as a patch that applies to the side the
// diff was taken from; the partial stash builds its entry from it.

#include "Diff/DiffDocument.h"

#include <QByteArray>
#include <QList>

namespace brindlemoor {

// Throws GitError::invalidPatch for an empty, out-of-range, multi-file or binary selection, a diff
// cut at its read limit, and a file section without text hunks.
[[nodiscard]] QByteArray wholeHunkPatch(const DiffDocument &document, const QList<qint64> &hunkIndices);

} // namespace brindlemoor

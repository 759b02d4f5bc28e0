#pragma once
// The stash entry of a partial stash: whole hunks of one file assembled in a temporary index with
// commit-tree and recorded with stash store, so the index and working tree stay untouched until
// the stash topic takes the hunks out.

#include "Concurrency/CancellationToken.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace brindlemoor {

class CommonDirCoordinator;
struct RepositoryCore;
struct RepositoryContext;

namespace PartialStash {

// Records `patch` (whole hunks of `paths`, from the staged diff when `staged`) as a new stash entry
// and returns its commit id, once it is sure the hunks can be reverse-applied. The caller holds the
// mutation slot. GitError::operationFailed before the first commit, invalidPatch for hunks without
// changes, staleIndex when they no longer come out.
[[nodiscard]] QString recordEntry(const RepositoryCore &core, const QByteArray &patch, const QStringList &paths,
                                  bool staged, const QString &message, const CancellationToken &token);

// Deletes temporary index files that a crashed run left in the worktree's git directory; takes the
// mutation slot so a partial stash running in another window keeps its file.
void removeStaleIndexes(const RepositoryContext &context, CommonDirCoordinator &coordinator);

} // namespace PartialStash

} // namespace brindlemoor

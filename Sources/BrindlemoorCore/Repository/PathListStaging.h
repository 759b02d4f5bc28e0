#pragma once
// Stages a long list of paths with the result "git add" would give for it, in time that grows with
// the list: "git add" matches every path against every other, so 40,000 paths take it a minute.
// Plain files and deletions go to "git update-index"; what only "add" decides alike (folders,
// ignored files, paths that name nothing in the index, nested repositories) still goes to "add".

#include "Concurrency/CancellationToken.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"

#include <QStringList>

namespace brindlemoor::PathListStaging {

// Under this many paths "git add" alone is as fast, so the list goes to it as it stands.
inline constexpr qsizetype shortListLimit = 256;

// The caller holds the mutation lock. Failures throw GitError as "git add" would have failed; when
// "add" stages what it can and refuses ignored paths, the rest is staged before its error is thrown.
void stage(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths,
           const CancellationToken &token = {});

// The same, choosing "git add" for lists under `shortListLimit`.
void stageList(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths,
               const CancellationToken &token = {});

} // namespace brindlemoor::PathListStaging

#pragma once
// Index writes of long path lists with the result of the porcelain command for the same list, in
// time that grows with the list: "add", "restore", "rm" and "checkout" match every path against every
// other, so 40,000 paths take them a minute. Plain files and deletions go to "git update-index" (or
// "checkout-index"); what only the porcelain decides alike (folders, ignored files, paths that name
// nothing in the index, nested repositories, sparse checkouts) still goes to the porcelain command.

#include "Concurrency/CancellationToken.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"

#include <QStringList>

namespace brindlemoor::PathListStaging {

// Under this many paths the porcelain command alone is as fast, so the list goes to it as it stands.
inline constexpr qsizetype shortListLimit = 256;

// The caller holds the mutation lock. Failures throw GitError as "git add" would have failed; when
// "add" stages what it can and refuses ignored paths, the rest is staged before its error is thrown.
void stage(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths,
           const CancellationToken &token = {});

// The same, choosing "git add" for lists under `shortListLimit`.
void stageList(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths,
               const CancellationToken &token = {});

// Each of the following likewise: the caller holds the lock, and it fails as its porcelain command.
// As "git restore --staged" (`hasHead`) or "git rm --cached" (before the first commit, which goes to
// that command as it stands) of the paths: each back to HEAD's entry, or out of the index where HEAD
// has none.
void unstage(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths, bool hasHead,
             const CancellationToken &token = {});

// As "git rm --cached -f" of the paths: out of the index, the files kept.
void untrack(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths,
             const CancellationToken &token = {});

// As "git checkout --ours" (`stage` 2) or "--theirs" (3) of the paths: each unmerged path's version of
// that side is written to the working tree, the index left as it is.
void checkoutSide(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths, int stage,
                  const CancellationToken &token = {});

// The same three, each giving lists under `shortListLimit` to its porcelain command as they stand.
void unstageList(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths, bool hasHead,
                 const CancellationToken &token = {});
void untrackList(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths,
                 const CancellationToken &token = {});
void checkoutSideList(const GitRunner &runner, const RepositoryContext &context, const QStringList &paths, int stage,
                      const CancellationToken &token = {});

} // namespace brindlemoor::PathListStaging

#pragma once
// Small helpers of the repository service's index and working-copy writes: runs that hand git a
// path list on standard input, and file-system errors with the path they concern.

#include "Concurrency/CancellationToken.h"
#include "Git/GitCommandResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace brindlemoor {

class GitRunner;

namespace RepositoryWriteSupport {

// The NUL-terminated bytes of each path, as "--pathspec-file-nul" reads them.
[[nodiscard]] QByteArray nulSeparatedPaths(const QStringList &paths);

// A transcript-logged write that reads its paths from standard input ("--pathspec-from-file=-",
// "--pathspec-file-nul" follow `arguments`), so no list is too long for one command line.
GitCommandResult runWriteWithPathsOnStdin(const GitRunner &runner, const QString &worktreeRoot,
                                          const QStringList &arguments, const QStringList &paths,
                                          bool literalPathspecs, const CancellationToken &token);

// Splits `paths` into runs whose path bytes stay under `maxBytes` each (at least one path per run),
// for the commands that cannot read paths from standard input.
[[nodiscard]] QList<QStringList> batchesOfPaths(const QStringList &paths, qsizetype maxBytes);

// Throws std::filesystem::filesystem_error for `errorNumber`, naming `path`.
[[noreturn]] void throwFileError(const char *what, const QString &path, int errorNumber);

} // namespace RepositoryWriteSupport

} // namespace brindlemoor

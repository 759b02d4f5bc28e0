#pragma once
// The start-up check of the runner's own git: its `--version` text, refused when older than the
// version the caller names.

#include "Concurrency/CancellationToken.h"

#include <QString>

namespace brindlemoor {

class GitRunner;

// Returns git's trimmed `--version` text. Throws GitError (executableNotFound, commandFailed,
// timedOut, unsupportedGitVersion), CancelledError, or ProcessLaunchError.
QString validateGitVersion(const GitRunner &runner, int minimumMajor, int minimumMinor,
                           const CancellationToken &token = {});

} // namespace brindlemoor

#pragma once
// Whether a worktree's index holds a submodule that its `.gitmodules` names, asked without listing
// the whole index: what decides whether a submodule status has anything to say; and that status.

#include "Concurrency/CancellationToken.h"
#include "Git/GitCommandResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace brindlemoor {

class GitRunner;

namespace GitlinkProbe {

// The paths `.gitmodules` gives its submodules ("submodule.<name>.path"), in file order; none when
// the file is missing or unreadable.
[[nodiscard]] QStringList gitmodulesPaths(const GitRunner &runner, const QString &worktreeRoot,
                                          const CancellationToken &token = {});

// Whether the index holds a gitlink (mode 160000) at one of `paths`. Only those paths are listed, so
// a large index costs its read, not its printing. No paths: none.
[[nodiscard]] bool indexHoldsGitlink(const GitRunner &runner, const QString &worktreeRoot, const QStringList &paths,
                                     const CancellationToken &token = {});

// "git submodule status" with `configuration` ("-c" pairs) in front: the builtin the shell script
// hands its work to, which prints the same lines without the script's own processes, and the
// script where the builtin will not answer.
[[nodiscard]] GitCommandResult submoduleStatus(const GitRunner &runner, const QString &worktreeRoot,
                                               const QStringList &configuration, const CancellationToken &token = {});

// Whether "ls-files --stage -z" output lists an entry of mode 160000.
[[nodiscard]] bool listsGitlink(const QByteArray &listing);

} // namespace GitlinkProbe

} // namespace brindlemoor

// Resetting the current branch as one undoable step, and adding and removing linked worktrees.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"
#include "Undo/UndoManagerEngine.h"

#include <algorithm>

namespace brindlemoor {

QString GitRepositoryService::rawValue(ResetMode mode)
{
    switch (mode) {
    case ResetMode::soft:
        return QStringLiteral("--soft");
    case ResetMode::mixed:
        return QStringLiteral("--mixed");
    case ResetMode::hard:
        break;
    }
    return QStringLiteral("--hard");
}

std::optional<GitRepositoryService::ResetMode> GitRepositoryService::resetModeFromRawValue(const QString &raw)
{
    for (const ResetMode mode : {ResetMode::soft, ResetMode::mixed, ResetMode::hard}) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

UndoJournalingResult GitRepositoryService::reset(const QString &target, ResetMode mode,
                                                 const CancellationToken &token)
{
    const QString checkedTarget = validateOptionSafeRef(target, QStringLiteral("reset target"));
    const std::optional<QString> current = currentBranchFullRef(token);

    QStringList files;
    if (mode == ResetMode::hard) {
        // Everything tracked that the reset overwrites: local changes, and whatever differs
        // between HEAD and the target. Untracked files are left alone by git, so not journaled.
        for (const WorkingTreeEntry &entry : status(false, token).entries) {
            if (entry.isUntracked)
                continue;
            files.append(entry.path);
            // The source of a staged rename comes back too; undo must know it was absent.
            if (entry.originalPath)
                files.append(*entry.originalPath);
        }
        const GitCommandResult differing =
            runRead({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z"),
                     QStringLiteral("--end-of-options"), checkedTarget, QStringLiteral("HEAD"), QStringLiteral("--")},
                    true, token);
        files.append(splitNullTerminated(differing.stdoutBytes));
        files.removeDuplicates();
        std::sort(files.begin(), files.end());
    }

    UndoableMutationRequest request;
    request.label = QStringLiteral("Reset ") + rawValue(mode) + QStringLiteral(" to ") + checkedTarget;
    request.affectedRefs = {current.value_or(QStringLiteral("HEAD"))};
    request.affectedFiles = files;
    request.captureIndexTree = true;
    request.token = token;
    return journaledWrite(std::move(request),
                          {QStringLiteral("reset"), rawValue(mode), checkedTarget, QStringLiteral("--")});
}

void GitRepositoryService::addWorktree(const QString &path, const QString &branch, bool createBranch,
                                       const CancellationToken &token)
{
    validateBranchName(branch, token);
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    if (createBranch) {
        runWrite({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-b"), branch,
                  QStringLiteral("--"), path},
                 false, token);
    } else {
        runWrite({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--"), path, branch}, false,
                 token);
    }
}

void GitRepositoryService::removeWorktree(const QString &path, bool force, const CancellationToken &token)
{
    QStringList arguments{QStringLiteral("worktree"), QStringLiteral("remove")};
    if (force)
        arguments.append(QStringLiteral("--force"));
    arguments << QStringLiteral("--") << path;
    const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
    runWrite(arguments, false, token);
}

} // namespace brindlemoor

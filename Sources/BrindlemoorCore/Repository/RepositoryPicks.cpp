// Cherry-pick and revert of one commit, each all or nothing as one undoable step.

#include "Repository/GitRepositoryService.h"

#include "Git/GitRunner.h"
#include "Undo/UndoManagerEngine.h"

#include <QFileInfo>

namespace brindlemoor {

namespace {

// A cherry-pick or revert, single or a sequence, that is stopped in this worktree. Both kinds share
// git's sequencer, so either one's abort would end the other.
bool pickOrRevertInProgress(const RepositoryContext &context)
{
    for (const char *name : {"CHERRY_PICK_HEAD", "REVERT_HEAD", "sequencer"}) {
        if (QFileInfo(context.gitDir + QLatin1Char('/') + QLatin1String(name)).exists())
            return true;
    }
    return false;
}

// The files the commit changes are the ones a pick or revert of it can write. Journaling them lets
// undo put the working tree back along with the index, rather than leave the change as local edits.
QStringList filesChangedBy(const GitCommandResult &probe)
{
    if (!probe.succeeded())
        return {};
    QStringList files = GitRepositoryService::splitNullTerminated(probe.stdoutBytes);
    files.removeDuplicates();
    files.sort();
    return files;
}

} // namespace

UndoJournalingResult GitRepositoryService::cherryPick(const QString &oid, const CancellationToken &token)
{
    return applyCommitStep(oid, false, token);
}

UndoJournalingResult GitRepositoryService::revertCommit(const QString &oid, const CancellationToken &token)
{
    return applyCommitStep(oid, true, token);
}

UndoJournalingResult GitRepositoryService::applyCommitStep(const QString &oid, bool revert,
                                                           const CancellationToken &token)
{
    const QString commit = validateOptionSafeRef(oid, QStringLiteral("commit"));
    const std::optional<QString> current = currentBranchFullRef(token);

    UndoableMutationRequest request;
    request.label = (revert ? QStringLiteral("Revert ") : QStringLiteral("Cherry-pick ")) + commit.left(7);
    request.affectedRefs = {current.value_or(QStringLiteral("HEAD"))};
    request.captureIndexTree = true;
    request.affectedFiles = filesChangedBy(
        runRead({QStringLiteral("diff-tree"), QStringLiteral("-r"), QStringLiteral("-z"), QStringLiteral("--name-only"),
                 QStringLiteral("--no-commit-id"), QStringLiteral("--no-renames"), QStringLiteral("--root"),
                 QStringLiteral("--end-of-options"), commit, QStringLiteral("--")},
                true, token));
    request.token = token;

    const QString command = revert ? QStringLiteral("revert") : QStringLiteral("cherry-pick");
    QStringList arguments{command};
    if (revert)
        arguments.append(QStringLiteral("--no-edit"));
    arguments.append(commit);

    return m_undoEngine
        ->performUndoableMutation(request, m_context, *m_coordinator,
                                  [&] {
                                      // Checked inside the slot, so nothing can start a sequence in between.
                                      const bool alreadyStopped = pickOrRevertInProgress(m_context);
                                      try {
                                          (void)runWrite(arguments, false, token);
                                      } catch (...) {
                                          // Only our own half-done pick is aborted; one the user left
                                          // stopped earlier stays as it was.
                                          if (!alreadyStopped) {
                                              try {
                                                  (void)runWrite({command, QStringLiteral("--abort")}, true, {});
                                              } catch (...) {
                                                  // The first error is the one that counts.
                                              }
                                          }
                                          throw;
                                      }
                                  })
        .journal;
}

} // namespace brindlemoor

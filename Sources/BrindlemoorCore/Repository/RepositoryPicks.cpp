#include "Repository/RepositoryPicks.h"

#include "Git/GitOutputParsers.h"
#include "Repository/RepositoryCore.h"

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

} // namespace

UndoJournalingResult RepositoryPicks::cherryPick(const QString &oid, const CancellationToken &token)
{
    return applyCommitStep(oid, false, token);
}

UndoJournalingResult RepositoryPicks::revertCommit(const QString &oid, const CancellationToken &token)
{
    return applyCommitStep(oid, true, token);
}

UndoJournalingResult RepositoryPicks::applyCommitStep(const QString &oid, bool revert, const CancellationToken &token)
{
    const QString commit = GitOutputParsers::validateOptionSafeRef(oid, QStringLiteral("commit"));
    const std::optional<QString> current = m_core.currentBranchFullRef(token);
    // The files the commit changes are the ones a pick or revert of it can write. Journaling them
    // lets undo put the working tree back along with the index, rather than leave the change as
    // local edits.
    const GitCommandResult changed =
        m_core.run({QStringLiteral("diff-tree"), QStringLiteral("-r"), QStringLiteral("-z"),
                    QStringLiteral("--name-only"), QStringLiteral("--no-commit-id"), QStringLiteral("--no-renames"),
                    QStringLiteral("--root"), QStringLiteral("--end-of-options"), commit, QStringLiteral("--")},
                   GitRunOptions::probe(token));

    UndoableMutationRequest request;
    request.label = (revert ? QStringLiteral("Revert ") : QStringLiteral("Cherry-pick ")) + commit.left(7);
    request.affectedRefs = {current.value_or(QStringLiteral("HEAD"))};
    request.captureIndexTree = true;
    if (changed.succeeded()) {
        request.affectedFiles = GitOutputParsers::splitNullTerminated(changed.stdoutBytes);
        request.affectedFiles.removeDuplicates();
        request.affectedFiles.sort();
    }
    request.token = token;

    const QString command = revert ? QStringLiteral("revert") : QStringLiteral("cherry-pick");
    QStringList arguments{command};
    if (revert)
        arguments.append(QStringLiteral("--no-edit"));
    arguments.append(commit);

    return m_core
        .undoable(request,
                  [&] {
                      // Checked inside the slot, so nothing can start a sequence in between.
                      const bool alreadyStopped = pickOrRevertInProgress(m_core.context);
                      try {
                          (void)m_core.run(arguments, GitRunOptions::write(token));
                      } catch (...) {
                          // Passed on after the clean-up. Only our own half-done pick is aborted;
                          // one the user left stopped earlier stays as it was.
                          if (!alreadyStopped) {
                              try {
                                  (void)m_core.run({command, QStringLiteral("--abort")},
                                                   GitRunOptions::write().allowingFailure());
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

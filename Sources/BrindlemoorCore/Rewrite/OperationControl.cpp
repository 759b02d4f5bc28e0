/*
 * Drives a git operation that stopped half way to its next stop or its end. Continue, skip and
 * abort first demand that an operation is in progress. Continue and skip then share one path,
 * which runs git without an editor, as an undoable step when a branch is known, and compares the
 * state found afterwards with the one found before. The exit code alone does not decide the
 * outcome, since git also exits non-zero when it stops on conflicts. The rebase work folder is
 * removed once no operation remains.
 */
#include "Rewrite/OperationControl.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitOutputParsers.h"
#include "Git/GitStatusParser.h"
#include "Repository/GitRepositoryService.h"
#include "Rewrite/InteractiveRebasePlanner.h"

namespace brindlemoor {

namespace {

// continueOperation counts its paths to choose a message, so a path reported twice must count
// once.
QStringList sortedUnique(QStringList paths)
{
    paths.removeDuplicates();
    paths.sort();
    return paths;
}

} // namespace

GitEnvironment nonInteractiveEditorEnvironment(const std::optional<QString> &sequenceEditor,
                                               const std::optional<QString> &sequenceTodo)
{
    using InteractiveRebasePlanner::shellQuote;
    // Keeps a merge from opening an editor for its commit message.
    GitEnvironment environment{{QStringLiteral("GIT_MERGE_AUTOEDIT"), QStringLiteral("no")}};
    if (!sequenceEditor) {
        // The command "true" succeeds without touching the message file, so git goes on with the
        // message it prepared.
        environment[QStringLiteral("GIT_EDITOR")] = QStringLiteral("true");
        if (sequenceTodo)
            environment[QStringLiteral("GIT_SEQUENCE_EDITOR")] = QStringLiteral("cp ") + shellQuote(*sequenceTodo);
        return environment;
    }
    const QString helper = shellQuote(*sequenceEditor);
    environment[QStringLiteral("GIT_EDITOR")] = helper + QStringLiteral(" --accept");
    if (sequenceTodo) {
        environment[QStringLiteral("GIT_SEQUENCE_EDITOR")] = helper + QStringLiteral(" --sequence");
        // This is a plain value and not part of a shell command, so the path goes in unquoted.
        environment[QStringLiteral("BRINDLEMOOR_SEQUENCE_TODO")] = *sequenceTodo;
    }
    return environment;
}

RepositoryOperationOutcome judgeOperationRun(const GitCommandResult &result,
                                             const std::optional<RepositoryOperationState> &after,
                                             const std::optional<RepositoryOperationState> &previous)
{
    // With nothing left in progress, the exit code tells a finished run from one that failed
    // outright.
    if (!after) {
        if (result.succeeded())
            return RepositoryOperationCompleted{};
        throw GitError::commandFailed(result);
    }
    // A failed run that moved on (a new stop, another step) is a stop for the user to handle; one that
    // left everything where it was is an error.
    if (!result.succeeded() && previous && *previous == *after)
        throw GitError::commandFailed(result);
    // Also reached by a successful run that leaves an operation in progress, and by a failed one
    // with no previous state, such as a fresh merge that hit conflicts.
    return RepositoryOperationStopped{*after};
}

// The mailbox case leaves the switch for the shared return, so a new kind needs its own case or it
// would be run as "am".
QString operationSubcommand(RepositoryOperationKind kind)
{
    switch (kind) {
    case RepositoryOperationKind::merge:
        return QStringLiteral("merge");
    case RepositoryOperationKind::rebase:
        return QStringLiteral("rebase");
    case RepositoryOperationKind::cherryPick:
        return QStringLiteral("cherry-pick");
    case RepositoryOperationKind::revert:
        return QStringLiteral("revert");
    case RepositoryOperationKind::applyMailbox:
        break;
    }
    return QStringLiteral("am");
}

GitEnvironment OperationControl::nonInteractiveEditorEnvironment(const std::optional<QString> &sequenceTodo) const
{
    // The qualifier is needed: inside the class the plain name finds this one-argument member,
    // which hides the free function.
    return brindlemoor::nonInteractiveEditorEnvironment(m_parts.sequenceEditor, sequenceTodo);
}

// The state returned here later serves as the "previous" one when the run is judged, so callers
// must fetch it before they start git.
RepositoryOperationState OperationControl::requireOperation() const
{
    const std::optional<RepositoryOperationState> state = operationState();
    if (!state)
        throw GitError::operationFailed(QStringLiteral("No merge, rebase, cherry-pick or revert is in progress."));
    return *state;
}

RepositoryOperationOutcome OperationControl::continueOperation(const CancellationToken &token) const
{
    const RepositoryOperationState state = requireOperation();
    // Checked before git runs, so unresolved files give a message that names the file or the
    // number of files, and no undo step is started.
    const QStringList unmerged = unmergedPaths(token);
    if (unmerged.size() == 1) {
        throw GitError::operationFailed(QStringLiteral("Resolve and mark '") + unmerged.first() +
                                        QStringLiteral("' as resolved before continuing."));
    }
    if (unmerged.size() > 1) {
        throw GitError::operationFailed(QStringLiteral("Resolve and mark %1 files as resolved before continuing.")
                                            .arg(unmerged.size()));
    }
    // Committing ends a stopped merge and, unlike "merge --continue", takes "--no-edit".
    const QStringList arguments = state.kind == RepositoryOperationKind::merge
                                      ? QStringList{QStringLiteral("commit"), QStringLiteral("--no-edit")}
                                      : QStringList{operationSubcommand(state.kind), QStringLiteral("--continue")};
    // No affected files are named here, unlike in a skip or an abort, which throw away changes to
    // tracked files.
    return runStep(state, arguments, QStringLiteral("Continue ") + displayName(state.kind), {}, token);
}

RepositoryOperationOutcome OperationControl::skipOperation(const CancellationToken &token) const
{
    const RepositoryOperationState state = requireOperation();
    // Git's merge has no "--skip", so this kind is turned away before a command is built.
    if (state.kind == RepositoryOperationKind::merge)
        throw GitError::operationFailed(QStringLiteral("A merge cannot be skipped; continue or abort it instead."));
    const QString label = QStringLiteral("Skip ") + displayName(state.kind) + QStringLiteral(" step");
    return runStep(state, {operationSubcommand(state.kind), QStringLiteral("--skip")}, label,
                   trackedDirtyPaths(token), token);
}

void OperationControl::abortOperation(const CancellationToken &token) const
{
    const RepositoryOperationState state = requireOperation();
    UndoableMutationRequest request;
    request.label = QStringLiteral("Abort ") + displayName(state.kind);
    // Collected before the run, because the abort resets these files and they would no longer show
    // as changed afterwards.
    request.affectedFiles = trackedDirtyPaths(token);
    request.recoverFilesToSeparateDirectoryOnUndo = true;
    request.token = token;
    const QStringList arguments{operationSubcommand(state.kind), QStringLiteral("--abort")};
    // Unlike runStep, this does not allow failure: an abort has no further stop to judge. An
    // exception here skips both steps below.
    const auto done = m_parts.journaled(request, [&] { (void)m_parts.git(arguments, GitRunOptions::write(token)); });
    m_parts.discardIfHollow(done.journal);
    cleanupRebaseWorkDirIfDone();
}

RepositoryOperationOutcome OperationControl::runStep(const RepositoryOperationState &state,
                                                     const QStringList &arguments, const QString &label,
                                                     const QStringList &affectedFiles,
                                                     const CancellationToken &token) const
{
    const GitRunOptions options =
        GitRunOptions::write(token).allowingFailure().withEnvironment(nonInteractiveEditorEnvironment(std::nullopt));
    // Worked out from the state before the run; afterwards the operation may be over.
    const std::optional<QString> ref = affectedRef(state, token);
    GitCommandResult result;
    if (ref) {
        UndoableMutationRequest request;
        request.label = label;
        request.affectedRefs = {*ref};
        request.affectedFiles = affectedFiles;
        request.checkoutRestoredRefOnUndo = *ref;
        request.recoverFilesToSeparateDirectoryOnUndo = true;
        request.token = token;
        auto done = m_parts.journaled(request, [&] { return m_parts.git(arguments, options); });
        result = std::move(done.result);
        m_parts.discardIfHollow(done.journal);
    } else {
        // No branch to restore on undo (a detached HEAD): the step is serialised but not journaled.
        const CommonDirCoordinator::MutationLock lock = m_parts.coordinator->lockMutation();
        // The lock lasts until the end of this block, so judging and cleaning up happen after it
        // is released.
        result = m_parts.git(arguments, options);
    }

    try {
        const RepositoryOperationOutcome judged = outcome(result, state);
        cleanupRebaseWorkDirIfDone();
        return judged;
    } catch (...) {
        // A failure that ended the operation leaves the work folder with nothing to serve.
        cleanupRebaseWorkDirIfDone();
        throw;
    }
}

std::optional<QString> OperationControl::affectedRef(const RepositoryOperationState &state,
                                                     const CancellationToken &token) const
{
    // HEAD is detached while a rebase runs, so asking for the checked-out branch would find none;
    // the rebase's own record of the branch is used instead.
    if (state.kind == RepositoryOperationKind::rebase)
        return state.headName;
    return m_parts.currentBranchFullRef(token);
}

RepositoryOperationOutcome OperationControl::outcome(const GitCommandResult &result,
                                                     const std::optional<RepositoryOperationState> &previous) const
{
    // The state is detected at this moment, so this must be called after the run has ended and
    // before another one starts.
    return judgeOperationRun(result, operationState(), previous);
}

QStringList OperationControl::unmergedPaths(const CancellationToken &token) const
{
    // The filter U keeps unmerged paths only. With "-z" the names are separated by zero bytes, so
    // spaces and line breaks in a name do not split it.
    const GitCommandResult result =
        m_parts.git({QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("diff"),
                     QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U"), QStringLiteral("-z")},
                    GitRunOptions::probe(token));
    return sortedUnique(GitOutputParsers::splitNullTerminated(result.stdoutBytes));
}

QStringList OperationControl::trackedDirtyPaths(const CancellationToken &token) const
{
    QStringList paths;
    for (const WorkingTreeEntry &entry : m_parts.service->status().status(false, token).entries) {
        // Untracked files are left out: the list stands for the tracked changes that a skip or an
        // abort would reset.
        if (!entry.isUntracked)
            paths.append(entry.path);
    }
    return sortedUnique(paths);
}

void OperationControl::cleanupRebaseWorkDirIfDone() const noexcept
{
    // Any operation in progress keeps the folder, not just a rebase.
    if (operationState())
        return;
    RewriteFiles::removeFolder(rebaseWorkFolder());
}

QString OperationControl::rebaseWorkFolder() const
{
    // Built on the same git directory in which operationState looks for the operation, not on the
    // common one.
    return m_parts.context.gitDir + QLatin1Char('/') + QLatin1String(workFolderName);
}

} // namespace brindlemoor

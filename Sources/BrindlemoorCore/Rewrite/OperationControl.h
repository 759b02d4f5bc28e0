#pragma once
// A merge, rebase, cherry-pick, revert or mailbox apply that stopped half way: which one is in
// progress, its continue, skip and abort as undoable steps, how a run's result is judged, and the
// editor environment that keeps every history-rewriting git run from opening an editor.

#include "Concurrency/CancellationToken.h"
#include "Git/GitCommandResult.h"
#include "Git/GitEnvironment.h"
#include "Git/RepositoryOperationState.h"
#include "Rewrite/RewriteContext.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

// The environment for one rewriting run. With the helper, git hands it the todo list ("--sequence")
// and every message ("--accept"); without it, a copy command and "true" do the same.
[[nodiscard]] GitEnvironment nonInteractiveEditorEnvironment(const std::optional<QString> &sequenceEditor,
                                                             const std::optional<QString> &sequenceTodo);

// What a run that can stop half way came to: `after` and `previous` are the operation states after
// and before it. Throws GitError::commandFailed for a failure that left nothing in progress or left
// the operation exactly where it was.
[[nodiscard]] RepositoryOperationOutcome judgeOperationRun(const GitCommandResult &result,
                                                           const std::optional<RepositoryOperationState> &after,
                                                           const std::optional<RepositoryOperationState> &previous);

// git's subcommand for continue, skip and abort of each kind.
[[nodiscard]] QString operationSubcommand(RepositoryOperationKind kind);

class OperationControl final {
public:
    static constexpr const char *workFolderName = "brindlemoor-rebase";

    explicit OperationControl(RewriteContext parts) : m_parts(std::move(parts)) {}

    [[nodiscard]] std::optional<RepositoryOperationState> operationState() const { return m_parts.operationState(); }
    [[nodiscard]] GitEnvironment nonInteractiveEditorEnvironment(const std::optional<QString> &sequenceTodo) const;

    RepositoryOperationOutcome continueOperation(const CancellationToken &token = {}) const;
    RepositoryOperationOutcome skipOperation(const CancellationToken &token = {}) const;
    void abortOperation(const CancellationToken &token = {}) const;

    // Detects the state after the run and judges it (judgeOperationRun).
    [[nodiscard]] RepositoryOperationOutcome outcome(const GitCommandResult &result,
                                                     const std::optional<RepositoryOperationState> &previous) const;
    // Sorted, without duplicates.
    [[nodiscard]] QStringList unmergedPaths(const CancellationToken &token = {}) const;
    [[nodiscard]] QStringList trackedDirtyPaths(const CancellationToken &token = {}) const;
    // Removes the interactive-rebase work folders once nothing is in progress; never fails.
    void cleanupRebaseWorkDirIfDone() const noexcept;
    [[nodiscard]] QString rebaseWorkFolder() const;

private:
    // The branch a continue or skip changes: a rebase's head name, else the checked-out branch.
    [[nodiscard]] std::optional<QString> affectedRef(const RepositoryOperationState &state,
                                                     const CancellationToken &token) const;
    RepositoryOperationOutcome runStep(const RepositoryOperationState &state, const QStringList &arguments,
                                       const QString &label, const QStringList &affectedFiles,
                                       const CancellationToken &token) const;
    [[nodiscard]] RepositoryOperationState requireOperation() const;

    RewriteContext m_parts;
};

} // namespace brindlemoor

#pragma once
// Interactive rebase of the checked-out branch: the range that starts at a chosen commit, and the run
// of an edited plan as one undoable step, with the todo list and messages handed to git through a
// work folder in the git directory.

#include "Concurrency/CancellationToken.h"
#include "Git/RepositoryOperationState.h"
#include "Rewrite/InteractiveRebasePlanner.h"
#include "Rewrite/OperationControl.h"
#include "Rewrite/RewriteContext.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace brindlemoor {

class InteractiveRebase final {
public:
    static constexpr const char *logFormat = "--format=%H%x1f%h%x1f%an%x1f%at%x1f%s%x1f%B%x1e";
    static constexpr const char *todoFileName = "git-rebase-todo.brindlemoor";

    explicit InteractiveRebase(RewriteContext parts) : m_parts(parts), m_operations(std::move(parts)) {}

    // The chosen commit and every later one up to HEAD, oldest first. Refuses while an operation is
    // in progress, on a detached HEAD, for a commit not on the branch and across merge commits.
    [[nodiscard]] InteractiveRebaseRange interactiveRebaseRange(const QString &commit,
                                                                const CancellationToken &token = {}) const;
    // Runs the plan after checking that the branch is still where the range was taken.
    RepositoryOperationOutcome interactiveRebase(const InteractiveRebaseRange &range,
                                                 const QList<InteractiveRebaseStep> &steps,
                                                 const CancellationToken &token = {}) const;

    // The records of the log run in output order. Throws GitError::operationFailed for a record that
    // does not split into its six fields, so no commit silently drops out of a range.
    [[nodiscard]] static QList<InteractiveRebaseCommit> parseRebaseCommits(QByteArrayView logOutput);

private:
    [[nodiscard]] QList<InteractiveRebaseCommit> readRebaseCommits(const QString &revision,
                                                                   const CancellationToken &token) const;

    RewriteContext m_parts;
    OperationControl m_operations;
};

} // namespace brindlemoor

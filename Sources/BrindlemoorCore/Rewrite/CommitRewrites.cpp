/*
 * Changes one commit, either its message or its content, by building a list of rebase steps and
 * handing it to the interactive rebase. A new message for HEAD takes a shorter way, a journaled
 * amend. Folding in staged changes takes two stages: they are first committed at the tip as a
 * journaled fixup commit, then a rebase moves that commit up behind its target. The range is read
 * once before and once after that commit, because the tip has moved in between.
 */
#include "Rewrite/CommitRewrites.h"

namespace brindlemoor {

RepositoryOperationOutcome CommitRewrites::rewordCommit(const QString &oid, const QString &message,
                                                        const CancellationToken &token) const
{
    if (message.trimmed().isEmpty())
        throw GitError::operationFailed(QStringLiteral("The commit message must not be empty."));
    const QString commit = validatedCommitArgument(oid);
    const QString head = m_parts.resolveCommit(QStringLiteral("HEAD"), token);
    const QString target = m_parts.resolveCommit(commit, token);

    // The amend only fits when the commit is HEAD and no other git operation is in progress;
    // otherwise the request goes on to the rebase below.
    if (target == head && !m_parts.operationState()) {
        UndoableMutationRequest request;
        request.label = QStringLiteral("Reword ") + oid.left(7);
        // With a detached HEAD there is no branch ref to record, so HEAD itself is named.
        request.affectedRefs = {m_parts.currentBranchFullRef(token).value_or(QStringLiteral("HEAD"))};
        request.captureIndexTree = true;
        request.token = token;
        // The message reaches git on standard input through "-F -", so its text is never read as
        // an option.
        QByteArray input = message.toUtf8();
        if (!input.endsWith('\n'))
            input.append('\n');
        // "--only" without paths: the staged changes stay staged and only the message changes.
        (void)m_parts.journaled(request, [&] {
            (void)m_parts.git({QStringLiteral("commit"), QStringLiteral("--amend"), QStringLiteral("--only"),
                               QStringLiteral("--allow-empty"), QStringLiteral("--no-verify"), QStringLiteral("-F"),
                               QStringLiteral("-")},
                              GitRunOptions::write(token).withStdin(input));
        });
        return RepositoryOperationCompleted{};
    }

    // Each commit of the range gets a step in its old order; just the target is reworded, the rest
    // are picked unchanged.
    const InteractiveRebaseRange range = m_rebase.interactiveRebaseRange(target, token);
    QList<InteractiveRebaseStep> steps;
    for (const InteractiveRebaseCommit &each : range.commits) {
        if (each.oid == target)
            steps.append({each, InteractiveRebaseAction::reword, message});
        else
            steps.append({each, InteractiveRebaseAction::pick, std::nullopt});
    }
    return m_rebase.interactiveRebase(range, steps, token);
}

RepositoryOperationOutcome CommitRewrites::fixupIntoCommit(const QString &oid, const CancellationToken &token) const
{
    const QString commit = validatedCommitArgument(oid);
    const GitCommandResult staged = m_parts.git(
        {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--quiet")}, GitRunOptions::probe(token));
    // 1 is "there are staged changes"; anything but 0 and 1 is git failing, not an empty index.
    if (staged.exitCode != 0 && staged.exitCode != 1)
        throw GitError::commandFailed(staged);
    if (staged.exitCode == 0) {
        throw GitError::operationFailed(QStringLiteral("Stage the changes you want to fold into ") + oid.left(7) +
                                        QStringLiteral(" first."));
    }

    const InteractiveRebaseRange first = m_rebase.interactiveRebaseRange(commit, token);
    // Without a commit in the range there is nothing the fixup could follow; nothing is committed.
    if (first.commits.isEmpty())
        throw GitError::operationFailed(QStringLiteral("Unable to locate the commit to fold the changes into."));
    // The range starts with the commit to be changed, and its full id is used from here on.
    const QString target = first.commits.first().oid;

    UndoableMutationRequest request;
    request.label = QStringLiteral("Fixup commit for ") + oid.left(7);
    request.affectedRefs = {first.branchRef};
    request.captureIndexTree = true;
    request.token = token;
    (void)m_parts.journaled(request, [&] {
        (void)m_parts.git({QStringLiteral("commit"), QStringLiteral("--no-verify"), QStringLiteral("--fixup=") + target},
                          GitRunOptions::write(token));
    });

    const InteractiveRebaseRange second = m_rebase.interactiveRebaseRange(target, token);
    // Exactly one commit more than before proves that the fixup is the last one in the range. It
    // also ensures at least two commits, so the insert at position 1 below is valid.
    if (second.commits.isEmpty() || second.commits.size() != first.commits.size() + 1)
        throw GitError::operationFailed(QStringLiteral("Unable to locate the new fixup commit."));

    QList<InteractiveRebaseStep> steps;
    // The loop stops before the last commit, the fixup, which then goes in right behind the
    // target: A, B, C, F becomes A, F, B, C.
    for (qsizetype i = 0; i + 1 < second.commits.size(); ++i)
        steps.append({second.commits[i], InteractiveRebaseAction::pick, std::nullopt});
    steps.insert(1, {second.commits.last(), InteractiveRebaseAction::fixup, std::nullopt});
    return m_rebase.interactiveRebase(second, steps, token);
}

} // namespace brindlemoor

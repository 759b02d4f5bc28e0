// A merge, rebase, cherry-pick, revert or mailbox apply that stopped half way: its continue, skip and
// abort, and the step wrapper through which every history change that can stop runs, so that a stop
// is reported as one, with the conflicts left to resolve, and never as a success.

#include "State/Operations/OperationsState.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Rewrite/HistoryRewriteService.h"
#include "Text/CountedNoun.h"

namespace brindlemoor {

namespace {

// The fallback keeps the titles readable when the snapshot knows of no operation: "Continue
// Operation", "Abort Operation".
QString kindName(const std::optional<RepositoryOperationState> &state)
{
    return state ? displayName(state->kind) : QStringLiteral("Operation");
}

} // namespace

// Reads the session's snapshot and does not ask git, so the answer is as old as the last refresh.
// It is empty both without a snapshot and when the snapshot found nothing in progress.
std::optional<RepositoryOperationState> OperationsState::operationState() const
{
    const std::optional<RepositoryStatusSnapshot> &snapshot = m_app.session().status.get();
    return snapshot ? snapshot->operation : std::nullopt;
}

// Translates the outcome for runActionPath: a state means the step stopped and is worded by the
// second lambda, an empty optional means it ran to its end.
void OperationsState::runOperationStep(const QString &title, OperationStepBody body, std::function<void()> done)
{
    m_app.runActionPath(
        title, true,
        [rewrites = m_app.rewriteServiceFactory(), body = std::move(body)](GitRepositoryService &,
                                                                           const CancellationToken &token) {
            // The factory was fetched before the action started and is called only here, inside
            // the body. The body gets the service by reference for this one call and must not keep
            // it.
            const RepositoryOperationOutcome outcome = body(rewrites(), token);
            if (const auto *stopped = std::get_if<RepositoryOperationStopped>(&outcome))
                return std::optional<RepositoryOperationState>(stopped->state);
            return std::optional<RepositoryOperationState>();
        },
        [this](const RepositoryOperationState &stopped) {
            // A missing snapshot counts as no conflicts and gives the "paused" wording. With two
            // conflicted files the text asks to resolve them first, then to continue.
            const auto &snapshot = m_app.session().status.get();
            const qsizetype conflicts = snapshot ? snapshot->conflictedEntries().size() : 0;
            if (conflicts == 0)
                return stopped.summary() + QStringLiteral(" paused — Continue when ready");
            return stopped.summary() + QStringLiteral(" stopped: resolve ") +
                   countedNoun(conflicts, "conflicted file", "conflicted files") + QStringLiteral(", then Continue");
        },
        AppState::whenEnded(std::move(done)));
}

// Goes through runOperationStep because continuing can stop again, for example at the next
// conflicting commit of a rebase.
void OperationsState::continueOperation(std::function<void()> done)
{
    runOperationStep(
        QStringLiteral("Continue ") + kindName(operationState()),
        [](const HistoryRewriteService &rewrites, const CancellationToken &token) {
            return rewrites.operations().continueOperation(token);
        },
        std::move(done));
}

// Skipping moves on to the remaining steps, which can stop as well, so it takes the same wrapper
// as continuing.
void OperationsState::skipOperation(std::function<void()> done)
{
    runOperationStep(
        QStringLiteral("Skip ") + kindName(operationState()) + QStringLiteral(" step"),
        [](const HistoryRewriteService &rewrites, const CancellationToken &token) {
            return rewrites.operations().skipOperation(token);
        },
        std::move(done));
}

// Uses runAction directly: an abort has no stopped outcome to translate, it either succeeds or
// throws.
void OperationsState::abortOperation(std::function<void()> done)
{
    m_app.runAction(
        QStringLiteral("Abort ") + kindName(operationState()), true,
        [rewrites = m_app.rewriteServiceFactory()](GitRepositoryService &, const CancellationToken &token) {
            rewrites().operations().abortOperation(token);
        },
        AppState::whenEnded(std::move(done)));
}

} // namespace brindlemoor

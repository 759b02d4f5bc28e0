// History rewrites from the commit history: an interactive rebase planned and run, a reword and a
// fixup, each a step that can stop; and the full message of a commit for the reword editor.

#include "State/Operations/OperationsState.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Rewrite/HistoryRewriteService.h"
#include "Support/EngineCall.h"

namespace brindlemoor {

// Only works out the range and rewrites nothing; the range is what runInteractiveRebase() needs
// later together with the user's steps. Without a repository the answer is none, given before this
// method returns.
void OperationsState::prepareInteractiveRebase(
    const QString &from, std::function<void(const std::optional<InteractiveRebaseRange> &)> done)
{
    if (!m_app.session().activeService.get()) {
        done(std::nullopt);
        return;
    }
    EngineCall::start(
        this,
        [rewrites = m_app.rewriteServiceFactory(), from](const CancellationToken &token) {
            return rewrites().rebase().interactiveRebaseRange(from, token);
        },
        [this, done](const EngineOutcome<InteractiveRebaseRange> &outcome) {
            // The error is shown by the window itself, so the caller needs no message of its own;
            // it still gets its answer below, with none for the range.
            if (outcome.error) {
                m_app.lastError = outcome.error;
                m_app.statusMessage = QStringLiteral("Interactive Rebase unavailable");
            }
            done(outcome.value);
        });
}

void OperationsState::runInteractiveRebase(const InteractiveRebaseRange &range,
                                           const QList<InteractiveRebaseStep> &steps, std::function<void()> done)
{
    // The range and the steps are copied into the step, which may run after the caller's objects
    // have changed or gone.
    runOperationStep(
        QStringLiteral("Interactive Rebase of ") + range.branchName(),
        [range, steps](const HistoryRewriteService &rewrites, const CancellationToken &token) {
            return rewrites.rebase().interactiveRebase(range, steps, token);
        },
        std::move(done));
}

std::optional<QString> OperationsState::rebasePlanProblem(const QList<InteractiveRebaseStep> &steps)
{
    // Runs in place rather than on a worker, so the answer is there on return and the steps can be
    // captured by reference. The lambda returns nothing: a bad plan comes out as an exception,
    // which ends up as the error text. None means the plan is valid.
    return EngineCall::runHere([&steps](const CancellationToken &) { InteractiveRebasePlanner::validate(steps); },
                               CancellationToken())
        .error;
}

void OperationsState::rewordCommit(const QString &oid, const QString &message, std::function<void()> done)
{
    // Only the title is shortened: an id starting 3f9c2ab41d gives "Reword 3f9c2ab", while the
    // service gets the full id.
    runOperationStep(
        QStringLiteral("Reword ") + oid.left(7),
        [oid, message](const HistoryRewriteService &rewrites, const CancellationToken &token) {
            return rewrites.commits().rewordCommit(oid, message, token);
        },
        std::move(done));
}

void OperationsState::fixupIntoCommit(const QString &oid, std::function<void()> done)
{
    runOperationStep(
        QStringLiteral("Fixup into ") + oid.left(7),
        [oid](const HistoryRewriteService &rewrites, const CancellationToken &token) {
            return rewrites.commits().fixupIntoCommit(oid, token);
        },
        std::move(done));
}

// None stands for no open repository as well as for a failed read. Unlike
// prepareInteractiveRebase(), this sets neither the last error nor the status message, so the
// caller has to handle none itself.
void OperationsState::fullCommitMessage(const QString &oid, std::function<void(const std::optional<QString> &)> done)
{
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service) {
        done(std::nullopt);
        return;
    }
    // The call holds its own shared pointer, which keeps the service alive even if another
    // repository is opened meanwhile.
    EngineCall::start(
        this,
        [service, oid](const CancellationToken &token) { return service->reads().fullCommitMessage(oid, token); },
        [done](const EngineOutcome<QString> &outcome) { done(outcome.value); });
}

} // namespace brindlemoor

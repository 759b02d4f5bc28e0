/*
 * Turns a merge or a rebase with a parent branch into an action of AppState, which reports the end
 * through `done`. The name given is passed to the service unchanged and shortened only for the
 * title, so a caller that means the local branch passes the result of parentBranchRef. The merge
 * starts at once. The rebase first asks about published history and may therefore start much
 * later, or not at all.
 */
#include "State/ParentBranchSyncActions.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/SafetyConfirmations.h"

#include "Repository/GitRepositoryService.h"
#include "Repository/RefNames.h"

#include <QPointer>

namespace brindlemoor::ParentBranchSyncActions {

// "main" becomes "refs/heads/main".
QString parentBranchRef(const QString &parentBranch)
{
    return headsRefPrefix + parentBranch;
}

void merge(AppState &state, const QString &parentBranch, std::function<void(const ActionOutcome &)> done)
{
    state.runAction(
        QStringLiteral("Merge ") + displayRefName(parentBranch), true,
        [parentBranch](GitRepositoryService &service, const CancellationToken &token) {
            (void)service.branches().merge(parentBranch, token);
        },
        std::move(done));
}

void rebase(AppState &state, const QString &parentBranch, std::shared_ptr<Confirmer> confirmer,
            std::function<void(const ActionOutcome &)> done)
{
    // The answer may come after the window's state has been destroyed; the guarded pointer is then
    // null and `done` gets an empty outcome.
    const QPointer<AppState> guard(&state);
    const auto run = [guard, parentBranch, done] {
        if (!guard) {
            if (done)
                done({});
            return;
        }
        guard->runAction(
            QStringLiteral("Rebase onto ") + displayRefName(parentBranch), true,
            [parentBranch](GitRepositoryService &service, const CancellationToken &token) {
                (void)service.branches().rebase(parentBranch, token);
            },
            done);
    };
    // Without an open repository there is nothing to ask about, and the action path refuses by itself.
    if (!state.session().activeService.get()) {
        // Going on without the question lets the action path give its own refusal.
        run();
        return;
    }
    // `run` and `done` are copied into the answer handler, which outlives this call. One of them
    // is used for each answer, so `done` is not called twice.
    SafetyConfirmations::confirmRewritingPublishedHistory(state, HistoryRewrite::rebaseOnto(parentBranch),
                                                          std::move(confirmer), [run, done](bool goOn) {
                                                              if (goOn)
                                                                  run();
                                                              else if (done)
                                                                  done({});
                                                          });
}

} // namespace brindlemoor::ParentBranchSyncActions

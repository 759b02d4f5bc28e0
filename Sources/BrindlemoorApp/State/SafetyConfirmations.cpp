#include "State/SafetyConfirmations.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Safety/PushSafeguards.h"
#include "Support/EngineCall.h"

namespace brindlemoor::SafetyConfirmations {

namespace {

QString shortened(const QString &id)
{
    return id.left(7);
}

QString openingWords(const HistoryRewrite &rewrite)
{
    using Kind = HistoryRewrite::Kind;
    switch (rewrite.kind) {
    case Kind::reword:
        return QStringLiteral("Rewording ") + shortened(rewrite.target);
    case Kind::interactiveRebase:
        return QStringLiteral("This interactive rebase");
    case Kind::fixup:
        return QStringLiteral("Fixing up ") + shortened(rewrite.target);
    case Kind::rebaseOnto:
        return QStringLiteral("Rebasing onto ") + rewrite.target;
    case Kind::resetTo:
        return QStringLiteral("Resetting to ")
            + (rewrite.target.size() == 40 ? shortened(rewrite.target) : rewrite.target);
    case Kind::amend:
        return QStringLiteral("Amending the last commit");
    }
    return {};
}

QString closingClause(const HistoryRewrite &rewrite, qint64 count)
{
    using Kind = HistoryRewrite::Kind;
    if (rewrite.kind == Kind::rebaseOnto)
        return count == 1 ? QStringLiteral("rewrites a commit that is already pushed")
                          : QStringLiteral("rewrites %1 commits that are already pushed").arg(count);
    if (rewrite.kind == Kind::resetTo)
        return count == 1 ? QStringLiteral("removes a commit that is already pushed")
                          : QStringLiteral("removes %1 commits that are already pushed").arg(count);
    return QStringLiteral("rewrites commits that are already pushed");
}

// How many pushed commits the rewrite touches; the single-commit kinds answer 0 or 1.
qint64 publishedCount(const PushSafeguards &safeguards, const HistoryRewrite &rewrite, const CancellationToken &token)
{
    using Kind = HistoryRewrite::Kind;
    switch (rewrite.kind) {
    case Kind::rebaseOnto:
    case Kind::resetTo:
        return safeguards.publishedCommitCount(rewrite.target, token);
    case Kind::amend:
        return safeguards.isCommitPublished(QStringLiteral("HEAD"), token) ? 1 : 0;
    case Kind::reword:
    case Kind::interactiveRebase:
    case Kind::fixup:
        return safeguards.isCommitPublished(rewrite.target, token) ? 1 : 0;
    }
    return 0;
}

// Asks the alert when there is one; the first button is the only yes.
void ask(const std::optional<Alert> &alert, const std::shared_ptr<Confirmer> &confirmer,
         const std::function<void(bool)> &answered)
{
    if (!alert) {
        answered(true);
        return;
    }
    if (!confirmer) {
        answered(false);
        return;
    }
    confirmer->present(*alert, [answered](int button) { answered(button == 0); });
}

template <class Probe, class MakeAlert>
void probeThenAsk(AppState &state, Probe probe, MakeAlert makeAlert, std::shared_ptr<Confirmer> confirmer,
                  std::function<void(bool)> answered)
{
    const std::shared_ptr<GitRepositoryService> service = state.session().activeService.get();
    if (!service) {
        answered(true);
        return;
    }
    auto safeguards = std::make_shared<PushSafeguards>(service->context(), state.runner());
    EngineCall::start(
        &state, [safeguards, probe](const CancellationToken &token) { return probe(*safeguards, token); },
        [makeAlert, confirmer, answered](const auto &outcome) {
            if (!outcome.value) {
                answered(false);
                return;
            }
            ask(makeAlert(*outcome.value), confirmer, answered);
        });
}

} // namespace

std::optional<Alert> rewriteAlert(const HistoryRewrite &rewrite, qint64 publishedCount)
{
    if (publishedCount <= 0)
        return std::nullopt;
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = openingWords(rewrite) + QLatin1Char(' ') + closingClause(rewrite, publishedCount)
        + QLatin1Char('.');
    alert.informativeText = QStringLiteral(
        "The pushed commits get new IDs (or disappear from this branch). Publishing the result needs a force push, "
        "and anyone who already pulled them has to reconcile their copy. Continue only if nobody else builds on "
        "this branch.");
    alert.buttons = {QStringLiteral("Rewrite Pushed History"), QStringLiteral("Cancel")};
    alert.defaultButton = 1;
    alert.cancelButton = 1;
    return alert;
}

Alert detachedHeadAlert()
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("You are not on a branch (detached HEAD).");
    alert.informativeText = QStringLiteral(
        "The new commit will not belong to any branch. As soon as you check out something else it is only reachable "
        "through the reflog and Git may eventually delete it. Create a branch first to keep it safe.");
    alert.buttons = {QStringLiteral("Commit Anyway"), QStringLiteral("Cancel")};
    alert.defaultButton = 1;
    alert.cancelButton = 1;
    return alert;
}

void confirmRewritingPublishedHistory(AppState &state, const HistoryRewrite &rewrite,
                                      std::shared_ptr<Confirmer> confirmer, std::function<void(bool)> answered)
{
    probeThenAsk(
        state,
        [rewrite](const PushSafeguards &safeguards, const CancellationToken &token) {
            return publishedCount(safeguards, rewrite, token);
        },
        [rewrite](qint64 count) { return rewriteAlert(rewrite, count); }, std::move(confirmer), std::move(answered));
}

void confirmCommitOnDetachedHead(AppState &state, std::shared_ptr<Confirmer> confirmer,
                                 std::function<void(bool)> answered)
{
    // The refresh's status says it: a HEAD on no branch. Before the first refresh nothing is known.
    const std::optional<RepositoryStatusSnapshot> &status = state.session().status.get();
    const bool detached = status && !status->branchName;
    ask(detached ? std::optional<Alert>(detachedHeadAlert()) : std::nullopt, confirmer, answered);
}

} // namespace brindlemoor::SafetyConfirmations

#pragma once
// The two ways to bring a branch up to date with its parent, as actions of the window: a merge of
// the parent, and a rebase onto it after asking whether pushed commits may be rewritten.

#include <QString>

#include <functional>
#include <memory>

namespace brindlemoor {

class AppState;
class Confirmer;
struct ActionOutcome;

namespace ParentBranchSyncActions {

// The full ref of the parent the check found: always a local branch, which git would read as a tag
// of the same name if handed the name alone.
[[nodiscard]] QString parentBranchRef(const QString &parentBranch);

void merge(AppState &state, const QString &parentBranch, std::function<void(const ActionOutcome &)> done = {});
// A question answered no runs nothing; `done` then has a skipped outcome.
void rebase(AppState &state, const QString &parentBranch, std::shared_ptr<Confirmer> confirmer,
            std::function<void(const ActionOutcome &)> done = {});

} // namespace ParentBranchSyncActions

} // namespace brindlemoor

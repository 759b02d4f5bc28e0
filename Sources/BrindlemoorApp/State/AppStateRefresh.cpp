// The refresh of a repository window: nine reads of the open repository at once, dropped when a
// newer cycle or another repository took over, then published together, with the undo label and
// the review marks, and the callbacks of the regions that show them.

#include "State/AppState.h"

#include "Concurrency/TaskGroup.h"
#include "Repository/GitRepositoryService.h"
#include "Support/EngineCall.h"

namespace brindlemoor {

namespace {

struct RefreshReads {
    RepositoryStatusSnapshot status;
    qint64 commitCount = 0;
    QList<WorktreeInfo> worktrees;
    QList<BranchInfo> branches;
    QList<TagInfo> tags;
    QList<StashInfo> stashes;
    QList<RemoteInfo> remotes;
    QList<SubmoduleInfo> submodules;
    UserIdentity identity;
    std::optional<QString> latestUndoLabel;
    QSet<QString> reviewedContentHashes;
};

RefreshReads readRepository(const GitRepositoryService &service, const BrindlemoorStore &store,
                            const CancellationToken &token)
{
    RefreshReads reads;
    {
        TaskGroup group(token);
        group.spawn([&](const CancellationToken &t) { reads.status = service.status().status(false, t); });
        group.spawn([&](const CancellationToken &t) {
            reads.commitCount = service.status().commitCount(QStringLiteral("HEAD"), t);
        });
        group.spawn([&](const CancellationToken &t) { reads.worktrees = service.worktrees().listWorktrees(t); });
        group.spawn([&](const CancellationToken &t) { reads.branches = service.branches().listBranches(t); });
        group.spawn([&](const CancellationToken &t) { reads.tags = service.tags().listTags(t); });
        group.spawn([&](const CancellationToken &t) { reads.stashes = service.stashes().listStashes(t); });
        group.spawn([&](const CancellationToken &t) { reads.remotes = service.remotes().listRemotes(t); });
        group.spawn([&](const CancellationToken &t) { reads.submodules = service.reads().listSubmodules(t); });
        group.spawn([&](const CancellationToken &t) { reads.identity = service.identity().readUserIdentity(t); });
        group.wait();
    }
    // Neither read fails the refresh: no label, no marks.
    try {
        if (const std::optional<UndoJournalRecord> record = service.undo().latestRecord())
            reads.latestUndoLabel = record->label;
    } catch (const std::exception &) {
    }
    try {
        reads.reviewedContentHashes = store.reviewedContentHashes(service.context().commonGitDir);
    } catch (const std::exception &) {
    }
    return reads;
}

} // namespace

void AppState::refreshWorkingCopyAndRefs(std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service) {
        finish();
        return;
    }
    const QUuid activity = beginActivity(QStringLiteral("Refreshing repository…"), std::nullopt, 250);
    const quint64 ticket = service->statusGeneration().nextGeneration();
    EngineCall::start(
        this,
        [service, store = m_store](const CancellationToken &token) { return readRepository(*service, *store, token); },
        [this, service, ticket, activity, finish](EngineOutcome<RefreshReads> outcome) {
            if (outcome.error) {
                lastError = outcome.error; // reported also by a cycle that is no longer the newest
                fire(onStatusBarDidChange);
            } else if (outcome.value && activeService.get() == service
                       && service->statusGeneration().isLatest(ticket)) {
                RefreshReads &reads = *outcome.value;
                const bool listsChanged = worktrees.get() != reads.worktrees || branches.get() != reads.branches
                    || tags.get() != reads.tags || stashes.get() != reads.stashes || remotes.get() != reads.remotes
                    || submodules.get() != reads.submodules || !status->has_value()
                    || status.get()->dirtyCount() != reads.status.dirtyCount();
                status = std::move(reads.status);
                totalCommitCount = reads.commitCount;
                worktrees = std::move(reads.worktrees);
                branches = std::move(reads.branches);
                tags = std::move(reads.tags);
                stashes = std::move(reads.stashes);
                remotes = std::move(reads.remotes);
                submodules = std::move(reads.submodules);
                userIdentity = reads.identity;
                latestUndoLabel = reads.latestUndoLabel;
                reviewedContentHashes = std::move(reads.reviewedContentHashes);
                if (listsChanged)
                    fire(onSidebarDidChange);
                fire(onWorkingCopyDidChange);
                fire(onStatusBarDidChange);
            }
            endActivity(activity, std::nullopt);
            finish();
        });
}

} // namespace brindlemoor

// The refresh of a repository window: eight reads of the open repository at once, dropped when a
// newer cycle or another repository took over (a failure too), then published with the undo label
// and the review marks, the callbacks of the regions that show them, and the repair of the stash
// and working-copy selections that the new lists may have invalidated; then the commit count, which
// over a long history takes longer than all of them.

#include "State/AppState.h"

#include "Concurrency/TaskGroup.h"
#include "Repository/GitRepositoryService.h"
#include "State/FirstRowsSignal.h"
#include "State/WatcherStartRace.h"
#include "Support/EngineCall.h"

#include <QPointer>

#include <algorithm>

namespace brindlemoor {

namespace {

// How long the opening's refresh waits for the first history rows at most: they usually come within
// tens of milliseconds, and a log that is slow to start must not hold the status back for long.
constexpr std::chrono::milliseconds openingHoldLimit{250};

// One value carries all a cycle read from the worker to the delivery, so the window state changes
// in one go and never from a half-finished set of reads.
struct RefreshReads {
    RepositoryStatusSnapshot status;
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

// Runs on the worker, not the window's thread: it fills a local RefreshReads and touches no
// AppState member. A failure in the task group's reads ends the cycle, while the two reads after
// it can only leave their fields empty.
RefreshReads readRepository(const GitRepositoryService &service, const BrindlemoorStore &store,
                            const CancellationToken &token)
{
    RefreshReads reads;
    {
        // Each child writes a different field of reads, so they need no lock. They hold references
        // to reads and service, so all must have ended before the block closes, and no field may
        // be read before wait() returns.
        TaskGroup group(token);
        group.spawn([&](const CancellationToken &t) { reads.status = service.status().status(false, t); });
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
        // A missing record and a std::exception end alike: latestUndoLabel stays nullopt.
        if (const std::optional<UndoJournalRecord> record = service.undo().latestRecord())
            reads.latestUndoLabel = record->label;
    } catch (const std::exception &) {
    }
    try {
        // The marks are looked up by the common git directory rather than by the worktree root, so
        // linked worktrees of one repository share them.
        reads.reviewedContentHashes = store.reviewedContentHashes(service.context().commonGitDir);
    } catch (const std::exception &) {
    }
    return reads;
}

// The lists-changed test: any list, or the number of changed files, or the first status at all.
bool listsChanged(const AppState &state, const RefreshReads &reads)
{
    // Only the number of changed files counts here: three changed files replaced by three others
    // give false, and the sidebar is left alone. The has_value() test must stand before the
    // dirtyCount() comparison, which reads through the optional.
    return state.worktrees.get() != reads.worktrees || state.branches.get() != reads.branches
        || state.tags.get() != reads.tags || state.stashes.get() != reads.stashes
        || state.remotes.get() != reads.remotes || state.submodules.get() != reads.submodules
        || !state.status->has_value() || state.status.get()->dirtyCount() != reads.status.dirtyCount();
}

} // namespace

void AppState::refreshWorkingCopyAndRefs(std::function<void()> done)
{
    refreshWorkingCopyAndRefs(std::move(done), nullptr);
}

// Starts one cycle and returns at once. On each path, whether there is no repository, the cycle is
// stale, a read failed or all went well, finish runs once, so a caller can rely on done to
// continue.
void AppState::refreshWorkingCopyAndRefs(std::function<void()> done, std::shared_ptr<FirstRowsSignal> heldUntil)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    // With no repository open, done runs before this method returns, and no activity or ticket has
    // been taken.
    if (!service) {
        finish();
        return;
    }
    const QUuid activity = beginActivity(QStringLiteral("Refreshing repository…"), std::nullopt, 250);
    // Taken before the reads start, so that any cycle begun later makes this one stale, even if
    // this one lands last.
    const quint64 ticket = service->statusGeneration().nextGeneration();
    // A newer cycle or another repository owns what is shown now, its errors included.
    const auto current = [this, service, ticket] {
        // Both tests are needed: the tickets are counted by the service itself, so a ticket can
        // still be the latest of a repository that the window no longer shows.
        return activeService.get() == service && service->statusGeneration().isLatest(ticket);
    };
    // The cycle ends once its count has landed too, and once its diff is reloaded.
    const auto pendingParts = std::make_shared<int>(1);
    // The counter starts at 1 for the reads. In the working-copy section it goes to 2 when the
    // commit count starts, back to 1 when either the diff or the count is done, and to 0 with the
    // other, which ends the activity. It is a plain int, so the parts must all report on one
    // thread.
    const auto partDone = [this, pendingParts, activity, finish] {
        if (--*pendingParts > 0)
            return;
        endActivity(activity, std::nullopt);
        finish();
    };
    ++m_refreshReadsInFlight;
    EngineCall::start(
        this,
        [service, store = m_store, ticket, beforeReads = m_setup.beforeRefreshReads, heldUntil,
         watcherStart = m_watcherStart](const CancellationToken &token) {
            // The result of the wait is ignored: whether the first rows came or the limit passed,
            // the reads go ahead. The hold comes before the hook and readsBegin(), so neither runs
            // until the reads are really due.
            if (heldUntil)
                (void)heldUntil->waitFor(openingHoldLimit, token);
            if (beforeReads)
                beforeReads(ticket);
            if (watcherStart)
                watcherStart->readsBegin();
            return readRepository(*service, *store, token);
        },
        [this, service, ticket, current, pendingParts, partDone](EngineOutcome<RefreshReads> outcome) {
            // Queued after this delivery, so a catch-up it starts does not make this one stale.
            QMetaObject::invokeMethod(this, &AppState::refreshReadsDidLand, Qt::QueuedConnection);
            // Asked once, before anything is published. A stale cycle drops its values and its
            // error, but still calls partDone(), or its activity would stay on and its caller
            // would wait for ever.
            const bool isCurrent = current();
            if (!isCurrent || !outcome.value) {
                // A failed read of the current cycle leaves the lists shown before in place and
                // changes only the last error.
                if (isCurrent && outcome.error) {
                    lastError = outcome.error;
                    fire(onStatusBarDidChange);
                }
                partDone();
                return;
            }
            RefreshReads &reads = *outcome.value;
            // Must run before the moves below: it compares the new lists with those still shown,
            // and afterwards the old ones are gone and the new ones moved from.
            const bool changed = listsChanged(*this, reads);
            // Copies, not references: the assignments below replace the list, and the repair needs
            // the old order to find where a vanished stash stood.
            const QList<StashInfo> previousStashes = stashes.get();
            const QSet<QString> previousStashSelection = selectedStashOIDs.get();
            status = std::move(reads.status);
            worktrees = std::move(reads.worktrees);
            branches = std::move(reads.branches);
            tags = std::move(reads.tags);
            stashes = std::move(reads.stashes);
            remotes = std::move(reads.remotes);
            submodules = std::move(reads.submodules);
            userIdentity = reads.identity;
            latestUndoLabel = reads.latestUndoLabel;
            reviewedContentHashes = std::move(reads.reviewedContentHashes);
            // Takes the published list, since reads.branches has been moved from by now.
            scheduleParentBranchSyncCheck(service, branches.get());
            // The selection is repaired before the callbacks fire, so a region that redraws does
            // not find a selected stash that the new list lacks.
            repairStashSelection(previousStashes, previousStashSelection);
            if (changed)
                fire(onSidebarDidChange);
            // The reflog is not among the cycle's reads, so it is loaded again on each current
            // cycle while its section is open, whether or not the lists changed.
            if (activeSection->kind() == WorkspaceSection::Kind::reflog)
                loadReflog();
            fire(onWorkingCopyDidChange);
            fire(onStatusBarDidChange);
            // Over a long history the count takes longer than every other read: it starts once the
            // status is shown, so it neither holds the status back nor competes with it for the disk
            // and the processors. A count of an unchanged HEAD comes from the cache.
            ++*pendingParts;
            EngineCall::start(
                this,
                [service](const CancellationToken &token) {
                    return service->status().commitCount(QStringLiteral("HEAD"), token);
                },
                [this, current, partDone](EngineOutcome<qint64> counted) {
                    // Asked again, because a newer cycle or another repository may have taken over
                    // while the commits were counted. The part is reported done in either case.
                    if (current()) {
                        // A known count that comes back the same fires nothing. The same number is
                        // still published when it was not marked as known, so that the flag gets
                        // set.
                        if (counted.value && (totalCommitCount.get() != *counted.value || !isTotalCommitCountKnown.get())) {
                            totalCommitCount = *counted.value;
                            isTotalCommitCountKnown = true;
                            fire(onStatusBarDidChange);
                        } else if (counted.error) {
                            lastError = counted.error;
                            fire(onStatusBarDidChange);
                        }
                    }
                    partDone();
                });
            // The diff load yields, so it carries the cycle's service and ticket and is dropped once
            // a newer cycle has taken over.
            if (activeSection->kind() == WorkspaceSection::Kind::workingCopy) {
                // The repair takes over the cycle's own part and reports it through partDone. The
                // return keeps it from being reported twice, which would end the cycle before the
                // count has landed.
                repairWorkingCopySelection(service, ticket, partDone);
                return;
            }
            partDone();
        });
}

// The history reload waits for the whole cycle, the commit count and the diff included. Since the
// cycle also calls back when it failed or was overtaken, the history is reloaded then too, for the
// section active at that moment rather than at the call.
void AppState::refreshAll(std::function<void()> done)
{
    // The QPointer is tested before any member is used, as the state object may be gone by then;
    // done is called even so.
    refreshWorkingCopyAndRefs([this, guard = QPointer<AppState>(this), done] {
        if (guard)
            reloadHistory(activeSection->branchRef());
        if (done)
            done();
    });
}

// Stashes are matched by oid, because their places shift when one above is dropped. What survives
// stays selected. If exactly one survives, its detail is kept or loaded; with none or several, the
// detail is cleared.
void AppState::repairStashSelection(const QList<StashInfo> &previous, const QSet<QString> &previousSelection)
{
    const QList<StashInfo> &current = stashes.get();
    QSet<QString> kept;
    for (const QString &oid : previousSelection) {
        if (std::any_of(current.cbegin(), current.cend(), [&](const StashInfo &stash) { return stash.oid == oid; }))
            kept.insert(oid);
    }
    // A neighbour is chosen only while the stashes section is open. Elsewhere the selection just
    // becomes empty, and no detail is loaded that nobody looks at.
    if (kept.isEmpty() && !previousSelection.isEmpty() && activeSection->kind() == WorkspaceSection::Kind::stashes
        && !current.isEmpty()) {
        // The selected stashes are gone (dropped or popped): select the one now at the first one's place.
        const auto first = std::find_if(previous.cbegin(), previous.cend(), [&](const StashInfo &stash) {
            return previousSelection.contains(stash.oid);
        });
        // With A, B, C, D before and C selected, position is 2: after C is dropped, index 2 of A,
        // B, D is D. If D was dropped instead, position 3 is cut to 2, which gives C. The list is
        // not empty here, so the upper bound is at least 0.
        const qsizetype position = first == previous.cend() ? 0 : std::distance(previous.cbegin(), first);
        selectStashes({current.at(std::min(position, current.size() - 1)).oid});
        return;
    }
    selectedStashOIDs = kept;
    if (kept.size() == 1) {
        const QString oid = *kept.cbegin();
        // The result can be dereferenced without a test, since kept holds only ids just found in
        // this same list.
        const StashInfo stash =
            *std::find_if(current.cbegin(), current.cend(), [&](const StashInfo &item) { return item.oid == oid; });
        selectedStash = stash;
        const std::optional<StashDetail> &detail = selectedStashDetail.get();
        // A detail already loaded for this stash is not read again; only its copy of the list
        // entry is replaced when that differs. With no matching detail, a load starts unless one
        // is already on its way.
        if (detail && detail->stash.oid == stash.oid) {
            if (!(detail->stash == stash))
                selectedStashDetail.mutate([&](std::optional<StashDetail> &value) { value->stash = stash; });
        } else if (!isLoadingStashDetail.get()) {
            loadStashDetail(stash);
        }
        return;
    }
    // The new generation makes a detail load still on its way stale. Its result will be dropped,
    // so the loading flag has to be cleared here.
    bump(stashLoadGeneration);
    selectedStash = std::nullopt;
    selectedStashDetail = std::nullopt;
    isLoadingStashDetail = false;
}

// The set is stored as given, even if it names a stash that is not listed. A detail is loaded only
// for a single id found in the list; an empty set, several ids or an unknown one clear it.
void AppState::selectStashes(const QSet<QString> &oids)
{
    selectedStashOIDs = oids;
    const QList<StashInfo> &current = stashes.get();
    const auto found = oids.size() == 1 ? std::find_if(current.cbegin(), current.cend(),
                                                       [&](const StashInfo &stash) { return oids.contains(stash.oid); })
                                        : current.cend();
    if (found == current.cend()) {
        bump(stashLoadGeneration);
        selectedStash = std::nullopt;
        selectedStashDetail = std::nullopt;
        isLoadingStashDetail = false;
        return;
    }
    selectedStash = *found;
    loadStashDetail(*found);
}

// Each call overtakes the one before. The old detail is cleared first, so it is not shown under
// the newly selected stash while the read runs.
void AppState::loadStashDetail(const StashInfo &stash)
{
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service)
        return;
    const quint64 generation = bump(stashLoadGeneration);
    selectedStashDetail = std::nullopt;
    isLoadingStashDetail = true;
    EngineCall::start(
        this, [service, stash](const CancellationToken &token) { return service->stashes().stashDetail(stash, GitRepositoryService::diffHardCapBytes, token); },
        [this](EngineOutcome<StashDetail> outcome) {
            isLoadingStashDetail = false;
            if (outcome.value)
                selectedStashDetail = std::move(*outcome.value);
            else if (outcome.error)
                lastError = outcome.error;
        },
        EngineCallOptions::currentWhile([this, service, generation] {
            // The generation drops the result of an earlier selection, and the service test drops
            // one that belongs to a repository no longer open.
            return activeService.get() == service && stashLoadGeneration.get() == generation;
        }));
}

// The entries shown before stay until the new ones land, so a reload during a refresh does not
// blank the list.
void AppState::loadReflog()
{
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service)
        return;
    const quint64 generation = bump(reflogLoadGeneration);
    isLoadingReflog = true;
    EngineCall::start(
        this,
        [service](const CancellationToken &token) {
            return service->history().reflog(QStringLiteral("HEAD"), 1000, token);
        },
        [this](EngineOutcome<QList<ReflogEntry>> outcome) {
            isLoadingReflog = false;
            if (outcome.value) {
                reflogEntries = std::move(*outcome.value);
                hasLoadedReflog = true;
                const QList<ReflogEntry> &entries = reflogEntries.get();
                const auto &selector = selectedReflogSelector.get();
                const bool listed = selector && std::any_of(entries.cbegin(), entries.cend(), [&](const ReflogEntry &entry) {
                    return entry.selector == *selector;
                });
                // A selection that is still listed is kept. Otherwise the first entry is selected,
                // or nothing when the reflog is empty.
                if (!listed)
                    selectedReflogSelector = entries.isEmpty() ? std::nullopt : std::optional<QString>(entries.first().selector);
            } else if (outcome.error) {
                lastError = outcome.error;
            }
            fire(onStatusBarDidChange);
        },
        EngineCallOptions::currentWhile([this, service, generation] {
            return activeService.get() == service && reflogLoadGeneration.get() == generation;
        }));
}

// Finds the selected file again by its path in the status just published. Each path either calls
// done itself or hands it to the diff load; the refresh cycle stays open until that call comes.
void AppState::repairWorkingCopySelection(const std::shared_ptr<GitRepositoryService> &service, quint64 ticket,
                                          std::function<void()> done)
{
    const std::optional<WorkingTreeEntry> selected = selectedEntry.get();
    if (!selected || !status->has_value()) {
        done();
        return;
    }
    const QList<WorkingTreeEntry> &entries = status.get()->entries;
    const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                    [&](const WorkingTreeEntry &entry) { return entry.path == selected->path; });
    // Holds done by reference, so it may only be called within this method, not kept for later.
    const auto clear = [this, &done] {
        selectedEntry = std::nullopt;
        currentDiff = std::nullopt;
        currentDiffExpectedIndexOID = std::nullopt;
        fire(onDiffDidChange);
        done();
    };
    if (found == entries.cend()) {
        clear();
        return;
    }
    // A copy, independent of the status list that the next refresh replaces.
    const WorkingTreeEntry entry = *found;
    const bool staged = selectedEntryIsStaged.get();
    // Conflicted and untracked files count as having an unstaged side, whatever their worktree
    // status says.
    const auto hasSide = [&entry](bool stagedSide) {
        return stagedSide ? entry.hasStagedChanges()
                          : entry.isConflicted || entry.worktreeStatus != FileStatusCode::unmodified
                || entry.isUntracked;
    };
    // The side on show is preferred. If a file selected as staged has just been unstaged entirely,
    // its unstaged diff is loaded instead; if neither side has changes, the selection and diff are
    // cleared.
    if (hasSide(staged))
        loadWorkingCopyDiff(service, ticket, entry, staged, std::move(done));
    else if (hasSide(!staged))
        loadWorkingCopyDiff(service, ticket, entry, !staged, std::move(done));
    else
        clear();
}

// Compares the current local branch with the first of develop, main and master that exists
// locally. On "feature" with main and master but no develop, the parent is main. A detached HEAD,
// a parent branch itself checked out, or no such parent leaves nothing to check.
void AppState::scheduleParentBranchSyncCheck(const std::shared_ptr<GitRepositoryService> &service,
                                             const QList<BranchInfo> &branchList)
{
    static const QStringList parentNames{QStringLiteral("develop"), QStringLiteral("main"), QStringLiteral("master")};
    // The pointer returned points into branchList and is good only as long as that list is.
    const auto localNamed = [&](const QString &name) -> const BranchInfo * {
        for (const BranchInfo &branch : branchList) {
            if (!branch.isRemote && branch.name == name)
                return &branch;
        }
        return nullptr;
    };
    const auto current = std::find_if(branchList.cbegin(), branchList.cend(),
                                      [](const BranchInfo &branch) { return !branch.isRemote && branch.isCurrent; });
    const BranchInfo *parent = nullptr;
    if (current != branchList.cend() && !parentNames.contains(current->name)) {
        for (const QString &name : parentNames) {
            if ((parent = localNamed(name)))
                break;
        }
    }
    if (!parent) {
        parentBranchSync = std::nullopt;
        // Clearing the key also makes a check still running stale, since its delivery compares its
        // own key with this one; and a return to the same branch then starts a new check.
        parentSyncCacheKey = std::nullopt;
        return;
    }
    // Both target ids are in the key, so a new commit on either branch, a switch of branch or
    // another worktree starts a check, while a refresh that moved neither branch starts none.
    const QString key = QStringList{service->context().worktreeRoot, current->name, current->targetOID, parent->name,
                                    parent->targetOID}
                            .join(QLatin1Char('|'));
    if (parentSyncCacheKey.get() == key)
        return;
    parentSyncCacheKey = key;
    parentSyncTask->cancel();
    const TaskHandle task = TaskHandle::start();
    parentSyncTask = task;
    EngineCall::start(
        this,
        [service, branchList](const CancellationToken &token) {
            // The worker gets its own copy of the whole list. The parent found above serves only
            // the key and the decision whether to check at all.
            return service->remotes().checkParentBranchSync(branchList, token);
        },
        [this](EngineOutcome<std::optional<ParentBranchSyncInfo>> outcome) {
            if (outcome.value)
                parentBranchSync = *outcome.value;
        },
        [&] {
            // The token lets the superseded check stop early, and isCurrent keeps a result that
            // arrives anyway from being published.
            EngineCallOptions options = EngineCallOptions::cancelledBy(task.token());
            options.isCurrent = [this, service, key, task] {
                return !task.isCancelled() && activeService.get() == service && parentSyncCacheKey.get() == key;
            };
            return options;
        }());
}

} // namespace brindlemoor

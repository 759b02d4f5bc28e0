// The working copy's diff: loading the staged or unstaged side of a file (with the index blob that
// line staging is later checked against), the context and whitespace options that reload it, and
// whole-file staging as the file list's checkbox does it.

#include "State/AppState.h"

#include "Diff/PatchStagingEngine.h"
#include "Repository/GitRepositoryService.h"
#include "State/StoredViewSettings.h"
#include "Support/EngineCall.h"
#include "Support/ErrorText.h"

namespace brindlemoor {

namespace {

struct LoadedWorkingCopyDiff {
    DiffDocument document;
    std::optional<QString> expectedIndexOID;
};

// Starts one load; `isCurrent` adds to the check that no newer diff load began meanwhile.
void startWorkingCopyDiffLoad(AppState &state, const std::shared_ptr<GitRepositoryService> &service,
                              const std::shared_ptr<GitRunner> &runner, const WorkingTreeEntry &entry, bool staged,
                              std::function<bool()> isCurrent, std::function<void()> done)
{
    state.selectedEntry = entry;
    state.selectedEntryIsStaged = staged;
    const quint64 generation = state.diffLoadGeneration.mutate([](quint64 &value) { return ++value; });
    const DiffOptions diff = state.diffOptions();
    const auto finish = [done] {
        if (done)
            done();
    };
    EngineCallOptions options = EngineCallOptions::currentWhile(
        [&state, service, generation, isCurrent = std::move(isCurrent)] {
            return state.activeService.get() == service && state.diffLoadGeneration.get() == generation &&
                   (!isCurrent || isCurrent());
        });
    options.whenDropped = finish;
    EngineCall::start(
        &state,
        [service, runner, entry, staged, diff](const CancellationToken &token) {
            constexpr qint64 cap = GitRepositoryService::diffHardCapBytes;
            LoadedWorkingCopyDiff loaded;
            // Read before the diff: an index that moves in between makes line staging refuse, never
            // apply lines to a blob they were not read from.
            loaded.expectedIndexOID =
                PatchStagingEngine::currentIndexBlobOID(entry.path, service->context(), *runner, token);
            loaded.document =
                entry.isUntracked && !staged ? service->reads().diffUntrackedFile(entry.path, cap, token)
                : entry.isConflicted         ? service->reads().diffConflictedFile(entry.path, diff, cap, token)
                                             : service->reads().diffWorkingCopy(entry.path, staged, diff, cap, token);
            return loaded;
        },
        [&state, entry, staged, diff, finish](EngineOutcome<LoadedWorkingCopyDiff> outcome) {
            if (outcome.value) {
                const bool untrackedSide = entry.isUntracked && !staged;
                state.currentDiffAllowsPatching = !outcome.value->document.isTruncated() && !entry.isConflicted &&
                                                  (diff.allowsPatchStaging() || untrackedSide);
                state.currentDiffExpectedIndexOID = outcome.value->expectedIndexOID;
                state.currentDiff = std::move(outcome.value->document);
                if (const AppState::Callback &callback = state.onDiffDidChange.get())
                    callback();
            } else if (outcome.error) {
                state.lastError = outcome.error;
                if (const AppState::Callback &callback = state.onStatusBarDidChange.get())
                    callback();
            }
            finish();
        },
        std::move(options));
}

} // namespace

void AppState::loadWorkingCopyDiff(const std::shared_ptr<GitRepositoryService> &service, quint64 ticket,
                                   const WorkingTreeEntry &entry, bool staged, std::function<void()> done)
{
    // A refresh cycle that has been overtaken while its diff loaded leaves the diff to the newer one.
    startWorkingCopyDiffLoad(*this, service, m_runner, entry, staged,
                             [service, ticket] { return service->statusGeneration().isLatest(ticket); },
                             std::move(done));
}

void AppState::loadDiff(const WorkingTreeEntry &entry, bool staged, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service) {
        if (done)
            done();
        return;
    }
    startWorkingCopyDiffLoad(*this, service, m_runner, entry, staged, {}, std::move(done));
}

void AppState::setDiffContextSize(DiffContextSize size)
{
    diffContextSize = size;
    StoredViewSettings::storeDiffContextSize(m_defaults, size);
    reloadVisibleDiffs();
}

void AppState::setDiffWhitespaceMode(DiffWhitespaceMode mode)
{
    diffWhitespaceMode = mode;
    StoredViewSettings::storeDiffWhitespaceMode(m_defaults, mode);
    reloadVisibleDiffs();
}

void AppState::reloadVisibleDiffs()
{
    if (const std::optional<WorkingTreeEntry> entry = selectedEntry.get())
        loadDiff(*entry, selectedEntryIsStaged);
    reloadCommitFileDiff();
}

void AppState::stageOrUnstageEntry(const WorkingTreeEntry &entry, std::function<void(const ActionOutcome &)> done)
{
    // A conflicted file is staged, which marks it resolved; the caller asks first.
    const bool stage = entry.hasUnstagedChanges();
    const QString title = (stage ? QStringLiteral("Stage ") : QStringLiteral("Unstage ")) + entry.path;
    runAction(
        title, false,
        [entry, stage](GitRepositoryService &service, const CancellationToken &token) {
            if (stage)
                service.staging().stageFile(entry.path, token);
            else
                service.staging().unstageFile(entry.path, entry.originalPath, token);
        },
        std::move(done));
}

std::optional<QString> AppState::currentWorktreeRoot() const
{
    const std::shared_ptr<GitRepositoryService> &service = activeService.get();
    return service ? std::optional(service->context().worktreeRoot) : std::nullopt;
}

} // namespace brindlemoor

// What the diff views' chunk and line actions reach in the state: staging or unstaging one chunk or
// chosen lines of the shown working-copy diff, the review marks of chunks, and the two image loads
// behind the image comparison.

#include "State/AppState.h"

#include "Diff/ImageDiff.h"
#include "Diff/PatchStagingEngine.h"
#include "Repository/GitRepositoryService.h"
#include "Store/BrindlemoorStore.h"
#include "Support/EngineCall.h"
#include "Support/ErrorText.h"

namespace brindlemoor {

namespace {

// Ends a request that never reached runAction: the caller gets a default outcome at once, and an
// empty callback is allowed.
void skipped(const std::function<void(const ActionOutcome &)> &done)
{
    if (done)
        done({});
}

// The current diff must hold a value, because it is dereferenced below without a check; both
// callers test for that first. The direction follows the selected entry: a staged one is unstaged,
// any other is staged.
void stageOrUnstage(AppState &state, const QString &title, qint64 hunkIndex, const QSet<qint64> &lineIndices,
                    std::function<void(const ActionOutcome &)> done)
{
    // Everything the patch is built from is taken now: the diff on screen may change while git runs.
    const PatchStagingEngine::Mode mode =
        state.selectedEntryIsStaged.get() ? PatchStagingEngine::Mode::unstage : PatchStagingEngine::Mode::stage;
    // Stays empty when no entry is selected, and is passed on that way.
    std::optional<QString> path;
    if (const std::optional<WorkingTreeEntry> &entry = state.selectedEntry.get())
        path = entry->path;
    // The line indices mean positions in exactly this document, so the copy, the indices and the
    // expected index OID have to be captured together. Reading any of them later could pair them
    // with a different diff.
    state.runAction(
        title, false,
        [document = *state.currentDiff.get(), hunkIndex, lineIndices, expected = state.currentDiffExpectedIndexOID.get(),
         path, mode](GitRepositoryService &service, const CancellationToken &token) {
            service.staging().stageOrUnstageLines(document, hunkIndex, lineIndices, expected, path, mode, token);
        },
        std::move(done));
}

// Both image loads hand their payload back and publish nothing but a failure.
void loadImageDiff(AppState &state,
                   std::function<ImageDiffPayload(const ImageDiffLoader &, const CancellationToken &)> read,
                   AppState::ImageDiffDone done)
{
    const std::shared_ptr<GitRepositoryService> service = state.activeService.get();
    if (!service) {
        done(std::nullopt);
        return;
    }
    // No staleness condition is given, unlike the commit inspector's tree loads: a result still
    // goes to done after the selection has moved on, so whoever passed done decides whether it is
    // wanted.
    EngineCall::start(
        &state,
        [runner = state.runner(), root = service->context().worktreeRoot, read = std::move(read)](
            const CancellationToken &token) { return read(ImageDiffLoader(*runner, root), token); },
        [&state, done = std::move(done)](EngineOutcome<ImageDiffPayload> outcome) {
            // The error is stored before the callback runs, so the status bar reads the new text.
            // A failure also goes on to done below, which lets a waiting view finish.
            if (outcome.error) {
                state.lastError = outcome.error;
                if (const AppState::Callback &changed = state.onStatusBarDidChange.get())
                    changed();
            }
            done(std::move(outcome.value));
        });
}

} // namespace

// Gives positions in document.lines, not offsets within the hunk. An index outside the hunk list
// gives nullopt, whereas a valid hunk without additions or deletions gives an empty set.
std::optional<QSet<qint64>> AppState::changedLinesOfHunk(const DiffDocument &document, qint64 hunkIndex)
{
    if (hunkIndex < 0 || hunkIndex >= document.hunks.size())
        return std::nullopt;
    const DiffHunkDescriptor &hunk = document.hunks[hunkIndex];
    const qint64 end = std::min<qint64>(hunk.headerLineIndex + hunk.lineCount, document.lines.size());
    QSet<qint64> changed;
    for (qint64 line = hunk.firstContentLineIndex; line < end; ++line) {
        const DiffLineKind kind = document.lines[line].kind;
        if (kind == DiffLineKind::addition || kind == DiffLineKind::deletion)
            changed.insert(line);
    }
    return changed;
}

// Staging a whole hunk is staging all its changed lines: the set from changedLinesOfHunk goes down
// the same path as a hand-picked selection.
void AppState::stageOrUnstageHunk(qint64 hunkIndex, std::function<void(const ActionOutcome &)> done)
{
    const std::optional<DiffDocument> &document = currentDiff.get();
    if (!currentDiffAllowsPatching.get() || !document) {
        skipped(done);
        return;
    }
    const std::optional<QSet<qint64>> changed = changedLinesOfHunk(*document, hunkIndex);
    if (!changed) {
        skipped(done);
        return;
    }
    // Read here just for the title; the helper reads it again for the direction within the same
    // synchronous call, so the two agree.
    const bool staged = selectedEntryIsStaged.get();
    stageOrUnstage(*this, staged ? QStringLiteral("Unstage Hunk") : QStringLiteral("Stage Hunk"), hunkIndex, *changed,
                   std::move(done));
}

void AppState::stageOrUnstageLines(qint64 hunkIndex, const QSet<qint64> &lineIndices,
                                   std::function<void(const ActionOutcome &)> done)
{
    // An empty selection ends here, so no action is started for it.
    if (!currentDiffAllowsPatching.get() || !currentDiff->has_value() || lineIndices.isEmpty()) {
        skipped(done);
        return;
    }
    const bool staged = selectedEntryIsStaged.get();
    stageOrUnstage(*this, staged ? QStringLiteral("Unstage Lines") : QStringLiteral("Stage Lines"), hunkIndex, lineIndices,
                   std::move(done));
}

// Marks are stored by content hash under the common git directory, which linked worktrees of a
// repository share. The new state is the opposite of what the in-memory set holds.
void AppState::toggleHunkReviewed(const QString &contentHash)
{
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service)
        return;
    const bool reviewed = !reviewedContentHashes->contains(contentHash);
    try {
        // The store is written before the set in memory. If it throws, the set is left alone and
        // the views keep showing the earlier mark, with the error in the status bar.
        m_store->setHunkReviewed(service->context().commonGitDir, contentHash, reviewed);
    } catch (...) {
        lastError = ErrorText::of(std::current_exception());
        fire(onStatusBarDidChange);
        return;
    }
    reviewedContentHashes.mutate([&](QSet<QString> &marks) {
        if (reviewed)
            marks.insert(contentHash);
        else
            marks.remove(contentHash);
    });
    // Fired after the set has changed, so views that redraw on it find the new mark.
    fire(onDiffDidChange);
}

void AppState::imageDiff(const QString &commit, const QString &path, const std::optional<QString> &oldPath,
                         ImageDiffDone done)
{
    loadImageDiff(
        *this, [commit, path, oldPath](const ImageDiffLoader &loader, const CancellationToken &token) {
            return loader.loadCommitImageDiff(commit, path, oldPath, imageDiffByteLimit, token);
        },
        std::move(done));
}

void AppState::imageDiffForSelectedEntry(ImageDiffDone done)
{
    const std::optional<WorkingTreeEntry> &entry = selectedEntry.get();
    if (!entry) {
        done(std::nullopt);
        return;
    }
    // The entry and its staged flag are copied because the job runs later, when another entry may
    // be selected.
    loadImageDiff(
        *this, [entry = *entry, staged = selectedEntryIsStaged.get()](const ImageDiffLoader &loader,
                                                               const CancellationToken &token) {
            return loader.loadWorkingCopyImageDiff(entry.path, entry.originalPath, staged, entry.isUntracked,
                                                   imageDiffByteLimit, token);
        },
        std::move(done));
}

} // namespace brindlemoor

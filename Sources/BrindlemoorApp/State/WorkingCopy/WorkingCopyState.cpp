// The working copy's diff: loading the staged or unstaged side of a file (with the index blob that
// line staging is later checked against), the options that reload it, whole-file, chunk and line
// staging and line discards through the window's action path, review marks and image loads.

#include "State/WorkingCopy/WorkingCopyState.h"

#include "Diff/PatchStagingEngine.h"
#include "Repository/GitRepositoryService.h"
#include "Repository/RepositoryRelativePath.h"
#include "Rewrite/HistoryRewriteService.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "State/StoredViewSettings.h"
#include "Store/BrindlemoorStore.h"
#include "Support/LoadSteps.h"

namespace brindlemoor {

namespace {

// Holds what one worker run reads, so the document and the index blob id that guards its line
// staging reach the window together.
struct LoadedWorkingCopyDiff {
    DiffDocument document;
    std::optional<QString> expectedIndexOID;
};

// Gives a command that did nothing its ending: `done` gets a default-constructed outcome, and an
// empty `done` is tolerated.
void skipped(const std::function<void(const ActionOutcome &)> &done)
{
    if (done)
        done({});
}

// Null while no repository is open. The reference points into the session's own value, so callers
// that keep the service across a load copy the pointer.
const std::shared_ptr<GitRepositoryService> &openService(const AppState &app)
{
    return app.session().activeService.get();
}

// Dereferences `currentDiff` and `selectedEntry` without a check. Callers must have passed
// `canStageLines` first, which holds only when both are set.
void stageOrUnstage(WorkingCopyState &state, AppState &app, const QString &title, qint64 hunkIndex,
                    const DiffLineSet &lineIndices, std::function<void(const ActionOutcome &)> done)
{
    // Everything the patch is built from is taken now: the diff on screen may change while git runs.
    const PatchStagingEngine::Mode mode =
        state.selectedEntryIsStaged.get() ? PatchStagingEngine::Mode::unstage : PatchStagingEngine::Mode::stage;
    app.runAction(
        title, false,
        [document = *state.currentDiff.get(), hunkIndex, lineIndices, expected = state.currentDiffExpectedIndexOID.get(),
         path = state.selectedEntry.get()->path, mode](GitRepositoryService &service, const CancellationToken &token) {
            service.staging().stageOrUnstageLines(document, hunkIndex, lineIndices, expected, path, mode, token);
        },
        std::move(done));
}

} // namespace

WorkingCopyState::WorkingCopyState(AppState &app, UserDefaults defaults)
    : m_app(app), m_defaults(std::move(defaults))
{
    // The setters compare against these values, so choosing a setting that was already stored
    // neither writes the defaults nor reloads a diff.
    diffContextSize.initialize(StoredViewSettings::storedDiffContextSize(m_defaults));
    diffWhitespaceMode.initialize(StoredViewSettings::storedDiffWhitespaceMode(m_defaults));
    diffLayoutMode.initialize(StoredViewSettings::storedDiffLayoutMode(m_defaults));
}

WorkingCopyState::~WorkingCopyState()
{
    // Nobody is left to show the results of these loads, so their tokens are cancelled instead of
    // letting the reads run to their end.
    m_diffTask.cancel();
    m_commitImageTask.cancel();
    m_entryImageTask.cancel();
}

DiffOptions WorkingCopyState::diffOptions() const
{
    // Context size and whitespace mode belong to this window's state, while the merge mode is read
    // from the preferences at each call. The result is a snapshot that later setting changes don't
    // touch.
    return DiffOptions{diffContextSize, diffWhitespaceMode, m_app.preferences->mergeCommitDiffMode};
}

// The common path of user-chosen and refresh loads. It publishes the selection at once, reads on a
// worker, and publishes the diff only while `isCurrent` (when given), the service and the
// generation all still hold.
void WorkingCopyState::startDiffLoad(const std::shared_ptr<GitRepositoryService> &service,
                                     const WorkingTreeEntry &entry, bool staged, std::function<bool()> isCurrent,
                                     std::function<void()> done)
{
    selectedEntry = entry;
    selectedEntryIsStaged = staged;
    // Marks this load as the newest. If one load gets 7 and the next click bumps the counter to 8,
    // the first finds 7 != 8 when checked and its result is dropped.
    const quint64 generation = LoadSteps::bump(diffLoadGeneration);
    // The load this one supersedes stops its git child now rather than running to its end.
    LoadSteps::supersede(m_diffTask);
    // Taken once and used both for the read and for the later patching decision, so a setting
    // changed during the load cannot pair a diff with options it was not made with.
    const DiffOptions diff = diffOptions();
    // Serves as the drop handler and as the end of the completion, so a caller waiting on `done`
    // hears back even when the result is outdated.
    const auto finish = [done] {
        LoadSteps::finish(done);
    };
    // The captured pointer keeps the service alive, so the comparison cannot mistake a new service
    // at a reused address for the old one. An empty `isCurrent` adds no condition.
    EngineCallOptions options = EngineCallOptions::currentWhile(
        [this, service, generation, isCurrent = std::move(isCurrent)] {
            return openService(m_app) == service && diffLoadGeneration.get() == generation &&
                   (!isCurrent || isCurrent());
        });
    // Read only after the supersede step above: the token held before it is the one that step
    // cancels.
    options.token = m_diffTask.token();
    options.whenDropped = finish;
    EngineCall::start(
        this,
        [service, entry, staged, diff](const CancellationToken &token) {
            constexpr qint64 cap = GitRepositoryService::diffHardCapBytes;
            LoadedWorkingCopyDiff loaded;
            // Read before the diff: an index that moves in between makes line staging refuse, never
            // apply lines to a blob they were not read from.
            loaded.expectedIndexOID = service->staging().indexBlobOID(entry.path, token);
            // The order of the cases matters. An untracked file's unstaged side is read without
            // diff options, a conflicted file gets the conflict diff whichever side was asked for,
            // and everything else is compared by side.
            loaded.document =
                entry.isUntracked && !staged ? service->reads().diffUntrackedFile(entry.path, cap, token)
                : entry.isConflicted         ? service->reads().diffConflictedFile(entry.path, diff, cap, token)
                                             : service->reads().diffWorkingCopy(entry.path, staged, diff, cap, token);
            return loaded;
        },
        [this, entry, staged, diff, finish](EngineOutcome<LoadedWorkingCopyDiff> outcome) {
            if (outcome.value) {
                const bool untrackedSide = entry.isUntracked && !staged;
                // A cut document or a conflict diff never allows patching. Otherwise the options
                // decide, except for the untracked side, which was read without them. The flag
                // alone doesn't open line staging for untracked files, since `allowsLineStaging`
                // still refuses those.
                currentDiffAllowsPatching = !outcome.value->document.isTruncated() && !entry.isConflicted &&
                                            (diff.allowsPatchStaging() || untrackedSide);
                if (const std::optional<QString> notice = largeDiffNotice(outcome.value->document, entry.path,
                                                                          m_app.preferences->largeDiffWarningKB))
                    m_app.statusMessage = *notice;
                currentDiffExpectedIndexOID = outcome.value->expectedIndexOID;
                // Set last, so that whoever reacts to the new document finds the flag and the blob
                // id of the same load already in place.
                currentDiff = std::move(outcome.value->document);
            } else if (outcome.error) {
                m_app.lastError = outcome.error;
            }
            // Reached after success, after failure and for an outcome that carries neither a value
            // nor an error.
            finish();
        },
        std::move(options));
}

void WorkingCopyState::loadDiffOfRefresh(const std::shared_ptr<GitRepositoryService> &service, quint64 ticket,
                                         const WorkingTreeEntry &entry, bool staged, std::function<void()> done)
{
    // A refresh cycle that has been overtaken while its diff loaded leaves the diff to the newer one.
    startDiffLoad(service, entry, staged, [service, ticket] { return service->statusGeneration().isLatest(ticket); },
                  std::move(done));
}

void WorkingCopyState::loadDiff(const WorkingTreeEntry &entry, bool staged, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    // Without a repository the selection stays as it was, but `done` still runs.
    if (!service) {
        LoadSteps::finish(done);
        return;
    }
    startDiffLoad(service, entry, staged, {}, std::move(done));
}

// `done` must be callable here: the early exits invoke it directly, with no check for an empty
// function.
void WorkingCopyState::repairSelection(const std::shared_ptr<GitRepositoryService> &service, quint64 ticket,
                                       std::function<void()> done)
{
    const std::optional<WorkingTreeEntry> selected = selectedEntry.get();
    const std::optional<RepositoryStatusSnapshot> &status = m_app.session().status.get();
    if (!selected || !status) {
        done();
        return;
    }
    const QList<WorkingTreeEntry> &entries = status->entries;
    // Matches on the path alone, so an entry whose status changed is still found, while a file now
    // listed under another path counts as gone.
    const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                    [&](const WorkingTreeEntry &entry) { return entry.path == selected->path; });
    // The running load is cancelled first, as it could otherwise fill in a diff again after the
    // selection was cleared.
    const auto clear = [this, &done] {
        m_diffTask.cancel();
        selectedEntry = std::nullopt;
        currentDiff = std::nullopt;
        currentDiffExpectedIndexOID = std::nullopt;
        done();
    };
    if (found == entries.cend()) {
        clear();
        return;
    }
    // The fresh entry from the new status is loaded, not the remembered one, because its status
    // columns decide which sides exist and how the diff is read.
    const WorkingTreeEntry entry = *found;
    const bool staged = selectedEntryIsStaged.get();
    // Conflicted and untracked entries count as having an unstaged side whatever their worktree
    // status says.
    const auto hasSide = [&entry](bool stagedSide) {
        return stagedSide ? entry.hasStagedChanges()
                          : entry.isConflicted || entry.worktreeStatus != FileStatusCode::unmodified
                || entry.isUntracked;
    };
    // The side on screen wins while it exists. If the staged side was shown and the file has just
    // been unstaged completely, the first test fails and the unstaged side is loaded, which also
    // flips `selectedEntryIsStaged`.
    if (hasSide(staged))
        loadDiffOfRefresh(service, ticket, entry, staged, std::move(done));
    else if (hasSide(!staged))
        loadDiffOfRefresh(service, ticket, entry, !staged, std::move(done));
    else
        clear();
}

void WorkingCopyState::setDiffContextSize(DiffContextSize size)
{
    if (size == diffContextSize.get())
        return;
    // Must be set before the reload, which builds its request from this value through
    // `diffOptions`.
    diffContextSize = size;
    StoredViewSettings::storeDiffContextSize(m_defaults, size);
    reloadVisibleDiffs();
}

void WorkingCopyState::setDiffWhitespaceMode(DiffWhitespaceMode mode)
{
    if (mode == diffWhitespaceMode.get())
        return;
    diffWhitespaceMode = mode;
    StoredViewSettings::storeDiffWhitespaceMode(m_defaults, mode);
    reloadVisibleDiffs();
}

// Unlike the other two setters this one reloads nothing: the layout is not part of `diffOptions`,
// so the document already loaded serves either layout.
void WorkingCopyState::setDiffLayoutMode(DiffLayoutMode mode)
{
    if (mode == diffLayoutMode.get())
        return;
    diffLayoutMode = mode;
    StoredViewSettings::storeDiffLayoutMode(m_defaults, mode);
}

// The commit inspector's diff is made with the same options, so it is reloaded too, even when no
// working-copy file is selected.
void WorkingCopyState::reloadVisibleDiffs()
{
    if (const std::optional<WorkingTreeEntry> entry = selectedEntry.get())
        loadDiff(*entry, selectedEntryIsStaged);
    m_app.history().reloadCommitFileDiff();
}

std::optional<QString> WorkingCopyState::largeDiffNotice(const DiffDocument &document, const QString &path,
                                                        qint64 warningKB)
{
    const QString name = RepositoryRelativePath::fileName(path);
    // Whatever cap cut it, the text names the one the working copy reads with.
    if (document.isTruncated())
        return QStringLiteral("Diff of ") + name +
               QStringLiteral(" is larger than 32 MB: showing only the beginning, line staging disabled.");
    // Whole kilobytes, rounded down, and the threshold itself is still quiet: with a warning at
    // 1024, a buffer of 1,049,599 bytes counts as 1024 KB and gives no notice, while 1,049,600
    // bytes count as 1025 KB and do. A cut diff was reported above whatever the threshold.
    const qint64 sizeKB = document.rawBuffer.size() / 1024;
    if (warningKB < 1 || sizeKB <= warningKB)
        return std::nullopt;
    return QStringLiteral("Large diff: ") + name + QStringLiteral(" is ") + QString::number(sizeKB) +
           QStringLiteral(" KB (warning threshold ") + QString::number(warningKB) + QStringLiteral(" KB).");
}

// The entry passed in decides the direction, not the side on screen. A file with both staged and
// unstaged changes is therefore staged, and only an entry without an unstaged side is unstaged,
// with its original path handed along.
void WorkingCopyState::stageOrUnstageEntry(const WorkingTreeEntry &entry,
                                           std::function<void(const ActionOutcome &)> done)
{
    // A conflicted file is staged, which marks it resolved; the caller asks first.
    const bool stage = entry.hasUnstagedChanges();
    const QString title = (stage ? QStringLiteral("Stage ") : QStringLiteral("Unstage ")) + entry.path;
    m_app.runAction(
        title, false,
        [entry, stage](GitRepositoryService &service, const CancellationToken &token) {
            if (stage)
                service.staging().stageFile(entry.path, token);
            else
                service.staging().unstageFile(entry.path, entry.originalPath, token);
        },
        std::move(done));
}

std::optional<DiffLineSet> WorkingCopyState::changedLinesOfHunk(const DiffDocument &document, qint64 hunkIndex)
{
    if (hunkIndex < 0 || hunkIndex >= document.hunks.size())
        return std::nullopt;
    const DiffHunkDescriptor &hunk = document.hunks[hunkIndex];
    const qint64 end = std::min<qint64>(hunk.headerLineIndex + hunk.lineCount, document.lines.size());
    DiffLineSet changed;
    for (qint64 line = hunk.firstContentLineIndex; line < end; ++line) {
        const DiffLineKind kind = document.lines[line].kind;
        if (kind == DiffLineKind::addition || kind == DiffLineKind::deletion)
            changed.insert(line);
    }
    // The indices count from the start of the document, not of the chunk. A chunk without changed
    // lines gives an empty set, distinct from the missing value for a bad index, and
    // `canStageLines` turns it down.
    return changed;
}

bool WorkingCopyState::allowsLineStaging() const
{
    // The entry is read as well as the diff's flag: a newly selected entry is set before its diff
    // arrives.
    const std::optional<WorkingTreeEntry> &entry = selectedEntry.get();
    return currentDiff->has_value() && currentDiffAllowsPatching.get() && entry && !entry->isUntracked &&
           !entry->isConflicted;
}

bool WorkingCopyState::canStageLines(std::optional<qint64> hunkIndex, const DiffLineSet &lineIndices) const
{
    // `allowsLineStaging` has to come first: it proves that a diff is present before the chunk
    // count is read from it.
    return allowsLineStaging() && hunkIndex && *hunkIndex >= 0 && *hunkIndex < currentDiff.get()->hunks.size() &&
           !lineIndices.empty();
}

void WorkingCopyState::stageOrUnstageHunk(qint64 hunkIndex, std::function<void(const ActionOutcome &)> done)
{
    // The diff's presence is tested here because the lines are gathered before `canStageLines`
    // gets to check it.
    const std::optional<DiffLineSet> changed =
        currentDiff->has_value() ? changedLinesOfHunk(*currentDiff.get(), hunkIndex) : std::nullopt;
    if (!changed || !canStageLines(hunkIndex, *changed)) {
        skipped(done);
        return;
    }
    const bool staged = selectedEntryIsStaged.get();
    stageOrUnstage(*this, m_app, staged ? QStringLiteral("Unstage Hunk") : QStringLiteral("Stage Hunk"), hunkIndex,
                   *changed, std::move(done));
}

void WorkingCopyState::stageOrUnstageLines(qint64 hunkIndex, const DiffLineSet &lineIndices,
                                           std::function<void(const ActionOutcome &)> done)
{
    if (!canStageLines(hunkIndex, lineIndices)) {
        skipped(done);
        return;
    }
    const bool staged = selectedEntryIsStaged.get();
    stageOrUnstage(*this, m_app, staged ? QStringLiteral("Unstage Lines") : QStringLiteral("Stage Lines"), hunkIndex,
                   lineIndices, std::move(done));
}

void WorkingCopyState::discardLinesInCurrentDiff(qint64 hunkIndex, const DiffLineSet &lineIndices,
                                                 std::function<void()> done)
{
    // Lines are discarded only from the unstaged side, where they are the working file's.
    if (!canStageLines(hunkIndex, lineIndices) || selectedEntryIsStaged.get()) {
        LoadSteps::finish(done);
        return;
    }
    // The service factory is fetched now and called inside the action, so the work itself doesn't
    // reach back into the window's state. Document, lines, blob id and path are copied for the
    // same reason.
    m_app.runAction(
        QStringLiteral("Discard Lines"), false,
        [rewrites = m_app.rewriteServiceFactory(), document = *currentDiff.get(), hunkIndex, lineIndices,
         expected = currentDiffExpectedIndexOID.get(),
         path = selectedEntry.get()->path](GitRepositoryService &, const CancellationToken &token) {
            (void)rewrites().lines().discardLines(document, hunkIndex, lineIndices, expected, path, token);
        },
        AppState::whenEnded(std::move(done)));
}

void WorkingCopyState::toggleHunkReviewed(const QString &contentHash)
{
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    if (!service)
        return;
    // The direction comes from the marks in memory: a hash already in the set is unmarked, any
    // other is marked.
    const bool reviewed = !reviewedContentHashes->contains(contentHash);
    const EngineOutcome<std::monostate> stored = EngineCall::runHere(
        [&](const CancellationToken &) {
            // Keyed by the common git directory, which linked worktrees share, so a mark belongs
            // to the repository and not to one worktree.
            m_app.store()->setHunkReviewed(service->context().commonGitDir, contentHash, reviewed);
        },
        CancellationToken());
    if (!stored.succeeded()) {
        m_app.lastError = stored.error;
        return;
    }
    // Changed only after the store accepted the write, so a failed write leaves the marks shown as
    // they were.
    reviewedContentHashes.mutate([&](QSet<QString> &marks) {
        if (reviewed)
            marks.insert(contentHash);
        else
            marks.remove(contentHash);
    });
}

// `slot` picks which earlier load is replaced, so the two kinds of image load don't cancel each
// other. `done` must be callable, as it is invoked unchecked.
void WorkingCopyState::loadImage(
    TaskHandle &slot, std::function<ImageDiffPayload(const ImageDiffLoader &, const CancellationToken &)> read,
    ImageDiffDone done)
{
    // The image this one replaces stops its git child now.
    slot.cancel();
    // Both image loads hand their payload back and publish nothing but a failure.
    const std::shared_ptr<GitRepositoryService> service = openService(m_app);
    if (!service) {
        done(std::nullopt);
        return;
    }
    // A new handle is needed because the one just cancelled would stop this load as well.
    slot = TaskHandle::start();
    EngineCall::start(
        this,
        [runner = m_app.runner(), root = service->context().worktreeRoot, read = std::move(read)](
            const CancellationToken &token) { return read(ImageDiffLoader(*runner, root), token); },
        [this, done = std::move(done)](EngineOutcome<ImageDiffPayload> outcome) {
            if (outcome.error)
                m_app.lastError = outcome.error;
            done(std::move(outcome.value));
        },
        EngineCallOptions::cancelledBy(slot.token()));
}

void WorkingCopyState::imageDiff(const QString &commit, const QString &path, const std::optional<QString> &oldPath,
                                 ImageDiffDone done)
{
    loadImage(
        m_commitImageTask,
        [commit, path, oldPath](const ImageDiffLoader &loader, const CancellationToken &token) {
            return loader.loadCommitImageDiff(commit, path, oldPath, imageDiffByteLimit, token);
        },
        std::move(done));
}

void WorkingCopyState::imageDiffForSelectedEntry(ImageDiffDone done)
{
    const std::optional<WorkingTreeEntry> &entry = selectedEntry.get();
    if (!entry) {
        done(std::nullopt);
        return;
    }
    // Entry and side are copied into the read, so selecting another file meanwhile cannot mix two
    // files in one payload.
    loadImage(
        m_entryImageTask,
        [entry = *entry, staged = selectedEntryIsStaged.get()](const ImageDiffLoader &loader,
                                                               const CancellationToken &token) {
            return loader.loadWorkingCopyImageDiff(entry.path, entry.originalPath, staged, entry.isUntracked,
                                                   imageDiffByteLimit, token);
        },
        std::move(done));
}

void WorkingCopyState::resetForNewRepository()
{
    m_diffTask.cancel();
    selectedEntry = std::nullopt;
    currentDiff = std::nullopt;
    currentDiffExpectedIndexOID = std::nullopt;
    // Cancelling may come too late for a load that has already finished reading. Raising the
    // counter makes its currency check fail, so it cannot publish the old repository's diff.
    diffLoadGeneration.mutate([](quint64 &value) { ++value; });
}

} // namespace brindlemoor

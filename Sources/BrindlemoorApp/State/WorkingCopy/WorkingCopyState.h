#pragma once
// The working copy of the open repository as one window shows it: the file selection, the diff of
// the selected side with its options, staging and unstaging files, chunks and lines, the review
// marks of chunks, and the image loads behind the image comparison.

#include "State/AppStateTypes.h"
#include "Support/EngineCall.h"
#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Diff/DiffDocument.h"
#include "Diff/ImageDiff.h"
#include "Diff/SideBySideDiffModel.h"
#include "Git/GitStatusParser.h"
#include "History/DiffOptions.h"
#include "Platform/UserDefaults.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class AppState;
class GitRepositoryService;

enum class WorkingCopyKey : int {
    workingCopyFilterQuery,
    selectedEntry,
    selectedEntryIsStaged,
    currentDiff,
    currentDiffExpectedIndexOID,
    currentDiffAllowsPatching,
    diffContextSize,
    diffWhitespaceMode,
    diffLayoutMode,
    reviewedContentHashes,
    diffLoadGeneration,
};

class WorkingCopyState final : public TrackedObject {
    Q_OBJECT
public:
    using ImageDiffDone = std::function<void(std::optional<ImageDiffPayload>)>;
    static constexpr qint64 imageDiffByteLimit = ImageDiffSupport::maxImageBytes;

    // Reads the three diff settings back from the defaults.
    WorkingCopyState(AppState &app, UserDefaults defaults);
    ~WorkingCopyState() override;

    Tracked<QString> workingCopyFilterQuery{this, WorkingCopyKey::workingCopyFilterQuery};
    Tracked<std::optional<WorkingTreeEntry>> selectedEntry{this, WorkingCopyKey::selectedEntry};
    Tracked<bool> selectedEntryIsStaged{this, WorkingCopyKey::selectedEntryIsStaged, false};
    AlwaysTracked<std::optional<DiffDocument>> currentDiff{this, WorkingCopyKey::currentDiff};
    Tracked<std::optional<QString>> currentDiffExpectedIndexOID{this, WorkingCopyKey::currentDiffExpectedIndexOID};
    Tracked<bool> currentDiffAllowsPatching{this, WorkingCopyKey::currentDiffAllowsPatching, true};
    Tracked<DiffContextSize> diffContextSize{this, WorkingCopyKey::diffContextSize, DiffContextSize::three};
    Tracked<DiffWhitespaceMode> diffWhitespaceMode{this, WorkingCopyKey::diffWhitespaceMode,
                                                   DiffWhitespaceMode::showAll};
    Tracked<DiffLayoutMode> diffLayoutMode{this, WorkingCopyKey::diffLayoutMode, DiffLayoutMode::unified};
    Tracked<QSet<QString>> reviewedContentHashes{this, WorkingCopyKey::reviewedContentHashes};
    Tracked<quint64> diffLoadGeneration{this, WorkingCopyKey::diffLoadGeneration, 0};

    // --- Diff loads and options ---
    // The options every diff request is made with, the commit inspector's too.
    [[nodiscard]] DiffOptions diffOptions() const;
    // Shows the entry's staged or unstaged side (an untracked file unstaged as a new file) with the
    // index blob it was read against; a newer load cancels an older one; errors go to lastError.
    void loadDiff(const WorkingTreeEntry &entry, bool staged, std::function<void()> done = {});
    // A refresh cycle's load: also dropped once a newer cycle of the service has begun.
    void loadDiffOfRefresh(const std::shared_ptr<GitRepositoryService> &service, quint64 ticket,
                           const WorkingTreeEntry &entry, bool staged, std::function<void()> done);
    // After a refresh: keeps the selected entry when it is still listed, reloading the side it still
    // has, and clears the selection and diff when it is gone.
    void repairSelection(const std::shared_ptr<GitRepositoryService> &service, quint64 ticket,
                         std::function<void()> done);
    // Set, store in the user defaults and reload the diffs shown; the value already set does nothing.
    void setDiffContextSize(DiffContextSize size);
    void setDiffWhitespaceMode(DiffWhitespaceMode mode);
    void setDiffLayoutMode(DiffLayoutMode mode);
    void reloadVisibleDiffs();
    // The status text for a working-copy diff cut at the cap, or larger than `warningKB` (0 or less:
    // no size warning); nothing otherwise.
    [[nodiscard]] static std::optional<QString> largeDiffNotice(const DiffDocument &document, const QString &path,
                                                                qint64 warningKB);

    // --- Staging. An action's `done` runs when it has ended, also when it did nothing. ---
    // Stages the entry when it has an unstaged side (a conflicted one is thereby marked resolved),
    // else unstages it, through the action path.
    void stageOrUnstageEntry(const WorkingTreeEntry &entry, std::function<void(const ActionOutcome &)> done = {});
    // The added and removed lines of one chunk; nothing for an index outside the document's chunks.
    [[nodiscard]] static std::optional<DiffLineSet> changedLinesOfHunk(const DiffDocument &document,
                                                                       qint64 hunkIndex);
    // Whether chunks and lines of `currentDiff` can be staged, unstaged or discarded: a diff that
    // allows patching, of a selected entry that is neither untracked (staged whole) nor conflicted
    // (its combined diff maps onto no index blob; staging it resolves it).
    [[nodiscard]] bool allowsLineStaging() const;
    // ... and these lines of that chunk: a chunk the diff has, and at least one line.
    [[nodiscard]] bool canStageLines(std::optional<qint64> hunkIndex, const DiffLineSet &lineIndices) const;
    // Stages the chunk's changed lines of `currentDiff`, or unstages them when the staged side is
    // shown.
    void stageOrUnstageHunk(qint64 hunkIndex, std::function<void(const ActionOutcome &)> done = {});
    // Stages (unstages, for the staged side) exactly those lines of one chunk of `currentDiff`, taken
    // now, refused by git's side when the index no longer holds the blob the diff was read against.
    void stageOrUnstageLines(qint64 hunkIndex, const DiffLineSet &lineIndices,
                             std::function<void(const ActionOutcome &)> done = {});
    // Throws away those lines of one chunk of the unstaged diff on screen, as one undoable step,
    // guarded by the index blob the diff was read with.
    void discardLinesInCurrentDiff(qint64 hunkIndex, const DiffLineSet &lineIndices, std::function<void()> done = {});

    // --- Review marks and images ---
    void toggleHunkReviewed(const QString &contentHash);
    // The payload, or nothing without an open repository (or selected entry), after a failure, whose
    // text then becomes lastError, or once a newer image load of the same kind has cancelled it.
    void imageDiff(const QString &commit, const QString &path, const std::optional<QString> &oldPath,
                   ImageDiffDone done);
    void imageDiffForSelectedEntry(ImageDiffDone done);

    // Forgets the selection, the diff and what a load would still publish.
    void resetForNewRepository();

private:
    void startDiffLoad(const std::shared_ptr<GitRepositoryService> &service, const WorkingTreeEntry &entry,
                       bool staged, std::function<bool()> isCurrent, std::function<void()> done);
    void loadImage(TaskHandle &slot,
                   std::function<ImageDiffPayload(const ImageDiffLoader &, const CancellationToken &)> read,
                   ImageDiffDone done);

    AppState &m_app;
    UserDefaults m_defaults;
    TaskHandle m_diffTask;
    // One per pane that shows images: a commit's file and the selected working-copy entry.
    TaskHandle m_commitImageTask;
    TaskHandle m_entryImageTask;
};

} // namespace brindlemoor

#pragma once
// The window's operations on the open repository beyond staging: the undo command, the undoable
// stash actions, the merge, rebase or pick that stopped half way, history rewrites and conflicted
// files. Every write goes through the window's action path.

#include "State/AppStateTypes.h"
#include "Support/Confirmer.h"
#include "Support/EngineCall.h"
#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Git/RepositoryOperationState.h"
#include "Repository/RepositoryStaging.h"
#include "Repository/StashInfo.h"
#include "Rewrite/InteractiveRebasePlanner.h"
#include "Rewrite/MergeConflictDocument.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brindlemoor {

class AppState;
class HistoryRewriteService;

enum class OperationsKey : int {
    latestUndoLabel,
    recoveredFiles,
};

// Files an undo left as they were because they changed after the step it took back: the step, the
// folder that holds their bytes from before it, and their paths.
struct RecoveredFiles {
    QString label;
    QString folder;
    QStringList paths;

    bool operator==(const RecoveredFiles &) const = default;
};

class OperationsState final : public TrackedObject {
    Q_OBJECT
public:
    static constexpr const char *undoHint = " — Ctrl+Alt+Z to undo";
    using OperationStepBody =
        std::function<RepositoryOperationOutcome(const HistoryRewriteService &rewrites, const CancellationToken &token)>;
    struct ConflictLoad {
        ConflictFileVersions versions;
        std::optional<MergeConflictDocument> document; // only for versions that merge as text
    };

    explicit OperationsState(AppState &app);
    ~OperationsState() override;

    // The label of the newest journaled step of this worktree, as the last refresh read it.
    Tracked<std::optional<QString>> latestUndoLabel{this, OperationsKey::latestUndoLabel};
    // What the undo command would take back, as the menu, the toolbar and a screen reader name it:
    // "Undo: " and the label, or "Nothing to Undo".
    [[nodiscard]] QString undoStepTitle() const;
    // Set by an undo that kept files aside, until the window has told the user where.
    Tracked<std::optional<RecoveredFiles>> recoveredFiles{this, OperationsKey::recoveredFiles};
    // The question that says where they are: "Show in File Manager" (0) or "OK" (1).
    [[nodiscard]] static Alert recoveredFilesAlert(const RecoveredFiles &recovered);

    // --- Undo, stash, stopped-operation, history-rewrite and conflict commands. `done` runs when
    // the command has ended, also when it did nothing. ---
    // Undoes the newest journaled step of this worktree and says how it went.
    void performUndo(std::function<void()> done = {});
    void stashHunksOfCurrentDiff(const QList<qint64> &hunkIndices, const std::optional<QString> &message,
                                 std::function<void()> done = {});
    void stashPathsUndoable(const QStringList &paths, const std::optional<QString> &message,
                            std::function<void()> done = {});
    void applyStashFile(const StashInfo &stash, const QString &path, std::function<void()> done = {});
    void dropStashesUndoable(const QList<StashInfo> &stashesToDrop, std::function<void()> done = {});
    // The operation the last status snapshot found in progress.
    [[nodiscard]] std::optional<RepositoryOperationState> operationState() const;
    // A history-changing step that can stop half way: the action path, with a stop reported as such.
    void runOperationStep(const QString &title, OperationStepBody body, std::function<void()> done = {});
    void continueOperation(std::function<void()> done = {});
    void skipOperation(std::function<void()> done = {});
    void abortOperation(std::function<void()> done = {});
    // Nothing without an open service; a refusal is shown and answers nothing.
    void prepareInteractiveRebase(const QString &from,
                                  std::function<void(const std::optional<InteractiveRebaseRange> &)> done);
    void runInteractiveRebase(const InteractiveRebaseRange &range, const QList<InteractiveRebaseStep> &steps,
                              std::function<void()> done = {});
    // Why the plan cannot run, as the planner says it; nothing for a plan that can.
    [[nodiscard]] static std::optional<QString> rebasePlanProblem(const QList<InteractiveRebaseStep> &steps);
    void rewordCommit(const QString &oid, const QString &message, std::function<void()> done = {});
    void fixupIntoCommit(const QString &oid, std::function<void()> done = {});
    // The commit's whole message without line breaks at its ends; nothing when git cannot be asked.
    void fullCommitMessage(const QString &oid, std::function<void(const std::optional<QString> &)> done);
    void loadConflict(const QString &path, std::function<void(const EngineOutcome<ConflictLoad> &)> done);
    void saveConflictResolution(const QString &path, const QByteArray &content, std::function<void()> done = {});
    // The same, telling `done` whether the file was written and staged.
    void saveConflictResolutionReporting(const QString &path, const QByteArray &content,
                                         std::function<void(const ActionOutcome &)> done);
    // The whole file from one side, or the file as it stands marked resolved.
    void resolveConflictUsing(const QString &path, ConflictResolutionSide side, std::function<void()> done = {});
    void markConflictResolved(const QString &path, std::function<void()> done = {});
    [[nodiscard]] QString externalMergeToolDisplayName() const;
    void openInExternalMergeTool(const QString &path, std::function<void()> done = {});
    // Asks the window to show the resolver for the path; nothing when no window presents one.
    void requestConflictResolver(const QString &path);
    [[nodiscard]] bool canPresentConflictResolver() const;

signals:
    void conflictResolverRequested(const QString &path);

private:
    // Loads the selected entry's diff of one side again, when the entry is still listed.
    void reloadSelectedEntryDiff(bool staged, std::function<void()> done);

    AppState &m_app;
};

} // namespace brindlemoor

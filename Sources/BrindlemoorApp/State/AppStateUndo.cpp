// The window's undo command: the newest journaled step of this worktree undone by the undo engine,
// with its own texts, a refresh and a history reload after every success.

#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "Platform/BrindlemoorLog.h"
#include "Repository/GitRepositoryService.h"
#include "Support/EngineCall.h"

namespace brindlemoor {

namespace {

// What the engine call hands to its completion: the outcome, and the paths that the success text
// must name although the undo could not bring them back.
struct UndoResult {
    UndoOutcome outcome;
    QStringList notRestored; // too large to have been journaled
};

// Builds the success text; the note on large files follows either form. With the label "Discard"
// and the paths a.bin and b.bin, the plain form reads "Undid: Discard — not restored (too large to
// journal): a.bin, b.bin".
QString undoStatusText(const UndoResult &result)
{
    QString text;
    if (const auto *moved = std::get_if<UndoOutcome::RecoveredToSeparateDirectory>(&result.outcome.value)) {
        text = QStringLiteral("Undid '") + moved->label + QStringLiteral("' — external edit preserved (") +
               moved->modifiedExternally.join(QStringLiteral(", ")) +
               QStringLiteral("); original bytes recovered to ") + moved->recoveryDirectory;
    } else {
        text = QStringLiteral("Undid: ") + result.outcome.label();
    }
    if (!result.notRestored.isEmpty())
        text += QStringLiteral(" — not restored (too large to journal): ") + result.notRestored.join(QStringLiteral(", "));
    return text;
}

} // namespace

// Runs the undo as an engine call and reports through the status message and lastError. `done` may
// be empty; it is called at once when there is nothing to work on, after a failure, and on success
// only from the refresh's callback, so a caller going on from it finds the working copy already
// refreshed.
void AppState::performUndo(std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    // The engine call captures this pointer by value, which keeps the service alive if the window
    // lets go of it while the undo runs.
    const std::shared_ptr<GitRepositoryService> service = session().activeService.get();
    if (appMode != AppViewMode::repositoryWorkspace || !service) {
        finish();
        return;
    }
    const QUuid activity = beginActivity(QStringLiteral("Undoing…"), std::nullopt, 0);
    EngineCall::start(
        this,
        [service](const CancellationToken &) {
            // Read first: the undo deletes the record. Without it only the note on large files is lost.
            QStringList notRestored;
            try {
                if (const std::optional<UndoJournalRecord> record = service->undo().latestRecord())
                    notRestored = record->skippedLargeFilePaths();
            } catch (const std::exception &) {
            }
            return UndoResult{service->undo().undoLatest(), notRestored};
        },
        [this, activity, finish](const EngineOutcome<UndoResult> &outcome) {
            if (!outcome.succeeded()) {
                // An outcome with neither a value nor an error text is a cancellation, and it is
                // reported like a failure.
                const QString error = outcome.error.value_or(QStringLiteral("The undo was cancelled."));
                BrindlemoorLog::undo().error(QStringLiteral("Undo failed: %1"), {LogValue::privateValue(error)});
                lastError = error;
                statusMessage = QStringLiteral("Undo failed");
                endActivity(activity, std::nullopt);
                finish();
                return;
            }
            const QString text = undoStatusText(*outcome.value);
            statusMessage = text;
            lastError = std::nullopt;
            endActivity(activity, statusMessage.get());
            BrindlemoorLog::undo().notice(QStringLiteral("Undo succeeded"));
            // The history reload waits for the refresh, and the section's branch is read only
            // then, so a section chosen in the meantime is the one reloaded.
            session().refreshWorkingCopyAndRefs([this, finish] {
                history().reloadHistory(historySectionBranch());
                finish();
            });
        });
}

} // namespace brindlemoor

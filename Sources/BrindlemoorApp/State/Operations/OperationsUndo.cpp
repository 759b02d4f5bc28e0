// The window's undo command: the newest journaled step of this worktree undone by the undo engine,
// with its own texts, a refresh and a history reload after every success.

#include "State/Operations/OperationsState.h"

#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "Platform/BrindlemoorLog.h"
#include "Repository/GitRepositoryService.h"
#include "Support/EngineCall.h"
#include "Support/LoadSteps.h"

namespace brindlemoor {

namespace {

// Made by the engine body in performUndo and read by its end handler, so that both facts arrive
// together.
struct UndoResult {
    UndoOutcome outcome;
    QStringList notRestored; // too large to have been journaled
};

// Words the two kinds of success. If files edited since the step were kept, the text lists them
// and the recovery folder; otherwise it gives only the label. The note on large files is appended
// to either form.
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

// Only formats latestUndoLabel; it reads no journal, so the title is as fresh as the last refresh.
QString OperationsState::undoStepTitle() const
{
    const std::optional<QString> &label = latestUndoLabel.get();
    return label ? QStringLiteral("Undo: ") + *label : QStringLiteral("Nothing to Undo");
}

// Builds the question from its argument alone, without touching any state. Singular or plural is
// chosen by the number of paths, once for the title and once for the sentence about the versions.
Alert OperationsState::recoveredFilesAlert(const RecoveredFiles &recovered)
{
    Alert alert = proceedOrCancel(QStringLiteral("Show in File Manager"), ReturnKey::cancels, QStringLiteral("OK"));
    alert.message = recovered.paths.size() == 1 ? QStringLiteral("A File Was Kept in the Recovery Folder")
                                                : QStringLiteral("Files Were Kept in the Recovery Folder");
    alert.informativeText = QStringLiteral("Undoing '") + recovered.label + QStringLiteral("' did not write over ") +
                            recovered.paths.join(QStringLiteral(", ")) +
                            (recovered.paths.size() == 1 ? QStringLiteral(". Its version from before that step is in ")
                                                         : QStringLiteral(". Their versions from before that step are in ")) +
                            recovered.folder + QLatin1Char('.');
    return alert;
}

// Reads the newest record, undoes it, then publishes the result and refreshes. Each path ends in
// `finish`, including the one where there was nothing to run on.
void OperationsState::performUndo(std::function<void()> done)
{
    const auto finish = [done] {
        LoadSteps::finish(done);
    };
    // The shared pointer is captured by the engine body, so the service stays alive until the undo
    // is through, even if the session changes its active service meanwhile.
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (m_app.appMode != AppViewMode::repositoryWorkspace || !service) {
        finish();
        return;
    }
    // From here each way out has to end this activity; the cancelled, failed and successful
    // branches below each do so once.
    const QUuid activity = m_app.beginActivity(QStringLiteral("Undoing…"), std::nullopt, 0);
    EngineCall::start(
        this,
        [service](const CancellationToken &token) {
            // Read first: the undo deletes the record. A failed read loses only the note on large files.
            const EngineOutcome<std::optional<UndoJournalRecord>> latest = EngineCall::runHere(
                [&](const CancellationToken &) { return service->undo().latestRecord(); }, token);
            // Two optionals are nested: the outer one is empty if the read failed, the inner one
            // if there is no record. Either way the list stays empty and the undo is still tried.
            QStringList notRestored;
            if (latest.value && *latest.value)
                notRestored = (*latest.value)->skippedLargeFilePaths();
            // undoLatest is given no token, so a cancellation is not passed into an undo that has
            // begun.
            return UndoResult{service->undo().undoLatest(), notRestored};
        },
        [this, activity, finish](const EngineOutcome<UndoResult> &outcome) {
            // Tested before the error, so that a cancelled undo leaves lastError and the status
            // line untouched.
            if (outcome.cancelled()) {
                // A cancellation is not a failure to report.
                m_app.endActivity(activity, std::nullopt);
                finish();
                return;
            }
            if (outcome.error) {
                const QString &error = *outcome.error;
                // The error text is logged as a private value, while the user sees it in full
                // through lastError.
                BrindlemoorLog::undo().error(QStringLiteral("Undo failed: %1"), {LogValue::privateValue(error)});
                m_app.lastError = error;
                m_app.statusMessage = QStringLiteral("Undo failed");
                m_app.endActivity(activity, std::nullopt);
                finish();
                return;
            }
            // The value can be dereferenced because the cancelled and failed outcomes have
            // returned above.
            const QString text = undoStatusText(*outcome.value);
            // Set only if files were kept aside; an ordinary undo leaves an earlier value in
            // place.
            if (const auto *moved = std::get_if<UndoOutcome::RecoveredToSeparateDirectory>(&outcome.value->outcome.value))
                recoveredFiles = RecoveredFiles{moved->label, moved->recoveryDirectory, moved->modifiedExternally};
            m_app.statusMessage = text;
            // Clears the message of an earlier failure, which would otherwise stand beside the new
            // success text.
            m_app.lastError = std::nullopt;
            m_app.endActivity(activity, m_app.statusMessage.get());
            BrindlemoorLog::undo().notice(QStringLiteral("Undo succeeded"));
            // The history is reloaded only once the refresh has ended, so it starts from the refs
            // as the undo left them. reloadHistory gets no callback here, and `finish` follows the
            // call directly.
            m_app.session().refreshWorkingCopyAndRefs([this, finish] {
                m_app.history().reloadHistory(m_app.historySectionBranch());
                finish();
            });
        });
}

} // namespace brindlemoor

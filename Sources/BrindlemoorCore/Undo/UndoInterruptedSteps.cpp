// Steps whose program died while they ran, git going on without it: telling them from running ones,
// waiting until git has let go of the repository, and completing their records so undo offers them.

#include "Undo/UndoManagerEngine.h"

#include "Git/CommonDirCoordinator.h"
#include "Platform/BrindlemoorLog.h"
#include "Undo/UndoEngineInternals.h"
#include "Undo/UndoFileSystem.h"

#include <chrono>
#include <thread>

#include <unistd.h>

namespace brindlemoor {

namespace {

// A discard of thousands of files takes git some seconds; a lock held longer is left for later.
constexpr auto gitWaitLimit = std::chrono::seconds(30);
constexpr auto gitWaitInterval = std::chrono::milliseconds(50);

QString quoted(const QString &label)
{
    return QLatin1Char('\'') + label + QLatin1Char('\'');
}

} // namespace

std::optional<QString> UndoManagerEngine::interruptedStepBlocker(const UndoJournalRecord &record,
                                                                const RepositoryContext &context) const
{
    if (PendingMarker::isHeld(PendingMarker::pathFor(m_payloadBaseDirectory, record.id)))
        return quoted(record.label) + QStringLiteral(" is still running.");

    // The lock files git holds while it writes what the step changes: its state read before git is
    // done would take git's later writes for changes made by someone else.
    QStringList locks{context.gitDir + QStringLiteral("/index.lock"), context.gitDir + QStringLiteral("/HEAD.lock"),
                      context.commonGitDir + QStringLiteral("/packed-refs.lock")};
    for (const RefUndoSnapshot &snapshot : record.refSnapshots) {
        if (snapshot.refName.startsWith(QLatin1String("refs/")))
            locks.append(context.commonGitDir + QLatin1Char('/') + snapshot.refName + QStringLiteral(".lock"));
    }
    if (record.stashStackBeforeDrop)
        locks.append(context.commonGitDir + QStringLiteral("/refs/stash.lock"));
    for (const QString &lock : locks) {
        if (undofs::itemAttributes(lock))
            return quoted(record.label) + QStringLiteral(" was interrupted, and git still holds ") + lock +
                   QStringLiteral(". Undo it once that git has finished, or remove the file if no git is running.");
    }
    return std::nullopt;
}

std::optional<UndoJournalRecord> UndoManagerEngine::completeInterruptedStep(const UndoJournalRecord &record,
                                                                            const RepositoryContext &context)
{
    UndoJournalRecord completed;
    if (record.stashStackBeforeDrop) {
        // A stash drop dropped what the stash list no longer holds.
        QStringList listed;
        for (const StashUndoEntry &entry : readStashStack(context))
            listed.append(entry.oid);
        QList<StashUndoEntry> dropped;
        for (const StashUndoEntry &entry : record.droppedStashes.value_or(QList<StashUndoEntry>())) {
            if (!listed.contains(entry.oid))
                dropped.append(entry);
        }
        if (dropped.isEmpty()) {
            removeRecordWithArtifacts(record, context);
            ::unlink(undofs::nativePath(PendingMarker::pathFor(m_payloadBaseDirectory, record.id)).constData());
            return std::nullopt;
        }
        completed = record;
        completed.droppedStashes = dropped;
    } else {
        Capture capture = Capture::fromInFlightRecord(record, packPath(record.id));
        const UndoStateLeftBehind left = readStateLeftBehind(capture, context);
        if (!left.anythingChanged) {
            dropStep(capture, context, nullptr);
            return std::nullopt;
        }
        completed = capture.record(record.label, context);
        // Keeps its place among the worktree's steps.
        completed.createdAt = record.createdAt;
        completed.switchBackOnUndo = capture.switchBackOnUndo && left.headChanged;
    }
    // Whether git got to its end is not known; the step may have changed only part of what it meant to.
    completed.label = record.label + QStringLiteral(" (interrupted)");
    completed.isPartialFailure = true;
    completed.inFlight.reset();
    m_journal.save(completed);
    ::unlink(undofs::nativePath(PendingMarker::pathFor(m_payloadBaseDirectory, record.id)).constData());
    BrindlemoorLog::undo().info(QStringLiteral("Completed the interrupted undo step %1"),
                                {LogValue::publicValue(record.id)});
    return completed;
}

void UndoManagerEngine::finishInterruptedSteps(const RepositoryContext &context, CommonDirCoordinator &coordinator)
{
    QList<UndoJournalRecord> interrupted;
    for (const UndoJournalRecord &record : m_journal.listInFlight(context.worktreeRoot)) {
        if (!PendingMarker::isHeld(PendingMarker::pathFor(m_payloadBaseDirectory, record.id)))
            interrupted.append(record);
    }
    if (interrupted.isEmpty())
        return;

    // Outside the mutation slot, so the repository's other work goes on meanwhile.
    const auto giveUp = std::chrono::steady_clock::now() + gitWaitLimit;
    for (const UndoJournalRecord &record : interrupted) {
        while (interruptedStepBlocker(record, context) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(gitWaitInterval);
    }

    const CommonDirCoordinator::MutationLock lock = coordinator.lockMutation();
    for (const UndoJournalRecord &record : interrupted) {
        // Read again: an undo that ran meanwhile may have completed or undone it.
        const std::optional<UndoJournalRecord> stored = m_journal.find(record.id);
        if (stored && stored->inFlight && !interruptedStepBlocker(*stored, context))
            (void)completeInterruptedStep(*stored, context);
    }
}

} // namespace brindlemoor

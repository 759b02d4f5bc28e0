// The stash actions that are one undoable step each: chosen chunks of the diff on screen, chosen
// files, one file brought back from a stash, several stashes dropped. Each runs as an action and,
// once the action has succeeded, says what it did and how to undo it.

#include "State/Operations/OperationsState.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Repository/GitRepositoryService.h"
#include "Repository/RepositoryRelativePath.h"
#include "Text/CountedNoun.h"
#include "Support/LoadSteps.h"

#include <algorithm>

namespace brindlemoor {

namespace {

// The hint is a narrow string that holds an em dash, so it is decoded as UTF-8 before it is joined
// to the text.
QString undoable(const QString &text)
{
    return text + QString::fromUtf8(OperationsState::undoHint);
}

} // namespace

// Runs in three stages: the diff and its side are fixed, the service stashes the chunks inside an
// action, and the end handler reloads the diff. `done` is called once on each path: directly on a
// refusal, otherwise through reloadSelectedEntryDiff.
void OperationsState::stashHunksOfCurrentDiff(const QList<qint64> &hunkIndices, const std::optional<QString> &message,
                                              std::function<void()> done)
{
    const std::optional<DiffDocument> &diff = m_app.workingCopy().currentDiff.get();
    // A refusal goes to lastError and starts no action. `done` still runs, so a caller that waits
    // for the end is not left hanging.
    if (!diff || !m_app.workingCopy().currentDiffAllowsPatching) {
        m_app.lastError = QStringLiteral("Chunks can only be stashed from an exact diff (whitespace changes shown, not "
                                   "truncated).");
        LoadSteps::finish(done);
        return;
    }
    // Both are taken now: the stash works on the diff the user chose from, whatever shows later.
    const DiffDocument document = *diff;
    // The side is needed twice, by the service to stash from it and by the end handler to reload
    // the same side, even if the selection has moved on by then.
    const bool staged = m_app.workingCopy().selectedEntryIsStaged;
    // This copy serves the count alone; the service gets hunkIndices as passed. std::unique
    // removes only neighbouring repeats, hence the sort first: {2, 0, 2} becomes {0, 2, 2}, then
    // {0, 2}, and the title speaks of 2 chunks.
    QList<qint64> distinct = hunkIndices;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const qsizetype count = distinct.size();
    const QString title = count == 1 ? QStringLiteral("Stash chunk") : QStringLiteral("Stash ") + countedNoun(count, "chunk", "chunks");
    m_app.runAction(
        title, false,
        [document, hunkIndices, staged, message](GitRepositoryService &service, const CancellationToken &token) {
            (void)service.stashes().stashHunks(document, hunkIndices, staged, message, token);
        },
        [this, count, staged, done](const ActionOutcome &outcome) {
            if (outcome.succeeded()) {
                m_app.statusMessage = undoable(QStringLiteral("Stashed ") + countedNoun(count, "chunk", "chunks"));
            }
            // Reloads after a failure too, since this stands outside the success test. `done` is
            // handed on and not called here, so it waits for the reload.
            reloadSelectedEntryDiff(staged, done);
        });
}

void OperationsState::stashPathsUndoable(const QStringList &paths, const std::optional<QString> &message,
                                         std::function<void()> done)
{
    // Nothing chosen means no action and no status text, only `done`. The check also guarantees
    // that paths.first() below has an element.
    if (paths.isEmpty()) {
        LoadSteps::finish(done);
        return;
    }
    // Built once and captured by the end handler, so the action's title and the status text name
    // the same thing: the file name for one path, a count for more.
    const QString subject = paths.size() == 1 ? RepositoryRelativePath::fileName(paths.first())
                                              : countedNoun(paths.size(), "file", "files");
    m_app.runAction(
        QStringLiteral("Stash ") + subject, false,
        [paths, message](GitRepositoryService &service, const CancellationToken &token) {
            (void)service.stashes().stashPaths(paths, message, true, token);
        },
        [this, subject, done](const ActionOutcome &outcome) {
            if (outcome.succeeded()) {
                m_app.statusMessage = undoable(QStringLiteral("Stashed ") + subject);
            }
            LoadSteps::finish(done);
        });
}

// The stash is addressed by its oid, while refName appears only in texts. A name such as stash@{1}
// is a position in git's stash list and points at another stash once a newer one is pushed or
// dropped.
void OperationsState::applyStashFile(const StashInfo &stash, const QString &path, std::function<void()> done)
{
    const QString name = RepositoryRelativePath::fileName(path);
    // Written by the body on the worker, read only after the action has ended.
    const auto applied = std::make_shared<std::optional<StashFileApplyOutcome>>();
    // The body returns nothing to the action path, so its outcome travels through the shared
    // optional, which both lambdas hold and which therefore outlives this method.
    m_app.runAction(
        QStringLiteral("Apply ") + name + QStringLiteral(" from ") + stash.refName, false,
        [oid = stash.oid, path, applied](GitRepositoryService &service, const CancellationToken &token) {
            *applied = service.stashes().applyFileFromStash(oid, path, token).outcome;
        },
        [this, name, refName = stash.refName, applied, done](const ActionOutcome &outcome) {
            // The optional stays empty until the service call has returned, so it is tested before
            // it is dereferenced.
            if (outcome.succeeded() && applied->has_value()) {
                // The conflict text leaves out the undo hint and points to the resolving that has
                // to come next; only a plain apply offers the undo.
                if (**applied == StashFileApplyOutcome::appliedWithConflicts)
                    m_app.statusMessage = QStringLiteral("Applied ") + name +
                                    QStringLiteral(" with conflicts — resolve them in Working Copy");
                else
                    m_app.statusMessage =
                        undoable(QStringLiteral("Applied ") + name + QStringLiteral(" from ") + refName);
            }
            LoadSteps::finish(done);
        });
}

// Collects the oids before anything is dropped, because git renumbers the remaining stash@{n}
// names after each drop and a list of names would go stale half way.
void OperationsState::dropStashesUndoable(const QList<StashInfo> &stashesToDrop, std::function<void()> done)
{
    QStringList oids;
    for (const StashInfo &stash : stashesToDrop)
        oids.append(stash.oid);
    if (oids.isEmpty()) {
        LoadSteps::finish(done);
        return;
    }
    // oids has one element for each stash passed in, so beyond the empty check first() is valid
    // here.
    const QString title = oids.size() == 1 ? QStringLiteral("Drop ") + stashesToDrop.first().refName
                                           : QStringLiteral("Drop ") + countedNoun(oids.size(), "stash", "stashes");
    // Carries the count from the body to the end handler; it stays 0 if the body throws before the
    // assignment.
    const auto dropped = std::make_shared<int>(0);
    m_app.runAction(
        title, false,
        [oids, dropped](GitRepositoryService &service, const CancellationToken &token) {
            *dropped = service.stashes().dropStashesUndoable(oids, token).droppedCount;
        },
        [this, dropped, done](const ActionOutcome &outcome) {
            // The service's count: ids that had already gone are not counted.
            if (outcome.succeeded()) {
                // The title counts what was asked for, this text what was dropped: three stashes
                // requested with one already gone give a title with 3 and a status with 2.
                m_app.statusMessage = undoable(QStringLiteral("Dropped ") + countedNoun(*dropped, "stash", "stashes"));
            }
            LoadSteps::finish(done);
        });
}

// Either loadDiff takes over `done` or it is finished here, never both.
void OperationsState::reloadSelectedEntryDiff(bool staged, std::function<void()> done)
{
    const std::optional<WorkingTreeEntry> selected = m_app.workingCopy().selectedEntry.get();
    const std::optional<RepositoryStatusSnapshot> &snapshot = m_app.session().status.get();
    if (selected && snapshot) {
        const QList<WorkingTreeEntry> &entries = snapshot->entries;
        // Matches by path alone and then loads the entry from the snapshot, not the selected copy,
        // because the stash may have changed the state recorded for that file.
        const auto listed = std::find_if(entries.cbegin(), entries.cend(),
                                         [&](const WorkingTreeEntry &entry) { return entry.path == selected->path; });
        if (listed != entries.cend()) {
            // The working copy's own load: it supersedes (and cancels) whatever diff load still runs.
            m_app.workingCopy().loadDiff(*listed, staged, std::move(done));
            // `done` has been moved away by now; falling through to the finish below would use a
            // moved-from function.
            return;
        }
    }
    LoadSteps::finish(done);
}

} // namespace brindlemoor

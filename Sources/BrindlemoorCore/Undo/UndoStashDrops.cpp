// Stash drops as one undoable step, and the stash half of an undo: dropping the stashes a step
// created and storing dropped ones back, in their old places when the stash list allows it.

#include "Undo/UndoManagerEngine.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitRunner.h"
#include "Undo/UndoEngineInternals.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

namespace brindlemoor {

namespace {

// The number is a position counted from 0 at the newest stash, so the name stops pointing at the
// same stash as soon as one above it is added or removed.
QString stashName(qint64 index)
{
    return QStringLiteral("stash@{") + QString::number(index) + QLatin1Char('}');
}

QStringList oidsOf(const QList<StashUndoEntry> &entries)
{
    QStringList oids;
    for (const StashUndoEntry &entry : entries)
        oids.append(entry.oid);
    return oids;
}

// Both dropping and storing work through this order. Dropping the highest index first leaves the
// smaller positions valid, and storing pushes on top, so the entry with the smallest index has to
// come last to end up highest.
void sortDeepestFirst(QList<StashUndoEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StashUndoEntry &a, const StashUndoEntry &b) { return a.originalIndex > b.originalIndex; });
}

// Built from nothing but the record id and the original position, so a later undo of the same
// record can work out the names again and recognise what an interrupted run had pinned.
QString liftPinName(const QString &recordId, qint64 originalIndex)
{
    return UndoManagerEngine::recoveryRefPrefix() + recordId + QStringLiteral("/lift-") + QString::number(originalIndex);
}

} // namespace

// A failing git run gives an empty list, which callers cannot tell from a repository without
// stashes.
QList<StashUndoEntry> UndoManagerEngine::readStashStack(const RepositoryContext &context) const
{
    const GitCommandResult result =
        git({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%H%x09%gs")}, context,
            GitRunOptions::probe());
    if (!result.succeeded())
        return {};
    QList<StashUndoEntry> entries;
    const QStringList lines = result.stdoutString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype position = 0; position < lines.size(); ++position) {
        const QString &line = lines.at(position);
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line without an id before the tab is passed over, yet position still advances, so the
        // entries after it keep the index git knows them by. Only the first tab splits, and later
        // ones stay in the message.
        if (tab <= 0)
            continue;
        entries.append(StashUndoEntry{line.left(tab), line.mid(tab + 1), position});
    }
    return entries;
}

// Pins the selected stashes, journals the whole step as in flight, drops them one by one, then
// saves the finished record. Ids that are no longer in the list are ignored as long as at least
// one still matches. The result carries either the record to undo or, when that could not be
// saved, a warning.
UndoableStashDropResult UndoManagerEngine::performUndoableStashDrop(const QStringList &oids, const QString &label,
                                                                    const RepositoryContext &context,
                                                                    CommonDirCoordinator &coordinator)
{
    const QSet<QString> wanted(oids.cbegin(), oids.cend());
    if (wanted.isEmpty())
        throw GitError::undoPreconditionFailed(QStringLiteral("No stashes selected."));
    // Taken before the list is read and held to the end, because the positions read below are used
    // for every later drop.
    const CommonDirCoordinator::MutationLock lock = coordinator.lockMutation();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    PendingMarker marker(m_payloadBaseDirectory, id, context);

    const QList<StashUndoEntry> before = readStashStack(context);
    QList<StashUndoEntry> selected;
    for (const StashUndoEntry &entry : before) {
        if (wanted.contains(entry.oid))
            selected.append(entry);
    }
    if (selected.isEmpty())
        throw GitError::undoPreconditionFailed(
            QStringLiteral("None of the selected stashes exist anymore (stash list changed)."));

    // Dropping removes a stash from the stash reflog. The pin refs keep the commits reachable, so
    // git does not prune them while the step can still be undone.
    QStringList pins;
    for (const StashUndoEntry &entry : selected) {
        marker.ensure();
        const QString pin = stashPinRefName(id, entry.originalIndex);
        (void)git({QStringLiteral("update-ref"), pin, entry.oid}, context, GitRunOptions::write().inTranscript(false));
        pins.append(pin);
    }

    // The full list goes into every record, not just the dropped entries: restoring needs the
    // untouched neighbours to tell whether the old positions can be rebuilt.
    const auto buildRecord = [&](const QList<StashUndoEntry> &dropped, bool partial) {
        UndoJournalRecord record = newJournalRecord(id, partial ? label + QStringLiteral(" (partial)") : label, context);
        record.isPartialFailure = partial;
        record.droppedStashes = dropped;
        record.stashStackBeforeDrop = before;
        record.stashPinRefs = pins;
        return record;
    };

    // Kept before the first drop, meaning to drop them all: a program that dies part-way leaves a
    // record the next opening completes with what is gone by then, and the pins stay with it.
    UndoJournalRecord inFlight = buildRecord(selected, false);
    inFlight.inFlight = UndoInFlightStep{};
    try {
        marker.ensure();
        m_journal.save(inFlight);
    } catch (...) {
        // Nothing has been dropped at this point, so the pins protect nothing and can go before
        // the error is passed on.
        cleanupArtifacts({}, packPath(id), pins, context);
        marker.clear();
        throw;
    }

    QList<StashUndoEntry> order = selected;
    // With positions 1 and 3 selected, 3 is dropped first and 1 is still at 1 afterwards. The
    // other way round, the old 3 would have become 2.
    sortDeepestFirst(order);
    QList<StashUndoEntry> dropped;
    try {
        for (const StashUndoEntry &entry : order) {
            // git drops by position, not by id, so each position is checked right before its drop.
            // Another git process may have pushed or dropped a stash since the list was read, and
            // the wrong one would be lost. A position that no longer exists gives empty output and
            // also counts as moved.
            const GitCommandResult verified =
                git({QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                     stashName(entry.originalIndex)},
                    context, GitRunOptions::probe());
            if (verified.stdoutString().trimmed() != entry.oid)
                throw GitError::undoPreconditionFailed(QStringLiteral("Stash ") + entry.oid.left(8) +
                                                       QStringLiteral(" moved while dropping (stash list changed)."));
            (void)git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("-q"), stashName(entry.originalIndex)},
                      context, GitRunOptions::write().withPathspecMagic());
            // Added only after the drop has returned, so the list names what is really gone if a
            // later entry fails.
            dropped.append(entry);
        }
    } catch (...) {
        // The failure reaches the caller unchanged; what was dropped so far stays undoable.
        try {
            // With nothing dropped there is no step to undo, so record and pins are removed.
            // Otherwise a partial record with the entries gone so far is saved under the same id,
            // and the pins stay.
            if (dropped.isEmpty()) {
                m_journal.remove(id);
                cleanupArtifacts({}, packPath(id), pins, context);
            } else {
                m_journal.save(buildRecord(dropped, true));
            }
            marker.clear();
        } catch (...) {
            // Nothing may take the place of the drop's own error: the in-flight record and the pins
            // stay behind the marker, and the next opening completes the step.
        }
        throw;
    }

    UndoJournalRecord record = buildRecord(dropped, false);
    try {
        m_journal.save(record);
        marker.clear();
    } catch (const std::exception &error) {
        // The stashes are gone as the user asked; only the undo step is missing.
        return {static_cast<int>(dropped.size()), std::nullopt, unjournaledStepWarning(label, error)};
    }
    return {static_cast<int>(dropped.size()), record, std::nullopt};
}

// git puts a stored stash at position 0 and moves the others down, so callers decide the final
// order by the order of their calls.
void UndoManagerEngine::storeStash(const StashUndoEntry &entry, const RepositoryContext &context)
{
    (void)git({QStringLiteral("stash"), QStringLiteral("store"), QStringLiteral("-m"), entry.message, entry.oid}, context,
              GitRunOptions::write().withPathspecMagic());
}

// Works in two halves: drops the stashes the step created, then brings back those it dropped.
// Files modified from outside hold back only the first half, so those created stashes are kept. It
// can be run again after an interruption, since both halves compare with the current list first.
void UndoManagerEngine::restoreStashEffects(const UndoJournalRecord &record, bool filesModifiedExternally,
                                            const RepositoryContext &context)
{
    if (record.createdStashOIDs && !filesModifiedExternally) {
        for (const QString &oid : *record.createdStashOIDs) {
            // Read afresh for each id because every drop renumbers the list. An id that is not
            // found is already gone and needs nothing.
            const QList<StashUndoEntry> current = readStashStack(context);
            const auto found = std::find_if(current.cbegin(), current.cend(),
                                            [&oid](const StashUndoEntry &e) { return e.oid == oid; });
            if (found != current.cend())
                (void)git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("-q"),
                           stashName(found->originalIndex)},
                          context, GitRunOptions::write().withPathspecMagic());
        }
    }
    if (!record.droppedStashes || record.droppedStashes->isEmpty())
        return;

    const QList<StashUndoEntry> before = record.stashStackBeforeDrop.value_or(QList<StashUndoEntry>());
    const QStringList currentOids = oidsOf(readStashStack(context));
    // Entries an interrupted earlier undo lifted off the list are pinned; they count as missing too.
    const QStringList liftPins = refsUnder(recoveryRefPrefix() + record.id + QStringLiteral("/lift-*"), context);
    QList<StashUndoEntry> missing;
    QSet<QString> missingOids;
    // Takes each stash once and leaves out those still in the list, so a repeated undo does not
    // store a second copy.
    const auto addMissing = [&](const StashUndoEntry &entry) {
        if (!currentOids.contains(entry.oid) && !missingOids.contains(entry.oid)) {
            missing.append(entry);
            missingOids.insert(entry.oid);
        }
    };
    for (const StashUndoEntry &entry : *record.droppedStashes)
        addMissing(entry);
    for (const StashUndoEntry &entry : before) {
        if (liftPins.contains(liftPinName(record.id, entry.originalIndex)))
            addMissing(entry);
    }

    if (!missing.isEmpty()) {
        // What the list must look like if nothing but the missing entries has changed. For A B C D
        // with C dropped that is A B D, and only that exact order allows the old places to be
        // rebuilt.
        QStringList expected;
        for (const StashUndoEntry &entry : before) {
            if (!missingOids.contains(entry.oid))
                expected.append(entry.oid);
        }
        if (!before.isEmpty() && currentOids == expected) {
            // Stashes can only be added on top, so everything above the deepest missing entry has
            // to come off first. With C missing at position 2, A and B are lifted, then C, B and A
            // are stored, giving A B C D. D is never touched.
            qint64 deepest = 0;
            for (const StashUndoEntry &entry : missing)
                deepest = std::max(deepest, entry.originalIndex);
            QList<StashUndoEntry> toLift;
            for (const StashUndoEntry &entry : before) {
                if (entry.originalIndex < deepest && !missingOids.contains(entry.oid))
                    toLift.append(entry);
            }
            // Every lifted stash stays reachable until it is stored back, whatever fails on the way.
            for (const StashUndoEntry &entry : toLift)
                (void)git({QStringLiteral("update-ref"), liftPinName(record.id, entry.originalIndex), entry.oid}, context,
                          GitRunOptions::write().inTranscript(false));
            for (const StashUndoEntry &entry : toLift) {
                // The entries to lift run from the top down, so each one must be at position 0
                // when its turn comes. Otherwise the list changed meanwhile, and the throw leaves
                // the lift pins in place for the next attempt.
                const QList<StashUndoEntry> current = readStashStack(context);
                if (current.isEmpty() || current.first().oid != entry.oid)
                    throw GitError::undoPreconditionFailed(
                        QStringLiteral("Stash list changed while restoring dropped stashes."));
                (void)git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("-q"), stashName(0)}, context,
                          GitRunOptions::write().withPathspecMagic());
            }
            // Covers the missing and the lifted entries alike, since together they fill the
            // positions from 0 to the deepest one.
            QList<StashUndoEntry> toStore;
            for (const StashUndoEntry &entry : before) {
                if (entry.originalIndex <= deepest)
                    toStore.append(entry);
            }
            sortDeepestFirst(toStore);
            for (const StashUndoEntry &entry : toStore)
                storeStash(entry, context);
        } else {
            // The list has changed since, or was never recorded, so the old places are lost. The
            // missing stashes go on top and keep their order among themselves: X A B D with C
            // missing becomes C X A B D.
            sortDeepestFirst(missing);
            for (const StashUndoEntry &entry : missing)
                storeStash(entry, context);
        }
    }

    // Reached only when every store has returned. The refs are listed again rather than taken from
    // this run, so pins left by an interrupted one go too. A pin that cannot be deleted does not
    // fail the undo.
    for (const QString &pin : refsUnder(recoveryRefPrefix() + record.id + QStringLiteral("/lift-*"), context))
        (void)git({QStringLiteral("update-ref"), QStringLiteral("-d"), pin}, context,
                  GitRunOptions::write().allowingFailure().inTranscript(false));
}

} // namespace brindlemoor

/*
 * Builds the menus of the stash list and turns the ids in their payloads back into stashes. The
 * context menu depends on how many of the given ids are still in the list: none gives the
 * empty-area menu, one the full set of actions, several the bulk actions. Payloads identify
 * stashes by commit id, because a reference such as "stash@{1}" moves to another stash when an
 * earlier one is dropped.
 */
#include "Commands/StashMenuItems.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"

namespace brindlemoor {

namespace {

using Command = CommandId;

QStringList idsOf(const QList<StashInfo> &stashes)
{
    QStringList ids;
    for (const StashInfo &stash : stashes)
        ids.append(stash.oid);
    return ids;
}

// Commands that concern the whole list or the selection pass no stashes, which leaves the
// payload's ids empty.
StashMenuEntry stashItem(Command command, const QString &title, const QList<StashInfo> &stashes = {})
{
    StashMenuEntry entry;
    entry.command = command;
    entry.title = title;
    entry.payload.stashIds = idsOf(stashes);
    return entry;
}

// The payload's text is what gets copied, second is the key of the copy action and third the
// status message. No stash ids are set, so the entry does not depend on the stash still existing.
StashMenuEntry stashCopy(const QString &title, const QString &text, const QString &key, const QString &status)
{
    StashMenuEntry entry = stashItem(Command::copyStashText, title);
    entry.payload.text = text;
    entry.payload.second = key;
    entry.payload.third = status;
    return entry;
}

StashMenuEntry stashSeparator()
{
    return {};
}

QList<StashMenuEntry> singleStashEntries(const StashInfo &stash, const std::optional<StashDetail> &detail)
{
    const QList<StashInfo> one{stash};
    QList<StashMenuEntry> entries{
        stashItem(Command::applyStash, QStringLiteral("Apply ") + stash.refName, one),
        stashItem(Command::popStashEntry, QStringLiteral("Pop ") + stash.refName + QStringLiteral(" (Apply & Drop)"), one),
        stashItem(Command::applyStashRestoringIndex, QStringLiteral("Apply & Restore Index (--index)"), one),
        stashItem(Command::createBranchFromStash, QStringLiteral("Create Branch from Stash…"), one),
    };
    // The loaded detail may belong to another stash than the one clicked. Its files are listed
    // only when the ids agree; otherwise the menu simply has no file entries.
    if (detail && detail->stash.oid == stash.oid) {
        for (const CommitFileStat &file : detail->files) {
            // The path is both title and payload text, next to the stash's id, since the command
            // needs to know the file and the stash it comes from.
            StashMenuEntry entry = stashItem(Command::applyStashFile, file.path, one);
            entry.payload.text = file.path;
            entries.append(entry);
        }
    }
    entries.append(stashSeparator());
    entries.append(stashCopy(QStringLiteral("Copy Stash Message"), stash.message, QStringLiteral("ctx-msg"),
                        QStringLiteral("Copied stash message")));
    entries.append(stashCopy(QStringLiteral("Copy Reference (") + stash.refName + QLatin1Char(')'), stash.refName,
                        QStringLiteral("ctx-ref"), QStringLiteral("Copied ") + stash.refName));
    entries.append(stashCopy(QStringLiteral("Copy Commit SHA"), stash.oid, QStringLiteral("ctx-oid"),
                        QStringLiteral("Copied commit SHA ") + stash.shortOID()));
    entries.append(stashItem(Command::exportStashPatch, QStringLiteral("Export as Patch…"), one));
    entries.append(stashSeparator());
    StashMenuEntry drop = stashItem(Command::dropStashes, QStringLiteral("Drop ") + stash.refName + QStringLiteral("…"), one);
    drop.destructive = true;
    entries.append(drop);
    return entries;
}

// Expects at least two targets, as the titles use the plural. Dropping and copying carry the ids
// of all targets, while the selection entries carry none.
QList<StashMenuEntry> severalStashEntries(const QList<StashInfo> &targets)
{
    const QString count = QString::number(targets.size());
    StashMenuEntry drop = stashItem(Command::dropStashes, QStringLiteral("Drop ") + count + QStringLiteral(" Stashes…"), targets);
    drop.destructive = true;
    return {drop,
            stashSeparator(),
            stashItem(Command::copyStashMessages, QStringLiteral("Copy ") + count + QStringLiteral(" Stash Messages"), targets),
            stashItem(Command::copyStashReferences, QStringLiteral("Copy ") + count + QStringLiteral(" Stash References"), targets),
            stashSeparator(),
            stashItem(Command::selectAllStashes, QStringLiteral("Select All Stashes")),
            stashItem(Command::clearStashSelection, QStringLiteral("Clear Selection"))};
}

} // namespace

QList<StashMenuEntry> stashContextMenuEntries(const QSet<QString> &oids, const QList<StashInfo> &stashes,
                                              const std::optional<StashDetail> &detail, bool canSave)
{
    QList<StashInfo> targets;
    // Walking the list rather than the id set keeps the targets in list order and drops ids that
    // are gone: ids a and x over the stashes a and b leave only a, which gets the single-stash
    // menu.
    for (const StashInfo &stash : stashes) {
        if (oids.contains(stash.oid))
            targets.append(stash);
    }
    if (targets.isEmpty())
        return emptyAreaMenuEntries(!stashes.isEmpty(), canSave);
    if (targets.size() == 1)
        return singleStashEntries(targets.first(), detail);
    return severalStashEntries(targets);
}

QList<StashMenuEntry> emptyAreaMenuEntries(bool hasStashes, bool canSave)
{
    StashMenuEntry save = stashItem(Command::saveComposedStash, QStringLiteral("Save Current Changes to Stash"));
    // Saving stays visible but disabled when it is not possible, so this menu is not empty even
    // without stashes.
    save.enabled = canSave;
    if (!hasStashes)
        return {save};
    StashMenuEntry dropAll = stashItem(Command::dropAllStashes, QStringLiteral("Drop All Stashes…"));
    dropAll.destructive = true;
    return {save, stashSeparator(), stashItem(Command::selectAllStashes, QStringLiteral("Select All Stashes")), dropAll};
}

// Select All and Drop All are offered without checking that there are stashes; only Clear
// Selection depends on an argument.
QList<StashMenuEntry> bulkMenuEntries(bool hasSelection)
{
    QList<StashMenuEntry> entries{stashItem(Command::selectAllStashes, QStringLiteral("Select All Stashes"))};
    if (hasSelection)
        entries.append(stashItem(Command::clearStashSelection, QStringLiteral("Clear Selection")));
    entries.append(stashSeparator());
    StashMenuEntry dropAll = stashItem(Command::dropAllStashes, QStringLiteral("Drop All Stashes…"));
    dropAll.destructive = true;
    entries.append(dropAll);
    return entries;
}

// Looks the ids up in the session's present stashes. The result follows the session's order, not
// that of the ids; unknown ids are skipped and a repeated id adds its stash once, so the result
// can be shorter than ids or empty.
QList<StashInfo> stashesNamed(const AppState &state, const QStringList &ids)
{
    QList<StashInfo> named;
    for (const StashInfo &stash : state.session().stashes.get())
        if (ids.contains(stash.oid))
            named.append(stash);
    return named;
}

} // namespace brindlemoor

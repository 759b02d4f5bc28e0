#include "Stash/StashMenus.h"

namespace brindlemoor {

namespace {

using Command = StashMenuEntry::Command;

StashMenuEntry item(Command command, const QString &title, QList<StashInfo> stashes = {})
{
    StashMenuEntry entry;
    entry.command = command;
    entry.title = title;
    entry.stashes = std::move(stashes);
    return entry;
}

StashMenuEntry copy(const QString &title, const QString &text, const QString &key, const QString &status)
{
    StashMenuEntry entry = item(Command::copyText, title);
    entry.text = text;
    entry.key = key;
    entry.status = status;
    return entry;
}

StashMenuEntry separator()
{
    return {};
}

QList<StashMenuEntry> singleStashEntries(const StashInfo &stash, const std::optional<StashDetail> &detail)
{
    const QList<StashInfo> one{stash};
    QList<StashMenuEntry> entries{
        item(Command::apply, QStringLiteral("Apply ") + stash.refName, one),
        item(Command::pop, QStringLiteral("Pop ") + stash.refName + QStringLiteral(" (Apply & Drop)"), one),
        item(Command::applyRestoringIndex, QStringLiteral("Apply & Restore Index (--index)"), one),
        item(Command::createBranch, QStringLiteral("Create Branch from Stash…"), one),
    };
    if (detail && detail->stash.oid == stash.oid) {
        for (const CommitFileStat &file : detail->files) {
            StashMenuEntry entry = item(Command::applyFile, file.path, one);
            entry.text = file.path;
            entries.append(entry);
        }
    }
    entries.append(separator());
    entries.append(copy(QStringLiteral("Copy Stash Message"), stash.message, QStringLiteral("ctx-msg"),
                        QStringLiteral("Copied stash message")));
    entries.append(copy(QStringLiteral("Copy Reference (") + stash.refName + QLatin1Char(')'), stash.refName,
                        QStringLiteral("ctx-ref"), QStringLiteral("Copied ") + stash.refName));
    entries.append(copy(QStringLiteral("Copy Commit SHA"), stash.oid, QStringLiteral("ctx-oid"),
                        QStringLiteral("Copied commit SHA ") + stash.shortOID()));
    entries.append(item(Command::exportPatch, QStringLiteral("Export as Patch…"), one));
    entries.append(separator());
    StashMenuEntry drop = item(Command::drop, QStringLiteral("Drop ") + stash.refName + QStringLiteral("…"), one);
    drop.destructive = true;
    entries.append(drop);
    return entries;
}

QList<StashMenuEntry> severalStashEntries(const QList<StashInfo> &targets)
{
    const QString count = QString::number(targets.size());
    StashMenuEntry drop = item(Command::drop, QStringLiteral("Drop ") + count + QStringLiteral(" Stashes…"), targets);
    drop.destructive = true;
    return {drop,
            separator(),
            item(Command::copyMessages, QStringLiteral("Copy ") + count + QStringLiteral(" Stash Messages"), targets),
            item(Command::copyReferences, QStringLiteral("Copy ") + count + QStringLiteral(" Stash References"), targets),
            separator(),
            item(Command::selectAll, QStringLiteral("Select All Stashes")),
            item(Command::clearSelection, QStringLiteral("Clear Selection"))};
}

} // namespace

QList<StashMenuEntry> stashContextMenuEntries(const QSet<QString> &oids, const QList<StashInfo> &stashes,
                                              const std::optional<StashDetail> &detail, bool canSave)
{
    QList<StashInfo> targets;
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
    StashMenuEntry save = item(Command::saveStash, QStringLiteral("Save Current Changes to Stash"));
    save.enabled = canSave;
    if (!hasStashes)
        return {save};
    StashMenuEntry dropAll = item(Command::dropAll, QStringLiteral("Drop All Stashes…"));
    dropAll.destructive = true;
    return {save, separator(), item(Command::selectAll, QStringLiteral("Select All Stashes")), dropAll};
}

QList<StashMenuEntry> bulkMenuEntries(bool hasSelection)
{
    QList<StashMenuEntry> entries{item(Command::selectAll, QStringLiteral("Select All Stashes"))};
    if (hasSelection)
        entries.append(item(Command::clearSelection, QStringLiteral("Clear Selection")));
    entries.append(separator());
    StashMenuEntry dropAll = item(Command::dropAll, QStringLiteral("Drop All Stashes…"));
    dropAll.destructive = true;
    entries.append(dropAll);
    return entries;
}

Alert dropAlert(const QList<StashInfo> &stashes)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    if (stashes.size() == 1) {
        const StashInfo &stash = stashes.first();
        alert.message = QStringLiteral("Drop stash '") + stash.refName + QStringLiteral("'?");
        alert.informativeText = stash.message + QStringLiteral(
                                                    "\n\nThe stash is removed from the stash stack. Undo with "
                                                    "Ctrl+Alt+Z restores it.");
        alert.buttons = {QStringLiteral("Drop Stash"), QStringLiteral("Cancel")};
    } else {
        const QString count = QString::number(stashes.size());
        alert.message = QStringLiteral("Drop ") + count + QStringLiteral(" selected stashes?");
        QStringList lines;
        for (const StashInfo &stash : stashes.mid(0, 6))
            lines.append(QStringLiteral("• ") + stash.refName + QStringLiteral(": ") + stash.displayMessage());
        if (stashes.size() > 6)
            lines.append(QStringLiteral("• … and ") + QString::number(stashes.size() - 6) + QStringLiteral(" more"));
        lines.append(QString());
        lines.append(QStringLiteral("The stashes are removed from the stash stack. Undo with Ctrl+Alt+Z restores them."));
        alert.informativeText = lines.join(QLatin1Char('\n'));
        alert.buttons = {QStringLiteral("Drop ") + count + QStringLiteral(" Stashes"), QStringLiteral("Cancel")};
    }
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    return alert;
}

Alert dropAllAlert(qsizetype count)
{
    Alert alert;
    alert.style = Alert::Style::critical;
    const QString number = QString::number(count);
    alert.message = QStringLiteral("Drop all ") + number + (count == 1 ? QStringLiteral(" stash?") : QStringLiteral(" stashes?"));
    alert.informativeText =
        QStringLiteral("This runs `git stash clear` and permanently removes every stash in this repository.");
    alert.buttons = {QStringLiteral("Drop All ") + number + (count == 1 ? QStringLiteral(" Stash") : QStringLiteral(" Stashes")),
                     QStringLiteral("Cancel")};
    // Nothing brings these back: Return keeps them.
    alert.defaultButton = 1;
    alert.cancelButton = 1;
    return alert;
}

QString stashMessagesText(const QList<StashInfo> &stashes)
{
    QStringList lines;
    for (const StashInfo &stash : stashes)
        lines.append(stash.refName + QStringLiteral(": ") + stash.message);
    return lines.join(QLatin1Char('\n'));
}

QString stashReferencesText(const QList<StashInfo> &stashes)
{
    QStringList lines;
    for (const StashInfo &stash : stashes)
        lines.append(stash.refName);
    return lines.join(QLatin1Char('\n'));
}

} // namespace brindlemoor

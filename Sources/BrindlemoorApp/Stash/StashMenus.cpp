/*
 * Builds the alerts that ask before stashes are dropped, and plain texts that list stashes one per
 * line. The functions only return values: showing an alert and acting on the answer is up to the
 * caller. Each alert puts the dropping button at index 0 and Cancel at 1, and the default and
 * cancel indices rely on that order.
 */
#include "Stash/StashMenus.h"

namespace brindlemoor {

// One stash shows its full message; any other number uses short display messages in a list.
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
        // `mid` copes with shorter lists. Nine stashes give six lines and "and 3 more"; exactly
        // six give no such line.
        for (const StashInfo &stash : stashes.mid(0, 6))
            lines.append(QStringLiteral("• ") + stash.refName + QStringLiteral(": ") + stash.displayMessage());
        if (stashes.size() > 6)
            lines.append(QStringLiteral("• … and ") + QString::number(stashes.size() - 6) + QStringLiteral(" more"));
        // The empty entry becomes a blank line once joined.
        lines.append(QString());
        lines.append(QStringLiteral("The stashes are removed from the stash stack. Undo with Ctrl+Alt+Z restores them."));
        alert.informativeText = lines.join(QLatin1Char('\n'));
        alert.buttons = {QStringLiteral("Drop ") + count + QStringLiteral(" Stashes"), QStringLiteral("Cancel")};
    }
    // Return drops here, as the text offers an undo.
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    return alert;
}

Alert dropAllAlert(qsizetype count)
{
    Alert alert;
    alert.style = Alert::Style::critical;
    const QString number = QString::number(count);
    // Only a count of 1 takes the singular.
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

// Uses the full message, so one with line breaks spans several lines. An empty list gives an empty
// string, and no newline follows the last entry.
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

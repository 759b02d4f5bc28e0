/*
 * Lists the history menu's entries for one commit from the repository's status and the commit
 * itself. The status is first reduced to a few flags, which then decide the titles and what is
 * enabled. An entry that cannot run stays in the list disabled, so the menu keeps its shape. The
 * order matters: the reset entries must directly follow their submenu title, because the menu
 * builder leaves the submenu at the first entry not marked for it.
 */
#include "Commands/HistoryMenuItems.h"

#include "State/AppState.h"
#include "State/WindowActions.h"
#include "State/Session/SessionState.h"
#include "Theme/MenuText.h"

#include "History/PackedCommit.h"

namespace brindlemoor {

namespace {

HistoryMenuEntry historyEntry(CommandId command, QString title, QString payload, bool enabled = true)
{
    HistoryMenuEntry item;
    item.command = command;
    item.title = std::move(title);
    item.payload = std::move(payload);
    item.enabled = enabled;
    return item;
}

// The submenu mark places the entry under the nearest submenu title before it in the list.
HistoryMenuEntry historyResetEntry(CommandId command, QString title, const QString &oid, bool enabled)
{
    HistoryMenuEntry item = historyEntry(command, std::move(title), oid, enabled);
    item.inSubmenu = true;
    return item;
}

// It has no command, as a separator has none; only `opensSubmenu` tells the two apart.
HistoryMenuEntry historySubmenu(QString title)
{
    HistoryMenuEntry item;
    item.title = std::move(title);
    item.opensSubmenu = true;
    return item;
}

} // namespace

QList<HistoryMenuEntry> historyMenuEntries(const CommitRecord &commit, const AppState &state)
{
    using Command = CommandId;
    const std::optional<RepositoryStatusSnapshot> &status = state.session().status.get();
    const bool merge = commit.isMerge();
    const bool idle = status && !status->operation;
    // Rewrites need a known status, no operation under way, a branch checked out and a commit that
    // is not a merge. On a detached HEAD with nothing under way `idle` is true, but the missing
    // branch name still turns them off.
    const bool rewriteAllowed = idle && status->branchName && !merge;
    // Looser than `idle`: resets stay enabled while the status is unknown, and also on a detached
    // HEAD, where the submenu title says HEAD in place of a branch name.
    const bool resetAllowed = !status || !status->operation;
    const bool hasStaged = status && !status->stagedEntries().isEmpty();
    const QString branch = status && status->branchName ? *status->branchName : QStringLiteral("HEAD");
    const QString &oid = commit.oid;
    const QString shown = quotedName(commit.shortOID);
    // A default entry has neither a command nor a submenu, which is what counts as a separator.
    const HistoryMenuEntry separator;

    // Cherry-pick and revert are off for merge commits, and their titles then say why; fixup does
    // the same while nothing is staged. With staged changes but a rebase under way, fixup keeps
    // its normal title and is disabled through `rewriteAllowed`. The commands carry the full id
    // even where the title shows the short one, except the last, which carries the subject.
    return {
        historyEntry(Command::checkoutDetached, QStringLiteral("Checkout ") + shown + QStringLiteral(" (Detached HEAD)"),
                     oid),
        merge ? historyEntry(Command::cherryPick, QStringLiteral("Cherry-Pick (Unavailable for Merge Commits)"), oid,
                             false)
              : historyEntry(Command::cherryPick, QStringLiteral("Cherry-Pick ") + shown, oid),
        merge ? historyEntry(Command::revertCommit, QStringLiteral("Revert (Unavailable for Merge Commits)"), oid, false)
              : historyEntry(Command::revertCommit, QStringLiteral("Revert ") + shown, oid),
        separator,
        hasStaged ? historyEntry(Command::fixupIntoCommit, QStringLiteral("Fixup Staged Changes into ") + shown + QStringLiteral("…"),
                                 oid, rewriteAllowed)
                  : historyEntry(Command::fixupIntoCommit,
                                 QStringLiteral("Fixup into ") + shown + QStringLiteral(" (Stage Changes First)"), oid,
                                 false),
        historyEntry(Command::rewordCommit, QStringLiteral("Reword ") + shown + QStringLiteral("…"), oid, rewriteAllowed),
        historyEntry(Command::rebaseInteractively, QStringLiteral("Interactive Rebase from ") + shown + QStringLiteral("…"),
                     oid, rewriteAllowed),
        separator,
        historyEntry(Command::createBranchAt, QStringLiteral("Create New Branch from ") + shown + QStringLiteral("…"), oid),
        historyEntry(Command::createTagAt, QStringLiteral("Create New Tag from ") + shown + QStringLiteral("…"), oid),
        separator,
        historySubmenu(QStringLiteral("Reset ") + quotedName(branch) + QStringLiteral(" to ") + shown),
        // A reset in the middle of a merge, rebase or pick would leave the operation's state behind.
        historyResetEntry(Command::resetSoft, QStringLiteral("Soft (Keep Changes Staged)"), oid, resetAllowed),
        historyResetEntry(Command::resetMixed, QStringLiteral("Mixed (Keep Changes Unstaged)"), oid, resetAllowed),
        historyResetEntry(Command::resetHard, QStringLiteral("Hard (Discard All Changes — Undoable)"), oid, resetAllowed),
        separator,
        historyEntry(Command::exportArchive, QStringLiteral("Export Files from ") + shown + QStringLiteral("…"), oid),
        separator,
        historyEntry(Command::copyText, QStringLiteral("Copy Commit SHA (") + commit.shortOID + QLatin1Char(')'), oid),
        historyEntry(Command::copyText, QStringLiteral("Copy Commit Message"), commit.subject),
    };
}

} // namespace brindlemoor

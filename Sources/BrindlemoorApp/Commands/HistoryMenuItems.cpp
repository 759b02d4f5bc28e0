#include "Commands/HistoryMenuItems.h"

#include "State/AppState.h"
#include "State/WindowActions.h"
#include "State/Session/SessionState.h"

#include "History/PackedCommit.h"

namespace brindlemoor {

namespace {

QString inQuotes(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

HistoryMenuEntry historyEntry(HistoryMenuEntry::Command command, QString title, QString payload, bool enabled = true)
{
    HistoryMenuEntry item;
    item.command = command;
    item.title = std::move(title);
    item.payload = std::move(payload);
    item.enabled = enabled;
    return item;
}

HistoryMenuEntry historyResetEntry(QString title, const QString &oid, ResetMode mode, bool enabled)
{
    HistoryMenuEntry item = historyEntry(HistoryMenuEntry::Command::reset, std::move(title), oid, enabled);
    item.resetMode = mode;
    item.inSubmenu = true;
    return item;
}

} // namespace

QList<HistoryMenuEntry> historyMenuEntries(const CommitRecord &commit, const AppState &state)
{
    using Command = HistoryMenuEntry::Command;
    const std::optional<RepositoryStatusSnapshot> &status = state.session().status.get();
    const bool merge = commit.isMerge();
    const bool idle = status && !status->operation;
    const bool rewriteAllowed = idle && status->branchName && !merge;
    const bool resetAllowed = !status || !status->operation;
    const bool hasStaged = status && !status->stagedEntries().isEmpty();
    const QString branch = status && status->branchName ? *status->branchName : QStringLiteral("HEAD");
    const QString &oid = commit.oid;
    const QString shown = inQuotes(commit.shortOID);
    const HistoryMenuEntry separator;

    return {
        historyEntry(Command::checkoutDetached, QStringLiteral("Checkout ") + shown + QStringLiteral(" (Detached HEAD)"),
                     oid),
        merge ? historyEntry(Command::cherryPick, QStringLiteral("Cherry-Pick (Unavailable for Merge Commits)"), oid,
                             false)
              : historyEntry(Command::cherryPick, QStringLiteral("Cherry-Pick ") + shown, oid),
        merge ? historyEntry(Command::revert, QStringLiteral("Revert (Unavailable for Merge Commits)"), oid, false)
              : historyEntry(Command::revert, QStringLiteral("Revert ") + shown, oid),
        separator,
        hasStaged ? historyEntry(Command::fixup, QStringLiteral("Fixup Staged Changes into ") + shown + QStringLiteral("…"),
                                 oid, rewriteAllowed)
                  : historyEntry(Command::fixup,
                                 QStringLiteral("Fixup into ") + shown + QStringLiteral(" (Stage Changes First)"), oid,
                                 false),
        historyEntry(Command::reword, QStringLiteral("Reword ") + shown + QStringLiteral("…"), oid, rewriteAllowed),
        historyEntry(Command::interactiveRebase, QStringLiteral("Interactive Rebase from ") + shown + QStringLiteral("…"),
                     oid, rewriteAllowed),
        separator,
        historyEntry(Command::createBranch, QStringLiteral("Create New Branch from ") + shown + QStringLiteral("…"), oid),
        historyEntry(Command::createTag, QStringLiteral("Create New Tag from ") + shown + QStringLiteral("…"), oid),
        separator,
        historyEntry(Command::resetMenu, QStringLiteral("Reset ") + inQuotes(branch) + QStringLiteral(" to ") + shown, {}),
        // A reset in the middle of a merge, rebase or pick would leave the operation's state behind.
        historyResetEntry(QStringLiteral("Soft (Keep Changes Staged)"), oid, ResetMode::soft, resetAllowed),
        historyResetEntry(QStringLiteral("Mixed (Keep Changes Unstaged)"), oid, ResetMode::mixed, resetAllowed),
        historyResetEntry(QStringLiteral("Hard (Discard All Changes — Undoable)"), oid, ResetMode::hard, resetAllowed),
        separator,
        historyEntry(Command::exportArchive, QStringLiteral("Export Files from ") + shown + QStringLiteral("…"), oid),
        separator,
        historyEntry(Command::copyText, QStringLiteral("Copy Commit SHA (") + commit.shortOID + QLatin1Char(')'), oid),
        historyEntry(Command::copyText, QStringLiteral("Copy Commit Message"), commit.subject),
    };
}

} // namespace brindlemoor

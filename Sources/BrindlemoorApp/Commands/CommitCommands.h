#pragma once
// The commands on a commit: those of the history's menu (those from a branch on down take any
// revision, so the other menus share them; an empty id, revision or text does nothing), the rewrites
// through their sheets and, where they rewrite pushed commits, a question first, the reflog's recovery
// commands, the conflict resolver of a file, and the file history and blame sheets (one sheet at a time).

#include <QString>

#include <optional>

namespace brindlemoor {

class CommandContext;
enum class ResetMode;

namespace CommitCommands {

void cherryPick(CommandContext &context, const QString &oid);
void revert(CommandContext &context, const QString &oid);
// Hard resets ask their own question first.
void reset(CommandContext &context, const QString &oid, ResetMode mode);
void fixupInto(CommandContext &context, const QString &oid);
void createBranchAt(CommandContext &context, const QString &revision);
void createTagAt(CommandContext &context, const QString &revision);
void exportArchive(CommandContext &context, const QString &revision);
void copyText(CommandContext &context, const QString &text);

// A new message for the commit, and a plan of the commit and every later one up to HEAD.
void reword(CommandContext &context, const QString &oid);
void planInteractiveRebase(CommandContext &context, const QString &oid);
// What the banner, the working copy and the state's resolver requests open.
void resolveConflict(CommandContext &context, const QString &path);

// The reflog's recovery commands: a detached checkout, and a reset of the current branch that first
// asks whether to move it.
void checkoutDetached(CommandContext &context, const QString &oid);
void resetCurrentBranch(CommandContext &context, const QString &oid, ResetMode mode);

// A path's history and blame, at a revision or the working copy.
void presentFileHistory(CommandContext &context, const QString &path, const std::optional<QString> &revision);
void presentBlame(CommandContext &context, const QString &path, const std::optional<QString> &revision);

} // namespace CommitCommands

} // namespace brindlemoor

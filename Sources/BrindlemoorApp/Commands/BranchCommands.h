#pragma once
// The window's push, branch and ref commands: the push sheet, the force pushes with a lease behind
// their questions, sync, publish and push of a chosen branch, the branch pickers, the new-branch sheet,
// and the branch, tag and remote commands that ask first. Every sheet is ended before the work it
// asked for starts.

#include "State/WindowActions.h"

#include <QString>

class QVariant;

namespace brindlemoor {

class CommandContext;

namespace BranchCommands {

void presentPushSheet(CommandContext &context);
// The window's force push of the current branch, and the sidebar's, each behind its question.
void forcePushWithLease(CommandContext &context);
void forcePushWithLeaseFromSidebar(CommandContext &context);
void syncCurrentBranch(CommandContext &context);
// The payload of publish is the local branch and the remote, of a push the local branch, the remote
// and the remote branch; any other shape does nothing.
void publishBranch(CommandContext &context, const QVariant &payload);
void pushBranch(CommandContext &context, const QVariant &payload);
void presentBranchPicker(CommandContext &context, WindowActions::BranchPickerKind kind);
void presentNewBranchSheet(CommandContext &context);

// The rename takes its new name from a field, an unmerged branch is deleted with force, a rebase asks
// before it rewrites pushed commits.
void renameBranch(CommandContext &context, const QString &name);
void deleteBranch(CommandContext &context, const QString &name, bool unmerged);
void deleteRemoteBranch(CommandContext &context, const QString &remote, const QString &branch);
void deleteTag(CommandContext &context, const QString &tag);
void rebaseOnto(CommandContext &context, const QString &ref);

} // namespace BranchCommands

} // namespace brindlemoor

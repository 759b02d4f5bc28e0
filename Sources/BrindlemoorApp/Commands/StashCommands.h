#pragma once
// The stash screen's window parts: the sheet that makes a branch of a stash, and the save dialog that
// exports a stash's patch.

namespace brindlemoor {

class CommandContext;
struct StashInfo;

namespace StashCommands {

void presentCreateBranch(CommandContext &context, const StashInfo &stash);
void exportPatch(CommandContext &context, const StashInfo &stash);

} // namespace StashCommands

} // namespace brindlemoor

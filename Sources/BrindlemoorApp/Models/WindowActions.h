#pragma once
// The bodies of the window's repository commands: each runs one service operation through the
// state's action path, which shows the activity, the status texts and the error.

#include <QString>

#include <optional>

namespace brindlemoor {

class AppState;

namespace WindowActions {

void fetch(AppState &state);
void pull(AppState &state, bool rebase);
void push(AppState &state);
// On a clean working tree nothing runs and the status says so.
void stash(AppState &state);
// Pops the newest stash, named by its id taken now; nothing without a stash.
void popLatestStash(AppState &state);
// Undoes the newest journaled step; without one the status says the undo failed and why.
void undoLatest(AppState &state);

// The kind of the operation in progress ("Rebase", "Merge", ...); none without one.
[[nodiscard]] std::optional<QString> operationKindName(const AppState &state);
[[nodiscard]] bool isMergeInProgress(const AppState &state);
void continueOperation(AppState &state);
void abortOperation(AppState &state);
void skipOperation(AppState &state);

} // namespace WindowActions

} // namespace brindlemoor

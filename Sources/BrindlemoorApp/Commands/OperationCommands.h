#pragma once
// The stopped operation's commands that ask first: abort returns the branch to where it was, skip
// leaves out the commit being applied (not offered for a merge). Continue runs at once.

#include <QString>

namespace brindlemoor {

class AppState;
class Confirmer;
struct Alert;

namespace OperationCommands {

void confirmAndAbort(AppState &state, Confirmer &confirmer);
void confirmAndSkip(AppState &state, Confirmer &confirmer);
[[nodiscard]] Alert abortAlert(const QString &kind);
[[nodiscard]] Alert skipAlert(const QString &kind);

} // namespace OperationCommands

} // namespace brindlemoor

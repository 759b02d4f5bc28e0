#pragma once
// The bodies of the window's commands on one named branch, tag or remote branch that the other
// action files do not already hold: each is one service operation on the state's action path.

#include <QString>

namespace brindlemoor {

class AppState;

namespace RefActions {

void renameBranch(AppState &state, const QString &from, const QString &to);
void deleteRemoteBranch(AppState &state, const QString &remote, const QString &branch);
void pushTag(AppState &state, const QString &tag, const QString &remote);
void deleteTag(AppState &state, const QString &tag);

} // namespace RefActions

} // namespace brindlemoor

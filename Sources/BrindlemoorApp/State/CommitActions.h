#pragma once
// The bodies of the commands on one commit of the history (and on any revision, for a new tag and an
// export): each runs one service operation through the state's action path. The resets and a new
// branch at a commit are the window's shared commands.

#include <QString>

namespace brindlemoor {

class AppState;

namespace CommitActions {

// A commit as the commands' titles and questions name it: its first seven characters.
[[nodiscard]] QString sevenCharacterId(const QString &oid);

void cherryPick(AppState &state, const QString &oid);
void revertCommit(AppState &state, const QString &oid);
// A lightweight tag; the service checks the name.
void createTagAt(AppState &state, const QString &name, const QString &revision);
// A zip of the revision's tree at `destination`.
void exportArchive(AppState &state, const QString &revision, const QString &destination);

// The file an export proposes: the repository's folder name (else "archive"), "-" and the revision
// with every "/" as "-", then ".zip".
[[nodiscard]] QString archiveFileName(const AppState &state, const QString &revision);

} // namespace CommitActions

} // namespace brindlemoor

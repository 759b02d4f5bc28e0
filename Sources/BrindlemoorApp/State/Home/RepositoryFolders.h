#pragma once
// The folders the clone and create sheets propose: the name a clone's folder takes from its address,
// the names refused as one folder, and the path a sheet shows for a parent and a name.

#include <QString>

#include <optional>

namespace brindlemoor::RepositoryFolders {

// The address's last "/"-separated piece without a trailing ".git" (case as typed); "repository"
// when there is no piece. The colon of an SSH address and "?" or "#" are not special.
[[nodiscard]] QString inferredRepoName(const QString &remoteURL);

// Why the text cannot be the name of one new folder: empty, "." or "..", a leading "-" (git would
// read an option), a path separator or a control character. Nothing for a name that can.
[[nodiscard]] std::optional<QString> folderNameProblem(const QString &name);

// The parent and the name joined by one separator; the name alone for an empty parent.
[[nodiscard]] QString joinedPath(const QString &parent, const QString &name);

// A parent folder as typed, a relative one taken inside the home folder (never the program's working
// folder); the home folder itself for an empty text.
[[nodiscard]] QString resolvedFolder(const QString &typed);

} // namespace brindlemoor::RepositoryFolders

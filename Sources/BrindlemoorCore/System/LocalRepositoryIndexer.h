#pragma once
// Finds the git repositories below the user's home folder, so the command palette can open any local
// repository, also one never added to the repositories home.

#include "Concurrency/CancellationToken.h"

#include <QString>
#include <QStringList>

namespace brindlemoor {

struct LocalRepositoryIndex {
    QStringList repositories; // working folders (the folders holding ".git"), sorted by folder name
    qint64 scannedDirectories = 0;

    bool operator==(const LocalRepositoryIndex &) const = default;
};

namespace SystemEnvironmentHelper {

// Left out below the home folder whatever the ignore list says.
[[nodiscard]] const QStringList &builtInSkippedHomeFolders();
// Entry names never entered (besides every name beginning with ".").
[[nodiscard]] const QStringList &skippedEntryNames();

// A sequential depth-first walk of the home folder down to `maxDepth` levels below it, skipping
// `ignorePaths` ("~" for the home folder) and never entering a found repository or a symbolic link.
// Blocking; never fails. A cancelled token ends the walk early with what was found so far.
[[nodiscard]] LocalRepositoryIndex indexLocalRepositories(const QStringList &ignorePaths, int maxDepth,
                                                          const CancellationToken &token = {});
// The same with `homeFolder` standing for the user's home folder.
[[nodiscard]] LocalRepositoryIndex indexLocalRepositories(const QString &homeFolder, const QStringList &ignorePaths,
                                                          int maxDepth, const CancellationToken &token = {});

} // namespace SystemEnvironmentHelper

} // namespace brindlemoor

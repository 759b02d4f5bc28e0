#pragma once
// Small helpers of the repository service's writes: path lists for standard input and for batches,
// folders created on the way, and file-system errors with the path they concern.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace brindlemoor::PathListsAndFolders {

// The NUL-terminated bytes of each path, as "--pathspec-file-nul" reads them.
[[nodiscard]] QByteArray nulSeparatedPaths(const QStringList &paths);

// Splits `paths` into runs whose path bytes stay under `maxBytes` each (at least one path per run),
// for the commands that cannot read paths from standard input.
[[nodiscard]] QList<QStringList> batchesOfPaths(const QStringList &paths, qsizetype maxBytes);

// The path without its last component; "/" for a path directly below the root.
[[nodiscard]] QString parentPath(const QString &path);

// Creates the folder and its missing parents; an existing folder is fine. File-system errors are
// std::filesystem::filesystem_error.
void createFolders(const QString &folder);

// Whether anything sits at the path, a dangling symbolic link included.
[[nodiscard]] bool somethingExistsAt(const QString &path);

// Throws std::filesystem::filesystem_error for `errorNumber`, naming `path`.
[[noreturn]] void throwFileError(const char *what, const QString &path, int errorNumber);

} // namespace brindlemoor::PathListsAndFolders

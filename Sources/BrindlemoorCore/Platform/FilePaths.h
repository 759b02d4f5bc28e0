#pragma once
// One textual form for folder paths, so repository contexts, coordinator keys, worktree paths and
// bookmarks compare equal when they name the same place in different spellings.

#include <QString>
#include <QStringView>

namespace brindlemoor {

// Absolute (a relative path is taken against the current folder), with empty and "." components
// dropped and ".." resolved lexically; no trailing slash except for "/" itself. Symbolic links are
// deliberately left alone: the user's spelling of a linked folder stays the one shown.
[[nodiscard]] QString standardizedPath(QStringView path);

// The symbolic links of the longest leading part of `path` that exists resolved, the rest kept as
// written, so a path whose last components do not exist yet can still be judged; `path` itself
// when no part of it resolves.
[[nodiscard]] QString resolvingExistingSymlinks(const QString &path);

// A regular file (or a link to one) that the user may run.
[[nodiscard]] bool isExecutableFile(const QString &path);

} // namespace brindlemoor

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

} // namespace brindlemoor

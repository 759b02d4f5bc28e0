#pragma once
// Titles of menu items and buttons built from text we do not control (branch, remote and file names):
// Qt reads "&" there as a mnemonic marker, so a lone "&" would vanish and underline the next letter.

#include <QString>

namespace brindlemoor {

// The text with every "&" doubled, shown as it stands.
[[nodiscard]] QString menuTitle(const QString &text);
// The text in straight double quotes, as titles name a branch, a remote, a file or a commit.
[[nodiscard]] QString quotedName(const QString &text);

} // namespace brindlemoor

#pragma once
// What the history's context menu offers for one commit: checkout, cherry-pick and revert, the
// rewrites of the current branch from it, a branch or tag at it, the resets of the current branch to
// it, the export of its files and the copies of its id and subject. Each entry carries what its
// command acts on and whether it can run now; the menu builds its items from these and runs their
// commands through the registry.

#include "Commands/MenuEntry.h"

#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

class AppState;
struct CommitRecord;

// With no command, the title of the submenu that holds the entries marked `inSubmenu` after it when
// `opensSubmenu`, else a separator.
struct HistoryMenuEntry : MenuEntry {
    bool opensSubmenu = false;
    bool inSubmenu = false;
    [[nodiscard]] bool isSeparator() const { return !command && !opensSubmenu; }
    bool operator==(const HistoryMenuEntry &) const = default;
};

// The entries for the commit as the state is now, top to bottom.
[[nodiscard]] QList<HistoryMenuEntry> historyMenuEntries(const CommitRecord &commit, const AppState &state);

} // namespace brindlemoor

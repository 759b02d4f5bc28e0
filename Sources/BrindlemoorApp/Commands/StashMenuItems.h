#pragma once
// What the stash screen's menus offer: the entries of a row's context menu for one or several
// stashes, of the empty list's menu and of the footer's bulk menu, each with the stashes it acts on
// by their ids. The window fills the screen's menus from these and runs their commands through the
// registry.

#include "Commands/MenuEntry.h"

#include "State/Stash/StashState.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

class AppState;

struct StashMenuEntry : MenuEntry {
    bool destructive = false;
    bool operator==(const StashMenuEntry &) const = default;
};

// The submenu the applyStashFile entries sit in.
inline constexpr const char *applyFileSubmenuTitle = "Apply File to Working Copy";

// A row's menu for the ids: the stashes they name, in list order, or the empty list's menu when
// they name none. The file submenu is there only for the stash whose detail is loaded.
[[nodiscard]] QList<StashMenuEntry> stashContextMenuEntries(const QSet<QString> &oids, const QList<StashInfo> &stashes,
                                                            const std::optional<StashDetail> &detail, bool canSave);
// Saving, then (with stashes) select all and drop all.
[[nodiscard]] QList<StashMenuEntry> emptyAreaMenuEntries(bool hasStashes, bool canSave);
[[nodiscard]] QList<StashMenuEntry> bulkMenuEntries(bool hasSelection);

// The stashes of the ids, in list order: those the repository still has.
[[nodiscard]] QList<StashInfo> stashesNamed(const AppState &state, const QStringList &ids);

} // namespace brindlemoor

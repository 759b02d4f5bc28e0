#pragma once
// One item of a context menu as the menu's entries list it: the command it runs with what that acts
// on, its title, and whether it can run now. Each menu adds what only it has (submenus, a destructive
// look); the menus build their items from these and run their commands through the registry.

#include "Commands/CommandId.h"

#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

struct MenuEntry {
    // None for a separator.
    std::optional<CommandId> command;
    QString title;
    CommandPayload payload;
    // Shown but not chosen while false.
    bool enabled = true;
    [[nodiscard]] bool isSeparator() const { return !command; }
    bool operator==(const MenuEntry &) const = default;
};

// The entries without a separator at either end or two in a row, by the entry type's own rule of what
// a separator is.
template <class Entry>
[[nodiscard]] QList<Entry> withoutStraySeparators(const QList<Entry> &entries)
{
    QList<Entry> result;
    for (const Entry &entry : entries) {
        if (entry.isSeparator() && (result.isEmpty() || result.last().isSeparator()))
            continue;
        result.append(entry);
    }
    while (!result.isEmpty() && result.last().isSeparator())
        result.removeLast();
    return result;
}

} // namespace brindlemoor

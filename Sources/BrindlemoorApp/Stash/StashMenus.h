#pragma once
// What the stash screen's menus offer and what its removals ask: the entries of a row's context menu
// for one or several stashes, of the empty list's menu and of the footer's bulk menu, each with what
// it acts on; the two drop questions; and the texts the multi-stash copies put on the clipboard.

#include "State/Stash/StashState.h"
#include "Support/Confirmer.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace brindlemoor {

struct StashMenuEntry {
    enum class Command {
        separator,
        apply,               // stashes: the one stash
        applyRestoringIndex, // stashes: the one stash
        pop,                 // stashes: the one stash
        createBranch,        // stashes: the one stash
        applyFile,           // stashes: the one stash; text: the path (in the "Apply File" submenu)
        copyText,            // text, key, status
        copyMessages,        // stashes
        copyReferences,      // stashes
        exportPatch,         // stashes: the one stash
        drop,                // stashes, in list order
        dropAll,
        saveStash,
        selectAll,
        clearSelection,
    };
    Command command = Command::separator;
    QString title;
    bool destructive = false;
    bool enabled = true;
    QList<StashInfo> stashes;
    QString text;
    QString key;
    QString status;
    bool operator==(const StashMenuEntry &) const = default;
};

// The submenu the applyFile entries sit in.
inline constexpr const char *applyFileSubmenuTitle = "Apply File to Working Copy";

// A row's menu for the ids: the stashes they name, in list order, or the empty list's menu when
// they name none. The file submenu is there only for the stash whose detail is loaded.
[[nodiscard]] QList<StashMenuEntry> stashContextMenuEntries(const QSet<QString> &oids, const QList<StashInfo> &stashes,
                                                            const std::optional<StashDetail> &detail, bool canSave);
// Saving, then (with stashes) select all and drop all.
[[nodiscard]] QList<StashMenuEntry> emptyAreaMenuEntries(bool hasStashes, bool canSave);
[[nodiscard]] QList<StashMenuEntry> bulkMenuEntries(bool hasSelection);

// The undoable drop of chosen stashes: Return drops, as the step can be undone.
[[nodiscard]] Alert dropAlert(const QList<StashInfo> &stashes);
// The permanent removal of all `count` stashes: Return keeps them.
[[nodiscard]] Alert dropAllAlert(qsizetype count);

// One line per stash, joined by line feeds: "<ref>: <message>", or the references alone.
[[nodiscard]] QString stashMessagesText(const QList<StashInfo> &stashes);
[[nodiscard]] QString stashReferencesText(const QList<StashInfo> &stashes);

} // namespace brindlemoor

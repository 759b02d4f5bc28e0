#pragma once
// What the sidebar's context menu offers for a node: the commands that fit a remote's folder, a
// local or remote branch, a tag and a worktree, each with the names it acts on. The menu builds its
// items from these and runs them through the window.

#include "Support/Confirmer.h"

#include "Git/RemotesAndSubmodules.h"

#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

class AppState;
class SidebarNode;

struct SidebarMenuEntry {
    enum class Command {
        separator,
        fetchRemote,         // first: the remote
        copyText,            // first: the text
        checkoutDetached,    // first: the tag
        revealInHistory,     // first: the full ref name
        checkoutAndTrack,    // first: the remote branch, second: the local name
        switchBranch,        // first: the branch
        togglePin,           // first: the branch, pin: whether it becomes pinned
        openWorktree,        // first: the worktree's folder
        revealFolder,        // first: the folder
        removeWorktree,      // first: the worktree's folder
        compareWithHEAD,     // first: the ref
        compareRefs,         // first: the ref
        openSubmodule,       // first: the submodule's path
        initializeSubmodule, // first: the submodule's path
        updateSubmodule,     // first: the submodule's path
        syncSubmodule,       // first: the submodule's path
        revealSubmodule,     // first: the submodule's path
        showSubmoduleSettings,
    };
    Command command = Command::separator;
    QString title;
    QString first;
    QString second;
    bool pin = false;
    // Shown but not chosen where it cannot act.
    bool enabled = true;
    bool operator==(const SidebarMenuEntry &) const = default;
};

// "origin" when the repository has it, else its first remote; none without remotes.
[[nodiscard]] std::optional<QString> preferredRemote(const AppState &state);
// The compare items of a branch or tag: against HEAD unless it is the current branch, then the sheet.
[[nodiscard]] QList<SidebarMenuEntry> compareMenuEntries(const QString &ref, bool isHEAD);
// The items of a submodule; those that need its folder are disabled until it is initialised.
[[nodiscard]] QList<SidebarMenuEntry> submoduleMenuEntries(const SubmoduleInfo &submodule);
// The entries for the node, without a separator at either end or two in a row.
[[nodiscard]] QList<SidebarMenuEntry> sidebarMenuEntries(const SidebarNode &node, const AppState &state);

} // namespace brindlemoor

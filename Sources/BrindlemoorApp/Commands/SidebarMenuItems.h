#pragma once
// What the sidebar's context menu offers for a node: the commands that fit a remote's folder, a
// local or remote branch, a tag, a submodule and a worktree, each with the names it acts on. The menu builds its
// items from these and runs their commands through the registry.

#include "Commands/MenuEntry.h"

#include "Git/RemotesAndSubmodules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

class AppState;
class SidebarNode;

using SidebarMenuEntry = MenuEntry;

// "origin" when the repository has it, else its first remote; none without remotes.
[[nodiscard]] std::optional<QString> preferredRemote(const AppState &state);
// A remote-tracking name as its remote and the branch on it: the longest known remote that prefixes
// the name with a "/" wins, so "team/a/x" is "x" on "team/a" even while "team" is a remote too. A
// name of no known remote splits at its first "/", where empty pieces start no part: one part for a
// name without "/", none for an empty name.
[[nodiscard]] QStringList splitRemoteRef(const QString &name, const QStringList &remoteNames);
// The URL without its user name and password, so no embedded token is copied with it; an scp-like
// address ("git@host:path") names no password and is kept.
[[nodiscard]] QString urlWithoutUserInfo(const QString &url);
// The compare items of a branch or tag: against HEAD unless it is the current branch, then the sheet.
[[nodiscard]] QList<SidebarMenuEntry> compareMenuEntries(const QString &name, const QString &ref, bool isHEAD);
// The items of a submodule; those that need its folder are disabled until it is initialised.
[[nodiscard]] QList<SidebarMenuEntry> submoduleMenuEntries(const SubmoduleInfo &submodule);
// The entries for the node, without a separator at either end or two in a row.
[[nodiscard]] QList<SidebarMenuEntry> sidebarMenuEntries(const SidebarNode &node, const AppState &state);

} // namespace brindlemoor

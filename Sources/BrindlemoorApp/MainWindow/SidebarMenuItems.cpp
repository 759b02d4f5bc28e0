/*
 * Turns a sidebar node into a list of menu entries, which are plain data: nothing is run and the
 * state is only read. sidebarMenuEntries() picks a branch by the type held in the node's payload,
 * and hands submodules to submoduleMenuEntries(). The branches may add separators freely, because
 * tidy() cleans the finished list. The compare entries are built by a function of their own that
 * the node menu does not call.
 */
#include "MainWindow/SidebarMenuItems.h"

#include "Models/SidebarNodes.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"

namespace brindlemoor {

namespace {

using Command = SidebarMenuEntry::Command;

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The braces fill SidebarMenuEntry by position, so the order of its fields must stay command,
// title, first, second, pin. The field after those, enabled, keeps its default of true.
SidebarMenuEntry entry(Command command, QString title, QString first = {}, QString second = {})
{
    return {command, std::move(title), std::move(first), std::move(second), false};
}

// An entry left at its defaults is a separator, since that is the default command.
SidebarMenuEntry separator()
{
    return {};
}

// "origin/feature/x" gives "origin" and "feature/x"; empty pieces start no part.
QStringList refSplit(const QString &name)
{
    // Only the first slash between pieces splits, so the second part can itself contain slashes.
    // The result has no part, one or two, and callers must check the size before reading.
    QString rest = name;
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return {};
    const qsizetype slash = rest.indexOf(u'/');
    // A name without a slash, such as "main", comes back as a single part.
    if (slash < 0)
        return {rest};
    QString tail = rest.mid(slash + 1);
    // "origin//x" gives "origin" and "x", while "origin/" leaves no tail and gives "origin" alone.
    while (tail.startsWith(u'/'))
        tail.remove(0, 1);
    return tail.isEmpty() ? QStringList{rest.left(slash)} : QStringList{rest.left(slash), tail};
}

// Keeps a separator only when a real item stands before it, then trims the end: separator, A,
// separator, separator, B, separator becomes A, separator, B. A list of nothing but separators
// becomes empty.
QList<SidebarMenuEntry> tidy(const QList<SidebarMenuEntry> &entries)
{
    QList<SidebarMenuEntry> result;
    for (const SidebarMenuEntry &item : entries) {
        const bool isSeparator = item.command == Command::separator;
        if (isSeparator && (result.isEmpty() || result.last().command == Command::separator))
            continue;
        result.append(item);
    }
    while (!result.isEmpty() && result.last().command == Command::separator)
        result.removeLast();
    return result;
}

} // namespace

// The name "origin" is matched exactly and wins wherever it stands in the list.
std::optional<QString> preferredRemote(const AppState &state)
{
    const QList<RemoteInfo> &remotes = state.session().remotes.get();
    for (const RemoteInfo &remote : remotes)
        if (remote.name == QLatin1String("origin"))
            return remote.name;
    return remotes.isEmpty() ? std::nullopt : std::optional(remotes.first().name);
}

QList<SidebarMenuEntry> compareMenuEntries(const QString &ref, bool isHEAD)
{
    QList<SidebarMenuEntry> entries;
    if (!isHEAD)
        entries.append(entry(Command::compareWithHEAD, QStringLiteral("Compare ") + quoted(ref) + QStringLiteral(" with HEAD…"), ref));
    entries.append(entry(Command::compareRefs, QStringLiteral("Compare Refs…"), ref));
    return entries;
}

QList<SidebarMenuEntry> submoduleMenuEntries(const SubmoduleInfo &submodule)
{
    const QString &path = submodule.path;
    // Git marks a submodule that is not initialised with "-"; every other prefix counts as
    // initialised here.
    const bool initialized = submodule.statusPrefix != QLatin1Char('-');
    // Takes the entry by value and returns the changed copy, so an entry can be disabled inside
    // the list below.
    const auto when = [](SidebarMenuEntry item, bool enabled) {
        item.enabled = enabled;
        return item;
    };
    // The same items appear in both states, so the menu keeps its shape: opening and showing the
    // folder need an initialised submodule, initialising needs the opposite, and the rest stay
    // enabled.
    return {
        when(entry(Command::openSubmodule, QStringLiteral("Open Submodule as Repository"), path), initialized),
        separator(),
        when(entry(Command::initializeSubmodule,
                   initialized ? QStringLiteral("Initialize Submodule (Already Initialized)")
                               : QStringLiteral("Initialize Submodule"),
                   path),
             !initialized),
        entry(Command::updateSubmodule, QStringLiteral("Update Submodule (Recursive)"), path),
        entry(Command::syncSubmodule, QStringLiteral("Sync Submodule URL"), path),
        separator(),
        when(entry(Command::revealSubmodule, QStringLiteral("Show in File Manager"), path), initialized),
        entry(Command::copyText, QStringLiteral("Copy Submodule Path"), path),
        separator(),
        entry(Command::showSubmoduleSettings, QStringLiteral("Submodule Settings…")),
    };
}

// A payload that matches no branch gives an empty list, as does a folder whose name is not that of
// a remote.
QList<SidebarMenuEntry> sidebarMenuEntries(const SidebarNode &node, const AppState &state)
{
    QList<SidebarMenuEntry> entries;
    if (const auto *folder = std::get_if<SidebarFolder>(&node.payload)) {
        for (const RemoteInfo &remote : state.session().remotes.get()) {
            if (remote.name != folder->name)
                continue;
            entries = {entry(Command::fetchRemote, QStringLiteral("Fetch ") + quoted(remote.name), remote.name),
                       entry(Command::copyText, QStringLiteral("Copy Remote URL"), remote.fetchURL)};
            break;
        }
    } else if (const auto *tag = std::get_if<TagInfo>(&node.payload)) {
        const QString &name = tag->name;
        // Checkout and copy use the short tag name, but history is given the full ref name.
        entries = {
            entry(Command::checkoutDetached,
                  QStringLiteral("Checkout Tag ") + quoted(name) + QStringLiteral(" (Detached HEAD)"), name),
            separator(),
            entry(Command::revealInHistory, QStringLiteral("Reveal in History"), tagRefName(*tag)),
            entry(Command::copyText, QStringLiteral("Copy Tag Name"), name),
        };
    } else if (const auto *worktree = std::get_if<WorktreeInfo>(&node.payload)) {
        if (!worktree->isBare)
            entries.append(entry(Command::openWorktree, QStringLiteral("Open Worktree"), worktree->path));
        entries.append(entry(Command::revealFolder, QStringLiteral("Show in File Manager"), worktree->path));
        // The worktree open in this window cannot be removed from it.
        const std::optional<QString> root = openWorktreeRoot(state);
        // The folders are compared through isSameFolder() and not as plain strings. With no
        // worktree root open, removal is offered.
        if (!root || !SessionState::isSameFolder(*root, worktree->path)) {
            entries.append(separator());
            entries.append(entry(Command::removeWorktree, QStringLiteral("Remove Worktree…"), worktree->path));
        }
    } else if (const auto *submodule = std::get_if<SubmoduleInfo>(&node.payload)) {
        entries = submoduleMenuEntries(*submodule);
    } else if (const auto *branch = std::get_if<SidebarBranch>(&node.payload)) {
        const BranchInfo &info = branch->info;
        const QString &name = info.name;
        if (info.isRemote) {
            const QStringList parts = refSplit(name);
            // The preferred remote, and after it the literal "origin", is used only when the name
            // holds nothing but slashes or is empty.
            const QString remote = parts.isEmpty() ? preferredRemote(state).value_or(QStringLiteral("origin")) : parts[0];
            // "origin/feature/x" tracks as "feature/x"; a name that does not split in two is used
            // whole.
            const QString local = parts.size() == 2 ? parts[1] : name;
            entries = {
                entry(Command::checkoutAndTrack, QStringLiteral("Checkout & Track ") + quoted(local), name, local),
                separator(),
                entry(Command::fetchRemote, QStringLiteral("Fetch ") + quoted(remote), remote),
            };
        } else {
            SidebarMenuEntry pin = entry(Command::togglePin,
                                         (info.isPinned ? QStringLiteral("Unpin ") : QStringLiteral("Pin ")) + quoted(name),
                                         name);
            // Holds the state to set, not the present one: an unpinned branch gets the title "Pin"
            // and a value of true.
            pin.pin = !info.isPinned;
            entries = {pin, separator()};
            if (!info.isCurrent)
                entries.append(entry(Command::switchBranch, QStringLiteral("Checkout ") + quoted(name), name));
        }
        // For the current branch, which has no checkout entry, this directly follows the separator
        // after the pin entry; tidy() merges the two.
        entries.append(separator());
        entries.append(entry(Command::revealInHistory, QStringLiteral("Reveal in History"), info.fullRefName));
        entries.append(entry(Command::copyText, QStringLiteral("Copy Branch Name"), name));
    }
    return tidy(entries);
}

} // namespace brindlemoor

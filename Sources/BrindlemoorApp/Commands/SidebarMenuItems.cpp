/*
 * Builds the sidebar's context menu for one node as a plain list of entries, each holding a
 * command, its title and the strings the command will act on. Control starts in
 * sidebarMenuEntries, which picks a builder by the type of the node's payload; the builders share
 * small helpers for entries, comparisons and branch creation. Remotes, the open worktree and
 * unambiguous ref texts are read from the app state passed in, and nothing here changes it or runs
 * a command. Names shown in titles are quoted, while payloads carry the raw name, full ref, path
 * or URL.
 */
#include "Commands/SidebarMenuItems.h"

#include "Models/SidebarNodes.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/WindowActions.h"
#include "Theme/MenuText.h"

namespace brindlemoor {

namespace {

// The payload strings are positional, so their order is part of the agreement with each command:
// pushTag, for example, gets the tag in the first and the remote in the second. Strings left out
// stay empty.
SidebarMenuEntry entry(CommandId command, QString title, QString first = {}, QString second = {}, QString third = {})
{
    SidebarMenuEntry result;
    result.command = command;
    result.title = std::move(title);
    result.payload = CommandPayload(std::move(first), std::move(second), std::move(third));
    return result;
}

// Takes the entry by value and hands back the changed copy, so it can wrap an entry() call inside
// an initializer list. What the flag means depends on the command.
SidebarMenuEntry flagged(SidebarMenuEntry item, bool flag)
{
    item.payload.flag = flag;
    return item;
}

SidebarMenuEntry enabledIf(SidebarMenuEntry item, bool enabled)
{
    item.enabled = enabled;
    return item;
}

// An entry with every field at its default stands for a separator.
SidebarMenuEntry sidebarSeparator()
{
    return {};
}

// "origin/feature/x" gives "origin" and "feature/x"; empty pieces start no part.
QStringList refSplit(const QString &name)
{
    QString rest = name;
    // Leading slashes go first, so "//a//b" becomes "a" and "b". Only the first split counts:
    // "a/b/c" gives "a" and "b/c", while "a/" gives just "a".
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return {};
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0)
        return {rest};
    QString tail = rest.mid(slash + 1);
    while (tail.startsWith(u'/'))
        tail.remove(0, 1);
    return tail.isEmpty() ? QStringList{rest.left(slash)} : QStringList{rest.left(slash), tail};
}

// A folder's path below its section ("team/a" for the folder "a" inside "team"), from its key.
QString folderPath(const SidebarNode &node, const SidebarFolder &folder)
{
    const QString marker = QStringLiteral(":dir:");
    const qsizetype at = node.key().indexOf(marker);
    // Skips the marker's five characters: a key ending in ":dir:team/a" gives "team/a". A key
    // without the marker leaves only the folder's own name to go by.
    return at < 0 ? folder.name : node.key().mid(at + marker.size());
}

// The whole path has to equal a remote's name, since a remote may itself contain a slash. With the
// single remote "team/a", the folder "team" gets no entries and the folder "a" inside it gets
// both.
QList<SidebarMenuEntry> remoteFolderEntries(const QString &path, const AppState &state)
{
    for (const RemoteInfo &remote : state.session().remotes.get()) {
        if (remote.name == path)
            return {entry(CommandId::fetchRemote, QStringLiteral("Fetch ") + quotedName(remote.name), remote.name),
                    entry(CommandId::copyText, QStringLiteral("Copy Remote URL"), urlWithoutUserInfo(remote.fetchURL))};
    }
    return {};
}

// The text the compare sheet's field starts with: the ref's name, or its full name where that is
// ambiguous.
QString compareText(const QString &fullRef, const AppState &state)
{
    return state.session().unambiguousRefText(fullRef);
}

// Commands that read a revision take the full ref; those that take a tag name take the name.
QList<SidebarMenuEntry> tagEntries(const TagInfo &tag, const AppState &state)
{
    const QString &name = tag.name;
    const QString ref = tagRefName(tag);
    QList<SidebarMenuEntry> entries{entry(CommandId::checkoutDetached,
                                          QStringLiteral("Checkout Tag ") + quotedName(name) + QStringLiteral(" (Detached HEAD)"),
                                          ref)};
    // Without a remote there is nowhere to push to, so the entry is left out rather than disabled.
    if (const std::optional<QString> remote = preferredRemote(state))
        entries.append(entry(CommandId::pushTag, QStringLiteral("Push Tag ") + quotedName(name) + QStringLiteral(" to ") +
                                                   quotedName(*remote),
                             name, *remote));
    entries += {
        sidebarSeparator(),
        entry(CommandId::createBranchAt, QStringLiteral("Create New Branch from ") + quotedName(name) + QStringLiteral("…"), ref),
        entry(CommandId::exportArchive, QStringLiteral("Export Files from ") + quotedName(name) + QStringLiteral("…"), ref),
        sidebarSeparator(),
        entry(CommandId::deleteTag, QStringLiteral("Delete Tag ") + quotedName(name) + QStringLiteral("…"), name),
        sidebarSeparator(),
    };
    // A tag is not the current branch, so the comparison with HEAD is offered for it even when
    // both point at the same commit.
    entries += compareMenuEntries(name, compareText(ref, state), false);
    entries += {
        sidebarSeparator(),
        entry(CommandId::revealInHistory, QStringLiteral("Reveal in History"), ref),
        entry(CommandId::copyText, QStringLiteral("Copy Tag Name"), name),
    };
    return entries;
}

QList<SidebarMenuEntry> worktreeEntries(const WorktreeInfo &worktree, const AppState &state)
{
    QList<SidebarMenuEntry> entries;
    // A bare entry has no checked-out files to open, so it starts with the file manager item.
    if (!worktree.isBare)
        entries.append(entry(CommandId::openWorktree, QStringLiteral("Open Worktree"), worktree.path));
    entries.append(entry(CommandId::revealFolder, QStringLiteral("Show in File Manager"), worktree.path));
    // The worktree open in this window cannot be removed from it.
    const std::optional<QString> root = openWorktreeRoot(state);
    // Folders are compared through isSameFolder rather than as strings. When no worktree root is
    // known, nothing can match and removal is offered.
    if (!root || !SessionState::isSameFolder(*root, worktree.path)) {
        entries.append(sidebarSeparator());
        entries.append(entry(CommandId::removeWorktree, QStringLiteral("Remove Worktree…"), worktree.path));
    }
    return entries;
}

// The entries every branch ends with, after the ones that fit its kind: its comparisons, then where
// it is and its name.
QList<SidebarMenuEntry> refTail(const BranchInfo &info, const AppState &state)
{
    QList<SidebarMenuEntry> entries{sidebarSeparator()};
    // Only the current local branch counts as HEAD here, which drops the comparison of HEAD with
    // itself. A remote branch keeps that item whatever its isCurrent says.
    entries += compareMenuEntries(info.name, compareText(info.fullRefName, state), !info.isRemote && info.isCurrent);
    entries += {sidebarSeparator(), entry(CommandId::revealInHistory, QStringLiteral("Reveal in History"), info.fullRefName),
                entry(CommandId::copyText, QStringLiteral("Copy Branch Name"), info.name)};
    return entries;
}

// The title shows the short name, but the commands get the full ref name, so a tag with the same
// name as the branch cannot be taken in its place.
QList<SidebarMenuEntry> integrateEntries(const BranchInfo &info)
{
    const QString &name = info.name;
    return {entry(CommandId::mergeIntoHead, QStringLiteral("Merge ") + quotedName(name) + QStringLiteral(" into HEAD"),
                  info.fullRefName),
            entry(CommandId::rebaseOnto, QStringLiteral("Rebase HEAD onto ") + quotedName(name), info.fullRefName)};
}

QList<SidebarMenuEntry> createFromEntries(const BranchInfo &info)
{
    const QString &name = info.name;
    return {entry(CommandId::createBranchAt, QStringLiteral("Create New Branch from ") + quotedName(name) + QStringLiteral("…"),
                  info.fullRefName),
            entry(CommandId::createTagAt, QStringLiteral("Create New Tag from ") + quotedName(name) + QStringLiteral("…"),
                  info.fullRefName)};
}

QList<SidebarMenuEntry> remoteBranchEntries(const BranchInfo &info, const AppState &state)
{
    const QString &name = info.name;
    const QStringList parts = splitRemoteRef(name, WindowActions::remoteNames(state));
    // The split is empty only for a name that is empty or all slashes. The entries still need some
    // remote then, so the preferred one is used, and "origin" when the repository has none.
    const QString remote = parts.isEmpty() ? preferredRemote(state).value_or(QStringLiteral("origin")) : parts[0];
    // With the remote "origin", "origin/feature/x" gives the local name "feature/x". That name is
    // both the branch to create on checkout and the branch to delete on the remote, so the
    // remote's part must not remain in it.
    const QString local = parts.size() == 2 ? parts[1] : name;
    QList<SidebarMenuEntry> entries{
        entry(CommandId::checkoutAndTrack, QStringLiteral("Checkout & Track ") + quotedName(local), info.fullRefName, local),
        sidebarSeparator(),
    };
    entries += integrateEntries(info);
    entries += {
        sidebarSeparator(),
        entry(CommandId::fetchRemote, QStringLiteral("Fetch ") + quotedName(remote), remote),
        entry(CommandId::deleteRemoteBranch, QStringLiteral("Delete Remote Branch ") + quotedName(name) + QStringLiteral("…"),
              remote, local),
        sidebarSeparator(),
    };
    entries += createFromEntries(info);
    return entries + refTail(info, state);
}

// The menu has a middle part that depends on whether the branch is checked out: another branch can
// be checked out, pushed, merged or archived, while the current one gets pull, push and sync.
// Pinning before it and renaming, deleting, creating and exporting after it are common to both.
QList<SidebarMenuEntry> localBranchEntries(const BranchInfo &info, const AppState &state)
{
    const QString &name = info.name;
    const std::optional<QString> preferred = preferredRemote(state);
    // The flag is the state the command should set, the opposite of the present one: a pinned
    // branch shows "Unpin" and sends false. Archiving below works the same way.
    QList<SidebarMenuEntry> entries{
        flagged(entry(CommandId::setBranchPinned, (info.isPinned ? QStringLiteral("Unpin ") : QStringLiteral("Pin ")) + quotedName(name),
                      name),
                !info.isPinned),
        sidebarSeparator(),
    };
    // Reads through the optional without a check, so it may be called only where preferred holds a
    // value; both callers test that first.
    const auto publish = [&] {
        return entry(CommandId::publishBranch, QStringLiteral("Publish ") + quotedName(name) + QStringLiteral(" to ") +
                                                 quotedName(*preferred) + QStringLiteral("…"),
                     name, *preferred);
    };
    const bool hasUpstream = info.upstreamName.has_value();
    if (!info.isCurrent) {
        entries.append(entry(CommandId::switchToBranch, QStringLiteral("Checkout ") + quotedName(name), name));
        // A branch with an upstream is pushed to it, and one without is offered for publishing
        // instead. With neither an upstream nor a remote, no push entry appears.
        if (hasUpstream) {
            const QString &upstream = *info.upstreamName;
            const QStringList parts = splitRemoteRef(upstream, WindowActions::remoteNames(state));
            const QString remote = parts.isEmpty() ? preferred.value_or(QStringLiteral("origin")) : parts[0];
            // The upstream's branch can be named differently from the local one. For "fix"
            // tracking "origin/bugs/fix" the payload becomes "fix", "origin" and "bugs/fix"; the
            // local name is used only when the split does not give two parts.
            const QString remoteBranch = parts.size() == 2 ? parts[1] : name;
            entries.append(entry(CommandId::pushBranchTo, QStringLiteral("Push ") + quotedName(name) + QStringLiteral(" to ") +
                                                          quotedName(upstream) + QStringLiteral("…"),
                                 name, remote, remoteBranch));
        } else if (preferred) {
            entries.append(publish());
        }
        entries.append(sidebarSeparator());
        entries += integrateEntries(info);
        entries.append(sidebarSeparator());
        entries.append(flagged(entry(CommandId::setBranchArchived,
                                     (info.isArchived ? QStringLiteral("Unarchive ") : QStringLiteral("Archive ")) +
                                         quotedName(name),
                                     name),
                               !info.isArchived));
    } else {
        // These carry no names because they act on the current branch. Without an upstream they
        // stay visible but disabled, and publishing is offered below them if there is a remote.
        entries += {
            enabledIf(entry(CommandId::pull, QStringLiteral("Pull…")), hasUpstream),
            enabledIf(entry(CommandId::push, QStringLiteral("Push…")), hasUpstream),
            enabledIf(entry(CommandId::contextForcePushWithLease, QStringLiteral("Force Push with Lease…")), hasUpstream),
            enabledIf(entry(CommandId::syncCurrentBranch, QStringLiteral("Sync (Pull + Push)…")), hasUpstream),
            sidebarSeparator(),
        };
        if (!hasUpstream && preferred)
            entries += {publish(), sidebarSeparator()};
    }
    // Deletion is disabled for the current branch, as git refuses to delete a branch that is
    // checked out. Its flag is true when the branch is not merged, so the command knows that
    // commits could be lost.
    entries += {
        entry(CommandId::renameBranch, QStringLiteral("Rename ") + quotedName(name) + QStringLiteral("…"), name),
        enabledIf(flagged(entry(CommandId::deleteBranch, QStringLiteral("Delete ") + quotedName(name) + QStringLiteral("…"), name),
                          !info.isMerged),
                  !info.isCurrent),
        sidebarSeparator(),
    };
    entries += createFromEntries(info);
    entries += {
        sidebarSeparator(),
        entry(CommandId::exportArchive, QStringLiteral("Export Files from ") + quotedName(name) + QStringLiteral("…"),
              info.fullRefName),
    };
    return entries + refTail(info, state);
}

} // namespace

// The whole list is searched for "origin" before the first remote is considered, so "fork, origin"
// gives "origin" and "fork, upstream" gives "fork".
std::optional<QString> preferredRemote(const AppState &state)
{
    const QList<RemoteInfo> &remotes = state.session().remotes.get();
    for (const RemoteInfo &remote : remotes)
        if (remote.name == QLatin1String("origin"))
            return remote.name;
    return remotes.isEmpty() ? std::nullopt : std::optional(remotes.first().name);
}

QStringList splitRemoteRef(const QString &name, const QStringList &remoteNames)
{
    // Points into remoteNames to avoid copying candidates; the caller's list outlives the call.
    const QString *longest = nullptr;
    for (const QString &remote : remoteNames) {
        // The length test asks for at least one character after the slash and also keeps name.at()
        // in range. "origin/" has 7 characters and needs more than 7, so it does not match
        // "origin" and falls through to refSplit.
        const bool prefixes = !remote.isEmpty() && name.size() > remote.size() + 1 && name.startsWith(remote) &&
                              name.at(remote.size()) == u'/';
        if (prefixes && (!longest || remote.size() > longest->size()))
            longest = &remote;
    }
    // With the remotes "corp" and "corp/eu", the name "corp/eu/fix" matches both; the longer has 7
    // characters, so the branch starts at index 8 and is "fix".
    if (longest)
        return {*longest, name.mid(longest->size() + 1)};
    return refSplit(name);
}

QString urlWithoutUserInfo(const QString &url)
{
    // Without "://" there is no authority part to search, so the text is returned as it came.
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    if (scheme < 0)
        return url;
    const qsizetype hostStart = scheme + 3;
    qsizetype hostEnd = url.size();
    for (const QChar end : {u'/', u'?', u'#'}) {
        const qsizetype at = url.indexOf(end, hostStart);
        if (at >= 0 && at < hostEnd)
            hostEnd = at;
    }
    // The last "@" ends the user-info: a password may hold an unescaped "@" of its own.
    const qsizetype at = url.lastIndexOf(u'@', hostEnd - 1);
    if (at < hostStart)
        return url;
    return url.left(hostStart) + url.mid(at + 1);
}

// The name is only for the title; ref is the text the compare sheet's field starts with, so
// callers pass the unambiguous form there.
QList<SidebarMenuEntry> compareMenuEntries(const QString &name, const QString &ref, bool isHEAD)
{
    QList<SidebarMenuEntry> entries;
    if (!isHEAD)
        entries.append(entry(CommandId::compareWithHEAD, QStringLiteral("Compare ") + quotedName(name) + QStringLiteral(" with HEAD…"), ref));
    entries.append(entry(CommandId::compareRef, QStringLiteral("Compare Refs…"), ref));
    return entries;
}

QList<SidebarMenuEntry> submoduleMenuEntries(const SubmoduleInfo &submodule)
{
    const QString &path = submodule.path;
    // Git's submodule status marks a submodule that is not initialised with "-"; any other prefix
    // counts as initialised.
    const bool initialized = submodule.statusPrefix != QLatin1Char('-');
    // Opening and initialising are enabled in opposite states, so exactly one of the two is
    // available. Update, sync and copying the path do not depend on the state.
    return {
        enabledIf(entry(CommandId::openSubmodule, QStringLiteral("Open Submodule as Repository"), path), initialized),
        sidebarSeparator(),
        enabledIf(entry(CommandId::initializeSubmodule,
                        initialized ? QStringLiteral("Initialize Submodule (Already Initialized)")
                                    : QStringLiteral("Initialize Submodule"),
                        path),
                  !initialized),
        entry(CommandId::updateSubmodule, QStringLiteral("Update Submodule (Recursive)"), path),
        entry(CommandId::syncSubmodule, QStringLiteral("Sync Submodule URL"), path),
        sidebarSeparator(),
        enabledIf(entry(CommandId::revealSubmodule, QStringLiteral("Show in File Manager"), path), initialized),
        entry(CommandId::copyText, QStringLiteral("Copy Submodule Path"), path),
        sidebarSeparator(),
        entry(CommandId::showSubmoduleSettings, QStringLiteral("Submodule Settings…")),
    };
}

// The payload holds one kind of node at a time, so at most one branch applies. A kind not named
// here, or a folder that is no remote, gives an empty list.
QList<SidebarMenuEntry> sidebarMenuEntries(const SidebarNode &node, const AppState &state)
{
    QList<SidebarMenuEntry> entries;
    if (const auto *folder = std::get_if<SidebarFolder>(&node.payload))
        entries = remoteFolderEntries(folderPath(node, *folder), state);
    else if (const auto *tag = std::get_if<TagInfo>(&node.payload))
        entries = tagEntries(*tag, state);
    else if (const auto *worktree = std::get_if<WorktreeInfo>(&node.payload))
        entries = worktreeEntries(*worktree, state);
    else if (const auto *submodule = std::get_if<SubmoduleInfo>(&node.payload))
        entries = submoduleMenuEntries(*submodule);
    else if (const auto *branch = std::get_if<SidebarBranch>(&node.payload))
        entries = branch->info.isRemote ? remoteBranchEntries(branch->info, state) : localBranchEntries(branch->info, state);
    // The builders place separators by group without looking at what ends up next to them, so the
    // joined list is tidied once here.
    return withoutStraySeparators(entries);
}

} // namespace brindlemoor

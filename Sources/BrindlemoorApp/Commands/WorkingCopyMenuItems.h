#pragma once
// What the working copy's context menu offers for the files it was opened on: opening, copying the
// paths, revealing, the history and blame of one file, staging, unstaging, untracking, the trash,
// settling conflicts, discarding, stashing and ignore rules, each with the copy of the files, paths
// or patterns it acts on. The table builds its menu from these and runs their commands
// through the registry.

#include "Commands/MenuEntry.h"

#include "Git/GitStatusParser.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

class AppState;

// With no command, a separator, or the title of a submenu of `submenu`. Disabled where there is nothing
// it could act on; its payload is the copy of the files, paths or patterns it acts on.
struct WorkingCopyMenuEntry : MenuEntry {
    QList<WorkingCopyMenuEntry> submenu;
    [[nodiscard]] bool isSeparator() const { return !command && submenu.isEmpty(); }
    bool operator==(const WorkingCopyMenuEntry &) const = default;
};

// What a menu is made from: the entries it acts on, in row order, and what it reads of the window
// and the disk when it opens.
struct WorkingCopyMenuInputs {
    QList<WorkingTreeEntry> targets;
    // The worktree's root; none without an open repository (then no file has a place on disk).
    std::optional<QString> root;
    // The targets' paths whose file exists.
    QSet<QString> existing;
    QString mergeToolName;
    bool canPresentResolver = false;
};

// The rows a menu opened on `clickedRow` acts on: every selected row in order when it is one of
// them, else that row alone; none for a row outside `rows`.
[[nodiscard]] QList<WorkingTreeEntry> workingCopyMenuTargets(const QList<WorkingTreeEntry> &rows, int clickedRow,
                                                             const QList<int> &selectedRows);
// The inputs for those targets as the window and the disk show them now.
[[nodiscard]] WorkingCopyMenuInputs workingCopyMenuInputs(const AppState &state, QList<WorkingTreeEntry> targets);
// The entries of the menu, without a separator at either end or two in a row; empty without targets.
[[nodiscard]] QList<WorkingCopyMenuEntry> workingCopyMenuEntries(const WorkingCopyMenuInputs &inputs);

// A literal path as a gitignore pattern: a backslash before "\", "*", "?", "[" and "]", before "#"
// and "!" at the start, and before a final space.
[[nodiscard]] QString escapeGitignorePattern(const QString &path);
// Whether the path can be written as a rule at all: a line feed or carriage return would split it.
[[nodiscard]] bool fitsOneIgnoreLine(const QString &path);

} // namespace brindlemoor

/*
 * Builds the working copy's context menu as plain data, in three steps that a caller runs in
 * order: pick the target rows, read what the menu needs from the window and the disk, then make
 * the entries from those inputs alone. Because the last step touches neither AppState nor the
 * disk, equal inputs give equal menus. Small factory functions make the entries, and those that
 * carry files or paths are disabled when their list is empty. Separators are added freely while
 * the menu is put together and the stray ones are taken out at the end. The helpers for gitignore
 * patterns supply the payloads of the ignore and exclude submenus.
 */
#include "Commands/WorkingCopyMenuItems.h"

#include "State/AppState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "Theme/MenuText.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace brindlemoor {

namespace {

using Command = CommandId;

// A path without a slash comes back whole, because lastIndexOf gives -1 and the cut then starts at
// 0.
QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The part of the file name after its last dot; none for a name that only starts or ends with one.
QString extensionOf(const QString &path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // -1 means no dot and 0 a leading one, so "Makefile" and ".env" give nothing, while "a.tar.gz"
    // gives "gz". A trailing dot gets its empty result from mid().
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

// The base of the other factories. The command is optional because the title of a submenu has
// none.
WorkingCopyMenuEntry item(std::optional<Command> command, QString title, bool enabled = true)
{
    WorkingCopyMenuEntry entry;
    entry.command = command;
    entry.title = std::move(title);
    entry.enabled = enabled;
    return entry;
}

// Emptiness is read before the list is moved into the payload; the other way round the test would
// look at a moved-from list.
WorkingCopyMenuEntry withEntries(Command command, QString title, QList<WorkingTreeEntry> entries)
{
    WorkingCopyMenuEntry entry = item(command, std::move(title), !entries.isEmpty());
    entry.payload.entries = std::move(entries);
    return entry;
}

WorkingCopyMenuEntry withPaths(Command command, QString title, QStringList paths)
{
    WorkingCopyMenuEntry entry = item(command, std::move(title), !paths.isEmpty());
    entry.payload.paths = std::move(paths);
    return entry;
}

// Enabled whatever the text is, unlike the list factories, so callers with a condition set
// `enabled` afterwards, as conflictSubmenu and historyEntries do.
WorkingCopyMenuEntry withText(Command command, QString title, QString text, std::optional<QString> revision = {})
{
    WorkingCopyMenuEntry entry = item(command, std::move(title));
    entry.payload.text = std::move(text);
    entry.payload.revision = std::move(revision);
    return entry;
}

// The entries must not be empty: isSeparator() takes an entry with neither command nor submenu for
// a separator, and the title would be lost.
WorkingCopyMenuEntry submenu(QString title, QList<WorkingCopyMenuEntry> entries)
{
    WorkingCopyMenuEntry entry = item(std::nullopt, std::move(title));
    entry.submenu = std::move(entries);
    return entry;
}

WorkingCopyMenuEntry separator()
{
    return {};
}

// Keeps the order of the rows. The predicate is a plain function pointer, so a lambda passed here
// cannot capture anything.
QList<WorkingTreeEntry> where(const QList<WorkingTreeEntry> &entries, bool (*keep)(const WorkingTreeEntry &))
{
    QList<WorkingTreeEntry> kept;
    std::copy_if(entries.cbegin(), entries.cend(), std::back_inserter(kept), keep);
    return kept;
}

// The two editors take a single path as text, so they are offered for exactly one conflicted file,
// even if other targets are selected beside it. The entries below them take the whole list.
QList<WorkingCopyMenuEntry> conflictSubmenu(const WorkingCopyMenuInputs &inputs,
                                            const QList<WorkingTreeEntry> &conflicted)
{
    QList<WorkingCopyMenuEntry> entries;
    if (conflicted.size() == 1) {
        const QString &path = conflicted.first().path;
        // Only a window that presents the resolver can open it.
        WorkingCopyMenuEntry resolver = withText(Command::openConflictResolver, QStringLiteral("Resolve in 3-Way Editor…"), path);
        resolver.enabled = inputs.canPresentResolver;
        entries.append(resolver);
        entries.append(withText(Command::openInMergeTool, QStringLiteral("Open in ") + inputs.mergeToolName + QStringLiteral("…"), path));
        entries.append(separator());
    }
    const QStringList paths = entryPaths(conflicted);
    entries.append(withPaths(Command::resolveUsingOurs, QStringLiteral("Use Ours (Current Branch)"), paths));
    entries.append(withPaths(Command::resolveUsingTheirs, QStringLiteral("Use Theirs (Incoming)"), paths));
    entries.append(separator());
    // Staging a conflicted file is what marks it resolved.
    entries.append(withEntries(Command::stageFiles, QStringLiteral("Mark as Resolved"), conflicted));
    return entries;
}

// The ignore or exclude submenu: the untracked paths that fit one rule line, anchored at the root,
// and for one file all files of its extension.
QList<WorkingCopyMenuEntry> ruleSubmenu(Command command, const QString &verb, const QList<WorkingTreeEntry> &untracked,
                                        qsizetype targetCount)
{
    // Paths that hold a line break are left out, so this list can be shorter than `untracked`. If
    // nothing is left, withPaths disables the entry.
    QStringList patterns;
    for (const WorkingTreeEntry &entry : untracked)
        if (fitsOneIgnoreLine(entry.path))
            patterns.append(QLatin1Char('/') + escapeGitignorePattern(entry.path));
    QList<WorkingCopyMenuEntry> entries;
    // The count is that of all targets, not of the untracked ones: one untracked file selected
    // with two tracked ones takes the plural branch. With a single target, first() is that target,
    // since the caller builds this submenu only when something is untracked.
    if (targetCount == 1) {
        const QString &path = untracked.first().path;
        entries.append(withPaths(command, verb + QLatin1Char(' ') + quotedName(path), patterns));
        const QString extension = extensionOf(path);
        // "logs/run.log" offers "*.log", which without a slash matches in every folder. An
        // extension with a line break in it keeps its entry, but with an empty list and so
        // disabled.
        if (!extension.isEmpty())
            entries.append(withPaths(command, verb + QStringLiteral(" All *.") + extension + QStringLiteral(" Files"),
                                     fitsOneIgnoreLine(extension)
                                         ? QStringList{QStringLiteral("*.") + escapeGitignorePattern(extension)}
                                         : QStringList()));
    } else {
        entries.append(withPaths(command, verb + QLatin1Char(' ') + QString::number(patterns.size()) +
                                              QStringLiteral(" Selected Paths"),
                                 patterns));
    }
    return entries;
}

// The history and blame of one tracked file, after a separator.
QList<WorkingCopyMenuEntry> historyEntries(const WorkingTreeEntry &entry)
{
    // A rename's history and blame are those of the name it had in HEAD.
    const QString historyPath = entry.originalPath.value_or(entry.path);
    const bool deleted = entry.indexStatus == FileStatusCode::deleted || entry.worktreeStatus == FileStatusCode::deleted;
    // With an original path or a deletion, the name to blame is not in the working copy, so blame
    // is tied to HEAD. Otherwise the entry carries no revision.
    const std::optional<QString> blameRevision =
        entry.originalPath || deleted ? std::optional(QStringLiteral("HEAD")) : std::nullopt;
    // A file new in the index has no history to show yet.
    const bool added = entry.indexStatus == FileStatusCode::added;
    WorkingCopyMenuEntry history = withText(Command::showFileHistory, QStringLiteral("Show File History…"), historyPath);
    WorkingCopyMenuEntry blame = withText(Command::showBlame, QStringLiteral("Blame…"), historyPath, blameRevision);
    history.enabled = blame.enabled = !added;
    return {separator(), history, blame};
}

} // namespace

// The selection may come unsorted and with repeats: a click on row 2 with rows 4, 2, 2 selected
// gives rows 2 and 4, while a click on row 1 gives row 1 alone.
QList<WorkingTreeEntry> workingCopyMenuTargets(const QList<WorkingTreeEntry> &rows, int clickedRow,
                                               const QList<int> &selectedRows)
{
    if (clickedRow < 0 || clickedRow >= rows.size())
        return {};
    QList<int> targetRows{clickedRow};
    if (selectedRows.contains(clickedRow)) {
        targetRows = selectedRows;
        std::sort(targetRows.begin(), targetRows.end());
        targetRows.erase(std::unique(targetRows.begin(), targetRows.end()), targetRows.end());
    }
    QList<WorkingTreeEntry> targets;
    // Selected rows that lie outside the list are skipped, so a selection older than the rows
    // cannot index past their end.
    for (const int row : targetRows)
        if (row >= 0 && row < rows.size())
            targets.append(rows.at(row));
    return targets;
}

WorkingCopyMenuInputs workingCopyMenuInputs(const AppState &state, QList<WorkingTreeEntry> targets)
{
    WorkingCopyMenuInputs inputs;
    inputs.root = state.session().currentWorktreeRoot();
    // Without a root `existing` stays empty, and the entries that need a file on disk are dropped
    // or disabled later.
    if (inputs.root) {
        const QDir root(*inputs.root);
        for (const WorkingTreeEntry &entry : targets) {
            // A link counts as there even when what it points at is not.
            const QFileInfo file(root.filePath(entry.path));
            if (file.exists() || file.isSymLink())
                inputs.existing.insert(entry.path);
        }
    }
    // Moved only now, because the loop above still reads the targets.
    inputs.targets = std::move(targets);
    inputs.mergeToolName = state.operations().externalMergeToolDisplayName();
    inputs.canPresentResolver = state.operations().canPresentConflictResolver();
    return inputs;
}

QList<WorkingCopyMenuEntry> workingCopyMenuEntries(const WorkingCopyMenuInputs &inputs)
{
    const QList<WorkingTreeEntry> &targets = inputs.targets;
    const qsizetype n = targets.size();
    if (n == 0)
        return {};
    // Conflicted files are kept out because staging would mark them resolved; that is offered in
    // the conflict submenu instead. A file whose changes are all staged is out too, as its
    // worktree side is unmodified. The same list serves staging and discarding.
    const auto stageable = [](const WorkingTreeEntry &e) {
        return !e.isConflicted && (e.worktreeStatus != FileStatusCode::unmodified || e.isUntracked);
    };
    // These lists overlap: a tracked file with staged and further unstaged changes is in `staged`,
    // `tracked` and `changed` at once, so it can be staged and unstaged from one menu.
    const QList<WorkingTreeEntry> staged = where(targets, [](const WorkingTreeEntry &e) { return e.hasStagedChanges(); });
    const QList<WorkingTreeEntry> tracked = where(targets, [](const WorkingTreeEntry &e) { return !e.isUntracked; });
    const QList<WorkingTreeEntry> conflicted = where(targets, [](const WorkingTreeEntry &e) { return e.isConflicted; });
    const QList<WorkingTreeEntry> untracked = where(targets, [](const WorkingTreeEntry &e) { return e.isUntracked; });
    const QList<WorkingTreeEntry> changed = where(targets, stageable);
    // `absolute` gets a path for each target, `files` just those found on disk. With three targets
    // of which one is deleted, the menu says "Copy 3 File Paths" but "Open 2 Items".
    QStringList files;
    QStringList absolute;
    if (inputs.root) {
        const QDir root(*inputs.root);
        for (const WorkingTreeEntry &entry : targets) {
            absolute.append(root.filePath(entry.path));
            if (inputs.existing.contains(entry.path))
                files.append(absolute.last());
        }
    }
    const qsizetype k = files.size();
    const QString label = n == 1 ? quotedName(lastComponent(targets.first().path)) : QString::number(n) + QStringLiteral(" Items");
    const QString count = QString::number(n);

    QList<WorkingCopyMenuEntry> entries;
    if (k > 0)
        entries.append(withPaths(Command::openFiles, n == 1 ? QStringLiteral("Open") : QStringLiteral("Open %1 Items").arg(k), files));
    // Added without asking whether anything stands before it; withoutStraySeparators at the end
    // lets each group do the same.
    entries.append(separator());
    if (inputs.root) {
        entries.append(withText(Command::copyText, n == 1 ? QStringLiteral("Copy File Path") : QStringLiteral("Copy ") + count + QStringLiteral(" File Paths"),
                                absolute.join(QLatin1Char('\n'))));
        entries.append(withText(Command::copyText,
                                n == 1 ? QStringLiteral("Copy Relative File Path") : QStringLiteral("Copy ") + count + QStringLiteral(" Relative Paths"),
                                entryPaths(targets).join(QLatin1Char('\n'))));
    }
    if (k > 0) {
        entries.append(separator());
        entries.append(withPaths(Command::revealFiles, QStringLiteral("Show in File Manager"), files));
    }
    if (n == 1 && !targets.first().isUntracked)
        entries.append(historyEntries(targets.first()));
    entries.append(separator());
    entries.append(withEntries(Command::stageFiles, QStringLiteral("Stage ") + label, changed));
    entries.append(withEntries(Command::unstageFiles, QStringLiteral("Unstage ") + label, staged));
    entries.append(withEntries(Command::untrackFiles, QStringLiteral("Untrack ") + label, tracked));
    // Acts on the files that exist, so a selection of nothing but deleted files shows this entry
    // disabled.
    entries.append(withPaths(Command::moveFilesToTrash, QStringLiteral("Move to Trash"), files));
    if (!conflicted.isEmpty()) {
        entries.append(separator());
        entries.append(submenu(QStringLiteral("Resolve Merge Conflicts"), conflictSubmenu(inputs, conflicted)));
    }
    entries.append(separator());
    entries.append(withEntries(Command::discardFiles, QStringLiteral("Discard Local Changes…"), changed));
    entries.append(withEntries(Command::stashFiles,
                               n == 1 ? QStringLiteral("Stash Selected File…")
                                      : QStringLiteral("Stash Selected Files (") + count + QStringLiteral(")…"),
                               targets));
    if (!untracked.isEmpty()) {
        entries.append(separator());
        entries.append(submenu(QStringLiteral("Ignore (.gitignore)"), ruleSubmenu(Command::ignorePaths, QStringLiteral("Ignore"), untracked, n)));
        entries.append(submenu(QStringLiteral("Exclude (.git/info/exclude)"),
                               ruleSubmenu(Command::excludePaths, QStringLiteral("Exclude"), untracked, n)));
    }
    return withoutStraySeparators(entries);
}

QString escapeGitignorePattern(const QString &path)
{
    QString escaped;
    // Room for a few backslashes; the string grows by itself if more are needed.
    escaped.reserve(path.size() + 4);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        const bool special = c == u'\\' || c == u'*' || c == u'?' || c == u'[' || c == u']';
        if (special || (i == 0 && (c == u'#' || c == u'!')))
            escaped.append(u'\\');
        escaped.append(c);
    }
    // git drops unescaped trailing spaces; escaping the last keeps every space before it.
    if (escaped.endsWith(u' '))
        escaped.insert(escaped.size() - 1, u'\\');
    return escaped;
}

bool fitsOneIgnoreLine(const QString &path)
{
    return !path.contains(u'\n') && !path.contains(u'\r');
}

} // namespace brindlemoor

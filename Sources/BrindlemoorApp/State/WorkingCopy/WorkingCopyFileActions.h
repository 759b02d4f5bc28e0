#pragma once
// The working copy's whole-file commands: stage, unstage and untrack files, throw their changes
// away, move them to the trash, and add ignore rules. Each write is one action of the action path
// (the trash aside, which is no git write), named after its one file or its count.

#include "Git/GitStatusParser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace brindlemoor {

class AppState;

namespace WorkingCopyFileActions {

void unstage(AppState &state, const QList<WorkingTreeEntry> &entries);
void untrack(AppState &state, const QList<WorkingTreeEntry> &entries);
// The files among the entries' paths that a discard could not journal, so undo could not bring them
// back; none without an open repository or when they cannot be looked at.
void filesTooLargeToJournal(AppState &state, const QStringList &paths, std::function<void(const QStringList &)> done);
// Restores the tracked entries from the index and deletes the untracked ones, as one undoable step,
// then reports the files whose content was too large to journal.
void discard(AppState &state, const QList<WorkingTreeEntry> &entries, std::function<void()> done = {});
// Moves the files (absolute paths) to the trash one by one off the GUI thread, skipping those gone
// already; the ones that stay where they were are reported as the error, and the working copy is
// read again either way.
void moveToTrash(AppState &state, const QStringList &files, std::function<void()> done = {});
// Appends the patterns to .gitignore (one undoable step) or to the repository's local exclude file.
void addIgnoreRules(AppState &state, const QStringList &patterns, std::function<void()> done = {});
void addExcludeRules(AppState &state, const QStringList &patterns, std::function<void()> done = {});

} // namespace WorkingCopyFileActions

} // namespace brindlemoor

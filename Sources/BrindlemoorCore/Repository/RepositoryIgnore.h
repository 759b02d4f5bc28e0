#pragma once
// Ignore-file edits: patterns added to the worktree's .gitignore as one undoable step, or to the
// common git directory's info/exclude under the mutation lock.

#include "Repository/RepositoryTopic.h"

#include <QString>
#include <QStringList>

namespace brindlemoor {

class RepositoryIgnore final : private RepositoryTopic {
public:
    explicit RepositoryIgnore(const RepositoryCore &core) : RepositoryTopic(core) {}

    // Each adds one line unless it is already there; a pattern that is blank apart from line
    // breaks changes nothing.
    void appendToGitignore(const QString &pattern);
    void appendToLocalExclude(const QString &pattern);
    // The patterns in order, all in one step (one undo for the .gitignore). One that still holds a
    // line feed or carriage return once its ends are trimmed would become two rules: it is refused
    // with GitError::operationFailed before anything is written. A failing write stops the rest; the
    // lines written before it stay.
    void appendToGitignore(const QStringList &patterns);
    void appendToLocalExclude(const QStringList &patterns);
};

} // namespace brindlemoor

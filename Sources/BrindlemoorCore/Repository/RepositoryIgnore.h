#pragma once
// Ignore-file edits: a pattern added to the worktree's .gitignore as one undoable step, or to the
// common git directory's info/exclude under the mutation lock.

#include "Repository/RepositoryTopic.h"

#include <QString>

namespace brindlemoor {

class RepositoryIgnore final : private RepositoryTopic {
public:
    explicit RepositoryIgnore(const RepositoryCore &core) : RepositoryTopic(core) {}

    // Each adds one line unless it is already there; a pattern that is blank apart from line
    // breaks changes nothing.
    void appendToGitignore(const QString &pattern);
    void appendToLocalExclude(const QString &pattern);
};

} // namespace brindlemoor

#pragma once
// One conflicted file resolved in an outside graphical merge tool through git mergetool: the choice of
// the effective tool, with tools that need a terminal refused, and the run as one undoable step
// during which other work on the repository goes on.

#include "Concurrency/CancellationToken.h"
#include "Rewrite/RewriteContext.h"

#include <QString>

namespace brindlemoor {

class ExternalMergeToolRunner final {
public:
    explicit ExternalMergeToolRunner(RewriteContext parts) : m_parts(std::move(parts)) {}

    // The git tool the preference names, else git's merge.tool. Throws GitError::operationFailed when
    // there is none or it (or its custom command) runs in a terminal.
    [[nodiscard]] QString resolveEffectiveMergeTool(const QString &toolName, const CancellationToken &token = {}) const;
    // Waits, without a time limit, for git and the tool. The mutation slot is given up meanwhile; only
    // `path` and its index entries are journaled, so writes elsewhere stay out of this step.
    UndoJournalingResult runExternalMergeTool(const QString &path, const QString &toolName,
                                              const CancellationToken &token = {}) const;

private:
    [[nodiscard]] QString configValue(const QString &key, const CancellationToken &token) const;

    RewriteContext m_parts;
};

} // namespace brindlemoor

#pragma once
// One earlier commit rewritten without a plan editor: a new message (an amend of HEAD, else an
// interactive rebase that rewords it), or the staged changes folded into it as a fixup.

#include "Concurrency/CancellationToken.h"
#include "Git/RepositoryOperationState.h"
#include "Rewrite/InteractiveRebase.h"
#include "Rewrite/RewriteContext.h"

#include <QString>

namespace brindlemoor {

class CommitRewrites final {
public:
    explicit CommitRewrites(RewriteContext parts) : m_parts(parts), m_rebase(std::move(parts)) {}

    // The message is used exactly as given, with a final line break added when it has none.
    RepositoryOperationOutcome rewordCommit(const QString &oid, const QString &message,
                                            const CancellationToken &token = {}) const;
    // Commits the staged changes as a fixup of `oid` and folds it in with an interactive rebase.
    RepositoryOperationOutcome fixupIntoCommit(const QString &oid, const CancellationToken &token = {}) const;

private:
    RewriteContext m_parts;
    InteractiveRebase m_rebase;
};

} // namespace brindlemoor

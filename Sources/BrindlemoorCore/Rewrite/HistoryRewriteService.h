#pragma once
// History rewriting and conflict resolution of one opened repository, held by the application beside
// its repository service: one topic class per concern over the parts they share.

#include "Rewrite/CommitRewrites.h"
#include "Rewrite/ConflictResolution.h"
#include "Rewrite/ExternalMergeToolRunner.h"
#include "Rewrite/InteractiveRebase.h"
#include "Rewrite/LineDiscard.h"
#include "Rewrite/OperationControl.h"
#include "Rewrite/RewriteContext.h"

namespace brindlemoor {

class HistoryRewriteService final {
public:
    explicit HistoryRewriteService(const RewriteContext &parts)
        : m_parts(parts), m_operations(parts), m_rebase(parts), m_commits(parts), m_conflicts(parts),
          m_mergeTool(parts), m_lines(parts)
    {
    }

    [[nodiscard]] const RewriteContext &parts() const { return m_parts; }
    // Continue, skip and abort of a stopped operation; the editor hand-off.
    [[nodiscard]] const OperationControl &operations() const { return m_operations; }
    [[nodiscard]] const InteractiveRebase &rebase() const { return m_rebase; }
    // Reword and fixup of one commit.
    [[nodiscard]] const CommitRewrites &commits() const { return m_commits; }
    [[nodiscard]] const ConflictResolution &conflicts() const { return m_conflicts; }
    [[nodiscard]] const ExternalMergeToolRunner &mergeTool() const { return m_mergeTool; }
    [[nodiscard]] const LineDiscard &lines() const { return m_lines; }

private:
    RewriteContext m_parts;
    OperationControl m_operations;
    InteractiveRebase m_rebase;
    CommitRewrites m_commits;
    ConflictResolution m_conflicts;
    ExternalMergeToolRunner m_mergeTool;
    LineDiscard m_lines;
};

} // namespace brindlemoor

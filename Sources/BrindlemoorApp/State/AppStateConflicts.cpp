// Discarding lines of one chunk of the unstaged diff.

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Repository/GitRepositoryService.h"
#include "Rewrite/HistoryRewriteService.h"

namespace brindlemoor {

void AppState::discardLinesInCurrentDiff(qint64 hunkIndex, const std::set<qint64> &lineIndices,
                                         std::function<void()> done)
{
    const std::optional<DiffDocument> &diff = workingCopy().currentDiff.get();
    // Lines are discarded only from the unstaged side, and only from a chunk the diff has.
    if (!diff || hunkIndex < 0 || hunkIndex >= diff->hunks.size() || workingCopy().selectedEntryIsStaged) {
        if (done)
            done();
        return;
    }
    const DiffDocument document = *diff;
    const std::optional<QString> expectedIndexBlob = workingCopy().currentDiffExpectedIndexOID.get();
    const std::optional<WorkingTreeEntry> &entry = workingCopy().selectedEntry.get();
    const std::optional<QString> path = entry ? std::optional<QString>(entry->path) : std::nullopt;
    runAction(
        QStringLiteral("Discard Lines"), false,
        [rewrites = rewriteServiceFactory(), document, hunkIndex, lineIndices, expectedIndexBlob,
         path](GitRepositoryService &, const CancellationToken &token) {
            (void)rewrites().lines().discardLines(document, hunkIndex, lineIndices, expectedIndexBlob, path, token);
        },
        whenEnded(std::move(done)));
}

} // namespace brindlemoor

#pragma once
// Throws away selected added or removed lines of one hunk of the working-copy diff, so the working
// file takes back what the index holds for exactly those lines, as one undoable step.

#include "Concurrency/CancellationToken.h"
#include "Diff/DiffDocument.h"
#include "Rewrite/RewriteContext.h"

#include <QString>

#include <optional>
#include <set>

namespace brindlemoor {

class LineDiscard final {
public:
    explicit LineDiscard(RewriteContext parts) : m_parts(std::move(parts)) {}

    // The index guard (when an expected blob is given) and the apply both run inside the
    // step's mutation slot. Throws GitError::invalidPatch for a selection without a changed line,
    // GitError::staleIndex when the index or the file moved on; the working file is then unchanged.
    UndoJournalingResult discardLines(const DiffDocument &document, qint64 hunkIndex,
                                      const std::set<qint64> &selectedLineIndices,
                                      const std::optional<QString> &expectedIndexBlobOID,
                                      const std::optional<QString> &overridePath,
                                      const CancellationToken &token = {}) const;

    // "Discard chunk in <path>" when every changed line of the hunk is selected, else "Discard <n>
    // line(s) in <path>" counting the selected changed lines of the hunk.
    [[nodiscard]] static QString label(const DiffDocument &document, qint64 hunkIndex,
                                       const std::set<qint64> &selectedLineIndices, const QString &path);

private:
    RewriteContext m_parts;
};

} // namespace brindlemoor

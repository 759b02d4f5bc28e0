/*
 * Discards selected changed lines of one diff hunk as a single undoable step. discardLines has the
 * patch built from the selection first, then works out the path and the label, and applies the
 * patch inside the journaled mutation. A failure to build the patch therefore ends the call before
 * any undo step is requested.
 */
#include "Rewrite/LineDiscard.h"

#include "Diff/PatchStagingEngine.h"
#include "Text/CountedNoun.h"

namespace brindlemoor {

// Indexes the hunk without a check of its own; discardLines calls it after buildPatch has refused
// a bad index.
QString LineDiscard::label(const DiffDocument &document, qint64 hunkIndex, const std::set<qint64> &selectedLineIndices,
                           const QString &path)
{
    const DiffHunkDescriptor &hunk = document.hunks[hunkIndex];
    qint64 changed = 0;
    qint64 selected = 0;
    for (qint64 line = hunk.firstContentLineIndex; line < hunk.headerLineIndex + hunk.lineCount; ++line) {
        const DiffLineKind kind = document.lines[line].kind;
        if (kind != DiffLineKind::addition && kind != DiffLineKind::deletion)
            continue;
        ++changed;
        // Counted after the kind test, so context lines in the selection neither raise the number
        // nor keep a full selection from being labelled as a chunk.
        if (selectedLineIndices.count(line))
            ++selected;
    }
    if (selected == changed)
        return QStringLiteral("Discard chunk in ") + path;
    return QStringLiteral("Discard ") + countedNoun(selected, "line", "lines") + QStringLiteral(" in ") + path;
}

UndoJournalingResult LineDiscard::discardLines(const DiffDocument &document, qint64 hunkIndex,
                                               const std::set<qint64> &selectedLineIndices,
                                               const std::optional<QString> &expectedIndexBlobOID,
                                               const std::optional<QString> &overridePath,
                                               const CancellationToken &token) const
{
    using PatchStagingEngine::Mode;
    // Refuses a bad hunk index or a selection without a changed line before anything else.
    const QByteArray patch = PatchStagingEngine::buildPatch(document, hunkIndex, selectedLineIndices, Mode::discard);
    // A deleted file has /dev/null as its new path, so the old one is used; an override wins over
    // both.
    const DiffFileDescriptor &file = document.files[document.hunks[hunkIndex].fileIndex];
    const QString path =
        overridePath.value_or(file.newPath == QLatin1String("/dev/null") ? file.oldPath : file.newPath);

    UndoableMutationRequest request;
    request.label = label(document, hunkIndex, selectedLineIndices, path);
    request.affectedFiles = {path};
    request.token = token;
    // The slot is held from the guard to the apply (applyLineSelection would take it a second time).
    return m_parts
        .journaled(request,
                   [&] {
                       PatchStagingEngine::applyPatchUnlocked(patch, path, expectedIndexBlobOID, Mode::discard,
                                                              m_parts.context, *m_parts.runner, token);
                   })
        .journal;
}

} // namespace brindlemoor

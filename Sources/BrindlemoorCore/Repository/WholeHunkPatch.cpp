/*
 * Copies the selected hunks of one file out of the diff's raw buffer, line by line, and puts that
 * file's patch header in front of them. The selection is checked before the first byte is copied,
 * and a rejected one throws, so the caller never gets an empty patch as a sign of failure.
 */
#include "Repository/WholeHunkPatch.h"

#include "Diff/PatchStagingEngine.h"
#include "Git/GitCommandResult.h"

#include <set>

namespace brindlemoor {

QByteArray wholeHunkPatch(const DiffDocument &document, const QList<qint64> &hunkIndices)
{
    // The set sorts the indices and drops repeats: 2, 0, 2 becomes 0, 2, so the hunks enter the
    // patch in the order of the diff.
    const std::set<qint64> selected(hunkIndices.begin(), hunkIndices.end());
    if (selected.empty())
        throw GitError::invalidPatch(QStringLiteral("No chunk selected."));
    if (document.truncatedAtBytes)
        throw GitError::invalidPatch(
            QStringLiteral("The diff was cut at the read limit; chunks cannot be extracted from it."));
    const qint64 hunkCount = document.hunks.size();
    // In a sorted set the first and last index bound all the others.
    if (*selected.begin() < 0 || *selected.rbegin() >= hunkCount)
        throw GitError::invalidPatch(QStringLiteral("Chunk index out of bounds."));

    std::set<qint64> fileIndices;
    for (const qint64 index : selected)
        fileIndices.insert(document.hunks[index].fileIndex);
    const qint64 fileIndex = *fileIndices.begin();
    if (fileIndices.size() != 1 || fileIndex < 0 || fileIndex >= document.files.size())
        throw GitError::invalidPatch(QStringLiteral("Chunks of several files cannot be stashed as one chunk selection."));
    const DiffFileDescriptor &file = document.files[fileIndex];
    if (file.isBinary)
        throw GitError::invalidPatch(QStringLiteral("Binary files have no text chunks."));

    const PatchStagingEngine::PatchFileHeader header = PatchStagingEngine::fileHeader(document, file);
    if (!header.hasPathLines)
        throw GitError::invalidPatch(QStringLiteral("The diff of %1 has no text chunks.").arg(file.displayPath()));
    QByteArray patch = header.bytes;

    for (const qint64 index : selected) {
        const DiffHunkDescriptor &hunk = document.hunks[index];
        for (qint64 line = hunk.headerLineIndex; line < hunk.headerLineIndex + hunk.lineCount; ++line) {
            if (line < 0 || line >= document.lines.size())
                break;
            const DiffLineIndex &record = document.lines[line];
            patch += QByteArrayView(document.rawBuffer).sliced(record.byteStart, record.byteLength);
            patch += '\n';
        }
    }
    return patch;
}

} // namespace brindlemoor

#pragma once
// Picks lines of a parsed diff by their text, as a user picks lines to stage or discard.

#include "Diff/DiffDocument.h"

#include <QByteArray>
#include <QList>

#include <set>

namespace brindlemoor::test {

// Line indices of the hunk's lines whose text (marker included) is in `texts`.
inline std::set<qint64> linesWithText(const DiffDocument &document, qint64 hunkIndex, const QList<QByteArray> &texts)
{
    std::set<qint64> selected;
    const DiffHunkDescriptor &hunk = document.hunks[hunkIndex];
    for (qint64 k = hunk.firstContentLineIndex; k < hunk.headerLineIndex + hunk.lineCount; ++k) {
        if (texts.contains(document.rawBytes(k)))
            selected.insert(k);
    }
    return selected;
}

} // namespace brindlemoor::test

#pragma once
// The callbacks through which a text diff view hands chunk and line actions to its owner.

#include <QString>

#include <functional>
#include <optional>
#include <set>

namespace brindlemoor {

using DiffLineSet = std::set<qint64>;

// Every callback is optional; an absent one removes the pill or menu item that would call it.
struct CoreTextDiffInteractionCallbacks {
    std::function<void(qint64 hunk)> onStageOrUnstageHunk;
    std::function<void(qint64 hunk, const DiffLineSet &lines)> onStageOrUnstageLines;
    std::function<void(const QString &contentHash)> onToggleHunkReviewed;
    std::function<void(std::optional<qint64> hunk, const DiffLineSet &lines)> onSelectionChanged;
    std::function<void(qint64 hunk)> onDiscardHunk;
    std::function<void(qint64 hunk, const DiffLineSet &lines)> onDiscardLines;
    std::function<void(qint64 hunk)> onStashHunk;
};

} // namespace brindlemoor

#pragma once
// The commit inspector's diff pane: the image comparison for an image, else the unified or the split
// view, as the window's layout mode says.

#include "CommitViews/CommitDiffPane.h"

namespace brindlemoor {

class AppState;

[[nodiscard]] CommitDiffPane *makeCommitDiffPane(AppState &state, QWidget *parent);

} // namespace brindlemoor

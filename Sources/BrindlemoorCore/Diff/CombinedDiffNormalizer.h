#pragma once
// Rewrites the combined diff git prints for a merge ("diff --cc", "diff --combined") into a two-way
// unified diff against the first parent, which is all the parser and the views understand.

#include <QByteArray>
#include <QByteArrayView>

namespace brindlemoor::CombinedDiffNormalizer {

// True when the bytes hold "diff --cc " or "diff --combined " anywhere.
[[nodiscard]] bool isCombined(QByteArrayView data);
// The two-way diff; the input itself when it is not combined. Never fails.
[[nodiscard]] QByteArray normalize(const QByteArray &data);

} // namespace brindlemoor::CombinedDiffNormalizer

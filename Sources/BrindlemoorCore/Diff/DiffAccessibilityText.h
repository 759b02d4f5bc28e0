#pragma once
// What a screen reader speaks for the lines and hunks of a diff (a hunk is a "chunk" to the user).

#include "Diff/DiffDocument.h"

#include <QString>
#include <QStringView>

namespace brindlemoor::DiffAccessibilityText {

// `code` is the line's text without its marker character.
[[nodiscard]] QString lineLabel(DiffLineKind kind, qint64 oldLine, qint64 newLine, QStringView code);

// `position` counts from 1.
[[nodiscard]] QString hunkLabel(qint64 position, qint64 count, qint64 oldStart, qint64 oldCount, qint64 newStart,
                                qint64 newCount, bool staged, bool reviewed);

} // namespace brindlemoor::DiffAccessibilityText

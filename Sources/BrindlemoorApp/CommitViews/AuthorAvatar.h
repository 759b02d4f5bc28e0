#pragma once
// The round initials avatar of a commit's author, in the history rows and the commit inspector.

#include "Theme/ViewTheme.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace brindlemoor::AuthorAvatar {

// At most two upper-case characters: given name before family name for "Family, Given", the first
// and last words otherwise ("(…)" words skipped), the first two letters of a single word, or "?".
[[nodiscard]] QString initials(const QString &name);
// The text a screen reader says for an author's avatar.
[[nodiscard]] QString accessibleLabel(const QString &authorName);

void paint(QPainter &painter, const QRectF &rect, const QString &initials, const ViewColors &colors);

} // namespace brindlemoor::AuthorAvatar

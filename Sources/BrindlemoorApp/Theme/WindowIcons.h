#pragma once
// The window's icons: line drawings bundled as SVG files, looked up by the symbol names the sidebar,
// toolbar and status bar use, and tinted to the colour of the place they are shown in.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace brindlemoor {

// Whether a drawing is bundled for the symbol name.
[[nodiscard]] bool hasWindowSymbol(const QString &symbolName);
// The drawing at `size` logical pixels in `tint`; an empty pixmap for an unknown name.
[[nodiscard]] QPixmap windowSymbolPixmap(const QString &symbolName, const QColor &tint, int size, qreal devicePixelRatio = 1.0);
[[nodiscard]] QIcon windowSymbolIcon(const QString &symbolName, const QColor &tint, int size = 16);

} // namespace brindlemoor

#pragma once
// The window's icons: line drawings bundled as SVG files, looked up by the symbol names the sidebar,
// toolbar and status bar use, and tinted to the colour of the place they are shown in.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

namespace brindlemoor {

struct ViewColors;

// Whether a drawing is bundled for the symbol name.
[[nodiscard]] bool hasWindowSymbol(const QString &symbolName);
// The drawing at `size` logical pixels in `tint`; an empty pixmap for an unknown name.
[[nodiscard]] QPixmap windowSymbolPixmap(const QString &symbolName, const QColor &tint, int size, qreal devicePixelRatio = 1.0);
[[nodiscard]] QIcon windowSymbolIcon(const QString &symbolName, const QColor &tint, int size = 16);

// Draws the symbols ahead, on the calling thread (any thread), for the GUI thread's first paint of
// each at `size` and `devicePixelRatio`; one asked for before it is drawn is drawn where it is asked.
struct PreparedSymbol {
    QString symbolName;
    QColor tint;
};
void prepareWindowSymbols(const QList<PreparedSymbol> &symbols, int size, qreal devicePixelRatio);
// The same in one of the theme's colours, looked up each time it is drawn: it follows the appearance.
[[nodiscard]] QIcon windowSymbolIcon(const QString &symbolName, QColor ViewColors::*tone, int size = 16);

// An icon drawn on demand at `side` logical pixels and `scale` device pixels per pixel, in a fixed
// tint or in a theme colour of the appearance in force when it is drawn.
using IconPainter = std::function<QPixmap(const QColor &tint, int side, qreal scale)>;
[[nodiscard]] QIcon drawnIcon(IconPainter paint, const QColor &tint, int size);
[[nodiscard]] QIcon drawnIcon(IconPainter paint, QColor ViewColors::*tone, int size);

} // namespace brindlemoor

#pragma once
// The small line glyphs the views share, drawn with the painter in any colour and size, so they
// follow the theme and need no icon files.

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace brindlemoor {

struct ViewColors;

enum class Symbol {
    sliders,
    pin,
    pinFilled,
    seal,
    boltSlash,
    document,
    sparkles,
    cross,
    merge,
    checkmark,
    copy,
    folder,
    folderFilled,
    history,
    blame,
    warning,
    warningFilled,
    info,
    checkmarkCircleFilled,
    graph,
};

// Draws the glyph into `box`, keeping its square shape centred.
void paintSymbol(QPainter &painter, Symbol symbol, const QRectF &box, const QColor &color);
// The glyph as an icon of `size` logical pixels.
[[nodiscard]] QIcon symbolIcon(Symbol symbol, const QColor &color, int size = 16);
// The same in one of the theme's colours, looked up each time it is drawn: it follows the appearance.
[[nodiscard]] QIcon symbolIcon(Symbol symbol, QColor ViewColors::*tone, int size = 16);

} // namespace brindlemoor

// The window's icons are drawn when a size is asked for: the same pixels as the drawing itself, at
// any size and pixel ratio, greyed when disabled, and no icon at all for an unknown name. Symbols
// drawn ahead on another thread are the pixels the GUI thread would draw, and every symbol, tint,
// size and ratio is kept apart.

#include "Theme/WindowIcons.h"

#include <QImage>
#include <QPixmapCache>

#include <thread>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

TEST(WindowIcons, DrawnOnDemandLikeTheDrawingItself)
{
    const QColor tint(0x50, 0x55, 0x5d);
    const QIcon icon = windowSymbolIcon(QStringLiteral("arrow.clockwise"), tint, 16);
    ASSERT_FALSE(icon.isNull());
    for (const auto &[side, ratio] : {std::pair{16, 1.0}, std::pair{24, 1.0}, std::pair{16, 2.0}}) {
        const QPixmap shown = icon.pixmap(QSize(side, side), ratio);
        const QPixmap drawing = windowSymbolPixmap(QStringLiteral("arrow.clockwise"), tint, side, ratio);
        EXPECT_EQ(shown.size(), drawing.size()) << side << ' ' << ratio;
        EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32),
                  drawing.toImage().convertToFormat(QImage::Format_ARGB32))
            << side << ' ' << ratio;
    }
    EXPECT_NE(icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32),
              icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(windowSymbolIcon(QStringLiteral("no.such.symbol"), tint).isNull());
}

TEST(WindowIcons, SymbolsDrawnAheadOnAnotherThreadMatchThoseDrawnWhenAsked)
{
    const QList<PreparedSymbol> symbols{{QStringLiteral("house"), QColor(0x1f, 0x23, 0x28)},
                                        {QStringLiteral("arrow.triangle.branch"), QColor(0x05, 0x50, 0xae)},
                                        {QStringLiteral("trash"), QColor(0x50, 0x55, 0x5d, 0x80)}};
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmapCache::clear();
        QList<QImage> drawnWhenAsked;
        for (const PreparedSymbol &symbol : symbols)
            drawnWhenAsked.append(windowSymbolPixmap(symbol.symbolName, symbol.tint, 16, ratio).toImage());
        QPixmapCache::clear();
        std::thread([&] { prepareWindowSymbols(symbols, 16, ratio); }).join();
        for (qsizetype i = 0; i < symbols.size(); ++i) {
            const QPixmap taken = windowSymbolPixmap(symbols[i].symbolName, symbols[i].tint, 16, ratio);
            EXPECT_EQ(taken.devicePixelRatio(), ratio) << symbols[i].symbolName.toStdString();
            EXPECT_EQ(taken.toImage().convertToFormat(QImage::Format_ARGB32),
                      drawnWhenAsked[i].convertToFormat(QImage::Format_ARGB32))
                << symbols[i].symbolName.toStdString() << ' ' << ratio;
        }
    }
}

TEST(WindowIcons, EachSymbolTintSizeAndRatioIsDrawnOnceAndKeptApart)
{
    const QColor tint(0x50, 0x55, 0x5d);
    const auto pixels = [](const QPixmap &pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); };
    const QPixmap first = windowSymbolPixmap(QStringLiteral("arrow.clockwise"), tint, 16, 1.0);
    EXPECT_EQ(windowSymbolPixmap(QStringLiteral("arrow.clockwise"), tint, 16, 1.0).cacheKey(), first.cacheKey());
    for (const QPixmap &other : {windowSymbolPixmap(QStringLiteral("folder"), tint, 16, 1.0),
                                 windowSymbolPixmap(QStringLiteral("arrow.clockwise"), QColor(Qt::red), 16, 1.0),
                                 windowSymbolPixmap(QStringLiteral("arrow.clockwise"), tint, 18, 1.0),
                                 windowSymbolPixmap(QStringLiteral("arrow.clockwise"), tint, 16, 2.0)})
        EXPECT_NE(pixels(other), pixels(first));

    // The icon engine keeps its drawings apart by size, ratio, mode and tone in the same way.
    const QIcon icon = windowSymbolIcon(QStringLiteral("arrow.clockwise"), tint, 16);
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 1.0).cacheKey(), icon.pixmap(QSize(16, 16), 1.0).cacheKey());
    EXPECT_NE(pixels(icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled)), pixels(icon.pixmap(QSize(16, 16), 1.0)));
    EXPECT_NE(pixels(icon.pixmap(QSize(16, 16), 2.0)), pixels(icon.pixmap(QSize(16, 16), 1.0)));
}

} // namespace
} // namespace brindlemoor

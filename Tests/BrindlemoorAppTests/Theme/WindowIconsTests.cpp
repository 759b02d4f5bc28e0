// The window's icons are drawn when a size is asked for: the same pixels as the drawing itself, at
// any size and pixel ratio, greyed when disabled, and no icon at all for an unknown name.

#include "Theme/WindowIcons.h"

#include <QImage>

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

} // namespace
} // namespace brindlemoor

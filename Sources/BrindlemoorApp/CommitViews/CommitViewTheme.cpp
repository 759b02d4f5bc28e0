/*
 * Derives the commit views' colours from a palette and their fonts from the application's and the
 * system's. The tones are opaque blends of a few palette roles, with separate weights for light
 * and dark themes, while orange, green, red and purple are fixed pairs.
 */
#include "CommitViews/CommitViewTheme.h"

#include <QApplication>
#include <QFontDatabase>

namespace brindlemoor {

// `amount` is the share of `a`: 1 gives `a`, 0 gives `b`. Black over white at 0.66 gives 0.34 in
// each channel. Alpha is not carried over, so the result is opaque.
QColor mixColors(const QColor &a, const QColor &b, double amount)
{
    const double rest = 1.0 - amount;
    return QColor::fromRgbF(static_cast<float>(a.redF() * amount + b.redF() * rest),
                            static_cast<float>(a.greenF() * amount + b.greenF() * rest),
                            static_cast<float>(a.blueF() * amount + b.blueF() * rest));
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

CommitViewColors CommitViewColors::from(const QPalette &palette)
{
    CommitViewColors colors;
    // Reading the Active group throughout keeps the colours steady when the window loses focus.
    colors.canvas = palette.color(QPalette::Active, QPalette::Base);
    colors.chrome = palette.color(QPalette::Active, QPalette::Window);
    // The theme counts as dark by the lightness of its window colour; every choice below follows
    // from this.
    colors.isDark = colors.chrome.lightnessF() < 0.5;
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    // Text tones are blended onto the canvas rather than made transparent, so they read the same on
    // the chrome and the canvas and in selected rows.
    colors.primaryText = text;
    colors.secondaryText = mixColors(text, colors.canvas, colors.isDark ? 0.70 : 0.66);
    colors.tertiaryText = mixColors(text, colors.canvas, colors.isDark ? 0.50 : 0.48);
    colors.hairline = mixColors(text, colors.canvas, colors.isDark ? 0.20 : 0.14);
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    colors.accent = colors.isDark ? mixColors(highlight, Qt::white, 0.80) : highlight;
    colors.selection = mixColors(highlight, colors.canvas, colors.isDark ? 0.45 : 0.24);
    colors.selectionUnfocused = mixColors(text, colors.canvas, colors.isDark ? 0.16 : 0.09);
    colors.orange = colors.isDark ? QColor(0xff, 0x9f, 0x0a) : QColor(0xd9, 0x73, 0x00);
    colors.green = colors.isDark ? QColor(0x30, 0xd1, 0x58) : QColor(0x1f, 0x9d, 0x45);
    colors.red = colors.isDark ? QColor(0xff, 0x45, 0x3a) : QColor(0xd7, 0x26, 0x1e);
    colors.purple = colors.isDark ? QColor(0xbf, 0x5a, 0xf2) : QColor(0x9b, 0x4d, 0xd0);
    colors.destructiveText = colors.red;
    return colors;
}

QFont viewFont(double points, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // The design's points are logical pixels; Qt's points are 1/72 inch at 96 logical pixels per inch.
    font.setPointSizeF(points * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(double points, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The same conversion as in viewFont: 12 becomes 9 points, which is 12 logical pixels at 96
    // per inch.
    font.setPointSizeF(points * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

} // namespace brindlemoor

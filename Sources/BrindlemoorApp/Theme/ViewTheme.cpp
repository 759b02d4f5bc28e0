#include "Theme/ViewTheme.h"

#include "Theme/AppTheme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPushButton>

namespace brindlemoor {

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

ViewColors ViewColors::from(const QPalette &palette)
{
    const ThemeAppearance appearance = AppThemeColors::appearanceOf(palette);
    auto role = [appearance](ThemeRole r) { return AppThemeColors::resolve(r, appearance); };
    ViewColors colors;
    colors.isDark = appearance.dark;
    colors.canvas = role(ThemeRole::canvas);
    colors.chrome = role(ThemeRole::chrome);
    colors.hairline = role(ThemeRole::hairline);
    colors.primaryText = role(ThemeRole::primaryText);
    colors.secondaryText = role(ThemeRole::secondaryText);
    colors.tertiaryText = role(ThemeRole::tertiaryText);
    colors.destructiveText = role(ThemeRole::destructiveText);
    colors.selection = role(ThemeRole::selection);
    colors.selectionUnfocused = role(ThemeRole::selectionUnfocused);
    colors.accent = role(ThemeRole::hashText);
    // The signal colours have no roles of their own; high contrast takes them a step further from
    // the canvas.
    const bool strong = appearance.highContrast;
    if (colors.isDark) {
        colors.orange = strong ? QColor(0xff, 0xb3, 0x40) : QColor(0xff, 0x9f, 0x0a);
        colors.green = strong ? QColor(0x5c, 0xe6, 0x7c) : QColor(0x30, 0xd1, 0x58);
        colors.red = strong ? QColor(0xff, 0x6e, 0x66) : QColor(0xff, 0x45, 0x3a);
        colors.purple = strong ? QColor(0xd4, 0x8a, 0xff) : QColor(0xbf, 0x5a, 0xf2);
    } else {
        colors.orange = strong ? QColor(0xa8, 0x55, 0x00) : QColor(0xd9, 0x73, 0x00);
        colors.green = strong ? QColor(0x16, 0x75, 0x33) : QColor(0x1f, 0x9d, 0x45);
        colors.red = strong ? QColor(0xa8, 0x1b, 0x14) : QColor(0xd7, 0x26, 0x1e);
        colors.purple = strong ? QColor(0x7a, 0x35, 0xad) : QColor(0x9b, 0x4d, 0xd0);
    }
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
    font.setPointSizeF(points * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

void tintButton(QPushButton *button, const QColor &tint)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, tint);
    // White on a dark tint, near black on a light one (the accents of the dark appearance): the
    // label stays readable in both.
    const QColor white(Qt::white);
    const QColor nearBlack(0x1c, 0x1c, 0x1e);
    palette.setColor(QPalette::ButtonText, ColorContrast::contrastRatio(white, tint)
                                                   >= ColorContrast::contrastRatio(nearBlack, tint)
                                               ? white
                                               : nearBlack);
    palette.setColor(QPalette::Disabled, QPalette::Button, mixColors(tint, palette.color(QPalette::Window), 0.35));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, palette.color(QPalette::Window));
    button->setPalette(palette);
}

} // namespace brindlemoor

/*
 * Works out the views' colours and fonts from a palette and the application's fonts, and applies
 * them to widgets. ViewColors::from reduces the palette to an appearance and fills in its colours
 * for it, so the result is a snapshot that has to be taken again after a palette change. Button
 * looks and hidden menu arrows are stored as dynamic properties on the button and read back
 * through buttonLook and hidesMenuIndicator. Text tones stay current through an event filter that
 * belongs to the widget it colours.
 */
#include "Theme/ViewTheme.h"

#include "Theme/AppTheme.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPushButton>
#include <QToolButton>

namespace brindlemoor {

// Blends channel by channel: at an amount of 0.35, 1.0 in `a` and 0.2 in `b` give 0.35 + 0.13 =
// 0.48. The alpha of both inputs is ignored, and the amount is not clamped here, so callers keep
// it between 0 and 1.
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
    // Found once, so that the roles below are all resolved for the same side and contrast.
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
    const bool contrast = appearance.highContrast;
    if (colors.isDark) {
        colors.accentFill = contrast ? QColor(0x1f, 0x5b, 0xbf) : QColor(0x2a, 0x6f, 0xd6);
        colors.controlEdge = contrast ? QColor(0x9e, 0xa3, 0xac) : QColor(0x7a, 0x7f, 0x88);
        colors.scrollThumb = contrast ? QColor(0xac, 0xb1, 0xb9) : QColor(0x8e, 0x93, 0x9c);
    } else {
        // Copies the accent, so it has to come after the roles are resolved; the light side uses
        // one colour for text and fill.
        colors.accentFill = colors.accent;
        colors.controlEdge = contrast ? QColor(0x50, 0x55, 0x5d) : QColor(0x7a, 0x7f, 0x88);
        colors.scrollThumb = contrast ? QColor(0x50, 0x55, 0x5d) : QColor(0x7f, 0x84, 0x8c);
    }
    colors.scrollTrack = colors.canvas;
    // The signal colours have no roles of their own; they are also the colour of text (warnings,
    // counts, pills), so each reads at 4.5:1 on the content and the bars, high contrast a step further.
    if (colors.isDark) {
        colors.orange = contrast ? QColor(0xff, 0xb3, 0x40) : QColor(0xff, 0x9f, 0x0a);
        colors.green = contrast ? QColor(0x5c, 0xe6, 0x7c) : QColor(0x30, 0xd1, 0x58);
        colors.red = contrast ? QColor(0xff, 0x8a, 0x80) : QColor(0xff, 0x6e, 0x66);
        colors.destructiveFill = contrast ? QColor(0xb4, 0x23, 0x18) : QColor(0xc9, 0x30, 0x2c);
        colors.purple = contrast ? QColor(0xe0, 0xa8, 0xff) : QColor(0xd4, 0x8a, 0xff);
    } else {
        colors.orange = contrast ? QColor(0x7f, 0x41, 0x00) : QColor(0x9a, 0x4f, 0x00);
        colors.green = contrast ? QColor(0x0f, 0x5c, 0x2b) : QColor(0x15, 0x72, 0x36);
        colors.red = contrast ? QColor(0x8e, 0x1a, 0x10) : QColor(0xb4, 0x23, 0x18);
        // Copies the red chosen just above, so the high contrast step carries over to the fill.
        colors.destructiveFill = colors.red;
        colors.purple = contrast ? QColor(0x5e, 0x25, 0x87) : QColor(0x7a, 0x35, 0xad);
    }
    return colors;
}

// A size of 12.5 becomes 12.5 * 72 / 96 = 9.375 points. The family comes from the application font
// at the time of the call, so a font that a caller keeps does not follow a later change.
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

namespace {
constexpr const char *buttonLookProperty = "brindlemoorButtonLook";
constexpr const char *noMenuIndicatorProperty = "brindlemoorNoMenuIndicator";
} // namespace

void hideMenuIndicator(QToolButton *button)
{
    // A property the style reads rather than a style sheet: a widget with a style sheet keeps its
    // palette when the appearance changes.
    button->setProperty(noMenuIndicatorProperty, true);
    button->update();
}

bool hidesMenuIndicator(const QWidget *button)
{
    return button && button->property(noMenuIndicatorProperty).toBool();
}

void setButtonLook(QPushButton *button, ButtonLook look)
{
    button->setProperty(buttonLookProperty, int(look));
    // Setting a dynamic property does not repaint the button by itself.
    button->update();
}

ButtonLook buttonLook(const QWidget *button)
{
    // An unset property reads as 0, so a button that was given no look is plain; this holds only
    // while plain stays the first enumerator.
    return button ? ButtonLook(button->property(buttonLookProperty).toInt()) : ButtonLook::plain;
}

QColor labelOn(const QColor &fill)
{
    const QColor white(Qt::white);
    const QColor nearBlack(0x1c, 0x1c, 0x1e);
    // A tie goes to white.
    return ColorContrast::contrastRatio(white, fill) >= ColorContrast::contrastRatio(nearBlack, fill) ? white : nearBlack;
}

QColor statusFill(StatusHue hue, const ViewColors &colors)
{
    const bool dark = colors.isDark;
    switch (hue) {
    case StatusHue::green:
        return QColor(0x1a, 0x7f, 0x37);
    case StatusHue::red:
        return dark ? QColor(0xc9, 0x30, 0x2c) : QColor(0xc6, 0x28, 0x28);
    case StatusHue::blue:
        return dark ? QColor(0x2a, 0x6f, 0xd6) : QColor(0x0a, 0x64, 0xd6);
    case StatusHue::purple:
        return dark ? QColor(0x94, 0x48, 0xc8) : QColor(0x8a, 0x3f, 0xc0);
    case StatusHue::teal:
        return dark ? QColor(0x11, 0x79, 0x8f) : QColor(0x0e, 0x74, 0x90);
    case StatusHue::orange:
        // Darkened far enough for white, orange turns brown; it keeps its hue under a dark letter.
        return dark ? QColor(0xff, 0x9f, 0x0a) : QColor(0xf5, 0x9e, 0x0b);
    // Gray leaves the switch for the return below, which also answers a value outside the
    // enumeration.
    case StatusHue::gray:
        break;
    }
    return dark ? QColor(0x63, 0x63, 0x66) : QColor(0x6e, 0x6e, 0x73);
}

QColor statusLetterOn(StatusHue hue, const ViewColors &colors)
{
    return labelOn(statusFill(hue, colors));
}

QColor statusText(StatusHue hue, const ViewColors &colors)
{
    switch (hue) {
    case StatusHue::green:
        return colors.green;
    case StatusHue::red:
        return colors.red;
    case StatusHue::blue:
        // The theme's accent is its blue.
        return colors.accent;
    case StatusHue::purple:
        return colors.purple;
    case StatusHue::teal:
        return colors.isDark ? QColor(0x5a, 0xc8, 0xdc) : QColor(0x0e, 0x6a, 0x82);
    case StatusHue::orange:
        return colors.orange;
    case StatusHue::gray:
        break;
    }
    return colors.secondaryText;
}

void setWidgetTextColor(QWidget &widget, const QColor &color)
{
    // Changes a copy of the widget's palette and sets it back whole. setColor without a group
    // covers the active, inactive and disabled groups, so disabled text takes the same colour.
    QPalette palette = widget.palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    widget.setPalette(palette);
}

namespace {

// The follower is a child of the widget it colours, so it is deleted with it and the reference
// stays valid for as long as events arrive. It has no Q_OBJECT macro, which is why
// setWidgetTextTone finds it with dynamic_cast.
class TextToneFollower final : public QObject {
public:
    TextToneFollower(QWidget &widget, QColor ViewColors::*tone) : QObject(&widget), m_widget(widget), m_tone(tone)
    {
        widget.installEventFilter(this);
    }

    void setTone(QColor ViewColors::*tone)
    {
        m_tone = tone;
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_widget && event->type() == QEvent::PaletteChange)
            apply();
        // The event is only observed; false lets the widget handle its palette change too.
        return false;
    }

private:
    void apply()
    {
        // Setting the colour sends another palette change; an equal colour ends it there.
        const QColor color = ViewColors::from(m_widget.palette()).*m_tone;
        const QPalette &palette = m_widget.palette();
        if (palette.color(QPalette::WindowText) != color || palette.color(QPalette::Text) != color ||
            palette.color(QPalette::ButtonText) != color)
            setWidgetTextColor(m_widget, color);
    }

    QWidget &m_widget;
    QColor ViewColors::*m_tone;
};

} // namespace

void setWidgetTextTone(QWidget &widget, QColor ViewColors::*tone)
{
    // A follower already there takes the new tone. With a second one, each would answer the
    // other's palette change with its own colour, and the two would go on overwriting each other.
    for (QObject *child : widget.children()) {
        if (auto *follower = dynamic_cast<TextToneFollower *>(child)) {
            follower->setTone(tone);
            return;
        }
    }
    (new TextToneFollower(widget, tone))->setTone(tone);
}

void tintButton(QPushButton *button, const QColor &tint)
{
    // An explicit tint takes the place of a role.
    setButtonLook(button, ButtonLook::plain);
    QPalette palette = button->palette();
    // Without a group this writes the disabled colours as well, so the two disabled entries have
    // to be set after it. They fade the button towards the window: 35% tint and 65% window colour,
    // with the window colour as its text.
    palette.setColor(QPalette::Button, tint);
    palette.setColor(QPalette::ButtonText, labelOn(tint));
    palette.setColor(QPalette::Disabled, QPalette::Button, mixColors(tint, palette.color(QPalette::Window), 0.35));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, palette.color(QPalette::Window));
    button->setPalette(palette);
}

} // namespace brindlemoor

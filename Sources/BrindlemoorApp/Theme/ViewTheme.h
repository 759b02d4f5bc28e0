#pragma once
// The colours and fonts the views draw with: the theme's roles for the side of the widget's
// palette (light or dark) in the application's contrast, and sizes given in the design's points (one
// point per logical pixel).

#include <QColor>
#include <QFont>
#include <QPalette>

class QPushButton;
class QToolButton;
class QWidget;

namespace brindlemoor {

struct ViewColors {
    QColor canvas; // content background
    QColor chrome; // bars
    QColor hairline;
    QColor primaryText;
    QColor secondaryText;
    QColor tertiaryText;
    QColor destructiveText;
    QColor selection;
    QColor selectionUnfocused;
    QColor accent;
    // The accent as a fill under a white label (prominent buttons, selected rows and segments): the
    // dark appearance's accent is too light for white to read on.
    QColor accentFill;
    // The red as a fill under a white label (a prominent destructive button), for the same reason.
    QColor destructiveFill;
    // The edge of a control against the window and the content (check boxes, text fields, menus).
    QColor controlEdge;
    QColor scrollTrack;
    QColor scrollThumb;
    QColor orange;
    QColor green;
    QColor red;
    QColor purple;
    bool isDark = false;

    [[nodiscard]] static ViewColors from(const QPalette &palette);
    bool operator==(const ViewColors &) const = default;
};

// `a` over `b`: `amount` of `a`, the rest `b`, opaque.
[[nodiscard]] QColor mixColors(const QColor &a, const QColor &b, double amount);
[[nodiscard]] QColor withAlpha(QColor color, double alpha);

// The application font at `points` logical pixels, with a weight and an optional fixed-pitch family.
[[nodiscard]] QFont viewFont(double points, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QFont monospacedFont(double points, QFont::Weight weight = QFont::Normal);

// White or near black, whichever reads better on `fill`.
[[nodiscard]] QColor labelOn(const QColor &fill);

// The hues a file's status letter is drawn in ("A" green, "D" red…); each view maps its letters.
enum class StatusHue { green, red, blue, purple, teal, orange, gray };
// The fill of a status badge in the appearance of `colors`: deep enough (orange light enough) that
// its letter, statusLetterOn, reads at 4.5:1.
[[nodiscard]] QColor statusFill(StatusHue hue, const ViewColors &colors);
// The letter on statusFill: white or near black, whichever reads.
[[nodiscard]] QColor statusLetterOn(StatusHue hue, const ViewColors &colors);
// The hue as a letter standing on the content without a fill.
[[nodiscard]] QColor statusText(StatusHue hue, const ViewColors &colors);

// How a push button is drawn (the role its Part gives it): the style reads it at each paint, so it
// follows the appearance.
enum class ButtonLook { plain, prominent, destructive };
// A tool button whose whole face opens its menu: the style's small arrow would only repeat that.
void hideMenuIndicator(QToolButton *button);
[[nodiscard]] bool hidesMenuIndicator(const QWidget *button);
void setButtonLook(QPushButton *button, ButtonLook look);
[[nodiscard]] ButtonLook buttonLook(const QWidget *button);

// Colours the text of a label or button whatever background it stands on: a widget takes its
// parent's background role, and on the canvas (the Base role) Qt draws its text in the Text role, on
// a bar in WindowText, on a button in ButtonText; setting one of them alone leaves the others.
void setWidgetTextColor(QWidget &widget, const QColor &color);
// As setWidgetTextColor with one of the theme's colours, taken again whenever the widget's palette
// changes: a label coloured once would keep the other appearance's colour after a switch.
void setWidgetTextTone(QWidget &widget, QColor ViewColors::*tone);

// Paints a push button filled with `tint` (its text white or near black, whichever reads), as the
// sheets show their prominent button.
void tintButton(QPushButton *button, const QColor &tint);

} // namespace brindlemoor

#pragma once
// Renders a screen the tests built to PNG files under the build's screens folder, in light and dark,
// so a person can look at every screen at the sizes that matter.

#include <QFlags>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <utility>

class QAction;
class QColor;
class QImage;
class QRect;
class QWidget;

namespace brindlemoor::test {

enum class ScreenAppearance { light, dark };

// Sets the application-wide style and palette of one appearance (Fusion with our light or dark colours).
void applyScreenAppearance(ScreenAppearance appearance);

// Shows `widget` at `size` in each appearance, lets pending layout and paint events run, and writes
// "<name>-<width>x<height>-light.png" and "-dark.png". Returns the paths written. The light appearance
// is active again afterwards. Each rendered screen must pass mnemonicFaults, contrastFaults and
// cutLabelFaults: a fault fails the calling test.
QStringList saveScreens(QWidget &widget, const QString &name, QSize size);

// What a person would see as broken in the shown widget tree under `root`: visible siblings that
// overlap, visible children that leave their parent, and buttons and labels too narrow for their
// text (a text that elides itself is never too narrow). One readable line per fault.
[[nodiscard]] QStringList layoutFaults(const QWidget &root);

// Labels under `root` whose one line of text is wider than their room: Qt cuts such a text with no
// ellipsis. Labels that wrap, and the ElidedLabel, are never cut. One line per label.
[[nodiscard]] QStringList cutLabelFaults(const QWidget &root);

// Texts that Qt would show with an "&" eaten as a mnemonic: a lone "&" in the text of a button, a
// menu item (also in the menus of buttons and submenus), a tab or a check box. One line per text.
[[nodiscard]] QStringList mnemonicFaults(const QWidget &root);
[[nodiscard]] QStringList mnemonicFaults(const QList<QAction *> &actions);

// What does not read on `root` rendered at three times its size: text below 4.5:1 against the colour
// most of its box shows (measured at the core of its strokes, which the size makes solid), and check
// boxes, framed text fields, scroll-bar thumbs and the drawings of buttons without text whose edge,
// fill or strokes stand below 3:1 against what surrounds them. Disabled controls are not held to it.
// One readable line per fault.
enum class ContrastCheck { text = 1, edges = 2 };
Q_DECLARE_FLAGS(ContrastChecks, ContrastCheck)
[[nodiscard]] QStringList contrastFaults(QWidget &root, ContrastChecks checks = {ContrastCheck::text, ContrastCheck::edges});
// What saveScreens holds every rendered screen to.
inline constexpr ContrastChecks enforcedContrastChecks{ContrastCheck::text, ContrastCheck::edges};

// The colour most pixels of `area` have: a control's fill rather than its text.
[[nodiscard]] QColor dominantColor(const QImage &image, const QRect &area);

// The first and last columns of `area` where anything is drawn over the background (a column's
// pixels against its top one); {-1, -1} where nothing is.
[[nodiscard]] std::pair<int, int> inkedColumns(const QImage &image, const QRect &area);

// The contrast ratio of two colours by their relative luminance, from 1 (equal) to 21.
[[nodiscard]] double contrastRatio(const QColor &first, const QColor &second);

} // namespace brindlemoor::test

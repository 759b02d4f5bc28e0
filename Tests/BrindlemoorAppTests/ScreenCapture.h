#pragma once
// Renders a screen the tests built to PNG files under the build's screens folder, in light and dark,
// so a person can look at every screen at the sizes that matter.

#include <QSize>
#include <QString>
#include <QStringList>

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
// is active again afterwards.
QStringList saveScreens(QWidget &widget, const QString &name, QSize size);

// What a person would see as broken in the shown widget tree under `root`: visible siblings that
// overlap, visible children that leave their parent, and buttons and labels too narrow for their
// text (a text that elides itself is never too narrow). One readable line per fault.
[[nodiscard]] QStringList layoutFaults(const QWidget &root);

// The colour most pixels of `area` have: a control's fill rather than its text.
[[nodiscard]] QColor dominantColor(const QImage &image, const QRect &area);

// The contrast ratio of two colours by their relative luminance, from 1 (equal) to 21.
[[nodiscard]] double contrastRatio(const QColor &first, const QColor &second);

} // namespace brindlemoor::test

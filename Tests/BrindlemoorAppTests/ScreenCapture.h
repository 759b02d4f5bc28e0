#pragma once
// Renders a screen the tests built to PNG files under the build's screens folder, in light and dark,
// so a person can look at every screen at the sizes that matter.

#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace brindlemoor::test {

enum class ScreenAppearance { light, dark };

// Sets the application-wide style and palette of one appearance (Fusion with our light or dark colours).
void applyScreenAppearance(ScreenAppearance appearance);

// Shows `widget` at `size` in each appearance, lets pending layout and paint events run, and writes
// "<name>-<width>x<height>-light.png" and "-dark.png". Returns the paths written. The light appearance
// is active again afterwards.
QStringList saveScreens(QWidget &widget, const QString &name, QSize size);

} // namespace brindlemoor::test

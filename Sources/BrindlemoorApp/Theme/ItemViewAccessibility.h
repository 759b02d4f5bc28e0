#pragma once
// How Qt's lists, tables and trees read to a screen reader: their rows, columns, headers, cell names,
// selection and expand state as Qt lays them out, with cells that are showing only while their view is
// on the screen and focused only while their view has the focus.

class QRect;
class QWidget;

namespace brindlemoor {

// Installs the interfaces once; views that have their own interface keep it.
void installItemViewAccessibility();

// Whether a part of an area (its box in screen coordinates) reads as showing: the area is on the
// screen, in a shown tab and screen, and the box lies in it.
[[nodiscard]] bool showsOnScreen(const QWidget *area, const QRect &box);

} // namespace brindlemoor

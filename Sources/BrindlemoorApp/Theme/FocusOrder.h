#pragma once
// Where the controls of a part built after the rest of its window go in the window's Tab order.

#include <QList>

class QWidget;

namespace brindlemoor {

// Made after the window's other controls, the part's own come last in its Tab order: they are put
// where the part stands, after the control before it (which, around the chain, may be the last one).
void placeTabStopsWherePartStands(QWidget &part);
// A part's Tab stops in its chain's order: a part made apart has a chain of its own.
QList<QWidget *> tabStopsOf(QWidget &part);
// Puts the stops after `previous` in the Tab order; the last of them, or `previous` when there are none.
QWidget *placeTabStopsAfter(QWidget *previous, const QList<QWidget *> &stops);
// An active window left without a focused control (activated while its controls were still to be
// built) gives the focus to its first shown Tab stop, as its activation would have.
void focusFirstTabStopIfNone(QWidget &window);

} // namespace brindlemoor

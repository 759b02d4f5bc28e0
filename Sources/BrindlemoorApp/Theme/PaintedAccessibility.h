#pragma once
// How the painted widgets the screens share read to a screen reader: a painted text as a text that
// reads what it says, a row of segments that switch pages as a tab list of tabs, and the segments of
// a choice as radio buttons, rather than as fillers and check boxes.

namespace brindlemoor {

// Installs the interfaces once; the widgets call it as they are made.
void installPaintedAccessibility();

} // namespace brindlemoor

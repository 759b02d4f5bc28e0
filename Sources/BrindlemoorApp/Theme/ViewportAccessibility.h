#pragma once
// How the viewport of a scroll area (a text field's page, for one) reads to a screen reader: as Qt
// reads it, but focused only where it has the focus itself, not through the scroll area it stands for.

namespace brindlemoor {

// Installs the interface once.
void installViewportAccessibility();

} // namespace brindlemoor

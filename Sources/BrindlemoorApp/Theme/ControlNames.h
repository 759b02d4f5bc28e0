#pragma once
// Names for the controls Qt makes by itself (scroll bars, a toolbar's overflow button, a field's icon
// buttons), which a screen reader would otherwise announce as nameless: given as they are polished,
// from the first of their owners that has a name. The cells of Qt's item views, the tabs of its tab
// bars and its scroll areas' viewports get their interfaces here too.

namespace brindlemoor {

// Safe to call more than once; the filter lives as long as the application.
void nameGeneratedControls();

} // namespace brindlemoor

#pragma once
// How Qt's tab bars read to a screen reader: their tabs and scroll buttons as Qt lays them out, the
// current tab selected, and focused only while its bar has the focus.

namespace brindlemoor {

// Installs the interface once.
void installTabBarAccessibility();

} // namespace brindlemoor

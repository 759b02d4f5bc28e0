#pragma once
// The blame view as an accessibility tree over AT-SPI, as the diff views are: the view is a list and
// each line near the visible area a static text naming its line, commit, author, date and text.

namespace brindlemoor {

namespace BlameAccessibility {
// Makes QAccessible build the blame view's own interface for BlameView objects.
void installFactory();
} // namespace BlameAccessibility

} // namespace brindlemoor

#pragma once
// The split diff's accessibility tree, the same as the unified view's: a list of the document's lines
// near the visible area, chunk headers as groups of their action buttons. The rows come from the
// split model (both cells of a row, its header line, a missing-newline marker after a cell's line)
// in document order; frames are the rows and pills as the columns draw them.

#include <memory>

namespace brindlemoor {

class DiffAccessibilityElements;
class SideBySideDiffRows;
class SideBySideDiffView;

class SideBySideDiffAccessibility final {
public:
    explicit SideBySideDiffAccessibility(SideBySideDiffView &view);
    ~SideBySideDiffAccessibility();
    SideBySideDiffAccessibility(const SideBySideDiffAccessibility &) = delete;
    SideBySideDiffAccessibility &operator=(const SideBySideDiffAccessibility &) = delete;

    [[nodiscard]] DiffAccessibilityElements &elements() const { return *m_elements; }
    // A new model: the old elements go and readers are told the list changed.
    void modelApplied();

    // Makes QAccessible build this tree for SideBySideDiffView objects.
    static void installFactory();

private:
    SideBySideDiffView &m_view;
    SideBySideDiffRows *m_rows; // owned by the elements
    std::unique_ptr<DiffAccessibilityElements> m_elements;
};

} // namespace brindlemoor

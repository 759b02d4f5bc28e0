#pragma once
// The unified diff view as an accessibility tree over AT-SPI: the view is a list, each line near the
// visible area a static text that can be selected, each chunk header a group of action buttons.
// Elements are kept per line for the life of a document so a reader's focus survives scrolling.

#include <QAccessible>
#include <QHash>

namespace brindlemoor {

class CoreTextDiffView;

class DiffAccessibilityElements final {
public:
    explicit DiffAccessibilityElements(CoreTextDiffView &view) : m_view(view) {}
    ~DiffAccessibilityElements();
    DiffAccessibilityElements(const DiffAccessibilityElements &) = delete;
    DiffAccessibilityElements &operator=(const DiffAccessibilityElements &) = delete;

    // The element of a display row, made on first use; its display row is refreshed every time.
    [[nodiscard]] QAccessibleInterface *element(qsizetype displayRow);
    // Drops every element (a new document).
    void reset();

    // Makes QAccessible build the view's own interface for CoreTextDiffView objects.
    static void installFactory();

private:
    CoreTextDiffView &m_view;
    QHash<qint64, QAccessible::Id> m_byLine;
};

} // namespace brindlemoor

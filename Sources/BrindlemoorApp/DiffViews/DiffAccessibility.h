#pragma once
// The diff views as an accessibility tree over AT-SPI: a view is a list, each line near the visible
// area a static text, each chunk header a group of its action buttons. Both text views describe
// their rows through DiffAccessibleRows, so the unified and the split view give the same tree.
// Elements are kept per line for the life of a document so a reader's focus survives scrolling.

#include "Diff/DiffDocument.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QRect>
#include <QStringList>

#include <memory>
#include <utility>

class QWidget;

namespace brindlemoor {

class CoreTextDiffView;
class DiffStagingReview;

enum class DiffHunkButton { stage, discard, review };

// What a text diff view tells its accessibility tree about the rows it shows.
class DiffAccessibleRows {
public:
    virtual ~DiffAccessibleRows() = default;

    [[nodiscard]] virtual QWidget *widget() const = 0;
    [[nodiscard]] virtual const DiffDocument *document() const = 0;
    [[nodiscard]] virtual DiffStagingReview &stagingReview() const = 0;
    // The document line of each display row, in display order.
    [[nodiscard]] virtual const QList<qint64> &displayLines() const = 0;
    // The display rows [first, last) around the visible area.
    [[nodiscard]] virtual std::pair<qsizetype, qsizetype> childRows() const = 0;
    [[nodiscard]] virtual QString labelForLine(qint64 line) const = 0;
    // Whether the view selects single lines; the split view stages whole chunks only.
    [[nodiscard]] virtual bool selectsLines() const = 0;
    [[nodiscard]] virtual bool isSelected(qint64 line) const = 0;
    virtual void selectLine(qint64 line) = 0;
    virtual bool stageHunk(qint64 hunk) = 0;
    // In screen coordinates; empty while the view is not in a window.
    [[nodiscard]] virtual QRect rowRect(qsizetype displayRow) const = 0;
    [[nodiscard]] virtual QRect buttonRect(DiffHunkButton button, qsizetype displayRow) const = 0;
};

// A line as a reader says it: a chunk header's chunk label, else the line's kind, numbers and text,
// with ", selected" for a selected line.
[[nodiscard]] QString diffLineLabel(const DiffDocument &document, qint64 line, const DiffStagingReview &review,
                                    bool selected);
// "Diff of <path>" for one file, else "Diff", followed by the non-empty summary texts.
[[nodiscard]] QString diffViewLabel(const DiffDocument &document, const QStringList &summary);

class DiffAccessibilityElements final {
public:
    explicit DiffAccessibilityElements(CoreTextDiffView &view);
    explicit DiffAccessibilityElements(std::unique_ptr<DiffAccessibleRows> rows);
    ~DiffAccessibilityElements();
    DiffAccessibilityElements(const DiffAccessibilityElements &) = delete;
    DiffAccessibilityElements &operator=(const DiffAccessibilityElements &) = delete;

    [[nodiscard]] DiffAccessibleRows &rows() const { return *m_rows; }
    // The element of a display row, made on first use; its display row is refreshed every time.
    [[nodiscard]] QAccessibleInterface *element(qsizetype displayRow);
    // The display row of an element of this tree; -1 for anything else.
    [[nodiscard]] qsizetype displayRowOf(const QAccessibleInterface *element) const;
    // Drops every element (a new document).
    void reset();

    // Makes QAccessible build the unified view's own interface for CoreTextDiffView objects.
    static void installFactory();

private:
    std::unique_ptr<DiffAccessibleRows> m_rows;
    QHash<qint64, QAccessible::Id> m_byLine;
};

// A view's list: its children are the elements of the rows around the visible area.
class DiffListAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

protected:
    [[nodiscard]] virtual DiffAccessibilityElements &elements() const = 0;
};

} // namespace brindlemoor

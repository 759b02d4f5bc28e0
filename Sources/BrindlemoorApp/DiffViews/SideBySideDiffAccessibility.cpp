/*
 * Feeds assistive technology a list of the split diff's lines, built from the two columns' rows.
 * SideBySideDiffRows flattens the row model into document lines and remembers the row each is
 * drawn on, so labels, frames and button areas come from the same geometry the columns paint with.
 * The view's accessible interface and SideBySideDiffAccessibility share one
 * DiffAccessibilityElements object, which owns those rows. After a model change the order is
 * fixed: drop the elements, rebuild the lines, then send the reorder event.
 */
#include "DiffViews/SideBySideDiffAccessibility.h"

#include "DiffViews/DiffAccessibility.h"
#include "DiffViews/DiffStagingReview.h"
#include "DiffViews/SideBySideDiffView.h"
#include "Theme/AccessibilityAnnouncer.h"
#include "Theme/PartAccessible.h"

#include <QHash>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace brindlemoor {

// Two parallel lists carry the mapping: m_lines[k] is a document line and m_rowOfLine[k] the split
// row it is drawn on. Display row k in the methods below is an index into these lists, not a split
// row.
class SideBySideDiffRows final : public DiffAccessibleRows {
public:
    // Only the reference is stored here, because the view builds this object in its own
    // initializer list, before its staging review exists.
    explicit SideBySideDiffRows(SideBySideDiffView &view) : m_view(view) {}

    // The lines in document order with the split row each is drawn on.
    void rebuild()
    {
        m_lines.clear();
        m_rowOfLine.clear();
        // The cached window holds indices into the lists just cleared, so it has to go with them.
        m_window.reset();
        const DiffDocument *document = m_view.document();
        if (!document)
            return;
        QList<std::pair<qint64, qsizetype>> found;
        // Lines outside the document are dropped here, which lets the later lookups use the
        // collected numbers without checking them again.
        const auto add = [&](qint64 line, qsizetype row) {
            if (line >= 0 && line < document->lineCount())
                found.append({line, row});
        };
        const QList<SideBySideRow> &rows = m_view.rows();
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const SideBySideRow &entry = rows[row];
            if (entry.headerLineIndex)
                add(*entry.headerLineIndex, row);
            for (const std::optional<SideBySideCell> &cell : {entry.left, entry.right}) {
                if (!cell)
                    continue;
                add(cell->lineIndex, row);
                // The marker has no cell of its own. It is listed on the row of the line it
                // follows, where the column draws it as a badge.
                if (cell->hasNoNewlineMarker && cell->lineIndex + 1 < document->lineCount() &&
                    document->lines[cell->lineIndex + 1].kind == DiffLineKind::noNewlineMarker)
                    add(cell->lineIndex + 1, row);
            }
        }
        // Pairs sort by line and then by row, so equal lines end up next to each other and the
        // loop below needs to compare only with the last one kept.
        std::sort(found.begin(), found.end());
        for (const auto &[line, row] : std::as_const(found)) {
            if (!m_lines.isEmpty() && m_lines.last() == line)
                continue; // a context line fills both cells
            m_lines.append(line);
            m_rowOfLine.append(row);
        }
    }

    QWidget *widget() const override { return &m_view; }
    const DiffDocument *document() const override { return m_view.document(); }
    DiffStagingReview &stagingReview() const override { return m_view.stagingReview(); }
    const QList<qint64> &displayLines() const override { return m_lines; }
    std::pair<qsizetype, qsizetype> childRows() const override
    {
        if (m_lines.isEmpty())
            return {0, 0};
        // The range reaches 60 rows beyond the visible area on both sides. With an offset of 400,
        // a viewport of 600 and a line height of 20 it runs from row -40 up to, but not including,
        // row 110.
        const SideBySideColumnView &column = m_view.column(SideBySideDiffView::Side::newSide);
        const double lineHeight = m_view.lineHeight();
        const auto firstRow = qsizetype(std::floor(column.verticalOffset() / lineHeight)) - 60;
        const auto lastRow = qsizetype(std::ceil((column.verticalOffset() + column.viewport()->height()) / lineHeight)) + 60;
        if (m_window && m_window->rows == std::pair(firstRow, lastRow))
            return m_window->lines;
        // Facing cells interleave the lines of a changed block, so the lines of a row window are
        // found by their rows, not by a search.
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype k = 0; k < m_rowOfLine.size(); ++k) {
            if (m_rowOfLine[k] < firstRow || m_rowOfLine[k] >= lastRow)
                continue;
            if (first < 0)
                first = k;
            last = k + 1;
        }
        const std::pair<qsizetype, qsizetype> lines = first < 0 ? std::pair<qsizetype, qsizetype>(0, 0)
                                                                : std::pair(first, last);
        m_window = Window{{firstRow, lastRow}, lines};
        return lines;
    }
    QString labelForLine(qint64 line) const override
    {
        const DiffDocument *shown = m_view.document();
        return shown ? diffLineLabel(*shown, line, m_view.stagingReview(), false) : QString();
    }
    bool selectsLines() const override { return false; }
    bool isSelected(qint64) const override { return false; }
    void selectLine(qint64) override {}
    bool stageHunk(qint64 hunk) override
    {
        // The same two conditions decide whether the stage pill is drawn, so a chunk can be staged
        // from here exactly when its button is offered.
        DiffStagingReview &review = m_view.stagingReview();
        if (!review.canStageHunks() || !review.handles(DiffStagingReview::Request::stageOrUnstageHunk))
            return false;
        review.request(DiffStagingReview::Request::stageOrUnstageHunk, hunk);
        return true;
    }
    QRect rowRect(qsizetype displayRow) const override
    {
        const SideBySideColumnView &oldColumn = m_view.column(SideBySideDiffView::Side::oldSide);
        const SideBySideColumnView &newColumn = m_view.column(SideBySideDiffView::Side::newSide);
        // Without a native window there is no screen position to report, so the frame stays empty.
        if (displayRow < 0 || displayRow >= m_rowOfLine.size() || !m_view.window()->windowHandle())
            return {};
        // The frame spans both columns, from the old one's left edge to the new one's right edge.
        // Row 3 at a line height of 18.5 and an offset of 40 gives 55.5 - 40 = 15.5, rounded to
        // 16.
        const int top = int(std::round(double(m_rowOfLine[displayRow]) * m_view.lineHeight() - newColumn.verticalOffset()));
        const int height = int(std::ceil(m_view.lineHeight()));
        const QPoint left = oldColumn.viewport()->mapToGlobal(QPoint(0, top));
        const QPoint right = newColumn.viewport()->mapToGlobal(QPoint(newColumn.viewport()->width(), top + height));
        return QRect(left, right);
    }
    QRect buttonRect(DiffHunkButton button, qsizetype displayRow) const override
    {
        const SideBySideColumnView &column = m_view.column(SideBySideDiffView::Side::newSide);
        const DiffDocument *shown = m_view.document();
        if (!shown || displayRow < 0 || displayRow >= m_rowOfLine.size() || !m_view.window()->windowHandle())
            return {};
        const SideBySideRow &row = m_view.rows()[m_rowOfLine[displayRow]];
        if (row.hunkIndex < 0 || row.hunkIndex >= shown->hunks.size())
            return {};
        const bool reviewed = m_view.stagingReview().reviewedContentHashes().contains(shown->hunks[row.hunkIndex].contentHash);
        const auto action = button == DiffHunkButton::stage     ? SideBySideColumnView::PillAction::stage
                            : button == DiffHunkButton::discard ? SideBySideColumnView::PillAction::discard
                                                                : SideBySideColumnView::PillAction::review;
        // Asking the column for its pills with the row's content position gives the rectangles
        // that are painted and clicked. They are in content coordinates, hence the shift by both
        // scroll offsets before mapping to the screen.
        for (const SideBySideColumnView::Pill &pill :
             column.pills(double(m_rowOfLine[displayRow]) * m_view.lineHeight(), reviewed)) {
            if (pill.action != action)
                continue;
            const QRect local = pill.rect.translated(-column.horizontalScrollBar()->value(), -column.verticalOffset())
                                    .toAlignedRect();
            return QRect(column.viewport()->mapToGlobal(local.topLeft()), local.size());
        }
        // The button is not among the pills the review offers at the moment.
        return {};
    }

private:
    struct Window {
        std::pair<qsizetype, qsizetype> rows;
        std::pair<qsizetype, qsizetype> lines;
    };

    SideBySideDiffView &m_view;
    QList<qint64> m_lines;
    QList<qsizetype> m_rowOfLine;
    // Mutable because childRows() is const but remembers its last result, so repeated queries at
    // one scroll position skip the scan.
    mutable std::optional<Window> m_window;
};

namespace {

// Scrolls the chunk after (or before) the top row to the top and says which it is.
void jumpToChunk(SideBySideDiffView &view, bool down)
{
    const DiffDocument *document = view.document();
    SideBySideColumnView &column = view.column(SideBySideDiffView::Side::newSide);
    if (!document)
        return;
    // Adding a half picks the row nearest the top, so an offset a fraction of a pixel short of a
    // chunk counts as being on it. An offset of 205 at a line height of 20 gives 10.75, row 10.
    const auto top = qsizetype(std::floor(column.verticalOffset() / view.lineHeight() + 0.5));
    const QList<SideBySideRow> &rows = view.rows();
    std::optional<qsizetype> target;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows[row].kind != SideBySideRowKind::hunkHeader || !rows[row].headerLineIndex)
            continue;
        // Going down, the first header below the top row wins. Going up, the loop keeps
        // overwriting the target, so the last header above the top row remains.
        if (down && row > top) {
            target = row;
            break;
        }
        if (!down && row < top)
            target = row;
    }
    if (!target)
        return;
    // Scrolling the new column is enough, since setVerticalOffset() brings the old one along.
    column.setVerticalOffset(double(*target) * view.lineHeight());
    AccessibilityAnnouncer::announce(diffLineLabel(*document, *rows[*target].headerLineIndex, view.stagingReview(), false),
                                     AnnouncementPriority::medium, &view);
}

// The split view: a list of the rows around the visible area, its chunks staged through their buttons.
class SideBySideDiffViewAccessible final : public DiffListAccessible {
public:
    explicit SideBySideDiffViewAccessible(SideBySideDiffView *view) : DiffListAccessible(view, QAccessible::List) {}

    [[nodiscard]] SideBySideDiffView *view() const { return static_cast<SideBySideDiffView *>(object()); }

    // It selects no lines, so of the unified view's actions it offers the chunk jumps.
    QStringList actionNames() const override
    {
        if (!view()->document())
            return {};
        return {QStringLiteral("Next Chunk"), QStringLiteral("Previous Chunk")};
    }
    void doAction(const QString &name) override
    {
        // Checking against actionNames() turns unknown names, and any name while there is no
        // document, into no action.
        if (actionNames().contains(name))
            jumpToChunk(*view(), name == QLatin1String("Next Chunk"));
    }

    QString text(QAccessible::Text t) const override
    {
        const DiffDocument *document = view()->document();
        switch (t) {
        case QAccessible::Name:
            return document && !document->lines.isEmpty() ? diffViewLabel(*document, {view()->summaryText()})
                                                           : view()->emptyStateTitle();
        case QAccessible::Description:
            return QStringLiteral("diff");
        default:
            return DiffListAccessible::text(t);
        }
    }

protected:
    DiffAccessibilityElements &elements() const override { return view()->accessibility().elements(); }
};

// QAccessible asks the installed factories about objects of other classes too. A null result
// leaves those to the next factory.
QAccessibleInterface *sideBySideFactory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<SideBySideDiffView *>(object))
        return new SideBySideDiffViewAccessible(view);
    return nullptr;
}

} // namespace

// m_rows is declared before m_elements and so is set first; the elements then take ownership of it
// through the unique_ptr. The raw pointer stays valid as long as m_elements lives.
SideBySideDiffAccessibility::SideBySideDiffAccessibility(SideBySideDiffView &view)
    : m_view(view), m_rows(new SideBySideDiffRows(view)),
      m_elements(std::make_unique<DiffAccessibilityElements>(std::unique_ptr<DiffAccessibleRows>(m_rows)))
{
}

// Defined here, where DiffAccessibilityElements is complete; the header only declares it, and
// unique_ptr needs the full type to delete it.
SideBySideDiffAccessibility::~SideBySideDiffAccessibility() = default;

void SideBySideDiffAccessibility::modelApplied()
{
    // The event comes last so that a reader answering it at once already finds the new lines.
    m_elements->reset();
    m_rows->rebuild();
    QAccessibleEvent reorder(&m_view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

void SideBySideDiffAccessibility::installFactory()
{
    installAccessibleFactoryOnce<sideBySideFactory>();
}

} // namespace brindlemoor

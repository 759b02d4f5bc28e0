/*
 * Presents the blame view to assistive technology as a list whose children are its rows, made on
 * demand. The view's accessible row range, with its end excluded, decides which rows are children,
 * so child indexes count from the first row of that range and shift when it moves. The list hands
 * out the same element again for a row, and each element asks the view for its text, place and
 * state whenever it is queried.
 */
#include "HistoryViews/BlameAccessibility.h"

#include "HistoryViews/BlameView.h"
#include "Theme/PartAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QScrollBar>

namespace brindlemoor {

namespace {

// Holds a row number and a guarded pointer, so an element a reader still keeps turns invalid once
// the view is gone or has too few rows.
class BlameRowAccessible final : public WidgetPartAccessible {
public:
    BlameRowAccessible(BlameView *view, int row) : m_view(view), m_row(row) {}

    bool isValid() const override { return m_view && m_row < m_view->rowCount(); }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return m_view->accessibleRowText(m_row);
    }
    QRect rect() const override
    {
        if (!isValid() || !m_view->isVisible())
            return {};
        // Cut to the viewport, so a half-scrolled row reports just the part on show.
        const QRect row = m_view->rowRect(m_row).intersected(m_view->viewport()->rect());
        return QRect(m_view->viewport()->mapToGlobal(row.topLeft()), row.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.focusable = true;
        // A row can be a valid child and still lie outside the viewport; it is then reported as
        // both invisible and off screen.
        const bool shown = isValid() && m_view->isVisible() &&
                           m_view->rowRect(m_row).intersects(m_view->viewport()->rect());
        state.invisible = !shown;
        state.offscreen = !shown;
        state.focused = isValid() && m_view->hasFocus() && m_view->currentRow() == m_row;
        return state;
    }

protected:
    QWidget *ownerWidget() const override { return m_view; }

private:
    QPointer<BlameView> m_view;
    int m_row;
};

class BlameViewAccessible final : public QAccessibleWidget {
public:
    explicit BlameViewAccessible(BlameView *view) : QAccessibleWidget(view, QAccessible::List) {}
    ~BlameViewAccessible() override
    {
        // The elements were registered from here, so they are released together with the list.
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    [[nodiscard]] BlameView *view() const { return static_cast<BlameView *>(object()); }

    int childCount() const override
    {
        const auto [first, last] = view()->accessibleRows();
        return last - first;
    }
    QAccessibleInterface *child(int index) const override
    {
        // For accessible rows 40 up to 90, childCount gives 50, index 3 is row 43 and index 50
        // gives null.
        const auto [first, last] = view()->accessibleRows();
        if (index < 0 || first + index >= last)
            return nullptr;
        return element(first + index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto [first, last] = view()->accessibleRows();
        // Searches the elements already made and creates none, since an interface that element did
        // not hand out cannot be a child here.
        for (int row = first; row < last; ++row)
            if (m_rows.contains(row) && QAccessible::accessibleInterface(m_rows.value(row)) == child)
                return row - first;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const int row = view()->rowAt(local);
        const auto [first, last] = view()->accessibleRows();
        // Rows outside the accessible range are refused, so a hit test does not return an element
        // that indexOfChild would fail to place.
        return row >= first && row < last ? element(row) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && view()->accessibleName().isEmpty())
            return QStringLiteral("Blame");
        return QAccessibleWidget::text(t);
    }

private:
    QAccessibleInterface *element(int row) const
    {
        // A stored id may no longer resolve to an interface; a new element is then made and its id
        // replaces the old one.
        if (const auto found = m_rows.constFind(row); found != m_rows.constEnd())
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(*found))
                return known;
        auto *made = new BlameRowAccessible(view(), row);
        m_rows.insert(row, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // Elements are kept per row for the life of the view, so a reader's focus survives scrolling.
    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface *blameViewFactory(const QString &, QObject *object)
{
    // Null for other objects leaves them to Qt's remaining factories.
    if (auto *view = qobject_cast<BlameView *>(object))
        return new BlameViewAccessible(view);
    return nullptr;
}

} // namespace

void BlameAccessibility::installFactory()
{
    installAccessibleFactoryOnce<blameViewFactory>();
}

} // namespace brindlemoor

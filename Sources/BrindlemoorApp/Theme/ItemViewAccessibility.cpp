/*
 * Gives Qt's stock list, table and tree views an accessibility interface whose children form one
 * numbered grid of headers and cells. The factory picks the interface by class name; the interface
 * turns a child number into a ViewPart, and that into a registered cell or header interface which
 * it keeps by id and hands out again. A part works out its own child number from the same
 * ChildLayout, so the two directions must change together. Tree row numbers come from TreeRows, a
 * cached list dropped when the tree may show other rows. Parts hold their view in a QPointer and
 * become invalid once it is gone.
 */
#include "Theme/ItemViewAccessibility.h"

#include "Theme/PartAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QListView>
#include <QPointer>
#include <QTableView>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace brindlemoor {

namespace {

// The children a view has, laid out as Qt lays them out (its views' own events name children by these
// numbers): a table's header row and header column, a tree's header row, then the rows of cells.
struct ChildLayout {
    // Both header counts are 0 or 1. A header counts even while it is hidden, so child numbers do
    // not shift when it is shown or hidden.
    int headerRows = 0;
    int headerColumns = 0;
    int columns = 0;

    // Children in one row of the grid. A table of 3 columns is 4 wide: child 0 is the corner, 1 to
    // 3 are column headers, 4 is the first row header and 5 the first cell.
    [[nodiscard]] int width() const { return columns + headerColumns; }
};

// Null for a list, which callers take to mean that there is no header row.
QHeaderView *columnHeaderOf(const QAbstractItemView *view)
{
    if (const auto *table = qobject_cast<const QTableView *>(view))
        return table->horizontalHeader();
    if (const auto *tree = qobject_cast<const QTreeView *>(view))
        return tree->header();
    return nullptr;
}

QHeaderView *rowHeaderOf(const QAbstractItemView *view)
{
    const auto *table = qobject_cast<const QTableView *>(view);
    return table ? table->verticalHeader() : nullptr;
}

QHeaderView *headerOf(const QAbstractItemView *view, Qt::Orientation orientation)
{
    return orientation == Qt::Horizontal ? columnHeaderOf(view) : rowHeaderOf(view);
}

// A list reads as one column, its model column.
int columnsOf(const QAbstractItemView *view)
{
    // No model means no columns, which childCount and partAt both read as a view without children.
    if (!view->model())
        return 0;
    return qobject_cast<const QListView *>(view) ? 1 : view->model()->columnCount(view->rootIndex());
}

ChildLayout layoutOf(const QAbstractItemView *view)
{
    return {columnHeaderOf(view) ? 1 : 0, rowHeaderOf(view) ? 1 : 0, columnsOf(view)};
}

// A tree's rows are the ones it shows: under expanded parents, not hidden. Readers ask for them by
// number many times over, so they are listed once in order and listed again only after the tree may
// show other rows.
class TreeRows final : public QObject {
public:
    // Finds the tree's row list or makes it on first use, so the state lives with the tree and
    // several callers share one list.
    [[nodiscard]] static TreeRows &of(const QTreeView *tree)
    {
        // Made after the tree's own children, so mostly found at once from the end.
        const QObjectList &children = tree->children();
        // TreeRows has no Q_OBJECT macro, hence dynamic_cast: qobject_cast needs a class that
        // declares it.
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            if (auto *rows = dynamic_cast<TreeRows *>(*child))
                return *rows;
        // The new object becomes a child of the tree, which needs a non-const pointer and means
        // that the tree deletes it.
        return *new TreeRows(const_cast<QTreeView *>(tree));
    }

    [[nodiscard]] int count() { return int(listed().size()); }
    [[nodiscard]] QModelIndex at(int row)
    {
        // A row past the end gives an invalid index. A negative row is not checked here, because
        // cellIndex turns it away first.
        const QList<QModelIndex> &rows = listed();
        return row < rows.size() ? rows.at(row) : QModelIndex();
    }
    [[nodiscard]] int rowOf(const QModelIndex &index)
    {
        // Called for its side effect: it fills m_rowOf, which is keyed on column 0, so an index in
        // another column is first moved to the start of its row. A row that is hidden or under a
        // collapsed parent gives -1.
        listed();
        return m_rowOf.value(index.siblingAtColumn(0), -1);
    }
    // Does not list again by itself; the next question does. Several changes in a row therefore
    // cost one new listing, and the plain indexes kept here are let go when the model changes its
    // rows.
    void drop()
    {
        m_listed = false;
        m_rows.clear();
        m_rowOf.clear();
    }

protected:
    // Hiding a row or setting the root lays the tree out again on a timer of its own, with no signal.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The tree's timers are not told apart, so another timer costs at most one needless
        // listing. The filter runs before the tree handles the event, which is no trouble as
        // nothing is read from the tree here.
        if (event->type() == QEvent::Timer)
            drop();
        // The event must still reach the tree, or its delayed layout would not run.
        return false;
    }

private:
    explicit TreeRows(QTreeView *tree) : QObject(tree), m_tree(tree)
    {
        connect(tree, &QTreeView::expanded, this, &TreeRows::drop);
        connect(tree, &QTreeView::collapsed, this, &TreeRows::drop);
        tree->installEventFilter(this);
    }

    const QList<QModelIndex> &listed()
    {
        QAbstractItemModel *model = m_tree->model();
        // The model and the root are compared on each call because a new model or root sends this
        // object no signal.
        if (m_listed && model == m_model && m_root == m_tree->rootIndex())
            return m_rows;
        drop();
        if (!model)
            return m_rows;
        // Connected once per model, however often the rows are listed again; without this test the
        // connections would pile up with each listing.
        if (model != m_model) {
            // The QPointer is null if the old model has been deleted, and then there is nothing
            // left to disconnect.
            if (m_model)
                disconnect(m_model, nullptr, this, nullptr);
            m_model = model;
            connect(model, &QAbstractItemModel::rowsInserted, this, &TreeRows::drop);
            connect(model, &QAbstractItemModel::rowsRemoved, this, &TreeRows::drop);
            connect(model, &QAbstractItemModel::rowsMoved, this, &TreeRows::drop);
            connect(model, &QAbstractItemModel::layoutChanged, this, &TreeRows::drop);
            connect(model, &QAbstractItemModel::modelReset, this, &TreeRows::drop);
        }
        m_root = m_tree->rootIndex();
        list(m_tree->rootIndex());
        m_listed = true;
        return m_rows;
    }
    // Walks depth first, so a row comes just before its shown children. With A expanded over A1
    // and A2 and followed by B, the rows are A 0, A1 1, A2 2 and B 3; with A collapsed, B is row
    // 1.
    void list(const QModelIndex &parent)
    {
        const QAbstractItemModel *model = m_tree->model();
        for (int row = 0, rows = model->rowCount(parent); row < rows; ++row) {
            // Skips the hidden row's children as well, since they are not shown either.
            if (m_tree->isRowHidden(row, parent))
                continue;
            const QModelIndex index = model->index(row, 0, parent);
            // Must come before the append: the list's size at this point is the number the row is
            // about to get.
            m_rowOf.insert(index, int(m_rows.size()));
            m_rows.append(index);
            if (m_tree->isExpanded(index))
                list(index);
        }
    }

    QTreeView *const m_tree;
    QPointer<QAbstractItemModel> m_model;
    // Persistent, so that it still names the same item when rows above the root come or go.
    QPersistentModelIndex m_root;
    bool m_listed = false;
    QList<QModelIndex> m_rows;
    QHash<QModelIndex, int> m_rowOf;
};

// For a tree this counts the shown rows of all levels. A list or table counts its hidden rows too,
// so its row numbers stay those of the model.
int rowsOf(const QAbstractItemView *view)
{
    if (!view->model())
        return 0;
    if (const auto *tree = qobject_cast<const QTreeView *>(view))
        return TreeRows::of(tree).count();
    return view->model()->rowCount(view->rootIndex());
}

// The way from view numbers to a model index; rowOf and columnOf go back. Whatever lies outside
// the view's columns, or past a tree's last shown row, gives an invalid index.
QModelIndex cellIndex(const QAbstractItemView *view, int row, int column)
{
    if (!view->model() || row < 0 || column < 0 || column >= columnsOf(view))
        return {};
    // A list's one column is number 0 to readers but may be another column in the model.
    if (const auto *list = qobject_cast<const QListView *>(view))
        return view->model()->index(row, list->modelColumn(), view->rootIndex());
    const auto *tree = qobject_cast<const QTreeView *>(view);
    if (!tree)
        return view->model()->index(row, column, view->rootIndex());
    // TreeRows holds column 0 of each row, so the asked column is reached sideways from there.
    const QModelIndex at = TreeRows::of(tree).at(row);
    return at.isValid() ? at.siblingAtColumn(column) : QModelIndex();
}

// A cell's row and column among the view's rows and columns, or -1 where the view does not show it.
int rowOf(const QAbstractItemView *view, const QModelIndex &index)
{
    // A selection or a current index may still belong to another model, and its row number would
    // mean nothing here.
    if (!index.isValid() || index.model() != view->model())
        return -1;
    if (const auto *tree = qobject_cast<const QTreeView *>(view))
        return TreeRows::of(tree).rowOf(index);
    // Lists and tables show just the direct children of their root, so deeper items count as not
    // shown.
    return index.parent() == view->rootIndex() ? index.row() : -1;
}

// With a model column of 2, a list's index in column 2 reads as column 0 and those in other
// columns as -1.
int columnOf(const QAbstractItemView *view, const QModelIndex &index)
{
    if (const auto *list = qobject_cast<const QListView *>(view))
        return index.column() == list->modelColumn() ? 0 : -1;
    return index.column();
}

// The child number of a cell, or -1 where the view does not show it. In a table of 3 columns, row
// 1 and column 2 give (1 + 1) * 4 + 2 + 1 = 11, and partAt turns 11 back into the same cell.
int cellChildIndex(const QAbstractItemView *view, const QModelIndex &index)
{
    const int row = rowOf(view, index);
    const int column = row < 0 ? -1 : columnOf(view, index);
    if (column < 0)
        return -1;
    const ChildLayout layout = layoutOf(view);
    return (row + layout.headerRows) * layout.width() + column + layout.headerColumns;
}

// The model's accessible text wins over the display text, but an empty one counts as not given.
QString textOf(const QVariant &accessible, const QVariant &display)
{
    const QString text = accessible.toString();
    return text.isEmpty() ? display.toString() : text;
}

// An empty box, as for an item that is not laid out, stays a null rectangle instead of getting a
// place on the screen, so showsOnScreen reads it as not showing.
QRect onScreen(const QWidget *area, const QRect &box)
{
    return box.isEmpty() ? QRect() : QRect(area->mapToGlobal(box.topLeft()), box.size());
}

// Selects or unselects a whole row or column as the view's own clicks could.
bool selectLine(QAbstractItemView *view, const QModelIndex &index, QItemSelectionModel::SelectionFlag line,
                bool select)
{
    // The selection model is driven directly and knows nothing of the view's selection mode or
    // behaviour, so both are checked here first. False means that nothing was changed.
    QItemSelectionModel *selection = view->selectionModel();
    if (!index.isValid() || !selection || view->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    // Taking a list's single column would select the whole list, so column requests are refused
    // for lists.
    const bool list = qobject_cast<const QListView *>(view);
    if (list && line == QItemSelectionModel::Columns)
        return false;
    if (select) {
        // A view that selects whole columns refuses a row, and the other way round. Unselecting
        // skips these tests, as it cannot break the view's limits.
        const auto behaviour = view->selectionBehavior();
        if (behaviour == (line == QItemSelectionModel::Rows ? QAbstractItemView::SelectColumns
                                                             : QAbstractItemView::SelectRows))
            return false;
        if (view->selectionMode() == QAbstractItemView::SingleSelection) {
            // One cell at most, so a line of several only where the view selects whole lines.
            const bool wholeLines = behaviour != QAbstractItemView::SelectItems;
            if (!list && !wholeLines)
                return false;
            // Select adds to what is already selected, so the old selection has to go first to
            // keep to one item or one line.
            view->clearSelection();
        }
    }
    const QItemSelectionModel::SelectionFlags how =
        select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    // A list leaves out the Rows flag, which would also select the item's cells in model columns
    // the list does not show.
    selection->select(index, list ? how : how | line);
    return true;
}

class ItemViewAccessible;

// What one child of a view stands for: a cell, a header's section or the table's corner.
struct ViewPart {
    // The number of the kind is half of the key under which header parts are kept, so the kinds
    // need distinct values.
    enum class Kind { cell, columnHeader, rowHeader, corner };
    Kind kind = Kind::cell;
    // The index is set for cells alone and the section for headers alone; the corner leaves both
    // at their defaults.
    QModelIndex index;
    int section = 0;
};

// A child of a view: the view is its parent, and it has no children of its own.
class ItemPartAccessible : public WidgetPartAccessible {
public:
    explicit ItemPartAccessible(QAbstractItemView *view) : m_view(view) {}

    [[nodiscard]] virtual int childIndex() const = 0;
    [[nodiscard]] bool belongsTo(const QAbstractItemView *view) const { return m_view == view; }

protected:
    QWidget *ownerWidget() const override { return m_view; }
    // Null if the parent interface is not an ItemViewAccessible, so callers check it before asking
    // for headers.
    [[nodiscard]] ItemViewAccessible *owner() const;

    QPointer<QAbstractItemView> m_view;
};

class ItemCellAccessible final : public ItemPartAccessible,
                                 public QAccessibleTableCellInterface,
                                 public QAccessibleActionInterface {
public:
    // The persistent index lets the cell follow its item when rows are inserted, moved or removed
    // around it.
    ItemCellAccessible(QAbstractItemView *view, const QPersistentModelIndex &index)
        : ItemPartAccessible(view), m_index(index)
    {
    }

    int childIndex() const override { return isValid() ? cellChildIndex(m_view, m_index) : -1; }

    // False once the view is deleted, the item is removed or the view is given another model. A
    // reader may still hold the interface then, so the methods that read the item or the view's
    // geometry ask this first.
    bool isValid() const override
    {
        return m_view && m_index.isValid() && m_index.model() == m_view->model();
    }
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name)
            return textOf(m_index.data(Qt::AccessibleTextRole), m_index.data(Qt::DisplayRole));
        return kind == QAccessible::Description ? m_index.data(Qt::AccessibleDescriptionRole).toString() : QString();
    }
    QRect rect() const override
    {
        return isValid() ? onScreen(m_view->viewport(), m_view->visualRect(m_index)) : QRect();
    }
    QAccessible::Role role() const override
    {
        if (qobject_cast<const QTreeView *>(m_view))
            return QAccessible::TreeItem;
        return qobject_cast<const QListView *>(m_view) ? QAccessible::ListItem : QAccessible::Cell;
    }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the base comes before the turn to void *, as each base lies at its own
        // address within the object.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    // These are the view's own numbers, not the model's: a list's cell is in column 0, and a
    // tree's row counts the shown rows of all levels.
    int columnIndex() const override { return isValid() ? columnOf(m_view, m_index) : -1; }
    int rowIndex() const override { return isValid() ? rowOf(m_view, m_index) : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPersistentModelIndex m_index;
};

// A header's section, or the corner of a table between its two headers.
class ItemHeaderAccessible final : public ItemPartAccessible {
public:
    ItemHeaderAccessible(QAbstractItemView *view, ViewPart::Kind kind, int section)
        : ItemPartAccessible(view), m_kind(kind), m_section(section)
    {
    }

    // The counterpart of partAt for headers. In a table of 3 columns, column section 1 is child 1
    // + 1 = 2 and row section 0 is child (0 + 1) * 4 = 4; in a tree, column section 0 is child 0.
    int childIndex() const override
    {
        if (!isValid())
            return -1;
        const ChildLayout layout = layoutOf(m_view);
        if (m_kind == ViewPart::Kind::corner)
            return 0;
        if (m_kind == ViewPart::Kind::columnHeader)
            return layout.headerColumns + m_section;
        return (m_section + layout.headerRows) * layout.width();
    }

    bool isValid() const override
    {
        if (!m_view || !m_view->model())
            return false;
        // There is a corner only where a row header and a column header meet, so in tables.
        if (m_kind == ViewPart::Kind::corner)
            return columnHeaderOf(m_view) && rowHeaderOf(m_view);
        const QHeaderView *header = this->header();
        // The section is fixed when the part is made, so a header that has since shrunk makes the
        // part invalid.
        return header && m_section >= 0 && m_section < header->count();
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || m_kind == ViewPart::Kind::corner || !isValid())
            return {};
        // isValid has already made sure that header() is not null.
        const Qt::Orientation orientation = header()->orientation();
        const QAbstractItemModel *model = m_view->model();
        return textOf(model->headerData(m_section, orientation, Qt::AccessibleTextRole),
                      model->headerData(m_section, orientation, Qt::DisplayRole));
    }
    QRect rect() const override
    {
        if (m_kind == ViewPart::Kind::corner || !isValid())
            return {};
        const QHeaderView *header = this->header();
        if (header->isSectionHidden(m_section))
            return {};
        // The position takes scrolling into account. A section scrolled away lies outside the
        // viewport, and state() then reports it as invisible.
        const int start = header->sectionViewportPosition(m_section);
        const int size = header->sectionSize(m_section);
        return onScreen(header->viewport(), header->orientation() == Qt::Horizontal
                                                ? QRect(start, 0, size, header->viewport()->height())
                                                : QRect(0, start, header->viewport()->width(), size));
    }
    QAccessible::Role role() const override
    {
        switch (m_kind) {
        case ViewPart::Kind::columnHeader:
            return QAccessible::ColumnHeader;
        case ViewPart::Kind::rowHeader:
            return QAccessible::RowHeader;
        default:
            return QAccessible::Pane;
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invisible = true;
        } else if (m_kind == ViewPart::Kind::corner) {
            // The corner has no rectangle to test, so it counts as showing while both headers
            // beside it are visible.
            state.invisible = !columnHeaderOf(m_view)->isVisible() || !rowHeaderOf(m_view)->isVisible();
        } else {
            state.invisible = !showsOnScreen(header()->viewport(), rect());
        }
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType) override { return nullptr; }

private:
    [[nodiscard]] QHeaderView *header() const
    {
        // The corner would come out as vertical here, so callers deal with it before they ask for
        // the header.
        return headerOf(m_view, m_kind == ViewPart::Kind::columnHeader ? Qt::Horizontal : Qt::Vertical);
    }

    const ViewPart::Kind m_kind;
    const int m_section;
};

// A list, table or tree: its children are made when first asked for and kept; a cell follows its
// item as rows come and go, a header stays with its section.
class ItemViewAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    ItemViewAccessible(QAbstractItemView *view, QAccessible::Role role) : QAccessibleWidget(view, role) {}
    // The parts are registered with QAccessible and outlive this object unless they are deleted by
    // id.
    ~ItemViewAccessible() override { dropParts(); }

    // The cast holds because the constructor accepts nothing but an item view.
    [[nodiscard]] QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override
    {
        const ChildLayout layout = layoutOf(view());
        // A table of 3 columns and 2 rows has (2 + 1) * 4 = 12 children. Without columns there are
        // none, headers included, which matches partAt.
        return layout.columns == 0 ? 0 : (rowsOf(view()) + layout.headerRows) * layout.width();
    }
    QAccessibleInterface *child(int at) const override
    {
        const std::optional<ViewPart> part = partAt(at);
        return part ? partInterface(*part) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // An interface of another class, or a part of another view, gets -1 before its own number
        // is asked for.
        const auto *part = dynamic_cast<const ItemPartAccessible *>(child);
        return part && part->belongsTo(view()) ? part->childIndex() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        // The current index outlives the focus and may lie in a collapsed branch, so both are
        // checked before the cell is named as focused.
        if (view()->hasFocus() && cellChildIndex(view(), current) >= 0)
            return cell(current);
        return QAccessibleWidget::focusChild();
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        const QModelIndex index = cellIndex(view(), row, column);
        return index.isValid() ? cell(index) : nullptr;
    }
    int columnCount() const override { return columnsOf(view()); }
    int rowCount() const override { return rowsOf(view()); }
    QString columnDescription(int column) const override
    {
        // Goes through a cell of the first row to turn the view's column into the model's, so a
        // list describes its model column. With no rows the description is empty.
        const QModelIndex index = cellIndex(view(), 0, column);
        return index.isValid() ? view()->model()->headerData(index.column(), Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int row) const override
    {
        // A tree's row number runs across levels and matches no vertical header section of the
        // model.
        if (qobject_cast<const QTreeView *>(view()) || !cellIndex(view(), row, 0).isValid())
            return {};
        return view()->model()->headerData(row, Qt::Vertical).toString();
    }
    int selectedCellCount() const override { return int(selectedCellIndexes().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &index : selectedCellIndexes())
            cells.append(cell(index));
        return cells;
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        for (int column = 0, count = columnCount(); column < count; ++column)
            if (isColumnSelected(column))
                columns.append(column);
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (const QModelIndex &index : selectedCellIndexes()) {
            const int row = rowOf(view(), index);
            // A fully selected row of 3 cells turns up 3 times among the indexes but is listed
            // once. Starting from the selected cells spares a test of each row in a long view.
            if (!rows.contains(row) && isRowSelected(row))
                rows.append(row);
        }
        // The selection comes in no fixed order, so the rows are sorted for the reader.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        const QModelIndex index = cellIndex(view(), 0, column);
        return index.isValid() && !qobject_cast<const QListView *>(view()) && view()->selectionModel() &&
               view()->selectionModel()->isColumnSelected(index.column(), view()->rootIndex());
    }
    bool isRowSelected(int row) const override
    {
        const QModelIndex index = cellIndex(view(), row, 0);
        if (!index.isValid() || !view()->selectionModel())
            return false;
        // A list needs just its one shown cell to be selected, while isRowSelected would ask for
        // the model's other columns too.
        if (qobject_cast<const QListView *>(view()))
            return view()->selectionModel()->isSelected(index);
        // Uses the model's row and parent, since a tree's row number differs from them: B in row 3
        // of the tree may be row 1 under the root.
        return view()->selectionModel()->isRowSelected(index.row(), index.parent());
    }
    bool selectRow(int row) override
    {
        return selectLine(view(), cellIndex(view(), row, 0), QItemSelectionModel::Rows, true);
    }
    bool selectColumn(int column) override
    {
        return selectLine(view(), cellIndex(view(), 0, column), QItemSelectionModel::Columns, true);
    }
    bool unselectRow(int row) override
    {
        return selectLine(view(), cellIndex(view(), row, 0), QItemSelectionModel::Rows, false);
    }
    bool unselectColumn(int column) override
    {
        return selectLine(view(), cellIndex(view(), 0, column), QItemSelectionModel::Columns, false);
    }
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        // Qt tells of its changes here before the readers hear of them, and before some of its signals.
        if (const auto *tree = qobject_cast<const QTreeView *>(view()))
            TreeRows::of(tree).drop();
        // Other changes keep the parts: cells follow their items through persistent indexes, and
        // headers belong to a section number.
        if (event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset)
            dropParts();
    }

    // The index must be valid and shown by the view. Callers check that, because partInterface
    // does not.
    [[nodiscard]] QAccessibleInterface *cell(const QModelIndex &index) const
    {
        return partInterface({ViewPart::Kind::cell, index, 0});
    }
    [[nodiscard]] QAccessibleInterface *header(ViewPart::Kind kind, int section) const
    {
        return partInterface({kind, {}, section});
    }

private:
    // Turns a child number into what it stands for. In a table of 3 columns, 11 gives row 11 / 4 -
    // 1 = 1 and column 11 % 4 - 1 = 2, a cell; 0 gives row -1 and column -1, the corner.
    [[nodiscard]] std::optional<ViewPart> partAt(int at) const
    {
        const ChildLayout layout = layoutOf(view());
        // A list or tree without columns has a width of 0, so this also keeps the divisions below
        // from dividing by zero.
        if (at < 0 || layout.columns == 0)
            return std::nullopt;
        const int row = at / layout.width() - layout.headerRows;
        const int column = at % layout.width() - layout.headerColumns;
        if (row < 0)
            return column < 0 ? ViewPart{ViewPart::Kind::corner, {}, 0}
                              : ViewPart{ViewPart::Kind::columnHeader, {}, column};
        // A row header has no model index that could fail, so its row is checked against the row
        // count here.
        if (column < 0)
            return row < rowsOf(view()) ? std::optional(ViewPart{ViewPart::Kind::rowHeader, {}, row}) : std::nullopt;
        const QModelIndex index = cellIndex(view(), row, column);
        return index.isValid() ? std::optional(ViewPart{ViewPart::Kind::cell, index, 0}) : std::nullopt;
    }
    [[nodiscard]] QAccessibleInterface *partInterface(const ViewPart &part) const
    {
        if (part.kind == ViewPart::Kind::cell) {
            // Found by the item's persistent index, which stays the same as rows come and go.
            const QPersistentModelIndex item(part.index);
            // A missing key gives 0, which is not an id in use, so the cell is then made.
            if (const QAccessible::Id id = m_cells.value(item))
                return QAccessible::accessibleInterface(id);
            // Runs before the new cell goes in, so the sweep looks at older cells alone.
            dropGoneCells();
            auto *made = new ItemCellAccessible(view(), item);
            // Registering hands the interface to QAccessible, which is why the id is kept here and
            // the pointer is not.
            m_cells.insert(item, QAccessible::registerAccessibleInterface(made));
            return made;
        }
        // The third column header, for instance, is kept under the kind's number and section 2,
        // apart from the third row header.
        const std::pair<int, int> key(int(part.kind), part.section);
        if (const QAccessible::Id id = m_headers.value(key))
            return QAccessible::accessibleInterface(id);
        auto *made = new ItemHeaderAccessible(view(), part.kind, part.section);
        m_headers.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    // The cells of items gone from the model go once as many cells again have been made.
    void dropGoneCells() const
    {
        // The first sweep comes at 128 cells. If 100 survive, the next comes at 200; if 10
        // survive, the floor of 64 puts it at 128 again. The cost of sweeping so stays in step
        // with the number of cells made.
        if (m_cells.size() < 2 * m_keptCells)
            return;
        for (auto cell = m_cells.begin(); cell != m_cells.end();) {
            // A cell stays while its item exists in the model the view shows now.
            if (cell.key().isValid() && cell.key().model() == view()->model()) {
                ++cell;
                continue;
            }
            QAccessible::deleteAccessibleInterface(cell.value());
            // Erasing returns the next entry, so the loop moves on without a step of its own.
            cell = m_cells.erase(cell);
        }
        m_keptCells = std::max<qsizetype>(m_cells.size(), 64);
    }
    [[nodiscard]] QModelIndexList selectedCellIndexes() const
    {
        QModelIndexList cells;
        if (!view()->selectionModel())
            return cells;
        // The selection may hold cells the view does not show, such as a list's other columns or
        // rows in a tree's collapsed branch; they are left out so that counts and cells agree with
        // the children.
        for (const QModelIndex &index : view()->selectionModel()->selectedIndexes())
            if (cellChildIndex(view(), index) >= 0)
                cells.append(index);
        return cells;
    }
    void dropParts()
    {
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        for (const QAccessible::Id id : std::as_const(m_headers))
            QAccessible::deleteAccessibleInterface(id);
        // The ids now name deleted interfaces, so they must go at once; parts asked for later are
        // made anew.
        m_cells.clear();
        m_headers.clear();
    }

    // Mutable because Qt asks for children through const methods, and asking is what makes them.
    mutable QHash<QPersistentModelIndex, QAccessible::Id> m_cells;
    mutable qsizetype m_keptCells = 64;
    mutable QHash<std::pair<int, int>, QAccessible::Id> m_headers;
};

// Defined down here because the cast needs ItemViewAccessible to be a complete type.
ItemViewAccessible *ItemPartAccessible::owner() const
{
    return dynamic_cast<ItemViewAccessible *>(parent());
}

QAccessible::State ItemCellAccessible::state() const
{
    QAccessible::State state;
    // An invalid cell reports itself as invisible and nothing else, as the rest would read a view
    // or item that may be gone.
    if (!isValid()) {
        state.invisible = true;
        return state;
    }
    state.invisible = !showsOnScreen(m_view->viewport(), rect());
    state.focusable = true;
    // The current cell is focused only while its view has the focus.
    state.focused = m_view->hasFocus() && m_index == m_view->currentIndex();
    switch (m_view->selectionMode()) {
    case QAbstractItemView::NoSelection:
        break;
    case QAbstractItemView::MultiSelection:
        state.multiSelectable = true;
        state.selectable = true;
        break;
    // These modes let the selection be extended over a range, which readers are told apart from
    // picking items one by one.
    case QAbstractItemView::ExtendedSelection:
    case QAbstractItemView::ContiguousSelection:
        state.extSelectable = true;
        state.selectable = true;
        break;
    default:
        state.selectable = true;
        break;
    }
    state.selected = isSelected();
    if (m_index.flags().testFlag(Qt::ItemIsUserCheckable)) {
        state.checkable = true;
        const auto check = m_index.data(Qt::CheckStateRole).value<Qt::CheckState>();
        state.checked = check == Qt::Checked;
        state.checkStateMixed = check == Qt::PartiallyChecked;
    }
    if (const auto *tree = qobject_cast<const QTreeView *>(m_view)) {
        // An item with children counts as expandable even while it is collapsed; one without them
        // is not reported as expanded, whatever the tree has stored.
        state.expandable = m_index.model()->hasChildren(m_index);
        state.expanded = state.expandable && tree->isExpanded(m_index);
    }
    return state;
}

QList<QAccessibleInterface *> ItemCellAccessible::columnHeaderCells() const
{
    ItemViewAccessible *view = owner();
    if (!view || !isValid() || !columnHeaderOf(m_view))
        return {};
    // The same interface that child() gives for this header, since both come from partInterface.
    // The cell's column serves as the section number.
    return {view->header(ViewPart::Kind::columnHeader, columnIndex())};
}

QList<QAccessibleInterface *> ItemCellAccessible::rowHeaderCells() const
{
    ItemViewAccessible *view = owner();
    if (!view || !isValid() || !rowHeaderOf(m_view))
        return {};
    return {view->header(ViewPart::Kind::rowHeader, rowIndex())};
}

void ItemCellAccessible::doAction(const QString &name)
{
    if (name != toggleAction() || !isValid() || !m_view->selectionModel() ||
        m_view->selectionMode() == QAbstractItemView::NoSelection)
        return;
    // One action serves both ways: it selects a cell that is not selected and unselects one that
    // is.
    const bool select = !isSelected();
    switch (m_view->selectionBehavior()) {
    // The whole line goes with the cell, as the view's behaviour asks, and selectLine applies the
    // limits of the mode.
    case QAbstractItemView::SelectRows:
        selectLine(m_view, m_index, QItemSelectionModel::Rows, select);
        return;
    case QAbstractItemView::SelectColumns:
        selectLine(m_view, m_index, QItemSelectionModel::Columns, select);
        return;
    default:
        // The selection model would add this cell to the old one, so single selection is cleared
        // first.
        if (select && m_view->selectionMode() == QAbstractItemView::SingleSelection)
            m_view->clearSelection();
        m_view->selectionModel()->select(m_index, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
        return;
    }
}

QAccessibleInterface *ItemViewAccessible::childAt(int x, int y) const
{
    const QPoint point(x, y);
    // Headers are tried first, each in its own viewport's coordinates, because they lie outside
    // the viewport that holds the cells.
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        const QHeaderView *bar = headerOf(view(), orientation);
        if (!bar || !bar->isVisible())
            continue;
        const QPoint inHeader = bar->viewport()->mapFromGlobal(point);
        if (!bar->viewport()->rect().contains(inHeader))
            continue;
        // Negative where the header has no section, as in the space after the last one; no child
        // is there.
        const int section = bar->logicalIndexAt(inHeader);
        if (section < 0)
            return nullptr;
        return header(orientation == Qt::Horizontal ? ViewPart::Kind::columnHeader : ViewPart::Kind::rowHeader,
                      section);
    }
    const QPoint inView = view()->viewport()->mapFromGlobal(point);
    if (!view()->viewport()->rect().contains(inView))
        return nullptr;
    // Empty space below the rows gives an invalid index, which cellChildIndex turns into -1 and so
    // into no child.
    const QModelIndex index = view()->indexAt(inView);
    return cellChildIndex(view(), index) >= 0 ? cell(index) : nullptr;
}

QAccessibleInterface *itemViewFactory(const QString &className, QObject *object)
{
    // Keyed on the class names Qt's own interfaces are, so that ours come first and a view of ours
    // with an interface of its own (found under its own class name, earlier) keeps it.
    if (className == QLatin1String("QTreeView"))
        return new ItemViewAccessible(static_cast<QTreeView *>(object), QAccessible::Tree);
    if (className == QLatin1String("QListView"))
        return new ItemViewAccessible(static_cast<QListView *>(object), QAccessible::List);
    if (className == QLatin1String("QTableView"))
        return new ItemViewAccessible(static_cast<QTableView *>(object), QAccessible::Table);
    // Null tells Qt that this factory has no interface for the class, and it goes on looking.
    return nullptr;
}

} // namespace

bool showsOnScreen(const QWidget *area, const QRect &box)
{
    // A partial overlap is enough, so a cell cut off at the edge still counts as showing. An empty
    // box overlaps nothing and does not.
    return area->isVisible() && box.intersects(QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
}

void installItemViewAccessibility()
{
    installAccessibleFactoryOnce<itemViewFactory>();
}

} // namespace brindlemoor

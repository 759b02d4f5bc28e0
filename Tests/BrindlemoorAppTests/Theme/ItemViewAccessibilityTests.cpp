// What a screen reader finds in Qt's lists, tables and trees: the children Qt's own interfaces lay
// out (headers, cells, a tree's shown rows) with their names, selection and expand state, and cells
// that are showing only while their view is on the screen and focused only while it has the focus.

#include "State/StateTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Three rows of two columns, "r<row>c<column>"; the first row has two children, the second row's
// first cell is checked, and the last cell has a name and a description of its own for a reader.
void fill(QStandardItemModel &model)
{
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            model.setItem(row, column, new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column)));
    model.item(0, 0)->appendRow({new QStandardItem(QStringLiteral("kid0")), new QStandardItem(QStringLiteral("kid0b"))});
    model.item(0, 0)->appendRow({new QStandardItem(QStringLiteral("kid1")), new QStandardItem(QStringLiteral("kid1b"))});
    model.item(1, 0)->setCheckable(true);
    model.item(1, 0)->setCheckState(Qt::Checked);
    model.item(2, 1)->setData(QStringLiteral("spoken"), Qt::AccessibleTextRole);
    model.item(2, 1)->setData(QStringLiteral("described"), Qt::AccessibleDescriptionRole);
}

QStringList childNames(QAccessibleInterface *view)
{
    QStringList names;
    for (int at = 0; at < view->childCount(); ++at) {
        QAccessibleInterface *child = view->child(at);
        names.append(child ? child->text(QAccessible::Name) : QStringLiteral("<none>"));
        EXPECT_EQ(child ? view->indexOfChild(child) : -2, at);
        EXPECT_EQ(child ? child->parent() : nullptr, view);
    }
    return names;
}

class ItemViewAccessibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        fill(model);
        page->layout()->addWidget(field);
        for (QAbstractItemView *view : views()) {
            view->setModel(&model);
            page->layout()->addWidget(view);
        }
        tabs.addTab(page, QStringLiteral("Views"));
        tabs.addTab(other, QStringLiteral("Other"));
        tabs.resize(400, 600);
        tabs.show();
        QApplication::setActiveWindow(&tabs);
        tree.expand(model.index(0, 0));
        table.setCurrentIndex(model.index(1, 1));
        list.setCurrentIndex(model.index(2, 0));
        tree.setCurrentIndex(model.index(0, 0, model.index(0, 0)));
    }
    [[nodiscard]] QList<QAbstractItemView *> views() { return {&table, &list, &tree}; }
    static QAccessibleInterface *reader(QWidget *view) { return QAccessible::queryAccessibleInterface(view); }

    QStandardItemModel model;
    QTabWidget tabs;
    QWidget *page = [] {
        auto *made = new QWidget;
        new QVBoxLayout(made);
        return made;
    }();
    QWidget *other = new QWidget;
    QLineEdit *field = new QLineEdit;
    QTableView table;
    QListView list;
    QTreeView tree;
};

TEST_F(ItemViewAccessibility, ChildrenAreLaidOutAsQtLaysThemOut)
{
    QAccessibleInterface *grid = reader(&table);
    ASSERT_TRUE(grid && grid->tableInterface());
    EXPECT_EQ(grid->role(), QAccessible::Table);
    // The corner, the column headers, then each row's header and cells.
    EXPECT_EQ(childNames(grid), (QStringList{"", "Name", "Size", "1", "r0c0", "r0c1", "2", "r1c0", "r1c1", "3", "r2c0",
                                             "spoken"}));
    EXPECT_EQ(grid->child(0)->role(), QAccessible::Pane);
    EXPECT_EQ(grid->child(1)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(grid->child(3)->role(), QAccessible::RowHeader);
    QAccessibleInterface *named = grid->tableInterface()->cellAt(2, 1);
    ASSERT_TRUE(named && named->tableCellInterface());
    EXPECT_EQ(named->role(), QAccessible::Cell);
    EXPECT_EQ(named->text(QAccessible::Description), QStringLiteral("described"));
    EXPECT_EQ(named->tableCellInterface()->rowIndex(), 2);
    EXPECT_EQ(named->tableCellInterface()->columnIndex(), 1);
    EXPECT_EQ(named->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name), QStringLiteral("Size"));
    EXPECT_EQ(named->tableCellInterface()->rowHeaderCells().value(0)->text(QAccessible::Name), QStringLiteral("3"));
    EXPECT_EQ(grid->tableInterface()->columnDescription(0), QStringLiteral("Name"));
    EXPECT_TRUE(grid->tableInterface()->cellAt(1, 0)->state().checked);
    EXPECT_EQ(grid->childAt(named->rect().center().x(), named->rect().center().y()), named);

    // A list is its model column's rows.
    QAccessibleInterface *rows = reader(&list);
    EXPECT_EQ(rows->role(), QAccessible::List);
    EXPECT_EQ(childNames(rows), (QStringList{"r0c0", "r1c0", "r2c0"}));
    EXPECT_EQ(rows->child(0)->role(), QAccessible::ListItem);
    EXPECT_EQ(rows->tableInterface()->columnCount(), 1);

    // A tree is its header row and the rows it shows, with their expand state.
    QAccessibleInterface *outline = reader(&tree);
    EXPECT_EQ(outline->role(), QAccessible::Tree);
    EXPECT_EQ(childNames(outline), (QStringList{"Name", "Size", "r0c0", "r0c1", "kid0", "kid0b", "kid1", "kid1b", "r1c0",
                                                "r1c1", "r2c0", "spoken"}));
    QAccessibleInterface *parent = outline->tableInterface()->cellAt(0, 0);
    EXPECT_EQ(parent->role(), QAccessible::TreeItem);
    EXPECT_TRUE(parent->state().expandable && parent->state().expanded);
    QAccessibleInterface *later = outline->tableInterface()->cellAt(3, 1);
    EXPECT_EQ(later->text(QAccessible::Name), QStringLiteral("r1c1"));
    tree.collapse(model.index(0, 0));
    EXPECT_TRUE(parent->state().expandable && !parent->state().expanded);
    EXPECT_EQ(outline->tableInterface()->rowCount(), 3);
    EXPECT_EQ(later->tableCellInterface()->rowIndex(), 1);
    EXPECT_EQ(outline->indexOfChild(later), 5);
    EXPECT_EQ(outline->child(5), later);
}

TEST_F(ItemViewAccessibility, ACellFollowsItsItemAndSelectsAsTheViewDoes)
{
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.clearSelection();
    QAccessibleTableInterface *grid = reader(&table)->tableInterface();
    QAccessibleInterface *cell = grid->cellAt(1, 1);
    ASSERT_TRUE(cell && cell->actionInterface());
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(grid->selectedRows(), QList<int>{1});
    EXPECT_EQ(grid->selectedCellCount(), 2);
    EXPECT_TRUE(cell->state().selected);
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(grid->selectedRows().isEmpty());
    EXPECT_TRUE(grid->selectRow(2));
    EXPECT_TRUE(grid->isRowSelected(2));
    EXPECT_FALSE(grid->selectColumn(0)) << "the view selects rows";

    // A row put above it: the cell still reads its item, and a new cell stands at its old place.
    model.insertRow(0, {new QStandardItem(QStringLiteral("new0")), new QStandardItem(QStringLiteral("new1"))});
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("r1c1"));
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 2);
    EXPECT_EQ(grid->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("r0c1"));
    EXPECT_EQ(grid->cellAt(2, 1), cell);
    model.removeRow(2);
    EXPECT_FALSE(cell->isValid());
    EXPECT_EQ(grid->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("spoken"));
}

TEST_F(ItemViewAccessibility, CellsShowOnlyOnTheScreenAndTheCurrentOneIsFocusedOnlyWithItsView)
{
    struct Current {
        QAbstractItemView *view;
        int row;
        int column;
    };
    // The current cells SetUp chose, at their rows among those the views show.
    for (const Current &current : {Current{&table, 1, 1}, Current{&list, 2, 0}, Current{&tree, 1, 0}}) {
        QAbstractItemView *view = current.view;
        SCOPED_TRACE(view->metaObject()->className());
        QAccessibleInterface *reader = this->reader(view);
        QAccessibleInterface *currentCell = reader->tableInterface()->cellAt(current.row, current.column);
        ASSERT_TRUE(currentCell);
        ASSERT_EQ(view->visualRect(view->currentIndex()).center(),
                  view->viewport()->mapFromGlobal(currentCell->rect().center()));

        // On the screen, the view without the focus: nothing of it is focused.
        field->setFocus();
        ASSERT_TRUE(test::eventually([&] { return field->hasFocus(); }));
        EXPECT_FALSE(currentCell->state().invisible);
        EXPECT_FALSE(currentCell->state().focused);
        EXPECT_EQ(reader->focusChild(), nullptr);
        view->setFocus();
        ASSERT_TRUE(test::eventually([&] { return view->hasFocus(); }));
        EXPECT_EQ(reader->focusChild(), currentCell);
        for (int at = 0; at < reader->childCount(); ++at)
            EXPECT_EQ(reader->child(at)->state().focused, reader->child(at) == currentCell) << at;

        // In the tab left behind, no cell and no header shows.
        tabs.setCurrentWidget(other);
        for (int at = 0; at < reader->childCount(); ++at)
            EXPECT_TRUE(reader->child(at)->state().invisible) << at;
        EXPECT_FALSE(currentCell->state().focused);
        tabs.setCurrentWidget(page);
        EXPECT_FALSE(currentCell->state().invisible);
        if (reader->role() != QAccessible::List) {
            EXPECT_FALSE(reader->child(1)->state().invisible) << "a column header";
        }
    }
}

// Counts the questions a view and its reader ask of the model about its rows.
class CountingModel final : public QIdentityProxyModel {
public:
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        ++asked;
        return QIdentityProxyModel::index(row, column, parent);
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        ++asked;
        return QIdentityProxyModel::parent(child);
    }
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override
    {
        ++asked;
        return QIdentityProxyModel::sibling(row, column, index);
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        ++asked;
        return QIdentityProxyModel::rowCount(parent);
    }

    mutable qint64 asked = 0;
};

// A reader that lists a large tree's rows asks for each row a few times, not for every row each time.
TEST(ItemViewAccessibilityOfLargeTrees, ListingTheRowsAsksTheModelAboutEachRowAFewTimes)
{
    QAccessible::setActive(true);
    QStandardItemModel source;
    QStringList names;
    for (int row = 0; row < 1000; ++row) {
        auto *parent = new QStandardItem(QStringLiteral("p%1").arg(row));
        names.append(parent->text());
        for (int kid = 0; kid < 2; ++kid) {
            parent->appendRow(new QStandardItem(QStringLiteral("p%1k%2").arg(row).arg(kid)));
            names.append(parent->child(kid)->text());
        }
        source.appendRow(parent);
    }
    CountingModel model;
    model.setSourceModel(&source);
    QTreeView tree;
    tree.setHeaderHidden(true);
    tree.setModel(&model);
    tree.expandAll();
    tree.resize(300, 400);
    tree.show();
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(&tree);
    ASSERT_TRUE(reader);
    // The header row is one child, then one per shown row.
    ASSERT_EQ(reader->childCount(), 1 + names.size());

    const qsizetype rows = names.size();
    model.asked = 0;
    for (int row = 0; row < rows; ++row) {
        ASSERT_EQ(reader->childCount(), 1 + rows);
        QAccessibleInterface *cell = reader->child(1 + row);
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->text(QAccessible::Name), names.at(row));
        ASSERT_EQ(reader->indexOfChild(cell), 1 + row);
        ASSERT_EQ(cell->tableCellInterface()->rowIndex(), row);
    }
    EXPECT_LT(model.asked, 20 * rows);
    QAccessible::setActive(false);
}

TEST_F(ItemViewAccessibility, ATreesRowsFollowExpandingCollapsingAndNewRows)
{
    QAccessible::setActive(true);
    QAccessibleTableInterface *outline = reader(&tree)->tableInterface();
    const auto shown = [&] {
        QStringList names;
        for (int row = 0; row < outline->rowCount(); ++row)
            names.append(outline->cellAt(row, 0)->text(QAccessible::Name));
        return names;
    };
    ASSERT_EQ(shown(), (QStringList{"r0c0", "kid0", "kid1", "r1c0", "r2c0"}));
    tree.collapse(model.index(0, 0));
    EXPECT_EQ(shown(), (QStringList{"r0c0", "r1c0", "r2c0"}));
    tree.expand(model.index(0, 0));
    EXPECT_EQ(shown(), (QStringList{"r0c0", "kid0", "kid1", "r1c0", "r2c0"}));

    // New rows under the open parent and at the top: the cells after them stand lower.
    QAccessibleInterface *last = outline->cellAt(4, 0);
    model.item(0, 0)->insertRow(1, new QStandardItem(QStringLiteral("kidNew")));
    model.insertRow(0, new QStandardItem(QStringLiteral("top")));
    EXPECT_EQ(shown(), (QStringList{"top", "r0c0", "kid0", "kidNew", "kid1", "r1c0", "r2c0"}));
    EXPECT_EQ(outline->cellAt(6, 0), last);
    EXPECT_EQ(last->tableCellInterface()->rowIndex(), 6);

    // A hidden row leaves once the tree lays itself out again.
    tree.setRowHidden(1, model.index(1, 0), true);
    EXPECT_TRUE(test::eventually([&] { return shown() == QStringList{"top", "r0c0", "kid0", "kid1", "r1c0", "r2c0"}; }));
    QAccessible::setActive(false);
}

} // namespace
} // namespace brindlemoor

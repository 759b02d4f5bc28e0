// What a screen reader's listing of a large tree costs beside that of a table of as many rows: the
// view's children counted, then each row's first cell asked for by its number and its number asked
// back, as a reader walks a view's children.
//
//   ViewReaderBenchmark [--rows=N] [benchmark options]
//
// The tree shows N rows, parents each with one open child; the table shows N rows (default N: 4000).

#include "Theme/ItemViewAccessibility.h"

#include "BenchmarkSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

using namespace brindlemoor;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::timeTogether;

namespace {

// Every row's first cell by number and back; throws when a number does not come back.
void listRows(QAbstractItemView &view, int firstCell, int width)
{
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(&view);
    const int children = reader->childCount();
    for (int at = firstCell; at < children; at += width) {
        QAccessibleInterface *cell = reader->child(at);
        if (!cell || reader->indexOfChild(cell) != at)
            throw std::runtime_error("a reader's child did not give its own number back");
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmarks::prepareBenchmarkProcess();
    qint64 rows = 4000;
    if (!BenchmarkOptions().add("--rows", rows, 2).parse(argc, argv))
        return 2;
    const benchmarks::OffscreenApplication<QApplication> application("ViewReaderBenchmark");
    return benchmarks::runProgram("ViewReaderBenchmark", [&](QString &, QString &) {
        installItemViewAccessibility();
        QAccessible::setActive(true);

        QStandardItemModel outline;
        for (qint64 row = 0; row < rows / 2; ++row) {
            auto *parent = new QStandardItem(QStringLiteral("refs/heads/topic-%1").arg(row));
            parent->appendRow(new QStandardItem(QStringLiteral("refs/heads/topic-%1/fix").arg(row)));
            outline.appendRow(parent);
        }
        QStandardItemModel flat;
        for (qint64 row = 0; row < rows; ++row)
            flat.appendRow(new QStandardItem(QStringLiteral("refs/heads/topic-%1").arg(row)));

        QTreeView tree;
        tree.setModel(&outline);
        tree.expandAll();
        QTableView table;
        table.setModel(&flat);
        for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(&tree), static_cast<QAbstractItemView *>(&table)}) {
            view->resize(300, 600);
            view->show();
        }
        QCoreApplication::processEvents();

        // A tree's header row comes first; a table's corner and column header, then a row header before each row.
        const auto seconds = timeTogether({"tree", [&](benchmark::State &bench) {
                                               for (auto _ : bench)
                                                   listRows(tree, 1, 1);
                                           }},
                                          {"table", [&](benchmark::State &bench) {
                                               for (auto _ : bench)
                                                   listRows(table, 3, 2);
                                           }});
        if (!seconds || seconds->second <= 0)
            throw std::runtime_error("a listing was not timed");
        const auto [treeSeconds, tableSeconds] = *seconds;
        std::printf("RATIO ViewReader tree/table %.2f (%lld rows: tree %.2f ms, table %.2f ms)\n",
                    treeSeconds / tableSeconds, static_cast<long long>(rows), treeSeconds * 1e3, tableSeconds * 1e3);
        return 0;
    });
}

// The history table on the synthetic history of the history benchmark: the time from opening the
// repository in a window's state object to the first history rows painted, and from a reload to
// them, against git's time to print its first page of records; the paint of one screenful deep in a
// table of the whole history against one near its top; and the memory each loaded row holds, in the
// state's list and in the table's display rows.
//
//   HistoryTableBenchmark [--commits=N] [--wide-commits=N] [--wide-branches=N] [--repo=FOLDER] [--runs=N]
//                         [benchmark options]
//
// The memory per row is also measured for all refs of HistoryBenchmark's wide repository, a main
// line with thousands of branches kept open: loaded in one stream, and paged through by the real
// window (its whole content, with the program's allocator settings, in a process of its own) scrolled
// to the end page after page, as resident memory and as heap in use.
// With --repo the folders (FOLDER and FOLDER-wide) are shared with HistoryBenchmark: a repository
// built there for the same sizes is reused.

#include "MainWindow/HistoryScreen.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/HistoryTable.h"
#include "Models/HistoryListModel.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "Theme/AppTheme.h"

#include "Concurrency/ThreadPool.h"
#include "Git/GitRunner.h"
#include "Platform/AllocatorTuning.h"
#include "History/HistoryLogStreamer.h"
#include "Repository/GitRepositoryService.h"

#include "BenchmarkStates.h"
#include "BenchmarkSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <stdexcept>
#include <string_view>
#include <vector>

using namespace brindlemoor;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::median;
using brindlemoor::benchmarks::waitFor;
using brindlemoor::benchmarks::registerScreenRounds;
using brindlemoor::benchmarks::ScreenTimes;
using brindlemoor::benchmarks::gitHistoryFirstPageSeconds;
using brindlemoor::benchmarks::historyFirstPage;
using brindlemoor::benchmarks::historyMarkerName;

namespace {

// The history screen at the window's default size, shown and laid out.
void showAtWindowSize(HistoryScreen &screen)
{
    screen.resize(1200, 800);
    screen.show();
    QCoreApplication::processEvents();
}

// Bytes the allocator has handed out and not taken back.
qint64 heapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

void paintScreen(HistoryTable &table, QImage &target)
{
    QPainter painter(&target);
    table.viewport()->render(&painter);
}

struct LoadedRows {
    qint64 rows = 0;
    qint64 widest = 0; // lanes
    qint64 stateBytes = 0;
    qint64 tableBytes = 0;
    double rebuildSeconds = 0;
};

// Streams the whole history (of HEAD, or of all refs) into the state's list and rebuilds the table
// over it, and measures the heap each takes.
LoadedRows loadWholeHistory(const RepositoryContext &context, const std::shared_ptr<GitRunner> &runner, bool allRefs,
                            qint64 expected, AppState &state, HistoryScreen &screen)
{
    LoadedRows loaded;
    const qint64 heapBefore = heapInUse();
    {
        QList<CommitGraphRow> rows;
        rows.reserve(expected + 64);
        auto stream = CommitLogStreamer::streamHistory(context, runner, std::nullopt, allRefs, std::nullopt, false,
                                                       true, std::nullopt, 4096);
        while (std::optional<std::vector<CommitGraphRow>> batch = stream->next()) {
            for (CommitGraphRow &row : *batch) {
                loaded.widest = std::max(loaded.widest, row.maxColumn + 1);
                rows.append(std::move(row));
            }
        }
        state.history().historyRows = std::move(rows);
    }
    const qint64 heapWithRows = heapInUse();
    QElapsedTimer rebuild;
    rebuild.start();
    screen.table()->reloadHistoryUI();
    loaded.rebuildSeconds = double(rebuild.nsecsElapsed()) / 1e9;
    loaded.stateBytes = heapWithRows - heapBefore;
    loaded.tableBytes = heapInUse() - heapWithRows;
    loaded.rows = state.history().historyRows->size();
    return loaded;
}

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return 0;
}

struct PagedWindow {
    qint64 rows = 0; // after the first page
    qint64 widest = 0;
    qint64 residentBytes = 0;
    qint64 heapBytes = 0;
    qint64 pages = 0;
    double seconds = 0;
};

// The window child: the real window opens all refs of `repo` and is scrolled to the end until the
// whole history is listed, each page painted as it comes; it prints what the rows after the first
// page added to its resident size and to the heap in use.
int runWindowChild(const QString &repo, const QString &scratch)
{
    QDir().mkpath(scratch);
    const benchmarks::BenchmarkStateSetups stateSetup(scratch);
    AppState state(stateSetup(QStringLiteral("store-window")));
    benchmarks::waitForStartup(state);
    MainWindowController window(&state);
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    HistoryState &history = state.history();
    history.historyAllBranches = true;
    state.session().openRepository(repo, true);
    HistoryTable *table = nullptr;
    if (!waitFor([&] {
            table = window.findChild<HistoryTable *>();
            return table && table->isVisible() && table->historyModel()->renderedCommitCount() > 0 &&
                   !history.isLoadingHistoryPage;
        }))
        throw std::runtime_error("the window's first page of the wide history did not end");
    // The opening's other reads end before the count starts, so it holds the pages alone.
    if (!waitFor([&] { return state.pendingActivityItems().isEmpty(); }))
        throw std::runtime_error("the opening's reads did not end");
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    const qint64 firstRows = history.historyRows->size();
    const qint64 residentBefore = residentBytes();
    const qint64 heapBefore = heapInUse();
    PagedWindow paged;
    QElapsedTimer timer;
    timer.start();
    while (!history.historyReachedEnd) {
        const qsizetype listed = history.historyRows->size();
        // As the user's scroll to the end: the table asks for the next page itself.
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        if (!waitFor([&] {
                return !history.isLoadingHistoryPage &&
                       (history.historyReachedEnd || history.historyRows->size() > listed) &&
                       table->historyModel()->renderedCommitCount() == history.historyRows->size();
            }))
            throw std::runtime_error("a page of the wide history did not reach the window");
        table->viewport()->repaint();
        ++paged.pages;
    }
    paged.seconds = double(timer.nsecsElapsed()) / 1e9;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The upkeep the last page started has ended before the count.
    if (!ThreadPool::background().waitUntilIdle(std::chrono::seconds(10)))
        throw std::runtime_error("the window's upkeep did not end");
    paged.residentBytes = residentBytes() - residentBefore;
    paged.heapBytes = heapInUse() - heapBefore;
    paged.rows = history.historyRows->size() - firstRows;
    for (const CommitGraphRow &row : history.historyRows.get())
        paged.widest = std::max(paged.widest, row.maxColumn + 1);
    std::printf("%lld %lld %lld %lld %lld %.3f\n", static_cast<long long>(paged.rows),
                static_cast<long long>(paged.widest), static_cast<long long>(paged.residentBytes),
                static_cast<long long>(paged.heapBytes), static_cast<long long>(paged.pages), paged.seconds);
    return 0;
}

PagedWindow pageInWindowChild(const QString &repo, const QString &scratch)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QFile::decodeName(QFile::encodeName(QStringLiteral("/proc/self/exe"))),
                {QStringLiteral("--window-child=") + repo, QStringLiteral("--window-scratch=") + scratch});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("the window child failed");
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 6)
        throw std::runtime_error("the window child's report is not readable");
    return {fields[0].toLongLong(), fields[1].toLongLong(), fields[2].toLongLong(),
            fields[3].toLongLong(),  fields[4].toLongLong(), fields[5].toDouble()};
}

void printLoadedRows(const char *figure, const LoadedRows &loaded)
{
    const double rows = double(std::max<qint64>(1, loaded.rows));
    std::printf("FIGURE HistoryTable %s %.0f (target <= 300; the state's rows %.0f, the table's display rows %.0f; "
                "%lld rows, %lld lanes at the widest, rebuilt in %.1f ms)\n",
                figure, double(loaded.stateBytes + loaded.tableBytes) / rows, double(loaded.stateBytes) / rows,
                double(loaded.tableBytes) / rows, static_cast<long long>(loaded.rows),
                static_cast<long long>(loaded.widest), loaded.rebuildSeconds * 1e3);
}

} // namespace

int main(int argc, char **argv)
{
    // The window child keeps the program's allocator, so its resident size is the program's.
    bool windowChild = false;
    for (int i = 1; i < argc; ++i)
        windowChild = windowChild || std::string_view(argv[i]).starts_with("--window-child=");
    if (windowChild)
        tuneAllocator();
    else // One arena: the loaded rows' counts are then the heap's, whichever thread laid them out.
        ::mallopt(M_ARENA_MAX, 1);
    benchmarks::prepareBenchmarkProcess();
    qint64 commits = 1000000;
    qint64 runs = 3;
    std::string repoOption;
    qint64 wideCommits = 2000;
    qint64 wideBranches = 300;
    std::string windowRepo;
    std::string windowScratch;
    if (!BenchmarkOptions()
             .add("--commits", commits, 2000)
             .add("--wide-commits", wideCommits, 100)
             .add("--wide-branches", wideBranches, 1)
             .add("--runs", runs, 1)
             .add("--repo", repoOption)
             .add("--window-child", windowRepo)
             .add("--window-scratch", windowScratch)
             .parse(argc, argv))
        return 2;
    const benchmarks::OffscreenApplication<QApplication> application("HistoryTableBenchmark");
    // The views paint in the program's own style and palette, as the program sets them at its start.
    applyAppTheme(ThemeAppearance{});
    if (windowChild) {
        return benchmarks::runProgram("HistoryTableBenchmark window child", [&](QString &, QString &) {
            return runWindowChild(QString::fromStdString(windowRepo), QString::fromStdString(windowScratch));
        });
    }

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    return benchmarks::runProgram("HistoryTableBenchmark", [&](QString &temporaryRoot, QString &wideTemporaryRoot) {
        const QString repo = benchmarks::prepareBenchmarkRepository(
            repoOption, "brindlemoor-history-table-benchmark", commits, historyMarkerName,
            [&](const QString &folder) { benchmarks::buildSyntheticHistoryRepository(folder, commits, 0, historyMarkerName, commits); },
            temporaryRoot);

        (void)gitHistoryFirstPageSeconds(repo, true); // warms the caches for both sides
        // Each state has a store of its own, as each window's has.
        const benchmarks::BenchmarkStateSetups stateSetup(scratch.path());

        // Opening, and a reload, to the first rows on screen.
        std::vector<double> openTimes, reloadTimes, gitTimes;
        for (qint64 run = 0; run < runs; ++run) {
            AppState state(stateSetup(QStringLiteral("store-%1").arg(run)));
            benchmarks::waitForStartup(state);
            HistoryScreen screen(state, nullptr);
            // The window is on screen before a repository is opened in it, as in the program.
            showAtWindowSize(screen);
            screen.repaint();
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            const auto rowsShown = [&] {
                return !state.history().historyRows->isEmpty() && screen.table()->historyModel()->renderedCommitCount() > 0;
            };
            const benchmarks::PaintedMoment opened(screen, *screen.table()->viewport(), rowsShown, timer);
            state.session().openRepository(repo, true);
            if (!waitFor([&] { return opened.nanoseconds().has_value(); }))
                throw std::runtime_error("no history rows were painted after opening");
            openTimes.push_back(double(*opened.nanoseconds()) / 1e9);
            if (!waitFor([&] { return !state.history().isLoadingHistoryPage; }))
                throw std::runtime_error("the first page did not end");
            // The reload is timed on its own, not beside the opening's refresh and upkeep.
            if (!waitFor([&] { return state.pendingActivityItems().isEmpty(); }))
                throw std::runtime_error("the opening's reads did not end");

            timer.start();
            const benchmarks::PaintedMoment reloaded(screen, *screen.table()->viewport(), rowsShown, timer);
            state.history().reloadHistory(std::nullopt);
            // The reload empties the list at once; the table shows the old rows until it renders that.
            if (!waitFor([&] { return reloaded.nanoseconds().has_value(); }))
                throw std::runtime_error("no history rows were painted after a reload");
            reloadTimes.push_back(double(*reloaded.nanoseconds()) / 1e9);
            if (!waitFor([&] { return !state.history().isLoadingHistoryPage; }))
                throw std::runtime_error("the reloaded page did not end");
            gitTimes.push_back(gitHistoryFirstPageSeconds(repo, true));
        }

        // The whole history in one table, first of all refs of a graph thousands of lanes wide.
        const auto runner = std::make_shared<GitRunner>(nullptr);
        LoadedRows wide;
        PagedWindow paged;
        {
            const qint64 wideSize = wideCommits * 1000000 + wideBranches;
            const QString wideRepo = benchmarks::prepareBenchmarkRepository(
                repoOption.empty() ? repoOption : repoOption + "-wide", "brindlemoor-history-table-wide", wideSize,
                historyMarkerName,
                [&](const QString &folder) {
                    benchmarks::buildSyntheticHistoryRepository(folder, wideCommits, wideBranches, historyMarkerName, wideSize);
                },
                wideTemporaryRoot);
            AppState state(stateSetup(QStringLiteral("store-wide")));
            state.history().historyReachedEnd = true;
            HistoryScreen screen(state, nullptr);
            showAtWindowSize(screen);
            wide = loadWholeHistory(RepositoryContext::resolve(wideRepo, *runner), runner, true,
                                    wideCommits + wideBranches, state, screen);

            paged = pageInWindowChild(wideRepo, scratch.filePath(QStringLiteral("window")));
        }
        // What the wide states left for deletion goes before the next count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const RepositoryContext context = RepositoryContext::resolve(repo, *runner);
        AppState state(stateSetup(QStringLiteral("store-deep")));
        state.history().historyReachedEnd = true;
        HistoryScreen screen(state, nullptr);
        showAtWindowSize(screen);

        const LoadedRows narrow = loadWholeHistory(context, runner, false, commits, state, screen);
        HistoryTable &table = *screen.table();
        const int displayRows = table.historyModel()->rowCount();
        const int shallow = std::min(1000, displayRows - 1);
        const int deep = int(qint64(displayRows) * 9 / 10);
        QImage target(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        const auto scrollTo = [&](int row) {
            table.scrollTo(table.model()->index(row, 0), QAbstractItemView::PositionAtTop);
            QCoreApplication::processEvents();
        };
        ScreenTimes screens;
        registerScreenRounds(
            "screens at row 1000 and far down", screens, {}, [&] { scrollTo(shallow); }, [&] { scrollTo(deep); },
            [&] { paintScreen(table, target); });
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        const double git = median(gitTimes);
        const double open = median(openTimes);
        const double reload = median(reloadTimes);
        // Both at most git's first page and 20 ms.
        const double allowance = 0.020;
        std::printf("RATIO HistoryTable open-to-first-rows/git-first-page %.2f (target <= %.2f, git's first page + "
                    "%.0f ms: open %.1f ms against %.1f ms; git's first %lld records %.1f ms; medians of %zu)\n",
                    open / git, (git + allowance) / git, allowance * 1e3, open * 1e3, (git + allowance) * 1e3,
                    static_cast<long long>(historyFirstPage), git * 1e3, openTimes.size());
        std::printf("RATIO HistoryTable reload-to-first-rows/git-first-page %.2f (target <= %.2f: reload %.1f ms "
                    "against %.1f ms)\n",
                    reload / git, (git + allowance) / git, reload * 1e3, (git + allowance) * 1e3);
        if (!screens.near.empty() && !screens.far.empty())
            std::printf("RATIO HistoryTable screen-at-row-%d/screen-at-row-%d %.2f (medians of %zu rounds: %.0f "
                        "against %.0f us; target <= 1.2)\n",
                        deep, shallow, screens.ratio(), screens.far.size(), median(screens.far) * 1e6,
                        median(screens.near) * 1e6);
        printLoadedRows("bytes-per-loaded-row", narrow);
        printLoadedRows("wide-graph-bytes-per-loaded-row", wide);
        const double pagedRows = double(std::max<qint64>(1, paged.rows));
        std::printf("FIGURE HistoryTable window-bytes-per-paged-row %.0f (target <= 300: the real window's resident "
                    "size after scrolling to the end of all refs, per row after the first page; heap in use %.0f; "
                    "%lld rows in %lld pages, %lld lanes at the widest, %.1f s)\n",
                    double(paged.residentBytes) / pagedRows, double(paged.heapBytes) / pagedRows,
                    static_cast<long long>(paged.rows), static_cast<long long>(paged.pages),
                    static_cast<long long>(paged.widest), paged.seconds);
        return 0;
    });
}

// The command palette of a window that knows many repositories and branches: the time to build the
// window's list and open the palette over it, and of one keystroke in its search field (the list
// filtered by the fuzzy matcher and the palette painted again), typing a query letter by letter and
// taking it back again. The target is one frame (16 ms) per keystroke.
//
//   PaletteBenchmark [--entries=N] [--runs=N] [benchmark options]
//
// Half the entries are indexed repositories, half local branches (default N: 20000).

#include "MainWindow/MainWindowController.h"
#include "Commands/RepositoryCommands.h"
#include "Palette/CommandPaletteModel.h"
#include "Palette/CommandPaletteView.h"
#include "Palette/PaletteCommand.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "State/Session/SessionState.h"

#include "BenchmarkStates.h"
#include "BenchmarkSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace brindlemoor;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::median;
using brindlemoor::benchmarks::RecordingReporter;
using brindlemoor::benchmarks::waitFor;

namespace {

// Printed beside the measured median for comparison only; a slower result does not change the exit
// status.
constexpr double kTargetMilliseconds = 16;

const char *const kOwners[] = {"platform", "clients", "tools", "research", "infra", "mobile", "web", "data"};
const char *const kWords[] = {"checkout", "billing", "search", "login", "graph", "export", "sync", "cache",
                              "render", "upload", "parser", "theme", "metrics", "review", "notify", "ledger"};

// Steps a linear congruential generator, whose unsigned arithmetic wraps at 32 bits, and picks an
// item by its new state. The lowest bit of such a state merely alternates, so the low eight bits
// are dropped before the remainder is taken. From state 11 the next state is 1032213998, shifted
// 4032085, and with eight items that picks index 5.
template <size_t N>
const char *pick(const char *const (&items)[N], quint32 &state)
{
    state = state * 1664525u + 1013904223u;
    return items[(state >> 8) % N];
}

// Every text the field holds as the query is typed letter by letter and then deleted the same way.
QStringList keystrokes(const QStringList &queries)
{
    // A query of n letters gives 2n texts: "pul" gives p, pu, pul, pu, p and the empty text. Each
    // query ends on an empty field, so neighbouring texts always differ by one letter, even from
    // one query to the next, and every setText is a real change.
    QStringList texts;
    for (const QString &query : queries) {
        for (qsizetype length = 1; length <= query.size(); ++length)
            texts.append(query.left(length));
        for (qsizetype length = query.size() - 1; length >= 0; --length)
            texts.append(query.left(length));
    }
    return texts;
}

} // namespace

int main(int argc, char **argv)
{
    benchmarks::prepareBenchmarkProcess();
    qint64 entryCount = 20000;
    qint64 runs = 5;
    if (!BenchmarkOptions().add("--entries", entryCount, 2).add("--runs", runs, 1).parse(argc, argv))
        return 2;
    const benchmarks::OffscreenApplication<QApplication> application("PaletteBenchmark");
    // Declared outside the lambda, so the folder with the store outlives the state and the window
    // that use it.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    return benchmarks::runProgram("PaletteBenchmark", [&](QString &, QString &) {
        AppState state(benchmarks::BenchmarkStateSetups(scratch.path())(QStringLiteral("store")));
        // Startup is waited for before the made-up lists are put in and before any clock runs.
        benchmarks::waitForStartup(state);

        // A fixed seed keeps the names the same from run to run, so figures can be compared.
        quint32 seed = 11;
        QStringList repositories;
        QList<BranchInfo> branches;
        // Each round adds one repository and one branch, so an odd count is rounded down: 5
        // entries give 2 of each. The index at the end of each name keeps names distinct when the
        // same words are picked again.
        for (qint64 i = 0; i < entryCount / 2; ++i) {
            repositories.append(QStringLiteral("/home/dev/src/%1/%2-%3-%4")
                                    .arg(QLatin1String(pick(kOwners, seed)), QLatin1String(pick(kWords, seed)),
                                         QLatin1String(pick(kWords, seed)))
                                    .arg(i));
            BranchInfo branch;
            branch.name = QStringLiteral("%1/%2-%3-%4")
                              .arg(i % 3 == 0 ? QStringLiteral("feature") : QStringLiteral("fix"),
                                   QLatin1String(pick(kWords, seed)), QLatin1String(pick(kWords, seed)))
                              .arg(i);
            branch.fullRefName = QStringLiteral("refs/heads/") + branch.name;
            branches.append(branch);
        }
        // The lists are written straight into the state, so none of these folders or refs has to
        // exist on disk.
        state.home().indexedLocalRepositories = repositories;
        state.session().branches = branches;
        state.appMode = AppViewMode::repositoryWorkspace;

        MainWindowController window(&state);
        window.resize(1200, 800);
        window.show();
        // Handles the window's own pending show and paint events now, so that they do not count
        // towards the first opening.
        QCoreApplication::processEvents();

        // Opening: the list built from the window's state, the palette made over it and painted.
        std::vector<double> openings;
        qsizetype shownRows = 0;
        for (qint64 run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            // The clock already runs here, and list and palette are made anew in every run, so
            // each opening pays the full cost. The paint watcher is set up before show(), so it
            // cannot miss the first paint.
            CommandPaletteView palette(RepositoryCommands::paletteCommands(window.commands()), &window);
            const benchmarks::PaintedMoment painted(*palette.window(), palette, [] { return true; }, timer);
            palette.show();
            if (!waitFor([&] { return painted.nanoseconds().has_value(); }))
                throw std::runtime_error("the palette was never painted");
            openings.push_back(double(*painted.nanoseconds()) / 1e9);
            shownRows = palette.model()->rowCount();
        }

        // One palette serves all keystrokes, which keeps the cost of opening out of their times.
        CommandPaletteView palette(RepositoryCommands::paletteCommands(window.commands()), &window);
        palette.show();
        QCoreApplication::processEvents();
        // Sized after the palette was shown and its events handled, and reused for every
        // keystroke, so no image is allocated while the clock runs.
        QImage target(palette.size(), QImage::Format_ARGB32_Premultiplied);
        const QStringList texts = keystrokes({QStringLiteral("switch feature/search"), QStringLiteral("quick open billing"),
                                              QStringLiteral("pul"), QStringLiteral("zqxj")});
        // The library may call the benchmark function several times while it settles the iteration
        // count. The position and the times live outside it, so typing goes on where it stopped
        // and the times of all calls are collected.
        qsizetype next = 0;
        std::vector<double> times;
        benchmark::RegisterBenchmark("keystroke", [&](benchmark::State &bench) {
            for (auto _ : bench) {
                QElapsedTimer timer;
                timer.start();
                palette.searchField()->setText(texts.at(next++ % texts.size()));
                // Delivers the work that the new text queued. The render below then paints the
                // palette directly, so painting is timed even if no paint event came.
                QCoreApplication::processEvents();
                QPainter painter(&target);
                palette.render(&painter);
                painter.end();
                times.push_back(double(timer.nsecsElapsed()) / 1e9);
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        // Happens, for example, when a benchmark filter matches nothing; the largest element read
        // below needs at least one time.
        if (times.empty())
            throw std::runtime_error("no keystroke was timed");

        const double slowest = *std::max_element(times.begin(), times.end());
        std::printf("FIGURE Palette open-ms %.1f (%lld rows listed, median of %zu)\n", median(openings) * 1e3,
                    static_cast<long long>(shownRows), openings.size());
        std::printf("FIGURE Palette keystroke-ms %.2f (target <= %.0f; %lld entries, median of %zu keystrokes, "
                    "slowest %.2f ms)\n",
                    median(times) * 1e3, kTargetMilliseconds, static_cast<long long>(entryCount), times.size(),
                    slowest * 1e3);
        return 0;
    });
}

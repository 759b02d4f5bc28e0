// Opening a repository in the program's real window: from starting `Brindlemoor REPO` to the first
// history rows painted, against git's time to print the first page of records the history asks
// for, on the synthetic history of the history benchmarks (with its commit-graph file). Also
// reported: the start to the window's first paint, which the rows follow. With --branches the
// history has that many open branches besides its main line: 200,000 commits and 2,500 branches
// are about git's own repository, whose refs make git's first page several times slower.
//
//   OpeningBenchmark [--commits=N] [--branches=N] [--runs=N] [--repo=FOLDER] [--display=xvfb]
//                    [benchmark options]
//
// With --repo the folder is shared with HistoryBenchmark and HistoryTableBenchmark: a repository
// built there for the same size is reused (their FOLDER-wide one for a history with branches). --display=xvfb times a real window on a virtual X
// display; the default is Qt's offscreen platform, which needs nothing installed.

#include "BenchmarkSupport.h"
#include "ProgramWindow.h"

#include "History/HistoryLogStreamer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace brindlemoor;
using namespace brindlemoor::benchmarks;

namespace {

struct Opened {
    double shown = 0;
    double rows = 0;
};

std::optional<Opened> openOnce(const QString &program, const QString &repo, const WindowEnvironment &window)
{
    QProcessEnvironment environment = window.environment();
    environment.insert(QStringLiteral("BRINDLEMOOR_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("history"));
    const ProgramRun run = runProgram(program, {repo}, environment, window.home());
    const std::optional<double> shown = run.secondsTo("first-paint-ms");
    const std::optional<double> rows = run.secondsTo("first-history-rows-ms");
    if (!run.ok || !shown || !rows)
        return std::nullopt;
    return Opened{*shown, *rows};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    prepareBenchmarkProcess();
    qint64 commits = 2000;
    qint64 branches = 0;
    // One start's rows swing with the machine by a fifth either way, as does git's page: five starts
    // left the median of their ratio a third apart from one run to the next.
    qint64 runs = 15;
    std::string repoOption;
    std::string display = "offscreen";
    if (!BenchmarkOptions()
             .add("--commits", commits, 2000)
             .add("--branches", branches, 0)
             .add("--runs", runs, 1)
             .add("--repo", repoOption)
             .add("--display", display)
             .parse(argc, argv))
        return 2;

    return runProgram("OpeningBenchmark", [&](QString &temporaryRoot, QString &) {
        // Sized as the other history benchmarks size theirs, so that their repositories are reused.
        const qint64 size = branches > 0 ? commits * 1000000 + branches : commits;
        const QString repo = prepareBenchmarkRepository(
            repoOption, "brindlemoor-opening-benchmark", size, historyMarkerName,
            [&](const QString &folder) {
                buildSyntheticHistoryRepository(folder, commits, branches, historyMarkerName, size);
            },
            temporaryRoot);
        const WindowEnvironment window(display);
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Brindlemoor"));
        // The first start makes the program's database and warms the caches for both sides.
        (void)gitHistoryFirstPageSeconds(repo, true);
        if (!openOnce(program, repo, window))
            throw std::runtime_error("the program painted no history rows");

        std::vector<double> shown, rows, afterShown, git;
        benchmark::RegisterBenchmark("opening:round", [&](benchmark::State &state) {
            for (auto _ : state) {
                git.push_back(gitHistoryFirstPageSeconds(repo, true));
                const std::optional<Opened> opened = openOnce(program, repo, window);
                if (!opened) {
                    state.SkipWithError("the program painted no history rows");
                    break;
                }
                shown.push_back(opened->shown);
                rows.push_back(opened->rows);
                afterShown.push_back(opened->rows - opened->shown);
            }
        })->Iterations(runs)->Unit(benchmark::kMillisecond)->UseRealTime();
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        if (rows.empty())
            throw std::runtime_error("no round ended");
        const double gitPage = median(git);
        const char *platform = window.platform() == QStringLiteral("xvfb") ? "xvfb" : "offscreen";
        std::printf("RATIO Opening rows-after-window/git-first-page %.2f (target <= 1.5: the first rows %.1f ms after "
                    "the window's first paint against %.1f ms; git's first %lld records %.1f ms; medians of %zu "
                    "starts on %s)\n",
                    median(afterShown) / gitPage, median(afterShown) * 1e3, 1.5 * gitPage * 1e3,
                    static_cast<long long>(historyFirstPage), gitPage * 1e3, rows.size(), platform);
        std::printf("FIGURE Opening start-to-first-rows %.1f ms (window shown at %.1f ms; %lld commits, %lld open "
                    "branches)\n",
                    median(rows) * 1e3, median(shown) * 1e3, static_cast<long long>(commits),
                    static_cast<long long>(branches));
        return 0;
    });
}

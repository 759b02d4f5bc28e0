// The repositories home with many bookmarks in folders: the time from building the home to its
// first paint, and of one keystroke of the search (the list filtered and painted again); then the
// summaries of many small repositories refreshed in the background, with the longest gap between
// two turns of the GUI thread's event loop while they load.
//
//   HomeBenchmark [--bookmarks=N] [--repos=N] [--runs=N] [benchmark options]

#include "Home/RepositoriesHomeView.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"

#include "BenchmarkStates.h"
#include "BenchmarkSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace brindlemoor;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::median;
using brindlemoor::benchmarks::RecordingReporter;
using brindlemoor::benchmarks::waitFor;

namespace {

// Renders straight into a caller's image, so the cost of a paint can be timed without waiting for
// a paint event. The painter is local and so lets go of the image on return, which leaves the same
// image free for the next call.
void paint(QWidget &widget, QImage &target)
{
    QPainter painter(&target);
    widget.render(&painter);
}

} // namespace

int main(int argc, char **argv)
{
    benchmarks::prepareBenchmarkProcess();
    qint64 bookmarkCount = 2000;
    qint64 repositoryCount = 200;
    qint64 runs = 5;
    if (!BenchmarkOptions()
             .add("--bookmarks", bookmarkCount, 1)
             .add("--repos", repositoryCount, 1)
             .add("--runs", runs, 1)
             .parse(argc, argv))
        return 2;
    // Widgets need a QApplication, so it comes before every view here, yet after the options, so a
    // bad option ends the program without it.
    const benchmarks::OffscreenApplication<QApplication> application("HomeBenchmark");
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    // Declared outside this function, the scratch folder outlives both application states and the
    // repositories kept in it, and its destructor removes them.
    return benchmarks::runProgram("HomeBenchmark", [&](QString &, QString &) {
        const benchmarks::BenchmarkStateSetups stateSetup(scratch.path());

        AppState state(stateSetup(QStringLiteral("store-bookmarks")));
        benchmarks::waitForStartup(state);
        // Folders that need no summary: the paint and the filter are timed without git.
        std::vector<RepoGroupFolder> folders;
        for (int i = 0; i < 12; ++i)
            folders.push_back(state.store()->createFolder(QStringLiteral("Folder %1").arg(i)));
        for (qint64 i = 0; i < bookmarkCount; ++i) {
            // Every label contains "proje", while one in seven, such as project-14-service,
            // contains "servi"; these are the texts the queries below look for.
            const QString label = QStringLiteral("project-%1-%2").arg(i).arg(i % 7 == 0 ? "service" : "tool");
            // A multiple of three stays outside the folders: bookmark 15 gets none, while bookmark
            // 14 goes to folders[2], since 14 % 12 is 2.
            const std::optional<QString> folder =
                i % 3 == 0 ? std::optional<QString>() : std::optional<QString>(folders[size_t(i % 12)].id);
            (void)state.store()->upsertBookmark(label, scratch.filePath(QStringLiteral("absent/") + label), folder);
        }
        // The bookmarks were written directly to the store, so the home's state has to read them
        // again before a view is built on it.
        state.home().reloadFoldersAndBookmarks();

        std::vector<double> firstPaints;
        for (qint64 run = 0; run < runs; ++run) {
            // Started before the constructor, so building, laying out and painting the view all
            // count. Each run builds a fresh view, which is destroyed before the next run starts
            // its timer.
            QElapsedTimer timer;
            timer.start();
            RepositoriesHomeView home(state);
            // Set up before show(), so the first paint cannot slip by unseen. The condition is
            // constantly true because the bookmarks are already loaded, and any paint will do.
            const benchmarks::PaintedMoment painted(home, home, [] { return true; }, timer);
            home.resize(1200, 800);
            home.show();
            if (!waitFor([&] { return painted.nanoseconds().has_value(); }))
                throw std::runtime_error("the home was never painted");
            firstPaints.push_back(double(*painted.nanoseconds()) / 1e9);
        }

        RepositoriesHomeView home(state);
        home.resize(1200, 800);
        home.show();
        QCoreApplication::processEvents();
        QImage target(home.size(), QImage::Format_ARGB32_Premultiplied);
        // Each keystroke types one more letter of a query and then takes it back, so both directions count.
        const QStringList queries{QStringLiteral("proj"), QStringLiteral("proje"), QStringLiteral("serv"),
                                  QStringLiteral("servi")};
        // Kept outside the benchmark body, which the library may call several times while it
        // settles on an iteration count. The queries go round in order and neighbours differ, so
        // each assignment really changes the search.
        qsizetype next = 0;
        std::vector<double> keystrokes;
        benchmark::RegisterBenchmark("filter keystroke", [&](benchmark::State &bench) {
            for (auto _ : bench) {
                // Each iteration is timed by hand because the figure printed is a median, and the
                // library's own timing would give a mean.
                QElapsedTimer timer;
                timer.start();
                state.home().repoSearchQuery = queries.at(next++ % queries.size());
                QCoreApplication::processEvents(); // the home renders the change on this turn
                paint(*home.repositoryList()->viewport(), target);
                keystrokes.push_back(double(timer.nsecsElapsed()) / 1e9);
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        state.home().repoSearchQuery = QString();

        // Small real repositories, summarised as the start-up refresh summarises them.
        AppState summaries(stateSetup(QStringLiteral("store-summaries")));
        // A second state with its own store keeps the bookmarks of absent folders out of the
        // refresh measured below.
        benchmarks::waitForStartup(summaries);
        for (qint64 i = 0; i < repositoryCount; ++i) {
            const QString repo = scratch.filePath(QStringLiteral("repos/r%1").arg(i));
            // Runs in the scratch folder because the repository's own folder does not exist until
            // git init creates it.
            benchmarks::runGit(scratch.path(), {QStringLiteral("init"), QStringLiteral("--quiet"), repo});
            benchmarks::writeFile(repo, QStringLiteral("file.txt"), QByteArray("content\n"));
            benchmarks::runGit(repo, {QStringLiteral("add"), QStringLiteral("file.txt")});
            benchmarks::runGit(repo, benchmarks::withBenchmarkIdentity(
                                         {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                                          QStringLiteral("first")}));
            // Rewriting the file after the commit leaves each repository with one unstaged change.
            // Both contents are 8 bytes long, so size alone does not reveal it.
            benchmarks::writeFile(repo, QStringLiteral("file.txt"), QByteArray("changed\n"));
            (void)summaries.store()->upsertBookmark(QStringLiteral("r%1").arg(i), repo, std::nullopt);
        }
        summaries.home().reloadFoldersAndBookmarks();
        RepositoriesHomeView summaryHome(summaries);
        summaryHome.resize(1200, 800);
        summaryHome.show();
        QCoreApplication::processEvents();
        // The longest time between two turns of the event loop while the summaries arrive.
        QElapsedTimer frame;
        frame.start();
        double longestFrame = 0;
        QTimer tick;
        tick.setInterval(0);
        // A zero-interval timer fires once per turn of the event loop, so the time between two
        // timeouts is what the work between them took. Gaps of 2, 30 and 4 ms leave 30.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestFrame = std::max(longestFrame, double(frame.nsecsElapsed()) / 1e9);
            frame.restart();
        });
        bool done = false;
        QElapsedTimer all;
        all.start();
        tick.start();
        // Restarted right before the refresh, so the setup stays out of the first gap, while
        // whatever the call does before returning falls into it.
        frame.restart();
        summaries.home().refreshAllRepoSummaries([&] { done = true; });
        if (!waitFor([&] { return done; }))
            throw std::runtime_error("the summaries did not end");
        tick.stop();
        const double allSeconds = double(all.nsecsElapsed()) / 1e9;

        std::printf("FIGURE Home first-paint-ms %.1f (target <= 16; %lld bookmarks in 12 folders, median of %zu)\n",
                    median(firstPaints) * 1e3, static_cast<long long>(bookmarkCount), firstPaints.size());
        std::printf("FIGURE Home filter-keystroke-ms %.1f (target <= 16; median of %zu keystrokes)\n",
                    median(keystrokes) * 1e3, keystrokes.size());
        // The count of summaries shown stands beside the number of repositories, so a refresh that
        // ended with some missing can be told from a full one.
        std::printf("FIGURE Home summaries-longest-frame-ms %.1f (target <= 50; %lld repositories summarised in "
                    "%.0f ms, %lld summaries shown)\n",
                    longestFrame * 1e3, static_cast<long long>(repositoryCount), allSeconds * 1e3,
                    static_cast<long long>(summaries.home().repoSummaries->size()));
        // The targets are printed but not compared, so a slow run still ends with success.
        return 0;
    });
}

// Times the working-copy file list on a working copy with many changed files: from the start of a
// window's refresh until its table holds every changed file and has painted, against git's own
// status (with the arguments the refresh uses) on the same folder.
//
//   WorkingCopyBenchmark [--files=N] [--repo=FOLDER] [--runs=R]
//
// Without --repo the repository is built in a temporary folder and removed afterwards; with it the
// folder is reused when it holds a repository built earlier for the same N (StatusParseBenchmark
// builds the same one).

#include "MainWindow/WorkingCopyTable.h"
#include "Models/WorkingCopyModel.h"
#include "Repository/GitRepositoryService.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "BenchmarkStates.h"
#include "BenchmarkSupport.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace brindlemoor;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::median;
using brindlemoor::benchmarks::waitFor;

namespace {

double gitStatusSeconds(const QString &repo)
{
    QElapsedTimer timer;
    timer.start();
    benchmarks::runGit(repo, {QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"),
                              QStringLiteral("--no-ahead-behind"), QStringLiteral("--untracked-files=all"),
                              QStringLiteral("-z")});
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    benchmarks::prepareBenchmarkProcess();
    qint64 files = 2000;
    qint64 runs = 3;
    std::string repoOption;
    if (!BenchmarkOptions().add("--files", files, 2).add("--runs", runs, 1).add("--repo", repoOption).parse(argc, argv))
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    return benchmarks::runProgram("WorkingCopyBenchmark", [&](QString &temporaryRoot, QString &) {
        const QString repo = benchmarks::prepareBenchmarkRepository(
            repoOption, "brindlemoor-working-copy-benchmark", files, benchmarks::changedFilesMarkerName,
            [&](const QString &folder) { benchmarks::buildChangedFilesRepository(folder, files); }, temporaryRoot);

        AppState state(benchmarks::BenchmarkStateSetups(scratch.path())(QStringLiteral("store")));
        benchmarks::waitForStartup(state);
        state.session().activeService = GitRepositoryService::open(repo, state.runner(), state.store(), state.undoPayloadDir());
        state.appMode = AppViewMode::repositoryWorkspace;
        state.activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);

        WorkingCopyTable table(state, nullptr);
        table.resize(420, 900);
        table.show();

        // Settles the index for both sides.
        (void)gitStatusSeconds(repo);
        (void)gitStatusSeconds(repo);

        std::vector<double> tableTimes, gitTimes, tableShares;
        QElapsedTimer timer;
        qint64 statusArrived = 0;
        // When the snapshot reaches the state: what follows is the table's own share.
        QObject::connect(&state.session(), &TrackedObject::changed, &state, [&](int changedKey) {
            if (changedKey == int(SessionKey::status) && state.session().status->has_value())
                statusArrived = timer.nsecsElapsed();
        });
        for (qint64 run = 0; run < runs; ++run) {
            state.session().status = std::nullopt;
            if (!waitFor([&] { return table.model()->rowCount() == 0; }))
                throw std::runtime_error("the table did not empty");
            timer.start();
            statusArrived = 0;
            const benchmarks::PaintedMoment filled(table, *table.view()->viewport(),
                                                   [&] { return table.model()->rowCount() == files; }, timer);
            state.session().refreshWorkingCopyAndRefs();
            if (!waitFor([&] { return filled.nanoseconds().has_value(); }))
                throw std::runtime_error("the table was not filled");
            tableTimes.push_back(double(*filled.nanoseconds()) / 1e9);
            tableShares.push_back(double(*filled.nanoseconds() - statusArrived) / 1e9);
            gitTimes.push_back(gitStatusSeconds(repo));
            (void)waitFor([&] { return state.activeActivities.get().isEmpty(); });
        }
        const double filled = median(tableTimes);
        const double git = median(gitTimes);
        std::printf("RATIO WorkingCopy tableFilled/gitStatus %.3f (%lld changed files: table filled %.1f ms, "
                    "git status %.1f ms)\n",
                    filled / git, static_cast<long long>(files), filled * 1e3, git * 1e3);
        std::printf("FIGURE WorkingCopy table-after-snapshot-ms %.1f (from the snapshot reaching the state to the "
                    "table filled and painted)\n",
                    median(tableShares) * 1e3);
        state.session().activeService.get()->close();
        return 0;
    });
}

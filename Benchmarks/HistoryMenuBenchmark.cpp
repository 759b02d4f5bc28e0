// Times the history's context menu: from the row's commit to a menu laid out for showing (its
// entries computed from the state, the items and the reset submenu made, its size measured), on a
// repository whose newest commit carries N refs, half branches and half tags, which the window's
// state has read. Target: one frame.
//
//   HistoryMenuBenchmark [--refs=N] [--repo=FOLDER] [--runs=R]
//
// Without --repo the repository is built in a temporary folder and removed afterwards; with it the
// folder is reused when it holds a repository built earlier for the same N.

#include "MainWindow/MainWindowController.h"
#include "Repository/GitRepositoryService.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>

#include "BenchmarkStates.h"
#include "BenchmarkSupport.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace brindlemoor;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::median;
using brindlemoor::benchmarks::waitFor;

namespace {

// Name of the file written inside .git that records the ref count a folder was built for; main
// hands the same name to prepareBenchmarkRepository.
constexpr const char *refsMarkerName = "brindlemoor-benchmark-refs";

// Makes three small commits, then points all the refs at the last one, so a single history row
// carries the whole load. The marker comes last: a build that stops earlier leaves none behind.
void buildRefsRepository(const QString &repo, qint64 refs)
{
    std::fprintf(stderr, "building %lld refs in %s\n", static_cast<long long>(refs), qPrintable(repo));
    QDir().mkpath(repo);
    benchmarks::runGit(repo, {QStringLiteral("init"), QStringLiteral("--quiet")});
    // The content differs on each pass, since git refuses a commit that changes nothing.
    for (int i = 0; i < 3; ++i) {
        benchmarks::writeFile(repo, QStringLiteral("file.txt"), "line " + QByteArray::number(i) + '\n');
        benchmarks::stagePaths(repo, {QStringLiteral("file.txt")});
        benchmarks::runGit(repo, benchmarks::withBenchmarkIdentity({QStringLiteral("commit"), QStringLiteral("--quiet"),
                                                                    QStringLiteral("--no-verify"), QStringLiteral("-m"),
                                                                    QStringLiteral("change ") + QString::number(i)}));
    }
    // rev-parse ends its output with a newline, which would split the update lines below if it
    // were kept.
    const QByteArray head = benchmarks::runGit(repo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
    QByteArray updates;
    for (qint64 i = 0; i < refs; ++i) {
        const QByteArray number = QByteArray::number(i);
        // Even numbers become branches and odd ones tags: 5 refs give topic-0, topic-2 and
        // topic-4, then v1.1 and v1.3. An odd count thus has one branch more than tags.
        updates += (i % 2 ? "create refs/tags/v1." + number : "create refs/heads/feature/topic-" + number) + ' ' + head + '\n';
    }
    // One git process takes all the updates on its standard input, where a process for each ref
    // would make the build slow with thousands of them.
    benchmarks::runGit(repo, {QStringLiteral("update-ref"), QStringLiteral("--stdin")}, updates);
    benchmarks::writeFile(repo, QStringLiteral(".git/") + QLatin1String(refsMarkerName), QByteArray::number(refs) + '\n');
}

} // namespace

int main(int argc, char **argv)
{
    benchmarks::prepareBenchmarkProcess();
    qint64 refs = 4000;
    qint64 runs = 50;
    std::string repoOption;
    // Two refs are the fewest that give both a branch and a tag, and times.front() below needs at
    // least one run.
    if (!BenchmarkOptions().add("--refs", refs, 2).add("--runs", runs, 1).add("--repo", repoOption).parse(argc, argv))
        return 2;
    // Qt picks its platform plugin when the QApplication is constructed, so this has to come
    // first. A platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // Declared outside the lambda, so the folder outlives the state whose store lies in it.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    return benchmarks::runProgram("HistoryMenuBenchmark", [&](QString &temporaryRoot, QString &) {
        const QString repo = benchmarks::prepareBenchmarkRepository(
            repoOption, "brindlemoor-history-menu-benchmark", refs, refsMarkerName,
            [&](const QString &folder) { buildRefsRepository(folder, refs); }, temporaryRoot);

        AppState state(benchmarks::BenchmarkStateSetups(scratch.path())(QStringLiteral("store")));
        benchmarks::waitForStartup(state);
        state.session().activeService = GitRepositoryService::open(repo, state.runner(), state.store(), state.undoPayloadDir());
        state.appMode = AppViewMode::repositoryWorkspace;
        state.activeSection = WorkspaceSection::history(std::nullopt);
        bool refreshed = false;
        state.session().refreshWorkingCopyAndRefs([&refreshed] { refreshed = true; });
        state.history().reloadHistory(std::nullopt);
        // The refs and the history page are requested separately, so both must have ended, with at
        // least one row listed, before a menu is built.
        if (!waitFor([&] { return refreshed && !state.history().historyRows->isEmpty() && !state.history().isLoadingHistoryPage; }))
            throw std::runtime_error("the repository did not load");
        // The division rounds down: 5 refs ask for at least 2 branches, though 3 were created.
        // Without this check a menu lacking its refs would be timed and look fast.
        if (state.session().branches->size() < refs / 2)
            throw std::runtime_error("the branches were not read");

        // Declared after the state it points to, so it is destroyed first.
        MainWindowController window(&state);
        const CommitGraphRow newest = state.history().historyRows->first();
        // makeHistoryMenu is passed no commit, so the selection is made beforehand, once and
        // outside the timed part.
        state.history().selectCommit(newest);
        std::vector<double> times;
        qint64 items = 0;
        for (qint64 run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            // A new menu for each run, deleted at the end of the pass, after the time is taken, so
            // its destruction is not counted. Asking for the size hint makes Qt lay out the
            // entries without showing the menu.
            const std::unique_ptr<QMenu> menu = window.makeHistoryMenu(&window);
            (void)menu->sizeHint();
            times.push_back(double(timer.nsecsElapsed()) / 1e9);
            // Counts the top level only, separators included; a submenu is one item however many
            // entries it holds.
            items = menu->actions().size();
        }
        // Reported beside the median, which would hide a slower first build.
        const double first = times.front();
        std::printf("FIGURE HistoryMenu build-ms %.2f (target <= 16; %lld refs on the commit, %lld items, median of "
                    "%lld builds, the first %.2f ms)\n",
                    median(times) * 1e3, static_cast<long long>(refs), static_cast<long long>(items),
                    static_cast<long long>(runs), first * 1e3);
        state.session().activeService.get()->close();
        return 0;
    });
}

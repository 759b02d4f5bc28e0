// Times opening a repository in a window's state object: from the open call to the first published
// status and to the first history rows the window gets, against git's own status and first 64 log records run side
// by side; then a refresh cycle that finds nothing new, against the same reads run straight on the
// service, and checks that such a cycle notifies nobody of a status change; and the refresh's
// submodule read against `git submodule status`.
//
//   AppOpenBenchmark [--files=N] [--changed=C] [--commits=K] [--repo=FOLDER] [--runs=R]
//
// Without --repo the repository is built in a temporary folder and removed afterwards; with it the
// folder is reused when it holds a repository built earlier for the same sizes.

#include "Concurrency/TaskGroup.h"
#include "Git/GitRunner.h"
#include "History/HistoryLogStreamer.h"
#include "Repository/GitRepositoryService.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "Store/BrindlemoorStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "BenchmarkStates.h"
#include "BenchmarkSupport.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

using namespace brindlemoor;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::median;
using brindlemoor::benchmarks::waitFor;
using brindlemoor::benchmarks::gitHistoryFirstPageSeconds;
using brindlemoor::benchmarks::historyFirstPage;

namespace {

// Name of the file inside .git that records the sizes a benchmark repository was built for.
// builtFor compares it, and main takes its presence as leave to delete and rebuild the folder.
const char *const kMarkerName = "brindlemoor-benchmark-open";

// Spreads the files over nested folders of a hundred each: file 1234 becomes
// src/d001/s2/file001234.txt, from 1234 / 1000 = 1 and (1234 / 100) % 10 = 2. The import and the
// later edits both go through here, so an index names the same file in each.
QString filePath(qint64 i)
{
    return QStringLiteral("src/d%1/s%2/file%3.txt")
        .arg(i / 1000, 3, 10, QLatin1Char('0'))
        .arg((i / 100) % 10)
        .arg(i, 6, 10, QLatin1Char('0'));
}

// One commit with every file, then a line of history commits on top of it (one small file each),
// written by fast-import; then the files checked out, a commit-graph written and `changed` files
// edited.
void buildRepository(const QString &repo, qint64 files, qint64 changed, qint64 commits)
{
    std::fprintf(stderr, "building %lld files, %lld commits in %s\n", static_cast<long long>(files),
                 static_cast<long long>(commits), qPrintable(repo));
    // Git is started inside this folder, so it has to exist before init. The branch is named main
    // because the import stream writes refs/heads/main, and the later reset needs HEAD to point at
    // it.
    QDir().mkpath(repo);
    benchmarks::runGit(repo, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                              QStringLiteral("main")});
    // The stream lies under .git, so it is no untracked file of the repository while it exists.
    const QString streamPath = repo + QStringLiteral("/.git/import-stream");
    {
        // The inner scope closes and thereby flushes the file before it is opened again for
        // reading below.
        QFile stream(streamPath);
        if (!stream.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the import stream");
        // Writes one commit's head. The data length is the message's exact byte count, so "base"
        // gives 4. Commits lie 60 seconds apart, so date order and commit order agree. No parent
        // is named: within one import each commit follows the previous one on the same branch.
        const auto commitHeader = [&](qint64 n, const QByteArray &message) {
            stream.write("commit refs/heads/main\ncommitter Benchmark <benchmark@example.invalid> "
                         + QByteArray::number(1'600'000'000 + n * 60) + " +0000\ndata "
                         + QByteArray::number(message.size()) + "\n" + message + "\n");
        };
        commitHeader(0, "base");
        for (qint64 i = 0; i < files; ++i) {
            const QByteArray content = "line " + QByteArray::number(i) + '\n';
            stream.write("M 100644 inline " + filePath(i).toUtf8() + "\ndata " + QByteArray::number(content.size())
                         + "\n" + content + "\n");
        }
        stream.write("\n");
        // Starts at 1 because the base commit counts as one of the commits, so 2000 commits are
        // the base and 1999 changes, and a count of 1 leaves only the base.
        for (qint64 n = 1; n < commits; ++n) {
            const QByteArray message = "change " + QByteArray::number(n);
            commitHeader(n, message);
            const QByteArray content = QByteArray::number(n) + '\n';
            stream.write("M 100644 inline history.txt\ndata " + QByteArray::number(content.size()) + "\n" + content
                         + "\n\n");
        }
    }
    QFile stream(streamPath);
    if (!stream.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the import stream");
    benchmarks::runGit(repo, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream.readAll());
    stream.close();
    QFile::remove(streamPath);
    // fast-import writes objects and refs only. The reset fills the index and the working folder
    // from HEAD, and without it every file would show as deleted.
    benchmarks::runGit(repo, {QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet")});
    benchmarks::runGit(repo, {QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable")});
    for (qint64 i = 0; i < changed; ++i) {
        // Spreads the edits evenly over the tree: with 2000 files and 400 changes the indexes are
        // 0, 5, 10 and so on. As i stays below changed, the index stays below files.
        const qint64 index = (i * files) / std::max<qint64>(changed, 1);
        QFile file(repo + QLatin1Char('/') + filePath(index));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot change a file");
        file.write("changed\n");
    }
    // Written last, so a build that threw on the way leaves no marker and its half-made repository
    // is not taken for a finished one.
    QFile marker(repo + QStringLiteral("/.git/") + QLatin1String(kMarkerName));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the marker");
    marker.write(QByteArray::number(files) + ' ' + QByteArray::number(changed) + ' ' + QByteArray::number(commits));
}

// Compares the marker's whole text, such as "2000 400 2000", so a difference in one size is enough
// to refuse reuse. A missing or unreadable marker gives false too.
bool builtFor(const QString &repo, qint64 files, qint64 changed, qint64 commits)
{
    QFile marker(repo + QStringLiteral("/.git/") + QLatin1String(kMarkerName));
    return marker.open(QIODevice::ReadOnly)
        && marker.readAll()
        == QByteArray::number(files) + ' ' + QByteArray::number(changed) + ' ' + QByteArray::number(commits);
}

// Times the whole child process, from its start until its output has been read and it has exited.
// runGit throws when git fails, so a failed call cannot pass for a fast one.
double gitStatusSeconds(const QString &repo)
{
    QElapsedTimer timer;
    timer.start();
    benchmarks::runGit(repo, {QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"),
                              QStringLiteral("-z"), QStringLiteral("--untracked-files=all")});
    return double(timer.nsecsElapsed()) / 1e9;
}

// The nine reads of a refresh, straight on the service.
void readLikeARefresh(const GitRepositoryService &service)
{
    // The tasks hold the service by reference, so it must outlive the wait at the end. One group
    // for all the reads makes the caller's time that of the set, not the sum of single reads.
    TaskGroup group;
    group.spawn([&](const CancellationToken &t) { (void)service.status().status(false, t); });
    group.spawn([&](const CancellationToken &t) { (void)service.status().commitCount(QStringLiteral("HEAD"), t); });
    group.spawn([&](const CancellationToken &t) { (void)service.worktrees().listWorktrees(t); });
    group.spawn([&](const CancellationToken &t) { (void)service.branches().listBranches(t); });
    group.spawn([&](const CancellationToken &t) { (void)service.tags().listTags(t); });
    group.spawn([&](const CancellationToken &t) { (void)service.stashes().listStashes(t); });
    group.spawn([&](const CancellationToken &t) { (void)service.remotes().listRemotes(t); });
    group.spawn([&](const CancellationToken &t) { (void)service.reads().listSubmodules(t); });
    group.spawn([&](const CancellationToken &t) { (void)service.identity().readUserIdentity(t); });
    group.wait();
}

} // namespace

int main(int argc, char **argv)
{
    // Comes first because it changes environment variables that the git processes started later
    // inherit.
    benchmarks::prepareBenchmarkProcess();
    qint64 files = 2000;
    qint64 changed = 400;
    qint64 commits = 2000;
    qint64 runs = 3;
    std::string repoOption;
    if (!BenchmarkOptions()
             .add("--files", files, 1)
             .add("--changed", changed, 0)
             .add("--commits", commits, 1)
             .add("--runs", runs, 1)
             .add("--repo", repoOption)
             .parse(argc, argv))
        return 2;
    // Built after parsing, so Qt sees the arguments that are left once the benchmark's own options
    // have been taken out.
    QCoreApplication application(argc, argv);

    // Holds the states' stores and defaults file even when --repo names the repository. It is
    // removed as main returns, also after an error, because runProgram catches the exception.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    return benchmarks::runProgram("AppOpenBenchmark", [&](QString &, QString &) {
        int exitCode = 0;
        QString repo = repoOption.empty() ? scratch.filePath(QStringLiteral("repo"))
                                          : QDir(QString::fromStdString(repoOption)).absolutePath();
        if (!builtFor(repo, files, changed, commits)) {
            // Hidden entries count, since a folder holding nothing but .git would otherwise look
            // empty and be built over.
            if (QDir(repo).exists() && !QDir(repo).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (!QFileInfo::exists(repo + QStringLiteral("/.git/") + QLatin1String(kMarkerName)))
                    throw std::runtime_error(repoOption + " is not empty and holds no benchmark repository");
                // Reached only when the marker is there, so the folder was built by this benchmark
                // for other sizes. A non-empty folder without the marker has thrown above and is
                // left as it was.
                QDir(repo).removeRecursively();
            }
            buildRepository(repo, files, changed, commits);
        }

        const benchmarks::BenchmarkStateSetups stateSetup(scratch.path());

        // Settles the index and the caches for both sides.
        (void)gitStatusSeconds(repo);
        (void)gitHistoryFirstPageSeconds(repo, false);

        // Each list gets one entry per run and is reduced to its median at the end, so a single
        // slow run does not decide the ratios.
        std::vector<double> statusTimes, pageTimes, gitTimes, refreshTimes, readTimes, submoduleTimes, gitSubmoduleTimes;
        // Both counters live outside the loop and add up over all runs, so one notification in one
        // run is enough to fail the program.
        int statusNotifications = 0;
        int sidebarCalls = 0;
        for (qint64 run = 0; run < runs; ++run) {
            // Each run has a new state object with its own store folder, store-0, store-1 and so
            // on, so nothing an earlier run stored speeds up the next opening.
            AppState state(stateSetup(QStringLiteral("store-%1").arg(run)));
            benchmarks::waitForStartup(state);

            // Started only after start-up has finished, just before the open call, so the state's
            // own start is not counted.
            QElapsedTimer timer;
            std::optional<double> statusAt;
            std::optional<double> pageAt;
            QObject::connect(&state.session(), &TrackedObject::changed, &state, [&](int key) {
                if (key == int(SessionKey::status) && !statusAt)
                    statusAt = double(timer.nsecsElapsed()) / 1e9;
            });
            // The window's own first rows, as its list gets them.
            QObject::connect(&state.history(), &TrackedObject::changed, &state, [&](int key) {
                // The rows may be announced while still empty. Only the first change that finds
                // rows sets the time, and later ones leave it alone.
                if (key == int(HistoryKey::historyRows) && !pageAt && !state.history().historyRows->isEmpty())
                    pageAt = double(timer.nsecsElapsed()) / 1e9;
            });
            bool opened = false;
            timer.start();
            state.session().openRepository(repo, true, [&] { opened = true; });
            // The status is checked after the wait instead of in it: by the time the repository is
            // open and rows are there, it must have been published already.
            if (!waitFor([&] { return opened && pageAt; }) || !statusAt)
                throw std::runtime_error("the repository did not open");
            statusTimes.push_back(*statusAt);
            pageTimes.push_back(*pageAt);

            // git's two side by side, as the window runs its reads.
            auto gitPage = std::async(std::launch::async, [&] { return gitHistoryFirstPageSeconds(repo, false); });
            // Runs on this thread while the history read runs on another. The slower of the two
            // counts: 12 ms for status and 9 ms for the page give 12 ms. get also passes on an
            // exception from the other thread.
            const double gitStatus = gitStatusSeconds(repo);
            gitTimes.push_back(std::max(gitStatus, gitPage.get()));

            // A refresh that finds nothing new.
            QObject::disconnect(&state.session(), &TrackedObject::changed, &state, nullptr);
            // The opening's handlers refer to variables of this run that are destroyed before the
            // state is, so they must be gone by then.
            QObject::disconnect(&state.history(), &TrackedObject::changed, &state, nullptr);
            // The status, and the lists the sidebar shows.
            QObject::connect(&state.session(), &TrackedObject::changed, &state, [&](int key) {
                if (key == int(SessionKey::status))
                    ++statusNotifications;
                else if (QList<int>{int(SessionKey::worktrees), int(SessionKey::branches), int(SessionKey::tags),
                                    int(SessionKey::stashes), int(SessionKey::remotes), int(SessionKey::submodules)}
                             .contains(key))
                    ++sidebarCalls;
            });
            bool refreshed = false;
            timer.start();
            state.session().refreshWorkingCopyAndRefs([&] { refreshed = true; });
            if (!waitFor([&] { return refreshed; }))
                throw std::runtime_error("the refresh did not end");
            refreshTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
            // The same kinds of read without the state object around them, so the ratio shows what
            // the state adds to a refresh.
            timer.start();
            readLikeARefresh(*state.session().activeService.get());
            readTimes.push_back(double(timer.nsecsElapsed()) / 1e9);

            // The refresh's submodule read, against the shell script it does not run here.
            timer.start();
            (void)state.session().activeService.get()->reads().listSubmodules();
            submoduleTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
            timer.start();
            (void)benchmarks::runGit(repo, {QStringLiteral("submodule"), QStringLiteral("status")});
            gitSubmoduleTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
        }

        // Ratios are taken between medians, not per run: a status of 30 ms against 20 ms for git
        // prints 1.500.
        const double git = median(gitTimes);
        const double status = median(statusTimes);
        const double page = median(pageTimes);
        const double refresh = median(refreshTimes);
        const double reads = median(readTimes);
        std::printf("RATIO AppOpen firstStatus/git %.3f firstPage/git %.3f (%lld files, %lld changed, %lld commits: "
                    "status %.1f ms, first page %.1f ms, slower of git status and git's first page %.1f ms)\n",
                    status / git, page / git, static_cast<long long>(files), static_cast<long long>(changed),
                    static_cast<long long>(commits), status * 1e3, page * 1e3, git * 1e3);
        std::printf("RATIO AppOpen quietRefresh/reads %.3f (refresh %.1f ms, its reads %.1f ms; status notifications "
                    "%d, sidebar calls %d)\n",
                    refresh / reads, refresh * 1e3, reads * 1e3, statusNotifications, sidebarCalls);
        const double submodules = median(submoduleTimes);
        const double gitSubmodules = median(gitSubmoduleTimes);
        std::printf("RATIO AppOpen submodules/gitSubmoduleStatus %.3f (the refresh's submodule read %.2f ms, "
                    "git submodule status %.1f ms)\n",
                    submodules / gitSubmodules, submodules * 1e3, gitSubmodules * 1e3);
        // Only notifications turn the exit code to 1 here. The ratios are printed for the reader
        // and fail nothing, however high they are.
        if (statusNotifications != 0 || sidebarCalls != 0) {
            std::fprintf(stderr, "AppOpenBenchmark: a refresh that found nothing new notified its views\n");
            exitCode = 1;
        }
        return exitCode;
    });
}

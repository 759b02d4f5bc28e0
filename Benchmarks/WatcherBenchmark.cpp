// Times how long the repository watcher takes to set up its inotify watches over a worktree of many
// folders, against a plain walk that only lists the same folders.
//
//   WatcherBenchmark [--folders=N] [benchmark options]
//
// The worktree is built in a temporary folder and removed afterwards.

#include "Watcher/FSEventsWatcher.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::timeTogether;
using brindlemoor::benchmarks::prepareBenchmarkProcess;
using brindlemoor::benchmarks::runProgram;

namespace {

// Groups of a hundred folders, each holding one file, like a source tree.
void buildWorktree(const QString &root, int folders)
{
    std::fprintf(stderr, "building %d folders in %s\n", folders, qPrintable(root));
    QDir().mkpath(root);
    // Creates the .git folder whose path the watcher is given later.
    brindlemoor::benchmarks::runGit(root, {QStringLiteral("init"), QStringLiteral("--quiet")});
    for (int i = 0; i < folders; ++i) {
        // The group number is padded to four digits and the folder number is not: i = 250 gives
        // src/g0002/f50.
        const QString folder = QStringLiteral("%1/src/g%2/f%3").arg(root).arg(i / 100, 4, 10, QLatin1Char('0')).arg(i % 100);
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot create " + folder.toStdString());
        QFile file(folder + QStringLiteral("/file.txt"));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write in " + folder.toStdString());
        file.write("x\n");
    }
}

// Lists every folder below `root`; returns how many there are.
int walkFolders(const QByteArray &root)
{
    int count = 0;
    // An explicit stack instead of recursion: each folder is closed before the next is taken, so
    // only one is open at a time however deep the tree goes.
    std::vector<QByteArray> stack{root};
    while (!stack.empty()) {
        // Moved out before pop_back, which destroys the element.
        const QByteArray path = std::move(stack.back());
        stack.pop_back();
        // Counted before opening, so the total includes root itself and folders that cannot be
        // opened.
        ++count;
        DIR *dir = ::opendir(path.constData());
        if (!dir)
            continue;
        while (const dirent *entry = ::readdir(dir)) {
            // The entry's own type saves a stat call for each name. Without skipping the dot
            // entries the walk would keep pushing the same folder and its parent.
            if (entry->d_type == DT_DIR && std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                stack.push_back(path + '/' + entry->d_name);
        }
        ::closedir(dir);
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchmarkProcess();

    int folders = 2000;
    if (!BenchmarkOptions().add("--folders", folders, 1).parse(argc, argv))
        return 2;

    return runProgram("WatcherBenchmark", [&](QString &temporaryRoot, QString &) {
        QByteArray templ = QDir::tempPath().toLocal8Bit() + "/brindlemoor-watcher-benchmark-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs the array's writable buffer, and templ
        // then holds the real name.
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("cannot create a temporary folder");
        // Handed to the caller's variable before anything is built, so the folder is already known
        // there if a later step throws.
        temporaryRoot = QString::fromLocal8Bit(templ);
        const QString worktree = temporaryRoot + QStringLiteral("/repo");
        buildWorktree(worktree, folders);
        const QByteArray worktreeBytes = QFile::encodeName(worktree);
        // The report prints this total and not the requested number, since the walk also meets
        // root, src, the group folders and those inside .git.
        const int total = walkFolders(worktreeBytes);

        const auto startWatcher = [&](benchmark::State &state) {
            // One watcher serves all iterations of a run and is created before the loop, so its
            // construction is not timed. The callback does nothing.
            const auto watcher = brindlemoor::FSEventsWatcher::create(worktree, worktree + QStringLiteral("/.git"),
                                                                      std::nullopt, 0.25, 1.5, [] {});
            for (auto _ : state) {
                watcher->start();
                // Only start() is on the clock. The check and stop() run while it is paused, and
                // stop() has to come before the next start() so that each iteration begins with a
                // stopped watcher.
                state.PauseTiming();
                if (!watcher->isWatching())
                    state.SkipWithError("the watcher did not start");
                watcher->stop();
                state.ResumeTiming();
            }
        };
        // The walk is passed first, so its time is the first of the returned pair, which the
        // report below relies on.
        const auto seconds = timeTogether({"WalkFolders", [&](benchmark::State &state) {
                                               for (auto _ : state)
                                                   benchmark::DoNotOptimize(walkFolders(worktreeBytes));
                                           }},
                                          {"FSEventsWatcher::start", startWatcher});
        // Nothing is printed without both times, and a zero walk time would make the division
        // meaningless. A start of 30 ms against a walk of 10 ms prints 3.00.
        if (seconds && seconds->first > 0) {
            const auto [walkSeconds, startSeconds] = *seconds;
            std::printf("RATIO Watcher start/walk %.2f (%d folders: start %.2f ms, walk %.2f ms)\n",
                        startSeconds / walkSeconds, total, startSeconds * 1e3, walkSeconds * 1e3);
        }
        return 0;
    });
}

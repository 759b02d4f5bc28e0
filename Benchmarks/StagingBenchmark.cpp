// Times staging a long list of changed files as the program stages a list, against "git add -A" of
// the same working copy (whose every change is in the list), in alternating rounds that each start
// from the index of the last commit; and unstaging that list again as the program unstages one,
// against "git reset" of the whole index, from the index with every change staged.
//
//   StagingBenchmark [--files=N] [--repo=FOLDER] [--rounds=R]
//
// Without --repo the repository is built in a temporary folder and removed afterwards; with it the
// folder is reused when it holds a repository built earlier for the same N.

#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "Platform/PathBytes.h"
#include "Repository/PathListStaging.h"

#include <QDir>

#include "BenchmarkSupport.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

using namespace brindlemoor;
using namespace brindlemoor::benchmarks;

namespace {

QStringList splitPaths(const QByteArray &listing)
{
    QStringList paths;
    for (const QByteArray &path : listing.split('\0')) {
        if (!path.isEmpty())
            paths.append(decodePathBytes(path));
    }
    return paths;
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchmarkProcess();
    qint64 files = 2000;
    qint64 rounds = 5;
    std::string repoOption;
    if (!BenchmarkOptions().add("--files", files, 2).add("--rounds", rounds, 1).add("--repo", repoOption).parse(argc, argv))
        return 2;

    return runProgram("StagingBenchmark", [&](QString &temporaryRoot, QString &) {
        const QString repo = prepareBenchmarkRepository(
            repoOption, "brindlemoor-staging", files, changedFilesMarkerName,
            [&](const QString &folder) { buildChangedFilesRepository(folder, files); }, temporaryRoot);
        const auto runner = std::make_shared<GitRunner>(nullptr);
        const RepositoryContext context = RepositoryContext::resolve(repo, *runner);
        const auto reset = [&] { runGit(repo, {QStringLiteral("reset"), QStringLiteral("--quiet")}); };
        reset();
        const QStringList paths = splitPaths(runGit(
            repo, {QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("-m"), QStringLiteral("-o"),
                   QStringLiteral("--exclude-standard")}));
        const auto stagedCount = [&] {
            return splitPaths(runGit(repo, {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only"),
                                            QStringLiteral("-z")}))
                .size();
        };

        // Both stage the whole list, or the comparison says nothing.
        PathListStaging::stageList(*runner, context, paths);
        const qsizetype ours = stagedCount();
        reset();
        runGit(repo, {QStringLiteral("add"), QStringLiteral("-A")});
        if (ours != paths.size() || stagedCount() != paths.size())
            throw std::runtime_error("staging the list and git add -A staged different files");

        PairedTimes times;
        registerPaired(
            "Staging", times,
            [&] {
                reset();
                return secondsOf([&] { runGit(repo, {QStringLiteral("add"), QStringLiteral("-A")}); });
            },
            [&] {
                reset();
                const double seconds = secondsOf([&] { PathListStaging::stageList(*runner, context, paths); });
                return std::pair{seconds, seconds};
            },
            int(rounds));
        PairedTimes unstaging;
        const auto stageAll = [&] { runGit(repo, {QStringLiteral("add"), QStringLiteral("-A")}); };
        registerPaired(
            "Unstaging", unstaging,
            [&] {
                stageAll();
                return secondsOf(reset);
            },
            [&] {
                stageAll();
                const double seconds =
                    secondsOf([&] { PathListStaging::unstageList(*runner, context, paths, true); });
                return std::pair{seconds, seconds};
            },
            int(rounds));
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        stageAll();
        PathListStaging::unstageList(*runner, context, paths, true);
        if (stagedCount() != 0)
            throw std::runtime_error("unstaging the list left files staged");
        reset();

        std::printf("RATIO Staging list/addAll %.3f (target <= 1.2; %lld changed files: the list staged in %.1f ms, "
                    "git add -A %.1f ms; medians of %zu rounds)\n",
                    times.ratio(), static_cast<long long>(paths.size()), median(times.ours) * 1e3,
                    median(times.git) * 1e3, times.git.size());
        std::printf("RATIO Staging unstage-list/reset %.3f (the list unstaged in %.1f ms, git reset %.1f ms)\n",
                    unstaging.ratio(), median(unstaging.ours) * 1e3, median(unstaging.git) * 1e3);
        return 0;
    });
}

// Times `git status --porcelain=v2 -z` on a working copy with many changed and untracked files
// against GitStatusParser::parse on what git printed; parsing should cost a small part of git's time.
//
//   StatusParseBenchmark [--files=N] [--repo=FOLDER] [benchmark options]
//
// Without --repo the repository is built in a temporary folder and removed afterwards; with it the
// folder is reused when it holds a repository built earlier for the same N.

#include "Git/GitStatusParser.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::timeTogether;
using brindlemoor::benchmarks::prepareBenchmarkProcess;
using brindlemoor::benchmarks::runProgram;
using brindlemoor::benchmarks::prepareBenchmarkRepository;
using brindlemoor::benchmarks::runGit;

namespace {

using brindlemoor::GitStatusParser::parse;

const char *const kMarkerName = brindlemoor::benchmarks::changedFilesMarkerName;

const QStringList kStatusArguments{QStringLiteral("status"), QStringLiteral("--porcelain=v2"),
                                   QStringLiteral("--branch"), QStringLiteral("--untracked-files=all"),
                                   QStringLiteral("-z")};

} // namespace

int main(int argc, char **argv)
{
    prepareBenchmarkProcess();

    qint64 files = 2000;
    std::string repoOption;
    if (!BenchmarkOptions().add("--files", files, 2).add("--repo", repoOption).parse(argc, argv))
        return 2;

    QString repo;
    return runProgram("StatusParseBenchmark", [&](QString &temporaryRoot, QString &) {
        repo = prepareBenchmarkRepository(repoOption, "brindlemoor-status-benchmark", files, kMarkerName,
                                          [&](const QString &folder) { brindlemoor::benchmarks::buildChangedFilesRepository(folder, files); },
                                          temporaryRoot);

        // The first runs settle the index; only later ones are timed.
        runGit(repo, kStatusArguments);
        const QByteArray output = runGit(repo, kStatusArguments);
        const qint64 entries = parse(output).entries.size();
        if (entries != files) {
            std::fprintf(stderr, "parsed %lld entries where the repository has %lld changed files\n",
                         static_cast<long long>(entries), static_cast<long long>(files));
            return 1;
        }

        const auto seconds = timeTogether({"GitStatus", [&](benchmark::State &state) {
                                               for (auto _ : state)
                                                   benchmark::DoNotOptimize(runGit(repo, kStatusArguments));
                                           }},
                                          {"GitStatusParser::parse", [&](benchmark::State &state) {
                                               for (auto _ : state)
                                                   benchmark::DoNotOptimize(parse(output));
                                               state.SetBytesProcessed(state.iterations() * output.size());
                                           }});
        if (seconds && seconds->first > 0) {
            const auto [gitSeconds, parseSeconds] = *seconds;
            std::printf("RATIO StatusParse parse/git %.4f (%lld files, %.1f MB: parse %.2f ms, git %.2f ms)\n",
                        parseSeconds / gitSeconds, static_cast<long long>(files), double(output.size()) / 1e6,
                        parseSeconds * 1e3, gitSeconds * 1e3);
        }
        return 0;
    });
}

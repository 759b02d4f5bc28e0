// Fuzzy matching of typed queries against many repository paths, as the palette and the searches
// score every entry on each keystroke: entries are prepared once, each query once per keystroke. The
// target is under 10 ms per query on one core.
//
//   FuzzyMatchBenchmark [--paths=N] [benchmark options]
//
// Each entry has the file name as title and the whole path as subtitle (default N: 100000).

#include "Text/FuzzyMatcher.h"

#include <QString>
#include <QStringList>

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::RecordingReporter;

namespace {

namespace Matcher = brindlemoor::FuzzyMatcher;

// Upper limit for one query over all paths; the slowest query is measured against it.
constexpr double kTargetMilliseconds = 10;

const char *const kFolders[] = {"Sources", "Tests", "Benchmarks", "Docs", "Resources", "scripts", "vendor"};
const char *const kModules[] = {"Core", "App", "Diff", "Text", "History", "Hosting", "Safety", "Undo",
                                "Settings", "Platform", "Rewrite", "Credentials", "Repository", "Git"};
const char *const kWords[] = {"Diff",   "Parser", "View",    "Model", "Highlighter", "Fuzzy",  "Matcher",
                              "Status", "Branch", "Remote",  "Stash", "Commit",      "Graph",  "Lane",
                              "Blame",  "Search", "Options", "Image", "Loader",      "Token",  "Lexer"};
const char *const kExtensions[] = {".cpp", ".h", ".swift", ".md", ".json", ".py", ".ts"};

// Advances the caller's state and picks an item from it. The multiplication wraps at 32 bits by
// design, and the shift drops the low bits, which repeat soonest in such a generator. From state 7
// the next state is 1025555898, shifted 4006077, which picks index 5 of seven items.
template <typename T, size_t N>
const T &pick(const T (&items)[N], quint32 &state)
{
    state = state * 1664525u + 1013904223u;
    return items[(state >> 8) % N];
}

// Builds paths of three folders and a file name. The index in the file name keeps every path
// unique, while the number on the third folder repeats after 97 paths: index 100 gives folder
// number 3 and a file name with 100.
QStringList makePaths(qint64 count)
{
    QStringList paths;
    paths.reserve(count);
    // The state starts afresh in each call, so repeated calls give the same list.
    quint32 state = 7;
    for (qint64 i = 0; i < count; ++i) {
        QString path = QString::fromLatin1(pick(kFolders, state)) + QLatin1Char('/') +
                       QString::fromLatin1(pick(kModules, state)) + QLatin1Char('/') +
                       QString::fromLatin1(pick(kModules, state)).toLower() + QString::number(i % 97) + QLatin1Char('/') +
                       QString::fromLatin1(pick(kWords, state)) + QString::fromLatin1(pick(kWords, state)) +
                       QString::number(i) + QString::fromLatin1(pick(kExtensions, state));
        paths.append(std::move(path));
    }
    return paths;
}

// Benchmark names are made from these texts and timings are looked up by name, so each query must
// be distinct.
const char *const kQueries[] = {"diffpars", "src view model", "hilite", "fzmatch", "readme", "stash commit 12"};

} // namespace

int main(int argc, char **argv)
{
    qint64 count = 100000;
    if (!BenchmarkOptions().add("--paths", count, 1).parse(argc, argv))
        return 2;

    // Prepared before any timing starts and shared by all the benchmarks, which hold a reference
    // to it.
    Matcher::PreparedEntries entries;
    entries.reserve(count);
    // The title is what follows the last slash: in Docs/Git/app5/LaneView5.md the slash is at 13,
    // so the title starts at 14 with LaneView5.md.
    for (const QString &path : makePaths(count))
        entries.append(QStringView(path).sliced(path.lastIndexOf(QLatin1Char('/')) + 1), path);

    std::vector<std::string> names;
    for (const char *query : kQueries) {
        const std::string name = std::string("query:") + query;
        names.push_back(name);
        // The query pointer is captured by value because the loop variable is gone when the
        // benchmark runs; the literal it points to lives as long as the program.
        benchmark::RegisterBenchmark(name.c_str(), [&entries, query](benchmark::State &state) {
            const QString text = QString::fromLatin1(query);
            qint64 matches = 0;
            for (auto _ : state) {
                // Preparing the query belongs inside the timed loop, since each keystroke pays for
                // it; only the conversion to QString stays outside.
                const Matcher::PreparedQuery prepared(text);
                for (qsizetype i = 0; i < entries.size(); ++i) {
                    if (entries.score(prepared, i))
                        ++matches;
                }
            }
            // The count adds up over all iterations, so it is divided back to matches per query:
            // 1500 after three iterations is 500.
            state.counters["matches"] = double(matches) / double(state.iterations());
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    double total = 0;
    double slowest = 0;
    for (const std::string &name : names) {
        const auto seconds = reporter.secondsPerIteration(name);
        // One missing timing fails the whole run, since a mean and a slowest taken over fewer
        // queries would not be comparable.
        if (!seconds) {
            std::fprintf(stderr, "FuzzyMatchBenchmark: no timing for %s\n", name.c_str());
            return 1;
        }
        total += *seconds;
        slowest = std::max(slowest, *seconds);
    }
    const double meanMilliseconds = total / double(names.size()) * 1e3;
    // The slowest query decides, not the mean: 0.004 s is 4 ms, which against 10 ms prints 0.400.
    std::printf("RATIO FuzzyMatch slowest/target %.3f (%lld paths: mean %.2f ms, slowest %.2f ms per query; "
                "target %.0f ms)\n",
                slowest * 1e3 / kTargetMilliseconds, static_cast<long long>(count), meanMilliseconds, slowest * 1e3,
                kTargetMilliseconds);
    return 0;
}

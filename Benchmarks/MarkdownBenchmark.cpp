// The converter of pull-request descriptions and comments to styled spans, which runs on the GUI
// thread once per card: on nested emphasis ("*a " again and again, then " a*" as often) and on flat
// text (short emphasis, strong emphasis, code spans and links side by side), at sizes doubling from
// 64 KB up to the given one, past the length the window parses.
//
//   MarkdownBenchmark [--megabytes=X] [benchmark options]
//
// Prints the cost per MB (of characters) at each size, and for each shape the ratio of the cost per
// MB at the largest size to that at the smallest, which stays near 1 while the converter is linear
// (default X: 1).

#include "Hosting/MarkdownText.h"

#include "BenchmarkSupport.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::RecordingReporter;

namespace {

namespace Markdown = brindlemoor::MarkdownText;

constexpr qsizetype kMegabyte = 1024 * 1024;
constexpr qsizetype kSmallest = 64 * 1024;

QString nested(qsizetype size)
{
    const qsizetype pairs = size / 6;
    return QStringLiteral("*a ").repeated(pairs) + QStringLiteral(" a*").repeated(pairs);
}

QString flat(qsizetype size)
{
    const QString piece = QStringLiteral("*a* **b** `c` [d](https://x.example/d) _e_ f\n");
    return piece.repeated(size / piece.size() + 1).left(size);
}

struct Shape {
    const char *name;
    QString (*make)(qsizetype size);
};

} // namespace

int main(int argc, char **argv)
{
    double megabytes = 1;
    if (!BenchmarkOptions().addPositive("--megabytes", megabytes).parse(argc, argv))
        return 2;
    const auto largest = std::max(kSmallest, static_cast<qsizetype>(megabytes * double(kMegabyte)));
    std::vector<qsizetype> sizes;
    for (qsizetype size = kSmallest; size < largest; size *= 2)
        sizes.push_back(size);
    sizes.push_back(largest);

    const Shape shapes[] = {{"nested", nested}, {"flat", flat}};
    std::vector<QString> texts;
    texts.reserve(std::size(shapes) * sizes.size());
    std::vector<std::string> names;
    for (const Shape &shape : shapes) {
        for (const qsizetype size : sizes) {
            texts.push_back(shape.make(size));
            names.push_back(std::string(shape.name) + "/" + std::to_string(size));
            const QString &text = texts.back();
            benchmark::RegisterBenchmark(names.back().c_str(), [&text](benchmark::State &state) {
                qsizetype spans = 0;
                for (auto _ : state)
                    spans += Markdown::attributed(text, text.size()).size();
                benchmark::DoNotOptimize(spans);
            })->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::size_t index = 0;
    for (const Shape &shape : shapes) {
        std::string perSize;
        double first = 0;
        double last = 0;
        for (const qsizetype size : sizes) {
            const auto seconds = reporter.secondsPerIteration(names[index++]);
            if (!seconds) {
                std::fprintf(stderr, "MarkdownBenchmark: no timing for %s/%lld\n", shape.name,
                             static_cast<long long>(size));
                return 1;
            }
            const double msPerMegabyte = *seconds * 1e3 * double(kMegabyte) / double(size);
            if (first == 0)
                first = msPerMegabyte;
            last = msPerMegabyte;
            perSize += " " + std::to_string(size / 1024) + "KB:" + std::to_string(msPerMegabyte).substr(0, 6);
        }
        std::printf("RATIO Markdown %s largest/smallest %.3f (ms per MB at each size:%s)\n", shape.name, last / first,
                    perSize.c_str());
    }
    return 0;
}

// The unified diff view on very large diffs: the first painted screen after a parsed document
// arrives against the parse itself, one screen far down against one near the top, and the memory the
// view keeps beside the document.
//
//   DiffViewBenchmark [--lines=N] [--files=N] [benchmark options]

#include "BenchmarkSupport.h"
#include "Diff/DiffParser.h"
#include "DiffViews/CoreTextDiffView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using brindlemoor::CoreTextDiffView;
using brindlemoor::DiffDocument;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::median;
using brindlemoor::benchmarks::OffscreenApplication;
using brindlemoor::benchmarks::RecordingReporter;
using brindlemoor::benchmarks::registerScreenRounds;
using brindlemoor::benchmarks::ScreenTimes;

// One file of `lines` diff lines: hunks of 40 lines, half of them changed in facing pairs.
QByteArray oneFileDiff(qint64 lines)
{
    QByteArray diff = "diff --git a/src/big.cpp b/src/big.cpp\nindex 1234567..89abcde 100644\n--- a/src/big.cpp\n"
                      "+++ b/src/big.cpp\n";
    // Forty-eight bytes a line is more than the text needs: with seven-digit numbers the longest
    // line, the hunk header, takes 41 bytes, so the buffer need not grow in the loop.
    diff.reserve(lines * 48);
    // The four file header lines above already count towards the total.
    qint64 written = 4;
    qint64 oldLine = 1;
    // Hunks are added whole, so the result can pass the requested size by up to 40 lines: 1000
    // gives 25 hunks and 4 + 25 * 41 = 1029 lines.
    while (written < lines) {
        // Each side spans 30 lines: 10 kept, 10 changed and 10 kept again. Additions equal
        // removals, so both sides start at the same number. The counts here must follow the loops
        // below.
        diff += "@@ -" + QByteArray::number(oldLine) + ",30 +" + QByteArray::number(oldLine) + ",30 @@ void run()\n";
        for (int k = 0; k < 10; ++k)
            diff += "     int keep" + QByteArray::number(oldLine + k) + " = step(a, b);\n";
        for (int k = 0; k < 10; ++k)
            diff += "-    int value" + QByteArray::number(oldLine + k) + " = old(a, b);\n";
        // Reuses the numbers of the removed lines, so each removal has an addition for the same
        // name.
        for (int k = 0; k < 10; ++k)
            diff += "+    int value" + QByteArray::number(oldLine + k) + " = fresh(a, c);\n";
        for (int k = 0; k < 10; ++k)
            diff += "     int tail" + QByteArray::number(oldLine + k) + " = step(b, a);\n";
        written += 41;
        oldLine += 100;
    }
    return diff;
}

// Stresses the cost per file instead of per line: each file is nine diff lines with one changed
// pair, so 20000 files give 180000 lines.
QByteArray manyFilesDiff(qint64 files)
{
    QByteArray diff;
    diff.reserve(files * 260);
    for (qint64 f = 0; f < files; ++f) {
        // The file number keeps names unique while folders repeat after 100 files: 12345 becomes
        // src/dir45/file12345.c.
        const QByteArray name = "src/dir" + QByteArray::number(f % 100) + "/file" + QByteArray::number(f) + ".c";
        diff += "diff --git a/" + name + " b/" + name + "\nindex 1234567..89abcde 100644\n--- a/" + name + "\n+++ b/" +
                name + "\n@@ -1,3 +1,3 @@\n int a;\n-int b = 1;\n+int b = 2;\n int c;\n";
    }
    return diff;
}

// Paints synchronously into an image, so a timed call holds the whole paint and does not wait for
// the event loop.
void paintScreen(CoreTextDiffView &view, QImage &target)
{
    QPainter painter(&target);
    view.viewport()->render(&painter);
}

} // namespace

int main(int argc, char **argv)
{
    qint64 lines = 1000000;
    qint64 files = 20000;
    if (!BenchmarkOptions().add("--lines", lines, 1000).add("--files", files, 10).parse(argc, argv))
        return 2;
    // Qt needs the application object before the first widget is made.
    const OffscreenApplication<QApplication> application("DiffViewBenchmark");

    const QByteArray big = oneFileDiff(lines);
    const QByteArray wide = manyFilesDiff(files);
    // Parsed once here, outside the timed loops, so the view benchmarks measure only the view's
    // own work.
    const auto bigDocument = std::make_shared<const DiffDocument>(brindlemoor::DiffParser::parse(big));
    const auto wideDocument = std::make_shared<const DiffDocument>(brindlemoor::DiffParser::parse(wide));
    CoreTextDiffView view;
    view.resize(1000, 800);
    view.show();
    // Sized after the resize and show above, so the image matches the viewport that is painted.
    QImage screen(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);

    struct Input {
        const char *label;
        const QByteArray *bytes;
        std::shared_ptr<const DiffDocument> document;
    };
    // The benchmark bodies keep references to these elements and run only later, so the array and
    // the two byte arrays it points to must live until the benchmarks have run.
    const Input inputs[] = {{"one file", &big, bigDocument}, {"many files", &wide, wideDocument}};
    for (const Input &input : inputs) {
        const std::string label = input.label;
        benchmark::RegisterBenchmark(("parse " + label).c_str(), [&input](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(brindlemoor::DiffParser::parse(*input.bytes));
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        // The body must not use label, which is gone when the benchmark runs. Handing over the
        // document and painting it are timed together.
        benchmark::RegisterBenchmark(("first screen " + label).c_str(), [&](benchmark::State &state) {
            for (auto _ : state) {
                view.setDocument(input.document);
                paintScreen(view, screen);
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    // Nine tenths of the requested size, so row 900000 for a million lines; it stays inside the
    // diff, which is never shorter than requested.
    const qint64 deepLine = lines * 9 / 10;
    auto scrollTo = [&view](qint64 row) { view.verticalScrollBar()->setValue(int(view.rowTop(row))); };
    ScreenTimes screens;
    registerScreenRounds(
        "screens near the top and far down", screens, [&] { view.setDocument(bigDocument); },
        [&] { scrollTo(1000); }, [&] { scrollTo(deepLine); }, [&] { paintScreen(view, screen); });

    RecordingReporter reporter;
    // Everything above only registered work; the timings exist from here on.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const Input &input : inputs) {
        const std::string label = input.label;
        const auto parse = reporter.secondsPerIteration("parse " + label);
        const auto first = reporter.secondsPerIteration("first screen " + label);
        // A benchmark filter can leave either timing out, and then there is no ratio to print. A
        // parse of 100 ms and a first screen of 110 ms give 1.10.
        if (parse && first)
            std::printf("RATIO DiffView first-screen/parse (%s, %lld lines) %.2f (target <= 1.2)\n", input.label,
                        static_cast<long long>(input.document->lineCount()), *first / *parse);
        // The view still holds whatever document was shown last, so this one is set and painted
        // again before its memory is read.
        view.setDocument(input.document);
        paintScreen(view, screen);
        std::printf("RATIO DiffView view-memory/diff-bytes (%s) %.3f (target <= 1.0)\n", input.label,
                    double(view.retainedBytes()) / double(input.bytes->size()));
    }
    if (!screens.near.empty() && !screens.far.empty())
        std::printf("RATIO DiffView screen-at-%lld/screen-at-1000 %.2f (medians of %zu rounds: %.0f against %.0f us; "
                    "target <= 1.2)\n",
                    static_cast<long long>(deepLine), screens.ratio(), screens.far.size(), median(screens.far) * 1e6,
                    median(screens.near) * 1e6);
    return 0;
}

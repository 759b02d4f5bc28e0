// Builds the side-by-side model, word highlights included, for a diff of many facing line pairs, as
// the split view does whenever its document changes.
//
//   SideBySideBenchmark [--pairs=N] [benchmark options]

#include "BenchmarkSupport.h"
#include "Diff/DiffParser.h"
#include "Diff/SideBySideDiffModel.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using brindlemoor::DiffDocument;
using brindlemoor::SideBySideDiffModel;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::timeTogether;

// The budget the split view passes.
constexpr qint64 kIntraLinePairs = 20000;

// Code-like lines in hunks of eight changed pairs between context lines, spread over files of 50
// hunks; each pair differs in a word or two, so the intra-line step does real work.
QByteArray makeDiff(qint64 pairs)
{
    QByteArray diff;
    // This is only an estimate to cut down on reallocations. The array grows past it when needed,
    // so the number never changes the diff itself.
    diff.reserve(pairs * 140);
    constexpr qint64 pairsPerHunk = 8;
    constexpr qint64 hunksPerFile = 50;
    qint64 written = 0;
    // The loop counts hunks, while written counts pairs and ends it. With 20 pairs the hunks hold
    // 8, 8 and 4.
    for (qint64 hunk = 0; written < pairs; ++hunk) {
        // File headers come at hunks 0, 50, 100 and so on, that is every 400 pairs.
        if (hunk % hunksPerFile == 0) {
            const QByteArray name = "src/module" + QByteArray::number(hunk / hunksPerFile) + ".cpp";
            diff += "diff --git a/" + name + " b/" + name + "\nindex 1234567..89abcde 100644\n--- a/" + name
                + "\n+++ b/" + name + "\n";
        }
        const qint64 count = std::min(pairsPerHunk, pairs - written);
        // Line numbers restart with each file and step by 20: hunk 51 is the second of its file
        // and starts at 1 * 20 + 1 = 21. A hunk spans at most 10 lines, so neighbours never
        // overlap.
        const qint64 start = (hunk % hunksPerFile) * 20 + 1;
        // The two extra lines are the brace context lines. Both sides get the same length because
        // each deletion has an addition, so a file's first full hunk reads -1,10 +1,10.
        diff += "@@ -" + QByteArray::number(start) + ',' + QByteArray::number(count + 2) + " +"
            + QByteArray::number(start) + ',' + QByteArray::number(count + 2) + " @@ void run()\n";
        diff += " {\n";
        for (qint64 k = 0; k < count; ++k) {
            const QByteArray n = QByteArray::number(written + k);
            diff += "-    auto value" + n + " = compute(input[" + n + "], alpha, beta); // old rule\n";
        }
        // Numbered like the deletions above, so the k-th addition differs from the k-th deletion
        // only in const, gamma for beta and new for old.
        for (qint64 k = 0; k < count; ++k) {
            const QByteArray n = QByteArray::number(written + k);
            diff += "+    const auto value" + n + " = compute(input[" + n + "], alpha, gamma); // new rule\n";
        }
        diff += " }\n";
        written += count;
    }
    return diff;
}

} // namespace

int main(int argc, char **argv)
{
    qint64 pairs = 20000;
    if (!BenchmarkOptions().add("--pairs", pairs, 1).parse(argc, argv))
        return 2;

    const QByteArray diff = makeDiff(pairs);
    const DiffDocument document = brindlemoor::DiffParser::parse(diff);
    // Built once outside the timing, to be checked here and to give the row count for the report.
    const SideBySideDiffModel check = SideBySideDiffModel::build(document, kIntraLinePairs);
    qint64 highlighted = 0;
    for (const auto &row : check.rows) {
        if (row.left && row.right && !row.left->highlightRanges.isEmpty())
            ++highlighted;
    }
    // Timings of a wrong model would mean nothing, so stop before measuring. Highlights are
    // expected only up to the budget: 30000 pairs should give 30000 additions and deletions but
    // 20000 highlighted rows.
    if (check.additions != pairs || check.deletions != pairs || highlighted != std::min(pairs, kIntraLinePairs)) {
        std::fprintf(stderr, "model has %lld additions, %lld deletions and %lld highlighted pairs for %lld pairs\n",
                     static_cast<long long>(check.additions), static_cast<long long>(check.deletions),
                     static_cast<long long>(highlighted), static_cast<long long>(pairs));
        return 1;
    }

    const auto seconds = timeTogether({"SideBySideDiffModel::build", [&](benchmark::State &state) {
                                           for (auto _ : state)
                                               benchmark::DoNotOptimize(SideBySideDiffModel::build(document, kIntraLinePairs));
                                           // One item is one line pair, so the reported rate is
                                           // pairs per second.
                                           state.SetItemsProcessed(state.iterations() * pairs);
                                       }},
                                      {"SideBySideDiffModel::build without highlights", [&](benchmark::State &state) {
                                           // The same document with a budget of zero, so the gap
                                           // between the two times is what the word highlights
                                           // cost.
                                           for (auto _ : state)
                                               benchmark::DoNotOptimize(SideBySideDiffModel::build(document, 0));
                                       }});
    if (seconds) {
        const auto [full, plain] = *seconds;
        // Times arrive in seconds: 0.05 s for 20000 pairs prints as 50.00 ms and 2.50 us per pair.
        std::printf("FIGURE SideBySide build-ms %.2f (%lld line pairs, %lld rows: %.2f us per pair, %.2f ms without "
                    "word highlights)\n",
                    full * 1e3, static_cast<long long>(pairs), static_cast<long long>(check.rows.size()),
                    full * 1e6 / double(pairs), plain * 1e3);
    }
    return 0;
}

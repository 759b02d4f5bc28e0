// The blame and file-history sheets on a synthetic repository: a file of --lines lines whose lines
// were last changed by --blame-commits commits, and a file changed by each of --history-commits
// commits. Timed: the blame sheet from its creation to its first painted rows against git's porcelain
// blame alone, the file-history sheet to its first rows against git's first page of the same log, and
// the paint of one screenful scrolled at the end of the blame against one at its start.
//
//   HistoryViewsBenchmark [--lines=N] [--blame-commits=N] [--history-commits=N] [--runs=N]
//                         [--history-runs=N] [--repo=FOLDER] [benchmark options]
//
// --runs counts the blame's rounds, --history-runs the file history's; each round times git's run
// and the sheet's, with the one that goes first alternating.

#include "CommitViews/CommitDiffPane.h"
#include "HistoryViews/BlameSheet.h"
#include "HistoryViews/BlameView.h"
#include "HistoryViews/FileHistorySheet.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Theme/AppTheme.h"

#include "Git/PinnedOutput.h"
#include "History/HistoryLogStreamer.h"

#include "BenchmarkStates.h"
#include "BenchmarkSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace brindlemoor;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::median;
using brindlemoor::benchmarks::timeTogether;
using brindlemoor::benchmarks::waitFor;

namespace {

constexpr const char *markerName = "brindlemoor-benchmark-history-views";
const QString blamedFile = QStringLiteral("blamed.txt");
const QString historyFile = QStringLiteral("history.txt");

// Commit k (from 0) rewrites its share of the blamed file's lines while k is below `blameCommits`,
// and always the one line of the history file: so every blamed line's last commit is one of the
// first `blameCommits`, and the history file has a commit each.
void buildRepository(const QString &repo, qint64 lines, qint64 blameCommits, qint64 historyCommits, qint64 size)
{
    std::fprintf(stderr, "building %lld lines over %lld commits, %lld commits of history, in %s\n",
                 static_cast<long long>(lines), static_cast<long long>(blameCommits),
                 static_cast<long long>(historyCommits), qPrintable(repo));
    QDir().mkpath(repo);
    benchmarks::runGit(repo, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});
    std::vector<qint64> version(size_t(lines), 0);
    const qint64 share = std::max<qint64>(1, lines / blameCommits);
    QByteArray stream;
    const auto blob = [&](const QByteArray &data) {
        stream += "data " + QByteArray::number(data.size()) + "\n" + data + "\n";
    };
    for (qint64 k = 0; k < historyCommits; ++k) {
        stream += "commit refs/heads/main\ncommitter Bench <bench@example.com> " + QByteArray::number(1600000000 + k * 60) +
                  " +0000\n";
        blob("Commit " + QByteArray::number(k));
        if (k < blameCommits) {
            for (qint64 line = k * share; line < std::min(lines, (k + 1) * share); ++line)
                version[size_t(line)] = k;
            // The last commit takes whatever lines are left.
            if (k == blameCommits - 1)
                for (qint64 line = (k + 1) * share; line < lines; ++line)
                    version[size_t(line)] = k;
            QByteArray content;
            content.reserve(lines * 24);
            for (qint64 line = 0; line < lines; ++line)
                content += "int line" + QByteArray::number(line) + " = " + QByteArray::number(version[size_t(line)]) + ";\n";
            stream += "M 100644 inline " + blamedFile.toUtf8() + "\n";
            blob(content);
        }
        stream += "M 100644 inline " + historyFile.toUtf8() + "\n";
        blob("version " + QByteArray::number(k) + "\n");
    }
    benchmarks::runGit(repo, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    benchmarks::runGit(repo, {QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("main")});
    benchmarks::runGit(repo, {QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable")});
    QFile marker(repo + QStringLiteral("/.git/") + QLatin1String(markerName));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the marker");
    marker.write(QByteArray::number(size) + '\n');
}

// The blame as the sheet asks for it, with moved lines detected.
QStringList gitBlameArguments()
{
    return PinnedOutput::configuration() + QStringList{QStringLiteral("blame"), QStringLiteral("--porcelain")} +
           PinnedOutput::blameOptions() + QStringList{QStringLiteral("-M"), QStringLiteral("HEAD"), QStringLiteral("--"), blamedFile};
}

// The first page of the file's log as the sheet asks for it.
QStringList gitFirstPageArguments()
{
    return PinnedOutput::configuration() +
           QStringList{QStringLiteral("log"), QStringLiteral("--follow"), QStringLiteral("--name-status"), QStringLiteral("-z")} +
           PinnedOutput::logOptions() + PinnedOutput::listingOptions() + CommitLogStreamer::decorationArguments() +
           QStringList{CommitLogStreamer::logFormatArgument(), QStringLiteral("-n"),
                       QString::number(FileHistorySheet::firstPageCount), QStringLiteral("--end-of-options"),
                       QStringLiteral("HEAD"), QStringLiteral("--"), historyFile};
}

double gitSeconds(const QString &repo, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    if (benchmarks::spawnGit(repo, arguments).status != 0)
        throw std::runtime_error("git failed");
    return double(timer.nsecsElapsed()) / 1e9;
}

class NoDiffPane final : public CommitDiffPane {
public:
    void showDiff(const std::optional<DiffDocument> &, const QString &, const std::optional<QString> &,
                  const std::optional<QString> &) override
    {
    }
    void setColumnTitles(const QString &, const QString &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    benchmarks::prepareBenchmarkProcess();
    qint64 lines = 10000;
    qint64 blameCommits = 2000;
    qint64 historyCommits = 5000;
    qint64 runs = 5;
    qint64 historyRuns = 15;
    std::string repoOption;
    if (!BenchmarkOptions()
             .add("--lines", lines, 100)
             .add("--blame-commits", blameCommits, 2)
             .add("--history-commits", historyCommits, 2)
             .add("--runs", runs, 1)
             .add("--history-runs", historyRuns, 1)
             .add("--repo", repoOption)
             .parse(argc, argv))
        return 2;
    if (historyCommits < blameCommits || lines < blameCommits) {
        std::fprintf(stderr, "HistoryViewsBenchmark: needs lines >= blame commits <= history commits\n");
        return 2;
    }
    const benchmarks::OffscreenApplication<QApplication> application("HistoryViewsBenchmark");
    // The views paint in the program's own style and palette, as the program sets them at its start.
    applyAppTheme(ThemeAppearance{});

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    return benchmarks::runProgram("HistoryViewsBenchmark", [&](QString &temporaryRoot, QString &) {
        const qint64 size = (lines * 100000 + blameCommits) * 100000 + historyCommits;
        const QString repo = benchmarks::prepareBenchmarkRepository(
            repoOption, "brindlemoor-history-views-benchmark", size, markerName,
            [&](const QString &folder) { buildRepository(folder, lines, blameCommits, historyCommits, size); },
            temporaryRoot);
        const benchmarks::BenchmarkStateSetups stateSetup(scratch.path());
        AppState state(stateSetup(QStringLiteral("store")));
        benchmarks::waitForStartup(state);
        state.session().openRepository(repo, true);
        if (!waitFor([&] { return state.session().activeService.get() != nullptr; }))
            throw std::runtime_error("the repository did not open");
        // Warms the caches for both sides.
        (void)gitSeconds(repo, gitBlameArguments());
        (void)gitSeconds(repo, gitFirstPageArguments());

        std::vector<double> blameGit, blameOurs, historyGit, historyOurs;
        for (qint64 run = 0; run < runs; ++run) {
            // Alternating which side goes first, so a swing of the machine's load hits both alike.
            const bool gitFirst = run % 2 == 0;
            if (gitFirst)
                blameGit.push_back(gitSeconds(repo, gitBlameArguments()));
            {
                QElapsedTimer timer;
                timer.start();
                BlameSheet sheet(state, blamedFile, QStringLiteral("HEAD"));
                bool painted = false;
                QObject::connect(sheet.lines(), &BlameView::rowsPainted, [&] { painted = true; });
                sheet.show();
                if (!waitFor([&] { return painted; }))
                    throw std::runtime_error("the blame painted no rows");
                blameOurs.push_back(double(timer.nsecsElapsed()) / 1e9);
                // Its spans land before the next run starts.
                if (!waitFor([&] { return sheet.lines()->hasSpans(); }))
                    throw std::runtime_error("the blame was never coloured");
            }
            if (!gitFirst)
                blameGit.push_back(gitSeconds(repo, gitBlameArguments()));
        }
        // The file history's rounds come after the blame's, not between them: right behind a blame's
        // seconds of work, git's page of about 3 ms took half as long again, and hid the sheet's own
        // cost. A page that short swings with the machine, so its median takes more rounds.
        for (qint64 run = 0; run < historyRuns; ++run) {
            const bool gitFirst = run % 2 == 0;
            if (gitFirst)
                historyGit.push_back(gitSeconds(repo, gitFirstPageArguments()));
            {
                QElapsedTimer timer;
                timer.start();
                FileHistorySheet sheet(state, historyFile, std::nullopt, [] { return new NoDiffPane; });
                const benchmarks::PaintedMoment rowsPainted(sheet, *sheet.commitList()->viewport(),
                                                            [&] { return !sheet.entries().isEmpty(); }, timer);
                sheet.show();
                if (!waitFor([&] { return rowsPainted.nanoseconds().has_value(); }))
                    throw std::runtime_error("the file history painted no rows");
                historyOurs.push_back(double(*rowsPainted.nanoseconds()) / 1e9);
                if (!waitFor([&] { return qint64(sheet.entries().size()) == historyCommits; }))
                    throw std::runtime_error("the file history did not list every commit");
            }
            if (!gitFirst)
                historyGit.push_back(gitSeconds(repo, gitFirstPageArguments()));
        }

        // One screenful scrolled and painted at the start of the blame and at its end.
        BlameSheet sheet(state, blamedFile, QStringLiteral("HEAD"));
        sheet.resize(BlameSheet::idealSheetSize);
        sheet.show();
        if (!waitFor([&] { return sheet.lines()->document() && sheet.lines()->hasSpans(); }))
            throw std::runtime_error("the blame did not load");
        BlameView &view = *sheet.lines();
        QScrollBar &bar = *view.verticalScrollBar();
        QImage target(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        const auto scrollAndPaint = [&](int value) {
            bar.setValue(value);
            QPainter painter(&target);
            view.viewport()->render(&painter);
        };
        const auto screenfuls = timeTogether({"screenful at the start", [&](benchmark::State &benchmarkState) {
                                                  int step = 0;
                                                  for (auto _ : benchmarkState)
                                                      scrollAndPaint((step++ % 2) * bar.pageStep());
                                              }},
                                             {"screenful at the end", [&](benchmark::State &benchmarkState) {
                                                  int step = 0;
                                                  for (auto _ : benchmarkState)
                                                      scrollAndPaint(bar.maximum() - (step++ % 2) * bar.pageStep());
                                              }},
                                             benchmark::kMicrosecond);

        const double blameBase = median(blameGit);
        const double blame = median(blameOurs);
        std::printf("RATIO HistoryViews blame-open-to-first-rows/git-blame %.2f (target <= 1.2: %.1f ms against %.1f ms "
                    "for %lld lines of %lld commits; medians of %zu)\n",
                    blame / blameBase, blame * 1e3, blameBase * 1e3, static_cast<long long>(lines),
                    static_cast<long long>(blameCommits), blameOurs.size());
        // Each run's pair on the side, so a ratio far off can be told apart as git's swing or ours.
        std::fprintf(stderr, "file history runs (ms, ours/git):");
        for (size_t run = 0; run < historyOurs.size(); ++run)
            std::fprintf(stderr, " %.2f/%.2f", historyOurs[run] * 1e3, historyGit[run] * 1e3);
        std::fprintf(stderr, "\n");
        const double historyBase = median(historyGit);
        const double history = median(historyOurs);
        std::printf("RATIO HistoryViews file-history-to-first-rows/git-first-page %.2f (target <= 1.2: %.1f ms against "
                    "%.1f ms for the first %d of %lld commits; medians of %zu)\n",
                    history / historyBase, history * 1e3, historyBase * 1e3, FileHistorySheet::firstPageCount,
                    static_cast<long long>(historyCommits), historyOurs.size());
        if (screenfuls)
            std::printf("RATIO HistoryViews blame-screenful-at-end/at-start %.2f (target <= 1.2)\n",
                        screenfuls->second / screenfuls->first);
        return 0;
    });
}

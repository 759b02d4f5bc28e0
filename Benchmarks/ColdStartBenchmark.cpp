// Start-up: from starting the program to its window's first paint (nothing to open, a fresh home),
// against a minimal Qt Widgets program that shows an empty main window of the same size. Both print
// the moment of the paint; also reported: the start to the first paint of the window's content,
// which follows the window, and the start to the end of each program right after its first paint.
// --display=xvfb times real windows on a virtual X display (the full-size run); the default is Qt's
// offscreen platform, which needs nothing installed.

#include "BenchmarkSupport.h"
#include "ProgramWindow.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <optional>
#include <vector>

using namespace brindlemoor::benchmarks;

namespace {

QString besideMe(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

struct Times {
    std::vector<double> shown;
    std::vector<double> exited;
};

// One start; false when the program did not end well or printed no paint.
bool timeOnce(const QString &program, const QProcessEnvironment &environment, const QString &folder,
              const char *label, Times &times)
{
    const ProgramRun run = runProgram(program, {}, environment, folder);
    const std::optional<double> shown = run.secondsTo(label);
    if (!run.ok || !shown)
        return false;
    times.shown.push_back(*shown);
    times.exited.push_back(run.secondsToExit);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::string display = "offscreen";
    if (!BenchmarkOptions().add("--display", display).parse(argc, argv))
        return 2;
    const WindowEnvironment window(display);
    QProcessEnvironment environment = window.environment();
    environment.insert(QStringLiteral("BRINDLEMOOR_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    QProcessEnvironment untilContent = environment;
    untilContent.insert(QStringLiteral("BRINDLEMOOR_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("content"));

    const QString app = besideMe(QStringLiteral("Brindlemoor"));
    const QString baseline = besideMe(QStringLiteral("ColdStartBaseline"));
    // One round starts each program once, one after the other, so a change of the machine's load
    // falls on all three alike; the ratios are of the medians.
    Times ours;
    Times content;
    Times empty;
    benchmark::RegisterBenchmark("start:round", [&](benchmark::State &state) {
        for (auto _ : state) {
            if (!timeOnce(baseline, environment, window.home(), "first-paint-ms", empty)
                || !timeOnce(app, environment, window.home(), "first-paint-ms", ours)
                || !timeOnce(app, untilContent, window.home(), "first-content-ms", content)) {
                state.SkipWithError("a program did not end after its first paint");
                break;
            }
        }
    })->Unit(benchmark::kMillisecond)->UseRealTime();

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (ours.shown.empty() || empty.shown.size() != ours.shown.size() || content.shown.size() != ours.shown.size())
        return 1;
    const double oursShown = median(ours.shown);
    const double emptyShown = median(empty.shown);
    const char *platform = window.platform() == QStringLiteral("xvfb") ? "xvfb" : "offscreen";
    std::printf("RATIO ColdStart Brindlemoor/emptyWindow %.3f (window shown, medians of %zu rounds on %s: %.1f ms "
                "against %.1f ms; target at most 1.3)\n",
                oursShown / emptyShown, ours.shown.size(), platform, oursShown * 1000, emptyShown * 1000);
    std::printf("FIGURE ColdStart content/emptyWindow %.3f (%.1f ms to the first tab painted against %.1f ms)\n",
                median(content.shown) / emptyShown, median(content.shown) * 1000, emptyShown * 1000);
    std::printf("FIGURE ColdStart exit/emptyWindow %.3f (%.1f ms to the end after the first paint against %.1f ms)\n",
                median(ours.exited) / median(empty.exited), median(ours.exited) * 1000, median(empty.exited) * 1000);
    return 0;
}

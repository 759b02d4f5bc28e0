// Start-up: from starting the program to its first painted window (offscreen, nothing to open, a
// fresh home), against a minimal Qt Widgets program that shows an empty main window. Also reported:
// the start to the first paint of the window's content, which follows the window.

#include "BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace brindlemoor::benchmarks;

namespace {

QString besideMe(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Starts the program and waits for it to end on its own after the first paint; the wall seconds it
// took, or nothing when it did not end well.
std::optional<double> runOnce(const QString &program, const QProcessEnvironment &environment, const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, {});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

double averagedMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (!BenchmarkOptions().parse(argc, argv))
        return 2;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("BRINDLEMOOR_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment untilContent = environment;
    untilContent.insert(QStringLiteral("BRINDLEMOOR_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("content"));

    const QString app = besideMe(QStringLiteral("Brindlemoor"));
    const QString baseline = besideMe(QStringLiteral("ColdStartBaseline"));
    // One round starts each program once, one after the other, so a change of the machine's load
    // falls on all three alike; the ratios are of the medians.
    std::vector<double> ours;
    std::vector<double> content;
    std::vector<double> empty;
    benchmark::RegisterBenchmark("start:round", [&](benchmark::State &state) {
        for (auto _ : state) {
            const std::optional<double> a = runOnce(baseline, environment, home.path());
            const std::optional<double> b = runOnce(app, environment, home.path());
            const std::optional<double> c = runOnce(app, untilContent, home.path());
            if (!a || !b || !c) {
                state.SkipWithError("a program did not end after its first paint");
                break;
            }
            empty.push_back(*a);
            ours.push_back(*b);
            content.push_back(*c);
        }
    })->Unit(benchmark::kMillisecond)->UseRealTime();

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (ours.empty() || empty.size() != ours.size() || content.size() != ours.size())
        return 1;
    const double oursMedian = averagedMedian(ours);
    const double contentMedian = averagedMedian(content);
    const double emptyMedian = averagedMedian(empty);
    std::printf("RATIO ColdStart Brindlemoor/emptyWindow %.3f (medians of %zu rounds: %.1f ms against %.1f ms; "
                "target at most 1.5)\n",
                oursMedian / emptyMedian, ours.size(), oursMedian * 1000, emptyMedian * 1000);
    std::printf("FIGURE ColdStart content/emptyWindow %.3f (%.1f ms to the first tab painted against %.1f ms)\n",
                contentMedian / emptyMedian, contentMedian * 1000, emptyMedian * 1000);
    return 0;
}

// Start-up: from starting the program to its first painted window (offscreen, nothing to open, a
// fresh home), against a minimal Qt Widgets program that shows an empty main window. Also reported:
// the start to the first paint of the window's content, which follows the window.

#include "BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

using namespace brindlemoor::benchmarks;

namespace {

QString besideMe(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Starts the program and waits for it to end on its own after the first paint.
void runOnce(benchmark::State &state, const QString &program, const QProcessEnvironment &environment,
             const QString &folder)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, {});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        state.SkipWithError("the program did not end after its first paint");
        process.kill();
        process.waitForFinished();
    }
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

    const QString app = besideMe(QStringLiteral("Brindlemoor"));
    const QString baseline = besideMe(QStringLiteral("ColdStartBaseline"));
    benchmark::RegisterBenchmark("start:Brindlemoor", [&](benchmark::State &state) {
        for (auto _ : state)
            runOnce(state, app, environment, home.path());
    })->Unit(benchmark::kMillisecond)->UseRealTime();
    QProcessEnvironment untilContent = environment;
    untilContent.insert(QStringLiteral("BRINDLEMOOR_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("content"));
    benchmark::RegisterBenchmark("start:BrindlemoorContent", [&](benchmark::State &state) {
        for (auto _ : state)
            runOnce(state, app, untilContent, home.path());
    })->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("start:emptyWindow", [&](benchmark::State &state) {
        for (auto _ : state)
            runOnce(state, baseline, environment, home.path());
    })->Unit(benchmark::kMillisecond)->UseRealTime();

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.secondsPerIteration("start:Brindlemoor");
    const auto content = reporter.secondsPerIteration("start:BrindlemoorContent");
    const auto empty = reporter.secondsPerIteration("start:emptyWindow");
    if (!ours || !content || !empty)
        return 1;
    std::printf("RATIO ColdStart Brindlemoor/emptyWindow %.3f (%.1f ms against %.1f ms; target at most 1.5)\n",
                *ours / *empty, *ours * 1000, *empty * 1000);
    std::printf("FIGURE ColdStart content/emptyWindow %.3f (%.1f ms to the first tab painted against %.1f ms)\n",
                *content / *empty, *content * 1000, *empty * 1000);
    return 0;
}

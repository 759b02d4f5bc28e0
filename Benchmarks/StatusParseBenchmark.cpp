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
using brindlemoor::benchmarks::RecordingReporter;
using brindlemoor::benchmarks::prepareBenchmarkProcess;
using brindlemoor::benchmarks::prepareBenchmarkRepository;
using brindlemoor::benchmarks::runGit;

namespace {

using brindlemoor::GitStatusParser::parse;

const char *const kMarkerName = "brindlemoor-benchmark-files";

const QStringList kStatusArguments{QStringLiteral("status"), QStringLiteral("--porcelain=v2"),
                                   QStringLiteral("--branch"), QStringLiteral("--untracked-files=all"),
                                   QStringLiteral("-z")};

// Nested folders of about a hundred files each, tracked and untracked files side by side.
QString filePath(const char *kind, qint64 i)
{
    return QStringLiteral("src/d%1/s%2/%3%4.txt")
        .arg(i / 1000, 3, 10, QLatin1Char('0'))
        .arg((i / 100) % 10)
        .arg(QLatin1String(kind))
        .arg(i, 6, 10, QLatin1Char('0'));
}

void writeFile(const QString &root, const QString &relative, const QByteArray &content)
{
    const QString full = root + QLatin1Char('/') + relative;
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QDir().mkpath(full.left(full.lastIndexOf(QLatin1Char('/'))));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write " + full.toStdString());
    }
    file.write(content);
}

// Half the files are tracked and then modified, the rest are new; one add and one commit.
void buildRepository(const QString &repo, qint64 files)
{
    const qint64 tracked = files / 2;
    const qint64 untracked = files - tracked;
    std::fprintf(stderr, "building %lld tracked and %lld untracked files in %s\n", static_cast<long long>(tracked),
                 static_cast<long long>(untracked), qPrintable(repo));
    QDir().mkpath(repo);
    runGit(repo, {QStringLiteral("init"), QStringLiteral("--quiet")});

    QByteArray pathspec;
    for (qint64 i = 0; i < tracked; ++i) {
        const QString path = filePath("tracked", i);
        writeFile(repo, path, "line " + QByteArray::number(i) + '\n');
        pathspec += path.toUtf8() + '\0';
    }
    const QString pathspecFile = repo + QStringLiteral("/.git/benchmark-pathspec");
    writeFile(repo, QStringLiteral(".git/benchmark-pathspec"), pathspec);
    runGit(repo, {QStringLiteral("add"), QStringLiteral("--pathspec-from-file=") + pathspecFile,
                  QStringLiteral("--pathspec-file-nul")});
    QFile::remove(pathspecFile);
    runGit(repo, {QStringLiteral("-c"), QStringLiteral("user.name=Benchmark"), QStringLiteral("-c"),
                  QStringLiteral("user.email=benchmark@example.invalid"), QStringLiteral("commit"),
                  QStringLiteral("--quiet"), QStringLiteral("--no-verify"), QStringLiteral("--allow-empty"),
                  QStringLiteral("-m"), QStringLiteral("base")});

    // A longer content changes the size too, so git sees every change from the file's metadata.
    for (qint64 i = 0; i < tracked; ++i)
        writeFile(repo, filePath("tracked", i), "changed line " + QByteArray::number(i) + '\n');
    for (qint64 i = 0; i < untracked; ++i)
        writeFile(repo, filePath("untracked", i), "new " + QByteArray::number(i) + '\n');
    writeFile(repo, QStringLiteral(".git/") + QLatin1String(kMarkerName), QByteArray::number(files) + '\n');
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchmarkProcess();

    qint64 files = 2000;
    std::string repoOption;
    if (!BenchmarkOptions().add("--files", files, 2).add("--repo", repoOption).parse(argc, argv))
        return 2;

    QString temporaryRoot;
    QString repo;
    try {
        repo = prepareBenchmarkRepository(repoOption, "brindlemoor-status-benchmark", files, kMarkerName,
                                          [&](const QString &folder) { buildRepository(folder, files); },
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

        benchmark::RegisterBenchmark("GitStatus", [&](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(runGit(repo, kStatusArguments));
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("GitStatusParser::parse", [&](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(parse(output));
            state.SetBytesProcessed(state.iterations() * output.size());
        })->Unit(benchmark::kMillisecond)->UseRealTime();

        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        const auto gitSeconds = reporter.secondsPerIteration("GitStatus");
        const auto parseSeconds = reporter.secondsPerIteration("GitStatusParser::parse");
        if (gitSeconds && parseSeconds && *gitSeconds > 0) {
            std::printf("RATIO StatusParse parse/git %.4f (%lld files, %.1f MB: parse %.2f ms, git %.2f ms)\n",
                        *parseSeconds / *gitSeconds, static_cast<long long>(files), double(output.size()) / 1e6,
                        *parseSeconds * 1e3, *gitSeconds * 1e3);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "StatusParseBenchmark: %s\n", error.what());
        if (!temporaryRoot.isEmpty())
            QDir(temporaryRoot).removeRecursively();
        return 1;
    }
    if (!temporaryRoot.isEmpty())
        QDir(temporaryRoot).removeRecursively();
    return 0;
}

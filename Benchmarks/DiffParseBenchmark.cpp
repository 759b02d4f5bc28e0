// Times `git diff` printing a large unified diff between two commits against DiffParser::parse on
// what git printed; parsing should cost a small part (under a tenth) of git's time.
//
//   DiffParseBenchmark [--megabytes=N] [--repo=FOLDER] [benchmark options]
//
// Without --repo the repository is built in a temporary folder and removed afterwards; with it the
// folder is reused when it holds a repository built earlier for the same size.

#include "Diff/DiffParser.h"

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
using brindlemoor::benchmarks::writeFile;

namespace {

const char *const kMarkerName = "brindlemoor-benchmark-diff-megabytes";
constexpr int kLinesPerFile = 2000;

const QStringList kDiffArguments{QStringLiteral("diff"), QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff"),
                                 QStringLiteral("HEAD~1"), QStringLiteral("HEAD")};

// Source-like lines of varying length. Shapes use some of the three values or none, so they are
// filled by name: QString::arg warns about every value a shape leaves out.
QByteArray sourceLine(qint64 file, int line, bool changed)
{
    static const char *const shapes[] = {
        "    const auto value%1 = compute(%2, \"%3\");",
        "    if (state.count > %2 && !state.flag%1) {",
        "        total += weights[%2] * factor_%1; // running sum of %3",
        "    }",
        "    return makeResult(%1, %2);",
        "",
    };
    const int shape = int((file * 7 + line) % 6);
    QString text = QString::fromLatin1(shapes[shape]);
    text.replace(QLatin1String("%1"), QString::number(line));
    text.replace(QLatin1String("%2"), QString::number(file));
    text.replace(QLatin1String("%3"), QLatin1String(changed ? "edited" : "base"));
    if (changed)
        text += QStringLiteral(" // changed");
    return text.toLatin1() + '\n';
}

QByteArray fileContent(qint64 file, bool changed)
{
    QByteArray content;
    content.reserve(kLinesPerFile * 48);
    for (int line = 0; line < kLinesPerFile; ++line) {
        // Every fifth file is rewritten whole; the others change one line in twelve, which makes
        // hunks of eight lines.
        const bool lineChanged = changed && (file % 5 == 0 || line % 12 == 0);
        content += sourceLine(file, line, lineChanged);
    }
    return content;
}

void commit(const QString &repo, const QString &message)
{
    runGit(repo, {QStringLiteral("add"), QStringLiteral("-A")});
    runGit(repo, brindlemoor::benchmarks::withBenchmarkIdentity(
                     {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--no-verify"),
                      QStringLiteral("-m"), message}));
}

// Two commits whose diff is about `megabytes` MB: files are added until git's output reaches it.
void buildRepository(const QString &repo, qint64 megabytes)
{
    std::fprintf(stderr, "building a repository with a diff of about %lld MB in %s\n",
                 static_cast<long long>(megabytes), qPrintable(repo));
    QDir().mkpath(repo);
    runGit(repo, {QStringLiteral("init"), QStringLiteral("--quiet")});
    const auto path = [](qint64 file) {
        return QStringLiteral("src/m%1/file%2.cpp")
            .arg(file / 100, 3, 10, QLatin1Char('0'))
            .arg(file, 6, 10, QLatin1Char('0'));
    };
    // Files are added until the diff they make is about the size asked for: a rewritten file shows
    // both versions, a partly changed one two thirds of its lines.
    qint64 files = 0;
    for (qint64 expected = 0; expected < megabytes * 1024 * 1024; ++files) {
        const qint64 size = fileContent(files, false).size();
        expected += files % 5 == 0 ? 2 * size : size * 2 / 3;
    }
    for (qint64 file = 0; file < files; ++file)
        writeFile(repo, path(file), fileContent(file, false));
    commit(repo, QStringLiteral("base"));
    for (qint64 file = 0; file < files; ++file)
        writeFile(repo, path(file), fileContent(file, true));
    commit(repo, QStringLiteral("changes"));
    writeFile(repo, QStringLiteral(".git/") + QLatin1String(kMarkerName), QByteArray::number(megabytes) + '\n');
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchmarkProcess();

    qint64 megabytes = 100;
    std::string repoOption;
    if (!BenchmarkOptions().add("--megabytes", megabytes, 1).add("--repo", repoOption).parse(argc, argv))
        return 2;

    QString repo;
    return runProgram("DiffParseBenchmark", [&](QString &temporaryRoot, QString &) {
        repo = prepareBenchmarkRepository(repoOption, "brindlemoor-diff-benchmark", megabytes, kMarkerName,
                                          [&](const QString &folder) { buildRepository(folder, megabytes); },
                                          temporaryRoot);

        // The first run warms the object store; only later ones are timed.
        runGit(repo, kDiffArguments);
        const QByteArray output = runGit(repo, kDiffArguments);
        const brindlemoor::DiffDocument document = brindlemoor::DiffParser::parse(output);
        if (document.files.isEmpty() || document.hunks.isEmpty()) {
            std::fprintf(stderr, "the diff of %.1f MB parsed to no files or hunks\n", double(output.size()) / 1e6);
            return 1;
        }

        const auto seconds = timeTogether({"GitDiff", [&](benchmark::State &state) {
                                               for (auto _ : state)
                                                   benchmark::DoNotOptimize(runGit(repo, kDiffArguments));
                                           }},
                                          {"DiffParser::parse", [&](benchmark::State &state) {
                                               for (auto _ : state)
                                                   benchmark::DoNotOptimize(brindlemoor::DiffParser::parse(output));
                                               state.SetBytesProcessed(state.iterations() * output.size());
                                           }});
        if (seconds && seconds->first > 0) {
            const auto [gitSeconds, parseSeconds] = *seconds;
            std::printf("RATIO DiffParse parse/git %.4f "
                        "(%.1f MB, %lld lines, %lld hunks: parse %.2f ms, git %.2f ms)\n",
                        parseSeconds / gitSeconds, double(output.size()) / 1e6,
                        static_cast<long long>(document.lines.size()), static_cast<long long>(document.hunks.size()),
                        parseSeconds * 1e3, gitSeconds * 1e3);
        }
        return 0;
    });
}

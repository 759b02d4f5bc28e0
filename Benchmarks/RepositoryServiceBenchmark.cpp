// Times GitRepositoryService's status, working-copy diff, blame and branch listing on a repository
// with many files and branches against the git commands they run, spawned directly; the service's
// share (process layer, parsing, the count cache) should stay small next to git's own time.
//
//   RepositoryServiceBenchmark [--files=N] [--branches=B] [--repo=FOLDER] [benchmark options]
//
// Without --repo the repository is built in a temporary folder and removed afterwards; with it the
// folder is reused when it holds a repository built earlier for the same N and B.

#include "Git/GitRunner.h"
#include "Git/PinnedOutput.h"
#include "History/Blame.h"
#include "History/DiffOptions.h"
#include "Repository/GitRepositoryService.h"
#include "Store/BrindlemoorStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include <functional>
#include <future>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>


using brindlemoor::GitRepositoryService;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::RecordingReporter;
using brindlemoor::benchmarks::prepareBenchmarkProcess;
using brindlemoor::benchmarks::runProgram;
using brindlemoor::benchmarks::GitRun;
using brindlemoor::benchmarks::runGit;
using brindlemoor::benchmarks::spawnGit;
using brindlemoor::benchmarks::writeFile;
namespace benchmarks = brindlemoor::benchmarks;

namespace {

const char *const kMarkerName = "brindlemoor-benchmark-service";
constexpr qint64 kDiffCap = qint64(1) << 32; // nothing of the benchmark's diff is cut


// The file whose many changed lines make the working-copy diff, and which blame reads.
const QString kLargeFile = QStringLiteral("large/lines.txt");

// The commands the service runs, in its own words (GitRepositoryService's topic files).
const QStringList kStatusArguments =
    brindlemoor::PinnedOutput::configuration() +
    QStringList{QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"),
                QStringLiteral("--no-ahead-behind"), QStringLiteral("--untracked-files=all"), QStringLiteral("-z")} +
    brindlemoor::PinnedOutput::statusOptions();
const QStringList kDiffArguments = brindlemoor::PinnedOutput::configuration() + QStringList{QStringLiteral("diff")} +
                                   brindlemoor::PinnedOutput::patchOptions() +
                                   brindlemoor::DiffOptions::standard().diffArguments();
const QStringList kBlameArguments =
    brindlemoor::PinnedOutput::configuration() + QStringList{QStringLiteral("blame"), QStringLiteral("--porcelain")} +
    brindlemoor::PinnedOutput::blameOptions() + QStringList{QStringLiteral("--"), kLargeFile};
const QList<QStringList> kBranchArguments{
    {QStringLiteral("for-each-ref"), QStringLiteral("--sort=-committerdate"),
     QStringLiteral("--format=%(refname)%09%(refname:short)%09%(objectname)%09%(HEAD)%09%(upstream:short)%09"
                    "%(upstream:track,nobracket)%09%(committerdate:unix)"),
     QStringLiteral("refs/heads"), QStringLiteral("refs/remotes")},
    {QStringLiteral("config"), QStringLiteral("--get-all"), QStringLiteral("brindlemoor.pinned")},
    {QStringLiteral("config"), QStringLiteral("--get-all"), QStringLiteral("brindlemoor.archived")},
    {QStringLiteral("branch"), QStringLiteral("--merged"), QStringLiteral("HEAD"),
     QStringLiteral("--format=%(refname:short)")},
};

QString filePath(qint64 i)
{
    return QStringLiteral("src/d%1/s%2/file%3.txt")
        .arg(i / 1000, 3, 10, QLatin1Char('0'))
        .arg((i / 100) % 10)
        .arg(i, 6, 10, QLatin1Char('0'));
}

QByteArray markerText(qint64 files, qint64 branches)
{
    // "3": the layout with the large file and an upstream that resolves through its remote.
    return "3 " + QByteArray::number(files) + ' ' + QByteArray::number(branches) + '\n';
}

// Two lines per file of the repository, every fifth of them changed in the working copy.
QByteArray largeFileText(qint64 files, bool changed)
{
    QByteArray text;
    for (qint64 i = 0; i < files * 2; ++i) {
        text += (changed && i % 5 == 0) ? "edited line " : "line ";
        text += QByteArray::number(i) + " of the file that the diff and blame read\n";
    }
    return text;
}

// All files tracked in one commit, a few of them then changed and a few new ones; every branch
// gets a commit of its own (through one fast-import run), so the listing sorts real dates. The
// large file is changed on many lines, and main has an upstream, so status looks it up.
void buildRepository(const QString &repo, qint64 files, qint64 branches)
{
    std::fprintf(stderr, "building %lld files and %lld branches in %s\n", static_cast<long long>(files),
                 static_cast<long long>(branches), qPrintable(repo));
    QDir().mkpath(repo);
    runGit(repo, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("main")});

    QStringList paths;
    for (qint64 i = 0; i < files; ++i) {
        paths.append(filePath(i));
        writeFile(repo, paths.last(), "line " + QByteArray::number(i) + '\n');
    }
    writeFile(repo, kLargeFile, largeFileText(files, false));
    paths.append(kLargeFile);
    benchmarks::stagePaths(repo, paths);
    runGit(repo, benchmarks::withBenchmarkIdentity({QStringLiteral("commit"), QStringLiteral("--quiet"),
                                                    QStringLiteral("--no-verify"), QStringLiteral("-m"),
                                                    QStringLiteral("base")}));

    QByteArray stream;
    for (qint64 b = 0; b < branches; ++b) {
        const QByteArray name = "refs/heads/topic/" + QByteArray::number(b).rightJustified(5, '0');
        const QByteArray message = "work " + QByteArray::number(b);
        stream += "commit " + name + "\n";
        stream += "committer Benchmark <benchmark@example.invalid> " + QByteArray::number(1'700'000'000 + b * 60) +
                  " +0000\n";
        stream += "data " + QByteArray::number(message.size()) + "\n" + message + "\n";
        stream += "from refs/heads/main\n\n";
    }
    if (!stream.isEmpty())
        runGit(repo, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    runGit(repo, {QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), QStringLiteral("main")});
    // Without the remote's fetch rule HEAD@{upstream} names nothing, and status would skip its lookup.
    runGit(repo, {QStringLiteral("config"), QStringLiteral("remote.origin.url"), repo + QStringLiteral("/.git")});
    runGit(repo, {QStringLiteral("config"), QStringLiteral("remote.origin.fetch"),
                  QStringLiteral("+refs/heads/*:refs/remotes/origin/*")});
    runGit(repo, {QStringLiteral("config"), QStringLiteral("branch.main.remote"), QStringLiteral("origin")});
    runGit(repo, {QStringLiteral("config"), QStringLiteral("branch.main.merge"), QStringLiteral("refs/heads/main")});
    writeFile(repo, kLargeFile, largeFileText(files, true));

    for (qint64 i = 0; i < files; i += 1000)
        writeFile(repo, filePath(i), "changed " + QByteArray::number(i) + '\n');
    for (qint64 i = 0; i < 10; ++i)
        writeFile(repo, QStringLiteral("new/untracked%1.txt").arg(i), "new\n");
    writeFile(repo, QStringLiteral(".git/") + QLatin1String(kMarkerName), markerText(files, branches));
}

bool builtFor(const QString &repo, qint64 files, qint64 branches)
{
    QFile marker(repo + QStringLiteral("/.git/") + QLatin1String(kMarkerName));
    return marker.open(QIODevice::ReadOnly) && marker.readAll() == markerText(files, branches);
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchmarkProcess();

    qint64 files = 2000;
    qint64 branches = 50;
    std::string repoOption;
    if (!BenchmarkOptions()
             .add("--files", files, 1)
             .add("--branches", branches, 0)
             .add("--repo", repoOption)
             .parse(argc, argv))
        return 2;

    QString repo;
    return runProgram("RepositoryServiceBenchmark", [&](QString &temporaryRoot, QString &) {
        QByteArray templ = QDir::tempPath().toLocal8Bit() + "/brindlemoor-service-benchmark-XXXXXX";
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("cannot create a temporary folder");
        temporaryRoot = QString::fromLocal8Bit(templ);
        if (repoOption.empty()) {
            repo = temporaryRoot + QStringLiteral("/repo");
            buildRepository(repo, files, branches);
        } else {
            repo = QDir(QString::fromStdString(repoOption)).absolutePath();
            if (!builtFor(repo, files, branches)) {
                if (QDir(repo).exists() && !QDir(repo).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                    if (!QFileInfo::exists(repo + QStringLiteral("/.git/") + QLatin1String(kMarkerName)))
                        throw std::runtime_error(repoOption + " is not empty and holds no benchmark repository");
                    QDir(repo).removeRecursively(); // built earlier for another size
                }
                buildRepository(repo, files, branches);
            }
        }

        auto runner = std::make_shared<const brindlemoor::GitRunner>(nullptr);
        auto store = std::make_shared<brindlemoor::BrindlemoorStore>(temporaryRoot + QStringLiteral("/store.sqlite"));
        const auto service =
            GitRepositoryService::open(repo, runner, store, temporaryRoot + QStringLiteral("/undo-payloads"));

        // The first runs settle the index; they also check that the service sees what git sees.
        runGit(repo, kStatusArguments);
        const auto firstStatus = service->status().status();
        if (!firstStatus.upstreamName)
            throw std::runtime_error("the service's status found no upstream");
        const qint64 entries = firstStatus.entries.size();
        const qint64 expectedEntries = (files + 999) / 1000 + 10 + 1;
        const qint64 listed = service->branches().listBranches().size();
        if (entries != expectedEntries || listed != branches + 2) {
            throw std::runtime_error("the service saw " + std::to_string(entries) + " entries and " +
                                     std::to_string(listed) + " branches where there are " +
                                     std::to_string(expectedEntries) + " and " + std::to_string(branches + 2));
        }
        const auto workingCopyDiff = [&] {
            return service->reads().diffWorkingCopy(std::nullopt, false, brindlemoor::DiffOptions::standard(),
                                                    kDiffCap);
        };
        const auto blame = [&] { return service->history().blame(kLargeFile, std::nullopt, false, false); };
        const qint64 diffFiles = workingCopyDiff().files.size();
        const qint64 blamed = blame().lines.size();
        if (diffFiles != (files + 999) / 1000 + 1 || blamed != files * 2)
            throw std::runtime_error("the service's diff held " + std::to_string(diffFiles) + " files and its blame " +
                                     std::to_string(blamed) + " lines");

        // Each pair of git's run and the service's alternates, so a swing of the load hits both alike.
        const auto paired = [](const std::function<void()> &run) {
            return [run] {
                const double seconds = benchmarks::secondsOf(run);
                return std::pair{seconds, seconds};
            };
        };
        benchmarks::PairedTimes statusTimes, diffTimes, blameTimes;
        benchmarks::registerPaired(
            "status", statusTimes, [&] { return benchmarks::secondsOf([&] { benchmark::DoNotOptimize(runGit(repo, kStatusArguments)); }); },
            paired([&] { benchmark::DoNotOptimize(service->status().status()); }), 15);
        // A diff that finds changes still exits 0: no --exit-code.
        benchmarks::registerPaired(
            "diffWorkingCopy", diffTimes, [&] { return benchmarks::secondsOf([&] { benchmark::DoNotOptimize(runGit(repo, kDiffArguments)); }); },
            paired([&] { benchmark::DoNotOptimize(workingCopyDiff()); }), 7);
        benchmarks::registerPaired(
            "blame", blameTimes, [&] { return benchmarks::secondsOf([&] { benchmark::DoNotOptimize(runGit(repo, kBlameArguments)); }); },
            paired([&] { benchmark::DoNotOptimize(blame()); }), 7);
        // The parser alone, on git's whole output, so its share shows apart from the pipe and git.
        const QByteArray porcelain = runGit(repo, kBlameArguments);
        benchmark::RegisterBenchmark("BlameParser::parse", [&](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(brindlemoor::BlameParser::parse(porcelain, kLargeFile, std::nullopt));
            state.SetBytesProcessed(state.iterations() * porcelain.size());
        })->Unit(benchmark::kMillisecond);
        // The service runs its four branch commands together, so git's side does too. A missing
        // config key makes git exit 1, which is no failure here either.
        benchmark::RegisterBenchmark("GitBranchCommands", [&](benchmark::State &state) {
            for (auto _ : state) {
                std::vector<std::future<GitRun>> runs;
                for (const QStringList &arguments : kBranchArguments)
                    runs.push_back(std::async(std::launch::async, [&] { return spawnGit(repo, arguments); }));
                for (auto &run : runs)
                    benchmark::DoNotOptimize(run.get());
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("GitRepositoryService::listBranches", [&](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(service->branches().listBranches());
        })->Unit(benchmark::kMillisecond)->UseRealTime();

        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        const auto ms = [](const std::vector<double> &seconds) { return benchmarks::median(seconds) * 1e3; };
        const auto gitBranches = reporter.secondsPerIteration("GitBranchCommands");
        const auto serviceBranches = reporter.secondsPerIteration("GitRepositoryService::listBranches");
        if (!statusTimes.git.empty() && gitBranches && serviceBranches && *gitBranches > 0) {
            std::printf("RATIO RepositoryService status/git %.3f listBranches/git %.3f (%lld files, %lld branches: "
                        "status %.2f ms vs %.2f ms, medians of %zu rounds; listBranches %.2f ms vs %.2f ms)\n",
                        statusTimes.ratio(), *serviceBranches / *gitBranches, static_cast<long long>(files),
                        static_cast<long long>(branches), ms(statusTimes.ours), ms(statusTimes.git),
                        statusTimes.git.size(), *serviceBranches * 1e3, *gitBranches * 1e3);
        }
        if (!diffTimes.git.empty() && !blameTimes.git.empty()) {
            std::printf("RATIO RepositoryService diffWorkingCopy/git %.3f blame/git %.3f (%lld changed lines: "
                        "diff %.2f ms vs %.2f ms, blame %.2f ms vs %.2f ms; medians of %zu rounds)\n",
                        diffTimes.ratio(), blameTimes.ratio(), static_cast<long long>(files * 2 / 5),
                        ms(diffTimes.ours), ms(diffTimes.git), ms(blameTimes.ours), ms(blameTimes.git),
                        blameTimes.git.size());
        }
        const auto blameParse = reporter.secondsPerIteration("BlameParser::parse");
        const double gitBlame = benchmarks::median(blameTimes.git);
        if (blameParse && gitBlame > 0) {
            std::printf("RATIO RepositoryService blameParse/git %.3f (the parser alone %.2f ms on %lld bytes, git "
                        "blame %.2f ms)\n",
                        *blameParse / gitBlame, *blameParse * 1e3, static_cast<long long>(porcelain.size()),
                        gitBlame * 1e3);
        }
        service->close();
        return 0;
    });
}

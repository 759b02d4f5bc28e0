// Times the history list's log streamer, with graph lanes, against git printing the same log: the
// whole history, and the first page of 64 rows against git's time to its first 64 records. Then
// pages through the whole history in a child process with every page dropped after use, and reports
// the child's peak memory, which must not grow with the history's length.
//
// A second, wide repository (a main line with thousands of branches kept open, so the graph is
// thousands of lanes wide) measures all refs: the whole history against git log, the first pages of
// 64 and 500 rows until their stream closed against git printing the same records, and the memory
// each row kept in a list costs, counted in child processes that keep every row (or only the
// commit records, for the rows' graph share).
//
//   HistoryBenchmark [--commits=N] [--wide-commits=N] [--wide-branches=N] [--repo=FOLDER]
//                    [--page-size=ROWS] [benchmark options]
//
// The repositories (N commits on a main line with topic branches merged back, a few open branches and
// tags) are made with git fast-import. Without --repo they are built in a temporary folder and
// removed afterwards; with it the folder (and FOLDER-wide) is reused when it holds a repository built
// earlier for the same sizes.

#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "History/HistoryLogStreamer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <fcntl.h>

extern char **environ;

using namespace brindlemoor;
using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::RecordingReporter;
using brindlemoor::benchmarks::prepareBenchmarkProcess;
using brindlemoor::benchmarks::runProgram;
using brindlemoor::benchmarks::prepareBenchmarkRepository;
using brindlemoor::benchmarks::gitExecutable;
using brindlemoor::benchmarks::PairedTimes;
using brindlemoor::benchmarks::registerPaired;
using brindlemoor::benchmarks::secondsOf;
using brindlemoor::benchmarks::historyFirstPage;
using brindlemoor::benchmarks::historyMarkerName;

namespace {

// One child spawned directly, so the time measured is the child's, not a wrapper's.
class Child {
public:
    Child(const QByteArray &program, const QStringList &arguments, const QString &folder, bool withStdin,
          bool discardStdout = false)
    {
        const brindlemoor::benchmarks::ArgumentVector argv(program, arguments);

        int out[2] = {-1, -1};
        int in[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0 || (withStdin && ::pipe2(in, O_CLOEXEC) != 0))
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const QByteArray directory = QFile::encodeName(folder);
        if (!folder.isEmpty())
            posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
        if (discardStdout)
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (withStdin)
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        const int spawned = ::posix_spawnp(&m_pid, program.constData(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (withStdin)
            ::close(in[0]);
        m_stdout = out[0];
        m_stdin = in[1];
        if (spawned != 0) {
            closeAll();
            throw std::runtime_error("cannot start " + program.toStdString() + ": " + std::strerror(spawned));
        }
        m_command = program.toStdString() + " " + arguments.join(QLatin1Char(' ')).toStdString();
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
        closeAll();
    }

    void write(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_stdin, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("writing to " + m_command + " failed");
            done += n;
        }
    }
    void closeStdin()
    {
        if (m_stdin >= 0)
            ::close(m_stdin);
        m_stdin = -1;
    }
    // Up to `size` bytes, 0 at the end.
    ssize_t read(char *buffer, size_t size)
    {
        for (;;) {
            const ssize_t n = ::read(m_stdout, buffer, size);
            if (n >= 0 || errno != EINTR)
                return std::max<ssize_t>(n, 0);
        }
    }
    void stop()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }
    // The exit status, with the child's resource use.
    int wait(rusage *usage = nullptr)
    {
        int status = 0;
        rusage ignored{};
        while (::wait4(m_pid, &status, 0, usage ? usage : &ignored) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }
    void waitForSuccess()
    {
        const int status = wait();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error(m_command + " failed");
    }

private:
    void closeAll()
    {
        if (m_stdout >= 0)
            ::close(m_stdout);
        closeStdin();
        m_stdout = -1;
    }

    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_stdin = -1;
    std::string m_command;
};

QByteArray gitProgram()
{
    static const QByteArray git = gitExecutable().toLocal8Bit();
    return git;
}

// The log command the streamer runs for a HEAD-only page, with HEAD named on the command line
// where the page hands git its tip on standard input.
QStringList gitLogArguments(std::optional<qint64> maxCount)
{
    QStringList arguments = CommitLogStreamer::historyArguments(std::nullopt, false, std::nullopt, false, false, 0,
                                                                maxCount, false);
    arguments << QStringLiteral("HEAD");
    return arguments;
}

QStringList gitAllRefsLogArguments(std::optional<qint64> maxCount)
{
    return CommitLogStreamer::historyArguments(std::nullopt, true, std::nullopt, false, false, 0, maxCount, false)
           << QStringLiteral("--");
}

// Reads git's log until `records` records (all of it when none) and returns the number seen. Every
// field of a record ends with a NUL.
qint64 readGitLog(const QString &repo, const QStringList &arguments, std::optional<qint64> records)
{
    Child child(gitProgram(), arguments, repo, false);
    static thread_local std::vector<char> buffer(1 << 16);
    const qint64 fields = records ? *records * CommitLogStreamer::recordFieldCount : -1; // -1: all of it
    qint64 seen = 0;
    while (const ssize_t n = child.read(buffer.data(), buffer.size())) {
        for (const char *p = buffer.data(), *end = buffer.data() + n;
             (p = static_cast<const char *>(std::memchr(p, 0, size_t(end - p)))) != nullptr; ++p) {
            if (++seen == fields) {
                child.stop();
                child.wait();
                return seen / CommitLogStreamer::recordFieldCount;
            }
        }
    }
    child.wait();
    return seen / CommitLogStreamer::recordFieldCount;
}

struct PageOutcome {
    qint64 rows = 0;
    HistoryPageResult result;
};

PageOutcome readPage(const RepositoryContext &context, const std::shared_ptr<const GitRunner> &runner,
                     HistoryPageRequest request)
{
    auto stream = CommitLogStreamer::streamHistoryPage(context, runner, std::move(request));
    PageOutcome outcome;
    while (auto event = stream->next()) {
        if (auto *rows = std::get_if<HistoryStreamRows>(&*event))
            outcome.rows += qint64(rows->rows.size());
        else
            outcome.result = std::get<HistoryStreamFinished>(*event).result;
    }
    return outcome;
}

// Seconds from asking for the first page until its 64 rows arrive, and until the page finished.
std::pair<double, double> timeFirstPage(const RepositoryContext &context, const std::shared_ptr<const GitRunner> &runner)
{
    using Clock = std::chrono::steady_clock;
    HistoryPageRequest request;
    request.maxCount = historyFirstPage;
    const auto start = Clock::now();
    auto stream = CommitLogStreamer::streamHistoryPage(context, runner, request);
    double rowsSeconds = 0;
    qint64 rows = 0;
    while (auto event = stream->next()) {
        if (auto *batch = std::get_if<HistoryStreamRows>(&*event)) {
            rows += qint64(batch->rows.size());
            if (rows == historyFirstPage)
                rowsSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    return {rowsSeconds, std::chrono::duration<double>(Clock::now() - start).count()};
}

// Seconds from asking for a first page of all refs until its stream closed.
double timeAllRefsPage(const RepositoryContext &context, const std::shared_ptr<const GitRunner> &runner, qint64 rows)
{
    HistoryPageRequest request;
    request.allRefs = true;
    request.maxCount = rows;
    const auto start = std::chrono::steady_clock::now();
    const PageOutcome outcome = readPage(context, runner, std::move(request));
    benchmark::DoNotOptimize(outcome.rows);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Git and the streamer timed in turns, each round in the other order, so a change in the machine's
// load between the two falls on both; the ratios compare the medians of the rounds.
qint64 residentKilobytes(const char *field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

// The paging child: pages through the whole history, keeping only the cursor and the lanes, and
// prints the rows seen and its resident size after the first page and at the end.
int runPagingChild(const QString &repo, qint64 pageSize)
{
    const auto runner = std::make_shared<GitRunner>(nullptr);
    const RepositoryContext context = RepositoryContext::resolve(repo, *runner);
    HistoryPageRequest request;
    request.maxCount = pageSize;
    qint64 rows = 0;
    qint64 pages = 0;
    qint64 firstPageKilobytes = 0;
    qint64 tenthPageKilobytes = 0;
    qint64 maxLanes = 0;
    for (;;) {
        PageOutcome page = readPage(context, runner, request);
        rows += page.rows;
        ++pages;
        maxLanes = std::max(maxLanes, qint64(page.result.layout.lanes().size()));
        if (pages == 1)
            firstPageKilobytes = residentKilobytes();
        if (pages == 10)
            tenthPageKilobytes = residentKilobytes();
        if (page.result.reachedEnd || !page.result.cursor)
            break;
        request.layout = std::move(page.result.layout);
        request.cursor = std::move(page.result.cursor);
    }
    std::printf("%lld %lld %lld %lld %lld %lld %lld\n", static_cast<long long>(rows), static_cast<long long>(pages),
                static_cast<long long>(firstPageKilobytes), static_cast<long long>(residentKilobytes()),
                static_cast<long long>(maxLanes), static_cast<long long>(residentKilobytes("VmHWM:")),
                static_cast<long long>(tenthPageKilobytes ? tenthPageKilobytes : residentKilobytes()));
    return 0;
}

// The keeping child: streams the whole history of all refs and keeps every row (or, with
// `commitsOnly`, only the commit records), then prints the rows and what they added to its resident
// size.
int runKeepingChild(const QString &repo, bool commitsOnly)
{
    const auto runner = std::make_shared<GitRunner>(nullptr);
    const RepositoryContext context = RepositoryContext::resolve(repo, *runner);
    HistoryPageRequest request;
    request.allRefs = true;
    std::vector<CommitGraphRow> rows;
    std::vector<PackedCommit> commits;
    qint64 widest = 0;
    const qint64 before = residentKilobytes();
    auto stream = CommitLogStreamer::streamHistoryPage(context, runner, std::move(request));
    while (auto event = stream->next()) {
        auto *batch = std::get_if<HistoryStreamRows>(&*event);
        if (!batch)
            continue;
        for (CommitGraphRow &row : batch->rows) {
            widest = std::max(widest, row.maxColumn + 1);
            if (commitsOnly)
                commits.push_back(std::move(row.commit));
            else
                rows.push_back(std::move(row));
        }
    }
    stream.reset();
    // Memory freed while the lists grew stays with the process under the allocator's settings; it is
    // handed back first, so the resident size is what the rows hold.
    ::malloc_trim(0);
    const qint64 kept = commitsOnly ? qint64(commits.size()) : qint64(rows.size());
    // Kept rows still read their lanes: a sample of them is worked out again.
    qint64 passing = 0;
    for (size_t i = 0; i < rows.size(); i += 64)
        passing = std::max(passing, qint64(rows[i].passingEdges.toVector().size()));
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(kept),
                static_cast<long long>(residentKilobytes() - before), static_cast<long long>(widest),
                static_cast<long long>(passing));
    return 0;
}

struct KeptRows {
    qint64 rows = 0;
    qint64 kilobytes = 0;
    qint64 widest = 0;
};

KeptRows keepRowsInChild(const QString &repo, bool commitsOnly)
{
    Child child(QFile::encodeName(QStringLiteral("/proc/self/exe")),
                {QStringLiteral("--keeping-child=") + repo,
                 QStringLiteral("--commits-only=") + QString::number(commitsOnly ? 1 : 0)},
                QString(), false);
    QByteArray report;
    char buffer[4096];
    while (const ssize_t n = child.read(buffer, sizeof buffer))
        report.append(buffer, n);
    const int status = child.wait();
    const QList<QByteArray> fields = report.trimmed().split(' ');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fields.size() != 4)
        throw std::runtime_error("the keeping child failed");
    return {fields[0].toLongLong(), fields[1].toLongLong(), fields[2].toLongLong()};
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchmarkProcess();

    qint64 commits = 2000;
    qint64 wideCommits = 2000;
    qint64 wideBranches = 300;
    qint64 pageSize = 1000;
    qint64 commitsOnly = 0;
    std::string repoOption;
    std::string childRepo;
    std::string keepingRepo;
    if (!BenchmarkOptions()
             .add("--commits", commits, 100)
             .add("--wide-commits", wideCommits, 100)
             .add("--wide-branches", wideBranches, 1)
             .add("--page-size", pageSize, 1)
             .add("--repo", repoOption)
             .add("--paging-child", childRepo)
             .add("--keeping-child", keepingRepo)
             .add("--commits-only", commitsOnly, 0)
             .parse(argc, argv))
        return 2;
    if (!childRepo.empty())
        return runPagingChild(QString::fromStdString(childRepo), pageSize);
    if (!keepingRepo.empty())
        return runKeepingChild(QString::fromStdString(keepingRepo), commitsOnly != 0);

    QString repo;
    QString wideRepo;
    return runProgram("HistoryBenchmark", [&](QString &temporaryRoot, QString &wideTemporaryRoot) {
        repo = prepareBenchmarkRepository(repoOption, "brindlemoor-history-benchmark", commits, historyMarkerName,
                                          [&](const QString &folder) { benchmarks::buildSyntheticHistoryRepository(folder, commits, 0, historyMarkerName, commits); },
                                          temporaryRoot);
        const qint64 wideSize = wideCommits * 1000000 + wideBranches;
        wideRepo = prepareBenchmarkRepository(
            repoOption.empty() ? repoOption : repoOption + "-wide", "brindlemoor-history-wide-benchmark", wideSize,
            historyMarkerName, [&](const QString &folder) { benchmarks::buildSyntheticHistoryRepository(folder, wideCommits, wideBranches, historyMarkerName, wideSize); },
            wideTemporaryRoot);
        const RepositoryContext wideContext = RepositoryContext::resolve(wideRepo, *std::make_shared<GitRunner>(nullptr));

        const auto runner = std::make_shared<GitRunner>(nullptr);
        const RepositoryContext context = RepositoryContext::resolve(repo, *runner);
        const QStringList wholeLog = gitLogArguments(std::nullopt);
        const QStringList firstLog = gitLogArguments(historyFirstPage);

        // Both sides must see the same history; this run also warms the caches.
        const qint64 gitRecords = readGitLog(repo, wholeLog, std::nullopt);
        const qint64 streamedRows = readPage(context, runner, HistoryPageRequest{}).rows;
        if (gitRecords != streamedRows || gitRecords < commits / 2) {
            std::fprintf(stderr, "streamed %lld rows where git printed %lld records\n",
                         static_cast<long long>(streamedRows), static_cast<long long>(gitRecords));
            return 1;
        }

        // Rounds: the whole histories take seconds each, a first page a few milliseconds.
        PairedTimes whole;
        PairedTimes firstPage;
        PairedTimes allRefsWhole;
        PairedTimes allRefsPages[2];
        const qint64 pageRows[2] = {64, 500};
        registerPaired("HistoryWhole", whole,
                       [&] { return secondsOf([&] { benchmark::DoNotOptimize(readGitLog(repo, wholeLog, std::nullopt)); }); },
                       [&] {
                           const double seconds = secondsOf(
                               [&] { benchmark::DoNotOptimize(readPage(context, runner, HistoryPageRequest{}).rows); });
                           return std::pair{seconds, seconds};
                       },
                       3);
        // The rows are what the list paints; the page's end also waits for git to exit.
        registerPaired("HistoryFirst64", firstPage,
                       [&] { return secondsOf([&] { benchmark::DoNotOptimize(readGitLog(repo, firstLog, historyFirstPage)); }); },
                       [&] { return timeFirstPage(context, runner); }, 31);

        const QStringList wideWholeLog = gitAllRefsLogArguments(std::nullopt);
        const qint64 wideRecords = readGitLog(wideRepo, wideWholeLog, std::nullopt);
        HistoryPageRequest allRefs;
        allRefs.allRefs = true;
        const qint64 wideRows = readPage(wideContext, runner, allRefs).rows;
        if (wideRecords != wideRows) {
            std::fprintf(stderr, "streamed %lld rows of all refs where git printed %lld records\n",
                         static_cast<long long>(wideRows), static_cast<long long>(wideRecords));
            return 1;
        }
        registerPaired("HistoryAllRefsWhole", allRefsWhole,
                       [&] {
                           return secondsOf([&] { benchmark::DoNotOptimize(readGitLog(wideRepo, wideWholeLog, std::nullopt)); });
                       },
                       [&] {
                           const double seconds =
                               secondsOf([&] { benchmark::DoNotOptimize(readPage(wideContext, runner, allRefs).rows); });
                           return std::pair{seconds, seconds};
                       },
                       3);
        for (int i = 0; i < 2; ++i) {
            const qint64 rows = pageRows[i];
            const QStringList pageLog = gitAllRefsLogArguments(rows);
            registerPaired("HistoryAllRefsPage" + std::to_string(rows), allRefsPages[i],
                           [&, pageLog] {
                               return secondsOf([&] { benchmark::DoNotOptimize(readGitLog(wideRepo, pageLog, std::nullopt)); });
                           },
                           [&, rows] {
                               const double seconds = timeAllRefsPage(wideContext, runner, rows);
                               return std::pair{seconds, seconds};
                           },
                           11);
        }

        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        const auto ms = [](const std::vector<double> &seconds) { return benchmarks::median(seconds) * 1e3; };
        if (!whole.git.empty()) {
            std::printf("RATIO History whole/git %.4f (%lld commits: streamed with lanes %.1f ms, git log %.1f ms; "
                        "medians of %zu rounds)\n",
                        whole.ratio(), static_cast<long long>(gitRecords), ms(whole.ours), ms(whole.git),
                        whole.git.size());
        }
        if (!firstPage.git.empty()) {
            std::printf("RATIO History firstPage/git %.4f (64 rows: rows delivered %.2f ms, page finished %.2f ms, "
                        "git's first 64 records %.2f ms; medians of %zu rounds)\n",
                        firstPage.ratio(), ms(firstPage.ours), ms(firstPage.oursFinished), ms(firstPage.git),
                        firstPage.git.size());
        }
        if (!allRefsWhole.git.empty()) {
            std::printf("RATIO History allRefsWhole/git %.4f (%lld commits, %lld open branches: streamed with lanes "
                        "%.1f ms, git log %.1f ms; medians of %zu rounds)\n",
                        allRefsWhole.ratio(), static_cast<long long>(wideRecords),
                        static_cast<long long>(wideBranches), ms(allRefsWhole.ours), ms(allRefsWhole.git),
                        allRefsWhole.git.size());
        }
        for (int i = 0; i < 2; ++i) {
            const PairedTimes &page = allRefsPages[i];
            if (page.git.empty())
                continue;
            std::printf("RATIO History allRefsPage%lld/git %.4f (until the page's stream closed %.2f ms, git "
                        "printing the same records %.2f ms; medians of %zu rounds)\n",
                        static_cast<long long>(pageRows[i]), page.ratio(), ms(page.ours), ms(page.git),
                        page.git.size());
        }

        // Rows kept in a list, each child on its own so its resident size is that list's.
        const KeptRows keptRows = keepRowsInChild(wideRepo, false);
        const KeptRows keptCommits = keepRowsInChild(wideRepo, true);
        if (keptRows.rows != wideRecords || keptCommits.rows != wideRecords)
            throw std::runtime_error("the keeping children saw another history");
        const double perRow = double(keptRows.kilobytes) * 1024.0 / double(std::max<qint64>(1, keptRows.rows));
        const double perCommit = double(keptCommits.kilobytes) * 1024.0 / double(std::max<qint64>(1, keptCommits.rows));
        std::printf("RATIO History rowsKept bytesPerRow/300 %.4f (target <= 1: %.0f bytes per row kept, of which the "
                    "graph %.0f and the commit record %.0f; %lld rows, %lld lanes at the widest)\n",
                    perRow / 300.0, perRow, perRow - perCommit, perCommit, static_cast<long long>(keptRows.rows),
                    static_cast<long long>(keptRows.widest));

        // Paging runs in a child of its own, so its peak resident size is the paging's alone.
        const auto started = std::chrono::steady_clock::now();
        Child child(QFile::encodeName(QStringLiteral("/proc/self/exe")),
                    {QStringLiteral("--paging-child=") + repo, QStringLiteral("--page-size=") + QString::number(pageSize)},
                    QString(), false);
        QByteArray report;
        char buffer[4096];
        while (const ssize_t n = child.read(buffer, sizeof buffer))
            report.append(buffer, n);
        rusage usage{};
        const int status = child.wait(&usage);
        const double pagingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const QList<QByteArray> fields = report.trimmed().split(' ');
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fields.size() != 7)
            throw std::runtime_error("the paging child failed");
        const qint64 pagedRows = fields[0].toLongLong();
        if (pagedRows != gitRecords) {
            std::fprintf(stderr, "paging gave %lld rows where git printed %lld records\n",
                         static_cast<long long>(pagedRows), static_cast<long long>(gitRecords));
            return 1;
        }
        const double firstMb = double(fields[2].toLongLong()) / 1024.0;
        const double tenthMb = double(fields[6].toLongLong()) / 1024.0;
        const double endMb = double(fields[3].toLongLong()) / 1024.0;
        const double peakMb = double(fields[5].toLongLong()) / 1024.0;
        // The child's own figure counts the git processes it waited for as well.
        const double withGitMb = double(usage.ru_maxrss) / 1024.0;
        std::printf("RATIO History pagingRSS end/tenthPage %.4f (peak %.1f MB, %.1f MB counting git; %.1f MB after the "
                    "first page, %.1f MB after the tenth, %.1f MB after %lld pages of %lld rows, %lld lanes at most, "
                    "%.1f s)\n",
                    tenthMb > 0 ? endMb / tenthMb : 0.0, peakMb, withGitMb, firstMb, tenthMb, endMb,
                    static_cast<long long>(fields[1].toLongLong()), static_cast<long long>(pageSize),
                    static_cast<long long>(fields[4].toLongLong()), pagingSeconds);
        return 0;
    });
}

// Times the history list's log streamer, with graph lanes, against git printing the same log: the
// whole history, and the first page of 64 rows against git's time to its first 64 records. Then
// pages through the whole history in a child process with every page dropped after use, and reports
// the child's peak memory, which must not grow with the history's length.
//
//   HistoryBenchmark [--commits=N] [--repo=FOLDER] [--page-size=ROWS] [benchmark options]
//
// The repository (N commits on a main line with topic branches merged back, a few open branches and
// tags) is made with git fast-import. Without --repo it is built in a temporary folder and removed
// afterwards; with it the folder is reused when it holds a repository built earlier for the same N.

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
using brindlemoor::benchmarks::prepareBenchmarkRepository;
using brindlemoor::benchmarks::gitExecutable;

namespace {

const char *const kMarkerName = "brindlemoor-benchmark-commits";
constexpr qint64 kFirstPage = 64;

// One child spawned directly, so the time measured is the child's, not a wrapper's.
class Child {
public:
    Child(const QByteArray &program, const QStringList &arguments, const QString &folder, bool withStdin,
          bool discardStdout = false)
    {
        std::vector<QByteArray> storage{program};
        for (const QString &argument : arguments)
            storage.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &argument : storage)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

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

QByteArray runGit(const QString &folder, const QStringList &arguments)
{
    Child child(gitProgram(), arguments, folder, false);
    QByteArray output;
    char buffer[1 << 16];
    while (const ssize_t n = child.read(buffer, sizeof buffer))
        output.append(buffer, n);
    child.waitForSuccess();
    return output;
}

// A small deterministic generator, so every build of the same size is the same history.
class Random {
public:
    std::uint64_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return m_state >> 33;
    }
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

private:
    std::uint64_t m_state = 0x9e3779b97f4a7c15ULL;
};

// Main-line commits, topic branches that start from the main line and are merged back after a few
// to a few hundred commits (up to eight open at once, so the graph keeps several lanes), tags along
// the main line, and the branches still open at the end left as branches.
void importHistory(const QString &repo, qint64 commits)
{
    Child importer(gitProgram(), {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, repo, true, true);
    Random random;
    struct Topic {
        qint64 tip;
        qint64 remaining;
        int number;
    };
    std::vector<Topic> topics;
    qint64 mainTip = 0; // marks start at 1; 0 is none
    int topicCount = 0;
    const char *const names[] = {"Ada Moor", "Bo Fenwick", "Cy Larch", "Dee Quill", "Eli Brandt"};
    QByteArray block;
    block.reserve(1 << 21);
    for (qint64 mark = 1; mark <= commits; ++mark) {
        std::optional<qint64> merged;
        qint64 parent = mainTip;
        Topic *topic = nullptr;
        const std::uint64_t roll = random.below(100);
        if (topics.size() < 8 && roll < 4 && mainTip != 0) {
            topics.push_back(Topic{mainTip, 2 + qint64(random.below(300)), ++topicCount});
            topic = &topics.back();
        } else if (!topics.empty() && roll < 60) {
            topic = &topics[random.below(topics.size())];
        }
        if (topic) {
            parent = topic->tip;
            topic->tip = mark;
        } else {
            // A main-line commit; when a topic is done it becomes the merge of that topic.
            for (size_t i = 0; i < topics.size(); ++i) {
                if (topics[i].remaining <= 0) {
                    merged = topics[i].tip;
                    topics.erase(topics.begin() + qsizetype(i));
                    break;
                }
            }
            mainTip = mark;
        }
        if (topic)
            --topic->remaining;

        const QByteArray when = QByteArray::number(1500000000 + mark * 37) + " +0000";
        const char *name = names[random.below(5)];
        QByteArray subject = merged ? "Merge topic into main" : "Change " + QByteArray::number(mark) + ": adjust the frobnicator";
        block += "commit refs/heads/main\nmark :" + QByteArray::number(mark) + "\nauthor " + name + " <"
                 + QByteArray(name).toLower().replace(' ', '.') + "@example.com> " + when + "\ncommitter " + name
                 + " <committer@example.com> " + when + "\ndata " + QByteArray::number(subject.size()) + "\n" + subject
                 + "\n";
        if (parent != 0) // the first commit is the root
            block += "from :" + QByteArray::number(parent) + "\n";
        if (merged)
            block += "merge :" + QByteArray::number(*merged) + "\n";
        block += "\n";
        if (!topic && mark % 50000 == 0)
            block += "reset refs/tags/v" + QByteArray::number(mark / 50000) + "\nfrom :" + QByteArray::number(mark) + "\n\n";
        if (block.size() > (1 << 20)) {
            importer.write(block);
            block.clear();
        }
    }
    block += "reset refs/heads/main\nfrom :" + QByteArray::number(mainTip) + "\n\n";
    for (const Topic &topic : topics) {
        block += "reset refs/heads/topic-" + QByteArray::number(topic.number) + "\nfrom :" + QByteArray::number(topic.tip)
                 + "\n\n";
    }
    importer.write(block);
    importer.closeStdin();
    importer.waitForSuccess();
}

void buildRepository(const QString &repo, qint64 commits)
{
    std::fprintf(stderr, "building %lld commits in %s\n", static_cast<long long>(commits), qPrintable(repo));
    QDir().mkpath(repo);
    runGit(repo, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});
    importHistory(repo, commits);
    runGit(repo, {QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/heads/main")});
    // What a maintained repository has (the client keeps it fresh): a commit-graph file.
    runGit(repo, {QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable")});
    QFile marker(repo + QStringLiteral("/.git/") + QLatin1String(kMarkerName));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the marker");
    marker.write(QByteArray::number(commits) + '\n');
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
    request.maxCount = kFirstPage;
    const auto start = Clock::now();
    auto stream = CommitLogStreamer::streamHistoryPage(context, runner, request);
    double rowsSeconds = 0;
    qint64 rows = 0;
    while (auto event = stream->next()) {
        if (auto *batch = std::get_if<HistoryStreamRows>(&*event)) {
            rows += qint64(batch->rows.size());
            if (rows == kFirstPage)
                rowsSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    return {rowsSeconds, std::chrono::duration<double>(Clock::now() - start).count()};
}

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

} // namespace

int main(int argc, char **argv)
{
    prepareBenchmarkProcess();

    qint64 commits = 2000;
    qint64 pageSize = 1000;
    std::string repoOption;
    std::string childRepo;
    if (!BenchmarkOptions()
             .add("--commits", commits, 100)
             .add("--page-size", pageSize, 1)
             .add("--repo", repoOption)
             .add("--paging-child", childRepo)
             .parse(argc, argv))
        return 2;
    if (!childRepo.empty())
        return runPagingChild(QString::fromStdString(childRepo), pageSize);

    QString temporaryRoot;
    QString repo;
    try {
        repo = prepareBenchmarkRepository(repoOption, "brindlemoor-history-benchmark", commits, kMarkerName,
                                          [&](const QString &folder) { buildRepository(folder, commits); },
                                          temporaryRoot);

        const auto runner = std::make_shared<GitRunner>(nullptr);
        const RepositoryContext context = RepositoryContext::resolve(repo, *runner);
        const QStringList wholeLog = gitLogArguments(std::nullopt);
        const QStringList firstLog = gitLogArguments(kFirstPage);

        // Both sides must see the same history; this run also warms the caches.
        const qint64 gitRecords = readGitLog(repo, wholeLog, std::nullopt);
        const qint64 streamedRows = readPage(context, runner, HistoryPageRequest{}).rows;
        if (gitRecords != streamedRows || gitRecords < commits / 2) {
            std::fprintf(stderr, "streamed %lld rows where git printed %lld records\n",
                         static_cast<long long>(streamedRows), static_cast<long long>(gitRecords));
            return 1;
        }

        benchmark::RegisterBenchmark("GitLogWhole", [&](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(readGitLog(repo, wholeLog, std::nullopt));
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("StreamHistoryWhole", [&](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(readPage(context, runner, HistoryPageRequest{}).rows);
            state.SetItemsProcessed(state.iterations() * streamedRows);
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("GitLogFirst64", [&](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(readGitLog(repo, firstLog, kFirstPage));
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        // The rows are what the list paints; the page's end also waits for git to exit.
        benchmark::RegisterBenchmark("StreamHistoryFirstRows", [&](benchmark::State &state) {
            for (auto _ : state)
                state.SetIterationTime(timeFirstPage(context, runner).first);
        })->Unit(benchmark::kMillisecond)->UseManualTime();
        benchmark::RegisterBenchmark("StreamHistoryFirstPageFinished", [&](benchmark::State &state) {
            for (auto _ : state)
                state.SetIterationTime(timeFirstPage(context, runner).second);
        })->Unit(benchmark::kMillisecond)->UseManualTime();

        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        const auto gitWhole = reporter.secondsPerIteration("GitLogWhole");
        const auto oursWhole = reporter.secondsPerIteration("StreamHistoryWhole");
        if (gitWhole && oursWhole && *gitWhole > 0) {
            std::printf("RATIO History whole/git %.4f (%lld commits: streamed with lanes %.1f ms, git log %.1f ms)\n",
                        *oursWhole / *gitWhole, static_cast<long long>(gitRecords), *oursWhole * 1e3,
                        *gitWhole * 1e3);
        }
        const auto gitFirst = reporter.secondsPerIteration("GitLogFirst64");
        const auto oursFirst = reporter.secondsPerIteration("StreamHistoryFirstRows");
        const auto oursFinished = reporter.secondsPerIteration("StreamHistoryFirstPageFinished");
        if (gitFirst && oursFirst && oursFinished && *gitFirst > 0) {
            std::printf("RATIO History firstPage/git %.4f (64 rows: rows delivered %.2f ms, page finished %.2f ms, "
                        "git's first 64 records %.2f ms)\n",
                        *oursFirst / *gitFirst, *oursFirst * 1e3, *oursFinished * 1e3, *gitFirst * 1e3);
        }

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
    } catch (const std::exception &error) {
        std::fprintf(stderr, "HistoryBenchmark: %s\n", error.what());
        if (!temporaryRoot.isEmpty())
            QDir(temporaryRoot).removeRecursively();
        return 1;
    }
    if (!temporaryRoot.isEmpty())
        QDir(temporaryRoot).removeRecursively();
    return 0;
}

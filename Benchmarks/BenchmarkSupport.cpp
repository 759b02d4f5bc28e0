/*
 * Builds repeatable git repositories, runs git as a child process and times the application's work
 * in rounds. A benchmark prepares its process first, parses its options, then works inside
 * runProgram, which turns exceptions into an exit code and removes temporary folders. Repositories
 * carry a marker file under .git, written last, that tells later runs what they were built for.
 * runGit passes through spawnGit, which feeds input and drains output at the same time, while the
 * large synthetic history is streamed into a pipe of its own. Round times are reduced to medians,
 * and paired rounds alternate which side goes first.
 */
#include "BenchmarkSupport.h"

#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "History/HistoryLogStreamer.h"
#include "Platform/AllocatorTuning.h"
#include "Repository/PathListStaging.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Passing it to the spawn calls hands git the
// variables set in prepareBenchmarkProcess.
extern char **environ;

namespace brindlemoor::benchmarks {

// Colours are used only when standard output is a terminal, so output sent to a file or a pipe
// holds no escape codes.
RecordingReporter::RecordingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

// Adds up time and iterations per benchmark before the console prints them. Two runs of 0.5 s and
// 0.7 s with 100 iterations each become 1.2 s over 200, which is 6 ms per iteration.
void RecordingReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Aggregates such as a mean over repetitions arrive as runs too, and would be counted on
        // top of the runs they were made from.
        if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
            // The bare function name is the key, because the full name carries suffixes such as
            // the one UseRealTime adds, and a lookup by the registered name would then miss.
            auto &[seconds, count] = m_totals[run.run_name.function_name];
            seconds += run.real_accumulated_time;
            count += double(run.iterations);
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

// Gives nothing for a name that was never measured, for example because a command-line filter left
// it out, so the caller need not divide by zero iterations.
std::optional<double> RecordingReporter::secondsPerIteration(const std::string &name) const
{
    const auto found = m_totals.find(name);
    if (found == m_totals.end() || found->second.second <= 0)
        return std::nullopt;
    return found->second.first / found->second.second;
}

// Registers both benchmarks and runs everything registered in the process, not only these two. The
// result is in seconds whatever the unit, which affects only the printed table. If either has no
// measurement there is no pair to compare.
std::optional<std::pair<double, double>> timeTogether(const TimedBenchmark &first, const TimedBenchmark &second,
                                                      benchmark::TimeUnit unit)
{
    for (const TimedBenchmark *timed : {&first, &second})
        benchmark::RegisterBenchmark(timed->name.c_str(), timed->body)->Unit(unit)->UseRealTime();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto firstSeconds = reporter.secondsPerIteration(first.name);
    const auto secondSeconds = reporter.secondsPerIteration(second.name);
    if (!firstSeconds || !secondSeconds)
        return std::nullopt;
    return std::pair{*firstSeconds, *secondSeconds};
}

// Returns the object itself so calls can be chained. The requirement completes the message "--name
// needs ..." that parse prints when take refuses a value.
BenchmarkOptions &BenchmarkOptions::add(const char *name, std::string requirement,
                                         std::function<bool(const std::string &)> take)
{
    m_options.push_back({name, std::move(take), std::move(requirement)});
    return *this;
}

// atof gives 0 for text that is no number, so "abc" is refused by the same test as "0". The value
// is held by reference and must still exist when parse runs.
BenchmarkOptions &BenchmarkOptions::addPositive(const char *name, double &value)
{
    return add(name, "a positive number", [&value](const std::string &text) {
        value = std::atof(text.c_str());
        return value > 0;
    });
}

// Takes any text, even none, so the requirement stays empty and is never printed. An empty --repo=
// counts as no folder given.
BenchmarkOptions &BenchmarkOptions::add(const char *name, std::string &value)
{
    return add(name, {}, [&value](const std::string &text) {
        value = text;
        return true;
    });
}

// Takes the options added here out of argv and leaves the rest to the benchmark library, which
// removes its own. Returns false for a refused value or for an argument that neither side knows.
bool BenchmarkOptions::parse(int &argc, char **argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // The equals sign must follow the name directly, so --files=10 matches --files while
        // --files-more=10 does not.
        const auto option = std::find_if(m_options.cbegin(), m_options.cend(), [&argument](const Option &o) {
            return argument.size() > o.name.size() && argument.compare(0, o.name.size(), o.name) == 0 &&
                   argument[o.name.size()] == '=';
        });
        if (option == m_options.cend()) {
            // Moves kept arguments forward over the taken ones. With --files=10
            // --benchmark_filter=x the filter moves to place 1 and argc becomes 2. kept never
            // passes i, so nothing unread is overwritten.
            argv[kept++] = argv[i];
            continue;
        }
        if (!option->take(argument.substr(option->name.size() + 1))) {
            std::fprintf(stderr, "%s needs %s\n", option->name.c_str(), option->requirement.c_str());
            return false;
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// Nothing means no usable marker, which callers tell apart from a marker with another size. The
// text is trimmed because the builders end it with a newline.
std::optional<qint64> builtBenchmarkSize(const QString &repo, const char *markerName)
{
    QFile marker(repo + QStringLiteral("/.git/") + QLatin1String(markerName));
    if (!marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const qint64 size = marker.readAll().trimmed().toLongLong(&ok);
    return ok ? std::optional(size) : std::nullopt;
}

// Without a folder option it builds in a new temporary folder. With one it reuses a repository of
// the same size, replaces one of another size, and throws for a non-empty folder without a
// readable marker, so other people's files are not deleted.
QString prepareBenchmarkRepository(const std::string &repoOption, const char *temporaryPrefix, qint64 size,
                                   const char *markerName, const std::function<void(const QString &)> &build,
                                   QString &temporaryRoot)
{
    if (repoOption.empty()) {
        QByteArray templ = QDir::tempPath().toLocal8Bit() + '/' + temporaryPrefix + "-XXXXXX";
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("cannot create a temporary folder");
        // Set before the build, so runProgram can remove the folder even when the build throws. A
        // folder named by the option is never put here and therefore stays.
        temporaryRoot = QString::fromLocal8Bit(templ);
        const QString repo = temporaryRoot + QStringLiteral("/repo");
        build(repo);
        return repo;
    }
    const QString repo = QDir(QString::fromStdString(repoOption)).absolutePath();
    const std::optional<qint64> built = builtBenchmarkSize(repo, markerName);
    // An absent size differs from every number, so this branch handles a missing repository as
    // well as one of another size.
    if (built != size) {
        QDir folder(repo);
        if (folder.exists() && !folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (!built)
                throw std::runtime_error(repoOption + " is not empty and holds no benchmark repository");
            folder.removeRecursively(); // built earlier for another size
        }
        build(repo);
    }
    return repo;
}

// The work fills in its temporary folders through references, so they are known here even if it
// throws later. The exit code starts at 1 and changes only when the work returns normally.
int runProgram(const char *program, const std::function<int(QString &temporaryRoot, QString &secondTemporaryRoot)> &work)
{
    QString roots[2];
    int exitCode = 1;
    try {
        exitCode = work(roots[0], roots[1]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
    }
    for (const QString &root : roots) {
        if (!root.isEmpty())
            QDir(root).removeRecursively();
    }
    return exitCode;
}

void prepareBenchmarkProcess()
{
    // The program's own allocator settings, so what is timed is what it does.
    tuneAllocator();
    // Both writers to git's input count on this: if git exits early, write fails with an error
    // they can handle instead of the signal ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("LC_ALL", "C", 1);
}

// The fixed places come first. The bare name at the end works because posix_spawnp searches PATH
// for a name without a slash.
QString gitExecutable()
{
    for (const char *candidate : {"/usr/local/bin/git", "/usr/bin/git"}) {
        if (::access(candidate, X_OK) == 0)
            return QString::fromLatin1(candidate);
    }
    return QStringLiteral("git");
}

// The pointers are taken once all the strings are stored, and they stay good only while this
// object lives and its strings are left alone.
ArgumentVector::ArgumentVector(const QByteArray &program, const QStringList &arguments) : m_storage{program}
{
    for (const QString &argument : arguments)
        m_storage.push_back(argument.toLocal8Bit());
    for (QByteArray &argument : m_storage)
        m_pointers.push_back(argument.data());
    // The spawn call finds the end of the arguments by this null pointer.
    m_pointers.push_back(nullptr);
}

// Throws only when the pipes or the process cannot be made. A git that runs and fails is reported
// in the status, so callers can allow for failure, while its error output goes to this process's
// own.
GitRun spawnGit(const QString &folder, const QStringList &arguments, const QByteArray &input)
{
    static const QByteArray git = gitExecutable().toLocal8Bit();
    const ArgumentVector argv(git, arguments);

    int out[2];
    int in[2];
    // Close-on-exec keeps these ends out of other children started at the same time. A second git
    // holding a copy of a write end would keep the reader here from seeing the end of the output.
    // The copies made by dup2 lose the flag, so this child keeps its own two.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray directory = QFile::encodeName(folder);
    posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, git.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(in[1]);
        throw std::runtime_error("cannot start git: " + std::string(std::strerror(spawned)));
    }

    // The input goes in from a thread of its own, so a child that writes while it reads never blocks.
    std::thread writer([fd = in[1], &input] {
        // A pipe may take only part of the bytes, so the loop continues from what was written.
        // Closing the descriptor afterwards tells git that its input has ended.
        qsizetype written = 0;
        while (written < input.size()) {
            const ssize_t n = ::write(fd, input.constData() + written, size_t(input.size() - written));
            if (n > 0)
                written += n;
            else if (n < 0 && errno != EINTR)
                break;
        }
        ::close(fd);
    });
    GitRun run;
    char buffer[1 << 16];
    // Reads until the last write end is closed, which is why the parent closed its own copy right
    // after the spawn. An interrupted read is tried again.
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            run.output.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    // The thread uses the caller's input by reference and must have ended before this function
    // returns.
    writer.join();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A git ended by a signal has no exit code, so 128 stands in and the run counts as failed.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return run;
}

QByteArray runGit(const QString &folder, const QStringList &arguments, const QByteArray &input)
{
    GitRun run = spawnGit(folder, arguments, input);
    if (run.status != 0)
        throw std::runtime_error("git " + arguments.join(QLatin1Char(' ')).toStdString() + " failed");
    return run.output;
}

// The settings go before the subcommand, where git expects -c. Commits need them because
// prepareBenchmarkProcess shuts out the system and global configuration that would otherwise name
// a user.
QStringList withBenchmarkIdentity(const QStringList &arguments)
{
    return QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Benchmark"), QStringLiteral("-c"),
                       QStringLiteral("user.email=benchmark@example.invalid")} +
           arguments;
}

// Tries to open the file first and creates folders only when that fails. With a hundred files to a
// folder, about one write in a hundred pays for the folder call.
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

namespace {

// A small deterministic generator, so every build of the same size is the same history.
class Random {
public:
    std::uint64_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Drops the low 33 bits, which repeat after short periods in a generator of this form, and
        // leaves a number of 31 bits.
        return m_state >> 33;
    }
    // Gives 0 up to bound - 1. The bound must not be zero, so callers check that a list has
    // entries before picking from it.
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

private:
    std::uint64_t m_state = 0x9e3779b97f4a7c15ULL;
};

} // namespace

// Writes a fast-import stream of exactly `commits` commits for main and its topics, plus one for
// each open branch. A commit's mark is its number, and the same arguments give the same bytes
// because every choice comes from the fixed generator.
void writeSyntheticHistory(qint64 commits, qint64 openBranches, const std::function<void(const QByteArray &)> &write)
{
    Random random;
    struct Topic {
        // tip is the mark of the topic's newest commit. remaining may fall below zero, since a
        // finished topic can still gain commits until a main-line commit merges it.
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
    std::vector<qint64> mainLine;
    for (qint64 mark = 1; mark <= commits; ++mark) {
        std::optional<qint64> merged;
        // Read before mainTip moves, so a main-line commit gets the previous main-line commit as
        // its parent.
        qint64 parent = mainTip;
        Topic *topic = nullptr;
        const std::uint64_t roll = random.below(100);
        // Rolls 0 to 3 open a topic while fewer than eight are open, rolls below 60 otherwise
        // extend an open one, and the rest go to the main line. The very first commit has nothing
        // to fork from and always goes to the main line.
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
                    // Erasing moves later topics, which is harmless here because no topic pointer
                    // is held in this branch. Only one topic is merged per commit.
                    topics.erase(topics.begin() + qsizetype(i));
                    break;
                }
            }
            mainTip = mark;
            mainLine.push_back(mark);
        }
        if (topic)
            --topic->remaining;

        const QByteArray when = QByteArray::number(1500000000 + mark * 37) + " +0000";
        const char *name = names[random.below(5)];
        QByteArray subject = merged ? "Merge topic into main" : "Change " + QByteArray::number(mark) + ": adjust the frobnicator";
        // Every commit names refs/heads/main, whatever line it belongs to; the explicit from line
        // decides its parent. The refs are put right by the resets after the loop.
        block += "commit refs/heads/main\nmark :" + QByteArray::number(mark) + "\nauthor " + name + " <"
                 + QByteArray(name).toLower().replace(' ', '.') + "@example.com> " + when + "\ncommitter " + name
                 + " <committer@example.com> " + when + "\ndata " + QByteArray::number(subject.size()) + "\n" + subject
                 + "\n";
        if (parent != 0) // the first commit is the root
            block += "from :" + QByteArray::number(parent) + "\n";
        if (merged)
            block += "merge :" + QByteArray::number(*merged) + "\n";
        block += "\n";
        // Only main-line commits are tagged, so a number is skipped when commit 50000, 100000 and
        // so on falls on a topic.
        if (!topic && mark % 50000 == 0)
            block += "reset refs/tags/v" + QByteArray::number(mark / 50000) + "\nfrom :" + QByteArray::number(mark) + "\n\n";
        if (block.size() > (1 << 20)) {
            write(block);
            block.clear();
        }
    }
    // The last commit written may belong to a topic, and main would otherwise be left pointing at
    // it.
    block += "reset refs/heads/main\nfrom :" + QByteArray::number(mainTip) + "\n\n";
    for (const Topic &topic : topics) {
        block += "reset refs/heads/topic-" + QByteArray::number(topic.number) + "\nfrom :" + QByteArray::number(topic.tip)
                 + "\n\n";
    }
    // Branches of one newer commit each, forked all along the main line: every one keeps a lane open
    // from its tip, near the top, down to where it forked.
    for (qint64 branch = 0; branch < openBranches && !mainLine.empty(); ++branch) {
        // Spaces the forks evenly: with 1000 main-line commits and 4 branches they start at
        // entries 0, 250, 500 and 750.
        const qint64 fork = mainLine[size_t(branch * qint64(mainLine.size()) / openBranches)];
        // Continues the 37-second steps past the last regular commit, so these tips are newer than
        // everything before them.
        const QByteArray when = QByteArray::number(1500000000 + (commits + branch + 1) * 37) + " +0000";
        const QByteArray subject = "Open work " + QByteArray::number(branch);
        block += "commit refs/heads/open-" + QByteArray::number(branch) + "\nauthor Ada Moor <ada.moor@example.com> "
                 + when + "\ncommitter Ada Moor <committer@example.com> " + when + "\ndata "
                 + QByteArray::number(subject.size()) + "\n" + subject + "\nfrom :" + QByteArray::number(fork) + "\n\n";
        if (block.size() > (1 << 20)) {
            write(block);
            block.clear();
        }
    }
    write(block);
}

// Streams the history into fast-import block by block, so it is never in memory as a whole. size
// goes only into the marker and is what builtBenchmarkSize gives back later.
void buildSyntheticHistoryRepository(const QString &repo, qint64 commits, qint64 openBranches, const char *markerName,
                                     qint64 size)
{
    std::fprintf(stderr, "building %lld commits and %lld open branches in %s\n", static_cast<long long>(commits),
                 static_cast<long long>(openBranches), qPrintable(repo));
    QDir().mkpath(repo);
    runGit(repo, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});

    static const QByteArray git = gitExecutable().toLocal8Bit();
    QByteArray fastImport("fast-import");
    QByteArray quiet("--quiet");
    char *argv[] = {const_cast<char *>(git.constData()), fastImport.data(), quiet.data(), nullptr};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray directory = QFile::encodeName(repo);
    posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // Nobody reads git's output here, so it is discarded.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, git.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (spawned != 0) {
        ::close(fds[1]);
        throw std::runtime_error("cannot start git fast-import: " + std::string(std::strerror(spawned)));
    }
    // Once a write fails, the flag makes the remaining blocks pass without writing. The generator
    // runs to its end and the failure is reported after git has been waited for.
    bool written = true;
    writeSyntheticHistory(commits, openBranches, [&](const QByteArray &bytes) {
        qsizetype done = 0;
        while (written && done < bytes.size()) {
            const ssize_t n = ::write(fds[1], bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            written = n > 0;
            done += std::max<ssize_t>(n, 0);
        }
    });
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("git fast-import failed");

    runGit(repo, {QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/heads/main")});
    // What a maintained repository has (the client keeps it fresh): a commit-graph file.
    runGit(repo, {QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable")});
    QFile marker(repo + QStringLiteral("/.git/") + QLatin1String(markerName));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the marker");
    marker.write(QByteArray::number(size) + '\n');
}

namespace {

// Nested folders of about a hundred files each, tracked and untracked files side by side.
QString filePath(const char *kind, qint64 i)
{
    // The kind goes into the file name only, so tracked001234.txt and untracked001234.txt share
    // the folder src/d001/s2.
    return QStringLiteral("src/d%1/s%2/%3%4.txt")
        .arg(i / 1000, 3, 10, QLatin1Char('0'))
        .arg((i / 100) % 10)
        .arg(QLatin1String(kind))
        .arg(i, 6, 10, QLatin1Char('0'));
}

} // namespace

void stagePaths(const QString &repo, const QStringList &paths)
{
    const GitRunner runner(nullptr);
    PathListStaging::stageList(runner, RepositoryContext::resolve(repo, runner), paths);
}

// Half the files are tracked and then modified, the rest are new; one add and one commit.
void buildChangedFilesRepository(const QString &repo, qint64 files)
{
    // An odd count gives the extra file to the new ones: 5 files are 2 tracked and 3 untracked.
    const qint64 tracked = files / 2;
    const qint64 untracked = files - tracked;
    std::fprintf(stderr, "building %lld tracked and %lld untracked files in %s\n", static_cast<long long>(tracked),
                 static_cast<long long>(untracked), qPrintable(repo));
    QDir().mkpath(repo);
    runGit(repo, {QStringLiteral("init"), QStringLiteral("--quiet")});

    QStringList paths;
    for (qint64 i = 0; i < tracked; ++i) {
        paths.append(filePath("tracked", i));
        writeFile(repo, paths.last(), "line " + QByteArray::number(i) + '\n');
    }
    stagePaths(repo, paths);
    // With 0 or 1 files nothing is tracked, and git would refuse the empty commit without
    // --allow-empty.
    runGit(repo, withBenchmarkIdentity({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--no-verify"),
                                        QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("base")}));

    // A longer content changes the size too, so git sees every change from the file's metadata.
    for (qint64 i = 0; i < tracked; ++i)
        writeFile(repo, filePath("tracked", i), "changed line " + QByteArray::number(i) + '\n');
    for (qint64 i = 0; i < untracked; ++i)
        writeFile(repo, filePath("untracked", i), "new " + QByteArray::number(i) + '\n');
    writeFile(repo, QStringLiteral(".git/") + QLatin1String(changedFilesMarkerName), QByteArray::number(files) + '\n');
}

// Looks at the condition before handling any event, so one that already holds costs no wait. Gives
// up after 600,000 ms, ten minutes, and leaves the error to the caller.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    // Sleeps until an event comes (the overload with a time limit never sleeps, so it would keep a
    // processor busy beside what is timed); the timer's events let the condition be looked at again.
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (timer.elapsed() > 600'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Sorts its own copy, so the caller's order stays. With an even count it takes the upper middle
// value: 1, 2, 3, 4 gives 3. No values give 0, which the ratios check before dividing.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The steady clock never goes back, so a change of the system time cannot distort a result.
double secondsOf(const std::function<void()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the arguments from the application's own history reader, so git is asked for the same page
// in the same form. They are put together before the clock starts.
double gitHistoryFirstPageSeconds(const QString &repo, bool sortByDate)
{
    QStringList arguments = CommitLogStreamer::historyArguments(std::nullopt, false, std::nullopt, false, sortByDate, 0,
                                                                historyFirstPage, false);
    arguments << QStringLiteral("HEAD");
    return secondsOf([&] { runGit(repo, arguments); });
}

double PairedTimes::ratio() const
{
    const double base = median(git);
    return base > 0 ? median(ours) / base : 0.0;
}

// times is held by reference and must outlive the benchmark run, which happens long after this
// call returns.
void registerPaired(const std::string &name, PairedTimes &times, std::function<double()> git,
                    std::function<std::pair<double, double>()> ours, int rounds)
{
    benchmark::RegisterBenchmark(name.c_str(), [&times, git = std::move(git),
                                                ours = std::move(ours)](benchmark::State &state) {
        // The body can be called more than once, for example for repetitions, and rounds of an
        // earlier call would mix with the new ones.
        times = {};
        for (auto _ : state) {
            // Git goes first in rounds 0, 2, 4 and so on, and second in the others, so neither
            // side always gains from files the other has just read.
            const bool gitFirst = times.git.size() % 2 == 0;
            double gitSeconds = gitFirst ? git() : 0;
            const auto [oursSeconds, finishedSeconds] = ours();
            if (!gitFirst)
                gitSeconds = git();
            times.git.push_back(gitSeconds);
            times.ours.push_back(oursSeconds);
            times.oursFinished.push_back(finishedSeconds);
            // Only our time goes into the library's table. Git's is shown as a counter beside it.
            state.SetIterationTime(oursSeconds);
        }
        state.counters["git_ms"] = median(times.git) * 1e3;
        state.counters["rounds"] = double(times.git.size());
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(rounds);
}

double ScreenTimes::ratio() const
{
    const double base = median(near);
    return base > 0 ? median(far) / base : 0.0;
}

void registerScreenRounds(const std::string &name, ScreenTimes &times, std::function<void()> prepare,
                          std::function<void()> showNear, std::function<void()> showFar,
                          std::function<void()> paint)
{
    // An odd number of rounds makes the median the true middle value.
    constexpr int rounds = 31;
    constexpr int paintsPerRound = 6;
    benchmark::RegisterBenchmark(name.c_str(), [&times, prepare = std::move(prepare), showNear = std::move(showNear),
                                                showFar = std::move(showFar),
                                                paint = std::move(paint)](benchmark::State &state) {
        if (prepare)
            prepare();
        times = {};
        // Showing the screen is left out of the time. The result is the average of one paint, as
        // six paints together are measured with less clock noise than one.
        const auto paintsOf = [&](const std::function<void()> &show) {
            show();
            return secondsOf([&] {
                       for (int k = 0; k < paintsPerRound; ++k)
                           paint();
                   }) /
                   paintsPerRound;
        };
        // One unrecorded pass for each screen, so that costs of a first paint do not fall into
        // round one.
        paintsOf(showNear);
        paintsOf(showFar);
        for (auto _ : state) {
            const bool nearFirst = times.near.size() % 2 == 0;
            if (nearFirst)
                times.near.push_back(paintsOf(showNear));
            times.far.push_back(paintsOf(showFar));
            if (!nearFirst)
                times.near.push_back(paintsOf(showNear));
            // Both lists have gained exactly one entry by now, whichever side went first, so the
            // two last entries belong to this round.
            state.SetIterationTime(times.near.back() + times.far.back());
        }
        state.counters["near_us"] = median(times.near) * 1e6;
        state.counters["far_us"] = median(times.far) * 1e6;
    })->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(rounds);
}

} // namespace brindlemoor::benchmarks

#pragma once
// What every benchmark program shares: a reporter that remembers each benchmark's mean wall time so
// the program can print its ratio line, and the parsing of the program's own --name=value options.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <concepts>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace brindlemoor::benchmarks {

class RecordingReporter final : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so saved output greps cleanly.
    RecordingReporter();

    void ReportRuns(const std::vector<Run> &runs) override;
    // Mean wall seconds per iteration of the named benchmark, once it has run.
    [[nodiscard]] std::optional<double> secondsPerIteration(const std::string &name) const;

private:
    std::map<std::string, std::pair<double, double>> m_totals;
};

// A benchmark to time against another: its name and the body Google Benchmark runs.
struct TimedBenchmark {
    std::string name;
    std::function<void(benchmark::State &)> body;
};
// Registers both, timed in wall time shown in `unit`, runs every registered benchmark and shuts
// Google Benchmark down; the mean seconds per iteration of each, once both have run.
std::optional<std::pair<double, double>> timeTogether(const TimedBenchmark &first, const TimedBenchmark &second,
                                                      benchmark::TimeUnit unit = benchmark::kMillisecond);

// The program's own "--name=value" options, taken out of the command line before Google Benchmark
// reads the rest. Each option writes into the variable that holds its default.
class BenchmarkOptions final {
public:
    // A whole number; one below `minimum` is refused.
    template <std::integral Number>
    BenchmarkOptions &add(const char *name, Number &value, std::type_identity_t<Number> minimum)
    {
        return add(name, "a number of at least " + std::to_string(minimum), [&value, minimum](const std::string &text) {
            value = static_cast<Number>(std::atoll(text.c_str()));
            return value >= minimum;
        });
    }
    // A number that must be greater than zero.
    BenchmarkOptions &addPositive(const char *name, double &value);
    BenchmarkOptions &add(const char *name, std::string &value);

    // Reads the options, then hands what is left to Google Benchmark. False, after a line on
    // standard error, when a value is refused or an argument is not understood.
    [[nodiscard]] bool parse(int &argc, char **argv);

private:
    BenchmarkOptions &add(const char *name, std::string requirement, std::function<bool(const std::string &)> take);

    struct Option {
        std::string name;
        std::function<bool(const std::string &value)> take; // false: the value is refused
        std::string requirement;
    };
    std::vector<Option> m_options;
};

// Runs a program's work: an exception is printed as "<program>: <what>" and answers 1, else the
// work's own answer. The work stores the temporary folders it makes (at most two) in the strings it
// is handed, which are removed when it ends however it ends.
int runProgram(const char *program, const std::function<int(QString &temporaryRoot, QString &secondTemporaryRoot)> &work);

// A Qt application on the offscreen platform whose command line is the program's name alone, so Qt
// reads none of the benchmark's arguments.
template <typename Application>
class OffscreenApplication final {
public:
    explicit OffscreenApplication(const char *program) : m_name(offscreen(program)) {}

private:
    static QByteArray offscreen(const char *program)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return program;
    }

    QByteArray m_name;
    int m_argc = 1;
    char *m_argv[2] = {m_name.data(), nullptr};
    Application m_application{m_argc, m_argv};
};

// Runs the event loop until `condition` holds; false after ten minutes without it.
bool waitFor(const std::function<bool()> &condition);

// The middle value (the upper of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

// Seconds one call of `run` takes.
double secondsOf(const std::function<void()> &run);

// The marker the synthetic history repository carries, so the history benchmarks share one.
inline constexpr const char *historyMarkerName = "brindlemoor-benchmark-commits";
// The records of the history's first page, and the seconds until git has printed them with the
// arguments the history uses (by date, the window's default, or in graph order).
inline constexpr qint64 historyFirstPage = 64;
double gitHistoryFirstPageSeconds(const QString &repo, bool sortByDate);

// Times of git and of ours taken in alternating rounds, so that a swing of the machine's load hits
// both alike; the ratio compares their medians.
struct PairedTimes {
    std::vector<double> git;
    std::vector<double> ours;
    std::vector<double> oursFinished; // only where a page's end is timed apart from its rows

    [[nodiscard]] double ratio() const;
};

// Registers `name`, whose iterations each time one run of git and one of ours (reported as the
// iteration's time), `rounds` in all. `ours` returns its seconds, and the seconds until its page
// finished where that differs.
void registerPaired(const std::string &name, PairedTimes &times, std::function<double()> git,
                    std::function<std::pair<double, double>()> ours, int rounds);

// Two screens of one view, near the top and far down, each painted in rounds of a few paints.
struct ScreenTimes {
    std::vector<double> near; // seconds of one paint, a value per round
    std::vector<double> far;

    [[nodiscard]] double ratio() const; // far's median over near's
};

// Registers `name`, whose rounds each paint (with `paint`) the screen `showNear` shows and the one
// `showFar` shows, a few paints each, in turns and each round in the other order, so that a change in
// the machine's load falls on both. `prepare` runs first; each screen's first paint, which fills
// what the view keeps for it, is left out.
void registerScreenRounds(const std::string &name, ScreenTimes &times, std::function<void()> prepare,
                          std::function<void()> showNear, std::function<void()> showFar,
                          std::function<void()> paint);

// SIGPIPE ignored, and the user's own git configuration (fsmonitor, untracked cache, hooks) and
// locale kept out of what is timed; the allocator tuned as the program tunes it.
void prepareBenchmarkProcess();

// The size a benchmark repository was built for, from the marker file `markerName` in its .git
// folder (which the builder writes last); nothing when there is none.
std::optional<qint64> builtBenchmarkSize(const QString &repo, const char *markerName);

// The folder of the repository a benchmark measures. Without a --repo value it is built under a new
// temporary folder, stored in `temporaryRoot` for the caller to remove; with one, that folder is
// reused when its marker says it was built for `size`, else emptied (only when it holds an earlier
// benchmark repository) and built again.
QString prepareBenchmarkRepository(const std::string &repoOption, const char *temporaryPrefix, qint64 size,
                                   const char *markerName, const std::function<void(const QString &)> &build,
                                   QString &temporaryRoot);

// The argument vector a spawned program is handed: `program`, then `arguments` in the local encoding,
// then a null pointer. It lives as long as this object.
class ArgumentVector final {
public:
    ArgumentVector(const QByteArray &program, const QStringList &arguments);
    ArgumentVector(const ArgumentVector &) = delete;
    ArgumentVector &operator=(const ArgumentVector &) = delete;
    [[nodiscard]] char *const *data() const { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char *> m_pointers;
};

// The git the engine uses by default: /usr/local/bin/git, else /usr/bin/git, else git on PATH.
QString gitExecutable();
struct GitRun {
    int status = 0;
    QByteArray output;
};
// Runs git in `folder`, feeding `input` on stdin, and returns its exit status and standard output;
// stderr goes to ours. Spawned directly so the time measured is git's, not a process wrapper's.
GitRun spawnGit(const QString &folder, const QStringList &arguments, const QByteArray &input = {});
// The same, returning the output; throws std::runtime_error when git fails.
QByteArray runGit(const QString &folder, const QStringList &arguments, const QByteArray &input = {});
// The arguments after the "-c" pairs that name the benchmarks' committer.
QStringList withBenchmarkIdentity(const QStringList &arguments);
// Writes `content` to `relative` under `root`, making its folders; throws std::runtime_error when it cannot.
void writeFile(const QString &root, const QString &relative, const QByteArray &content);

// The synthetic history of the history benchmarks as git fast-import text, handed to `write` in
// pieces of about a megabyte: `commits` commits on a main line with topic branches that start from it
// and are merged back after a few to a few hundred commits (up to eight open at once), tags along the
// main line, the topics still open at the end left as branches, and `openBranches` branches of one
// newer commit each forked all along the main line. The same sizes always give the same history.
void writeSyntheticHistory(qint64 commits, qint64 openBranches, const std::function<void(const QByteArray &)> &write);
// A new repository in `repo` holding that history with HEAD on main and a commit-graph file, and the
// marker file `markerName` saying it was built for `size`, written last.
void buildSyntheticHistoryRepository(const QString &repo, qint64 commits, qint64 openBranches, const char *markerName,
                                     qint64 size);
// Stages `paths` of the repository in `repo` as the program stages a list of files.
void stagePaths(const QString &repo, const QStringList &paths);

// A working copy of `files` changed files in nested folders of about a hundred each: half tracked and
// then modified, half new; its marker (changedFilesMarkerName) is written last.
inline constexpr const char *changedFilesMarkerName = "brindlemoor-benchmark-files";
void buildChangedFilesRepository(const QString &repo, qint64 files);

} // namespace brindlemoor::benchmarks

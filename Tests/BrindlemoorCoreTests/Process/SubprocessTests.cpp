/*
 * Runs a real helper program to test how child processes are launched, fed, read, limited, stopped
 * and cleaned up. childSpec prepares a launch of that helper, whose first argument selects its
 * behaviour. runProcess does everything in one call; tests that need the pid or their own output
 * callback use Subprocess::spawn followed by runProcessLoop. Processes whose pid a test needs
 * write it to a file, which waitForPidFile polls, and endGrandchild removes those left over. Time
 * bounds are generous: they only separate a run that was stopped from one that waited for the
 * child's full sleep.
 */
#include "Git/GitEnvironment.h"
#include "Platform/PathBytes.h"
#include "Process/ProcessRun.h"

#include "Support/Eventually.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

namespace {

// The child gets the environment of the test process, encoded explicitly into the spec. The
// default folder is the temporary one, which a test replaces when the folder itself matters.
ProcessLaunchSpec childSpec(const QStringList &arguments, const QString &directory = QDir::tempPath())
{
    ProcessLaunchSpec spec;
    spec.executable = testChildPath();
    spec.arguments = arguments;
    spec.workingDirectory = directory;
    spec.environment = encodeEnvironment(currentProcessEnvironment());
    return spec;
}

bool processIsGone(pid_t pid)
{
    // Signal 0 delivers nothing and only asks whether the pid exists. A dead child that has not
    // been reaped still exists, so this becomes true only after reaping.
    return ::kill(pid, 0) != 0;
}

// Gone, or dead and waiting for whoever inherited it to reap it.
bool processHasEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    // The second field is the program name in parentheses, and the name may itself hold spaces or
    // a closing parenthesis. Searching from the end finds the right one: in "42 (a) b) Z 1" the
    // last ")" is followed by a space and then the state letter, hence the offset of 2.
    const qsizetype close = fields.lastIndexOf(')');
    // Without a closing parenthesis there is no state to read, as when the process vanished
    // between open and read; that counts as ended.
    return close < 0 || fields.mid(close + 2, 1) == "Z";
}

// The pid a child of the test child wrote, once it is there.
pid_t waitForPidFile(const QString &path)
{
    QFile file;
    // A missing file is reported but does not end the helper; the open below then fails and -1 is
    // returned.
    EXPECT_TRUE(eventually([&] { return QFile::exists(path); })) << path.toStdString();
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) ? static_cast<pid_t>(file.readAll().trimmed().toInt()) : -1;
}

// A grandchild the test child left running on purpose goes with the test.
void endGrandchild(pid_t pid)
{
    // The guard matters: kill() with -1 would signal every process this user may signal, and with
    // 0 the test's own process group.
    if (pid > 0)
        ::kill(pid, SIGKILL);
    EXPECT_TRUE(eventually([pid] { return processHasEnded(pid); }));
}

} // namespace

TEST(SubprocessTest, ReportsExitCodeAndBothOutputs)
{
    const auto outcome = runProcess(childSpec({"exit", "3", "out", "err"}), {});
    EXPECT_EQ(outcome.status.exitCode, 3);
    EXPECT_FALSE(outcome.status.signal);
    EXPECT_EQ(outcome.stdoutBytes, "out");
    EXPECT_EQ(outcome.stderrBytes, "err");
    EXPECT_FALSE(outcome.stopReason);
}

TEST(SubprocessTest, DeathBySignalIsNotAnExitCode)
{
    const auto outcome = runProcess(childSpec({"raise", QString::number(SIGKILL)}), {});
    // SIGKILL cannot be caught or ignored, so the child surely dies of it. The exit code of -1
    // then only marks that there is none.
    EXPECT_EQ(outcome.status.signal, SIGKILL);
    EXPECT_EQ(outcome.status.exitCode, -1);
}

TEST(SubprocessTest, LaunchFailuresAreLaunchErrors)
{
    ProcessLaunchSpec missing = childSpec({"exit", "0"});
    missing.executable = QStringLiteral("/nonexistent/brindlemoor-child");
    EXPECT_THROW(runProcess(missing, {}), ProcessLaunchError);

    const ProcessLaunchSpec badFolder = childSpec({"pwd"}, QStringLiteral("/nonexistent/folder"));
    try {
        runProcess(badFolder, {});
        FAIL() << "expected a launch error";
    } catch (const ProcessLaunchError &error) {
        // ENOENT alone would read like a missing executable, so the description has to name the
        // folder.
        EXPECT_EQ(error.errorNumber(), ENOENT);
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("/nonexistent/folder")));
    }
}

TEST(SubprocessTest, RunsInTheWorkingDirectory)
{
    TemporaryDirectory folder;
    const auto outcome = runProcess(childSpec({"pwd"}, folder.path()), {});
    EXPECT_EQ(QString::fromUtf8(outcome.stdoutBytes), folder.path());
}

TEST(SubprocessTest, ArgumentsKeepBytesThatAreNotUtf8)
{
    // 0xE9 before a space, 0xFF and 0xFE are not valid UTF-8. decodePathBytes must carry them
    // through a QString in a form that the launch can turn back into the same bytes.
    const QByteArray raw("caf\xe9 \xff\xfe/x");
    const auto outcome = runProcess(childSpec({"args", decodePathBytes(raw), QString()}), {});
    // Each argument comes back with a NUL after it. The second NUL on its own stands for the empty
    // argument, which must arrive and not be dropped.
    EXPECT_EQ(outcome.stdoutBytes, raw + '\0' + '\0');
}

TEST(SubprocessTest, NoDescriptorOfOursLeaksIntoTheChild)
{
    // Opened without O_CLOEXEC on purpose: only closing in the child keeps it out.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    // The child has to run while the descriptor is still open here; closing it first would leave
    // nothing to leak.
    const auto outcome = runProcess(childSpec({"fds"}), {});
    ::close(leaky);
    EXPECT_EQ(outcome.stdoutBytes, QByteArray());
}

TEST(SubprocessTest, ChildSeesSigpipeAtItsDefault)
{
    // signal() returns the previous handler, so this line also confirms what the test main set up.
    // An ignored signal stays ignored across exec, so the launch must restore the default, or a
    // child writing to a closed pipe would get an error instead of ending.
    ASSERT_EQ(std::signal(SIGPIPE, SIG_IGN), SIG_IGN); // the test main ignores it, like the application
    const auto outcome = runProcess(childSpec({"sigpipe"}), {});
    EXPECT_EQ(outcome.stdoutBytes, "default");
}

TEST(SubprocessTest, LargeStandardInputIsDeliveredWhileOutputIsRead)
{
    // Four MiB is far more than a pipe buffers. Writing all input before reading any output would
    // deadlock: the child blocks on its full output and the parent on the child's full input.
    QByteArray input(4 * 1024 * 1024, '\0');
    // The pattern starts 7, 38, 69 and, since 31 is odd, passes through all 256 byte values, NUL
    // included, before it repeats.
    for (qsizetype i = 0; i < input.size(); ++i)
        input[i] = static_cast<char>(i * 31 + 7);
    ProcessRunOptions options;
    options.stdinData = input;
    const auto outcome = runProcess(childSpec({"echo-stdin"}), options);
    EXPECT_EQ(outcome.status.exitCode, 0);
    EXPECT_EQ(outcome.stdoutBytes, input);
}

TEST(SubprocessTest, EmptyStandardInputIsAClosedPipe)
{
    ProcessRunOptions options;
    // Empty input must still reach the child as end of input, or a child that echoes until then
    // would wait on.
    options.stdinData = QByteArray();
    const auto outcome = runProcess(childSpec({"echo-stdin"}), options);
    EXPECT_EQ(outcome.status.exitCode, 0);
    EXPECT_TRUE(outcome.stdoutBytes.isEmpty());
}

TEST(SubprocessTest, OutputCapKeepsExactlyTheLimit)
{
    struct Case {
        qint64 printed;
        qint64 cap;
        bool truncated;
        qint64 kept;
    };
    // Reaching the cap exactly is not truncation, one byte more is: 1000 of 1000 against 1001 of
    // 1000. A cap of 0 is a real limit and does not mean unlimited, so 10 printed bytes leave none
    // and set the flag, while 0 printed bytes leave it clear.
    for (const Case &c : {Case{1000, 1000, false, 1000}, Case{1001, 1000, true, 1000}, Case{10, 0, true, 0},
                          Case{0, 0, false, 0}}) {
        ProcessRunOptions options;
        options.maxStdoutBytes = c.cap;
        const auto outcome = runProcess(childSpec({"print", QString::number(c.printed)}), options);
        EXPECT_EQ(outcome.stdoutTruncated, c.truncated) << c.printed << " / " << c.cap;
        EXPECT_EQ(outcome.stdoutBytes.size(), c.kept) << c.printed << " / " << c.cap;
    }
}

TEST(SubprocessTest, FloodingChildIsStoppedAtTheCap)
{
    ProcessRunOptions options;
    options.maxStdoutBytes = 100000;
    const auto outcome = runProcess(childSpec({"flood"}), options);
    EXPECT_TRUE(outcome.stdoutTruncated);
    EXPECT_EQ(outcome.stopReason, StopReason::outputCapped);
    // Output arrives in chunks that need not end at the cap, so the last one has to be cut for the
    // size to be exact.
    EXPECT_EQ(outcome.stdoutBytes.size(), 100000);
    EXPECT_EQ(outcome.status.signal, SIGTERM);
}

TEST(SubprocessTest, TimeLimitStopsTheChild)
{
    ProcessRunOptions options;
    options.timeoutSeconds = 0.2;
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = runProcess(childSpec({"sleep", "30"}), options);
    EXPECT_EQ(outcome.stopReason, StopReason::timedOut);
    EXPECT_EQ(outcome.status.signal, SIGTERM);
    // The child would sleep for 30 seconds, so ending within 10 shows that the limit of 0.2
    // seconds stopped it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(SubprocessTest, CancellationTerminatesThenKillsAChildThatIgnoresSigterm)
{
    CancellationSource source;
    ProcessLoopOptions options;
    options.token = source.token();
    // The time between SIGTERM and SIGKILL, kept short because this child is sure to use all of
    // it.
    options.killGraceSeconds = 0.3;
    // Cancelled once the child says it ignores SIGTERM, so the kill is what ends it.
    options.onStdout = [&source](QByteArrayView chunk) -> std::optional<StopReason> {
        if (chunk.contains("ready"))
            source.cancel();
        // Returning nothing lets the loop go on, so the stop reason checked below comes from the
        // token and not from this callback.
        return std::nullopt;
    };
    const auto child = Subprocess::spawn(childSpec({"ignore-term", "30"}));
    // The task refers to child and options. The future is declared after them, so its destructor,
    // which waits for the task, runs before they are destroyed.
    auto run = std::async(std::launch::async, [&] { return runProcessLoop(*child, options); });
    ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
    const auto outcome = run.get();
    EXPECT_EQ(outcome.stopReason, StopReason::cancelled);
    EXPECT_EQ(outcome.status.signal, SIGKILL);
}

TEST(SubprocessTest, CancelledBeforeLaunchStartsNothing)
{
    TemporaryDirectory folder;
    CancellationSource source;
    source.cancel();
    ProcessRunOptions options;
    options.token = source.token();
    const QString counter = folder.filePath(QStringLiteral("count"));
    // Cancelling before the launch throws, whereas cancelling a running child returns an outcome
    // with a stop reason. The missing file proves that the helper never got to run.
    EXPECT_THROW(runProcess(childSpec({"count", counter}), options), CancelledError);
    EXPECT_FALSE(QFile::exists(counter));
}

TEST(SubprocessTest, GrandchildHoldingTheOutputDoesNotHangTheRun)
{
    TemporaryDirectory folder;
    const QString pidFile = folder.filePath(QStringLiteral("grandchild"));
    const auto start = std::chrono::steady_clock::now();
    // The helper exits while a process it started keeps the output pipe open for 20 seconds. End
    // of file therefore cannot be what ends the run; it has to follow the exit of the child
    // itself.
    const auto outcome = runProcess(childSpec({"orphan", "20", pidFile}), {});
    EXPECT_EQ(outcome.status.exitCode, 0);
    EXPECT_EQ(outcome.stdoutBytes, "parent done\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    endGrandchild(waitForPidFile(pidFile));
}

TEST(SubprocessTest, AStoppedRunLeavesNothingOfItsChildRunning)
{
    // A shell of an alias or a hook and what it starts: obeying SIGTERM, or ignoring it.
    for (const bool ignoresTerm : {false, true}) {
        SCOPED_TRACE(ignoresTerm ? "ignores SIGTERM" : "obeys SIGTERM");
        TemporaryDirectory folder;
        const QString pidFile = folder.filePath(QStringLiteral("grandchild"));
        CancellationSource source;
        ProcessRunOptions options;
        options.token = source.token();
        options.killGraceSeconds = 0.3;
        auto run = std::async(std::launch::async, [&] {
            return runProcess(childSpec({"grandchild", pidFile, ignoresTerm ? "1" : "0"}), options);
        });
        // The grandchild must exist before the cancel. An earlier cancel could stop the launch,
        // and there would be nothing to check.
        const pid_t grandchild = waitForPidFile(pidFile);
        source.cancel();
        ASSERT_EQ(run.wait_for(20s), std::future_status::ready);
        EXPECT_EQ(run.get().stopReason, StopReason::cancelled);
        // This comes before endGrandchild, which kills the process itself; the other way round the
        // check would pass even if the run had left it alive.
        EXPECT_TRUE(eventually([grandchild] { return processHasEnded(grandchild); }, 2s));
        endGrandchild(grandchild);
    }
}

TEST(SubprocessTest, ASlowConsumerGetsAllTheChildWroteBeforeItExited)
{
    TemporaryDirectory folder;
    const QString pidFile = folder.filePath(QStringLiteral("grandchild"));
    const auto child = Subprocess::spawn(childSpec({"orphan", "20", pidFile}));
    const pid_t pid = child->pid();
    ProcessLoopOptions options;
    // "parent done\n" is 12 bytes, so at one byte per call the 11 sleeps of 100 ms take 1.1
    // seconds, well over the 0.2 seconds allowed for inherited pipes. Counting the consumer's own
    // time against that wait would lose the tail of the text.
    options.stdoutChunkBytes = 1;
    options.inheritedPipeWaitSeconds = 0.2;
    QByteArray received;
    // The first call holds until the child has exited, so the remaining bytes are all read after
    // its death. It asks processHasEnded and not processIsGone, because the child may still be
    // unreaped while this callback blocks the loop.
    options.onStdout = [&](QByteArrayView chunk) -> std::optional<StopReason> {
        // Each byte after the exit takes the consumer longer than the wait for the pipes' ends.
        if (received.isEmpty())
            EXPECT_TRUE(eventually([pid] { return processHasEnded(pid); }));
        else
            std::this_thread::sleep_for(100ms);
        received += chunk.toByteArray();
        return std::nullopt;
    };
    const ProcessLoopOutcome outcome = runProcessLoop(*child, options);
    EXPECT_EQ(outcome.status.exitCode, 0);
    EXPECT_EQ(received, "parent done\n");
    endGrandchild(waitForPidFile(pidFile));
}

TEST(SubprocessTest, DestroyingARunningChildKillsAndReapsIt)
{
    TemporaryDirectory folder;
    const QString pidFile = folder.filePath(QStringLiteral("pid"));
    pid_t pid = -1;
    {
        auto child = Subprocess::spawn(childSpec({"pid-file", pidFile, "30"}));
        pid = child->pid();
        // Seeing the pid in the file proves that the child is up and running before the end of the
        // scope destroys it.
        EXPECT_EQ(waitForPidFile(pidFile), pid);
    }
    // No polling here: the destructor must have killed and reaped the child by the time it
    // returns, and an unreaped child would still be found.
    EXPECT_TRUE(processIsGone(pid));
}

// A loop that pauses whenever it emptied the pipe, for the short pause of a young stream or the
// long one of a stream past its threshold, still hands over every byte, ends with the child, and
// stops a child that never ends when cancelled.
TEST(SubprocessTest, PausingOnAnEmptiedPipeLosesNothingAndStillStops)
{
    struct Pausing {
        const char *name;
        std::optional<qint64> pauseAfterStdoutBytes;
        std::chrono::microseconds earlyPause;
    };
    // A threshold of 0 puts the stream past it from the first byte. One of 1 << 40 bytes, 1 TiB,
    // is never reached here, so the early pause of 100 microseconds holds throughout; the shift
    // needs qint64 because it would overflow an int.
    for (const Pausing &pausing : {Pausing{"long pauses from the start", 0, 0us},
                                   Pausing{"short pauses before the threshold", qint64(1) << 40, 100us}}) {
        SCOPED_TRACE(pausing.name);
        QByteArray input;
        // Counting up makes each line different, so a lost, doubled or swapped chunk shows in the
        // comparison.
        for (int i = 0; input.size() < 2 * 1024 * 1024; ++i)
            input += QByteArray::number(i) + '\n';
        ProcessLoopOptions copying;
        copying.pauseAfterStdoutBytes = pausing.pauseAfterStdoutBytes;
        copying.earlyDrainedPipePause = pausing.earlyPause;
        copying.stdinData = input;
        QByteArray received;
        copying.onStdout = [&](QByteArrayView chunk) -> std::optional<StopReason> {
            received += chunk.toByteArray();
            return std::nullopt;
        };
        ProcessLaunchSpec spec = childSpec({"echo-stdin"});
        // With spawn the pipe for standard input has to be requested in the spec; the tests that
        // go through runProcess only set stdinData.
        spec.stdinPipe = true;
        const auto child = Subprocess::spawn(spec);
        const ProcessLoopOutcome copied = runProcessLoop(*child, copying);
        EXPECT_EQ(copied.status.exitCode, 0);
        EXPECT_FALSE(copied.stopReason);
        EXPECT_EQ(received, input);

        CancellationSource source;
        ProcessLoopOptions flooded;
        flooded.pauseAfterStdoutBytes = pausing.pauseAfterStdoutBytes;
        flooded.earlyDrainedPipePause = pausing.earlyPause;
        flooded.token = source.token();
        qint64 flood = 0;
        flooded.onStdout = [&](QByteArrayView chunk) -> std::optional<StopReason> {
            flood += chunk.size();
            // The test stays true for later chunks, so cancel() may be called more than once.
            if (flood > 4 * 1024 * 1024)
                source.cancel();
            return std::nullopt;
        };
        const auto flooding = Subprocess::spawn(childSpec({"flood"}));
        auto run = std::async(std::launch::async, [&] { return runProcessLoop(*flooding, flooded); });
        ASSERT_EQ(run.wait_for(20s), std::future_status::ready);
        // The flooding child does not end by itself, so the run can only return because the cancel
        // was noticed between reads and pauses.
        EXPECT_EQ(run.get().stopReason, StopReason::cancelled);
    }
}

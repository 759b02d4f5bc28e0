#pragma once
// One child run to its end: the poll loop that one-shot and streamed runs share (standard input fed,
// both outputs drained, a time limit, cancellation, SIGTERM then SIGKILL to the child's process group
// after a grace period), and runProcess, which collects both outputs with a cap on standard output.

#include "Concurrency/CancellationToken.h"
#include "Process/Subprocess.h"

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <functional>
#include <optional>

namespace brindlemoor {

enum class StopReason { cancelled, timedOut, outputCapped };

struct ProcessLoopOptions {
    std::optional<QByteArray> stdinData; // written when the child was given a standard-input pipe
    std::optional<double> timeoutSeconds;
    CancellationToken token;
    double killGraceSeconds = 2.0;
    // After the child exited, how long the loop waits for the ends of pipes that something it started
    // still holds open. Time the output callbacks take does not count, so a slow consumer still gets
    // all the child wrote.
    double inheritedPipeWaitSeconds = 2.0;
    qsizetype stdoutChunkBytes = 65536; // the largest chunk one read of standard output hands over
    // Once this much standard output was read, a read that empties the pipe is followed by a pause
    // of `drainedPipePause`, so the child fills the pipe again instead of waking the loop for every
    // small write; none: never. Before that, the pause is `earlyDrainedPipePause` (zero: none).
    std::optional<qint64> pauseAfterStdoutBytes;
    std::chrono::microseconds drainedPipePause{1000};
    std::chrono::microseconds earlyDrainedPipePause{0};
    // Each chunk, on the loop's thread. A reason returned stops the child for it.
    std::function<std::optional<StopReason>(QByteArrayView chunk)> onStdout;
    std::function<void(QByteArrayView chunk)> onStderr;
};

struct ProcessLoopOutcome {
    ProcessExitStatus status;
    std::optional<StopReason> stopReason; // set only when we stopped a child that was still running
};

// Drives `child` until it has exited and its output is read; the child is reaped on return. A child
// that was stopped is not left behind: the loop also ends only once nothing of its process group runs
// any more, sending SIGKILL to the group when the grace period is over.
ProcessLoopOutcome runProcessLoop(Subprocess &child, const ProcessLoopOptions &options);

struct ProcessRunOptions {
    std::optional<QByteArray> stdinData; // absent: /dev/null
    std::optional<qint64> maxStdoutBytes;
    qint64 maxStderrBytes = 4 * 1024 * 1024;
    std::optional<double> timeoutSeconds;
    CancellationToken token;
    double killGraceSeconds = 2.0;
    // Sees every chunk of standard error as it arrives, also those past the cap, on the running thread.
    std::function<void(QByteArrayView chunk)> onStderr;
};

struct ProcessRunOutcome {
    ProcessExitStatus status;
    QByteArray stdoutBytes;
    QByteArray stderrBytes;
    bool stdoutTruncated = false;
    std::optional<StopReason> stopReason; // set only when we stopped a child that was still running
    double durationMs = 0;
};

// Runs one child to its end. Throws ProcessLaunchError when it cannot start and CancelledError when
// the token was cancelled before the launch (the child is then never started).
ProcessRunOutcome runProcess(const ProcessLaunchSpec &spec, const ProcessRunOptions &options);

} // namespace brindlemoor

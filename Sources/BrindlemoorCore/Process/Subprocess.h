#pragma once
// The process layer under the git runner: children started with posix_spawn (working folder set in
// the child, no descriptor of ours inherited, signal dispositions reset), and one run of a child to
// its end with a poll loop that feeds standard input, drains both outputs, enforces a time limit and
// an output cap, and stops the child on cancellation: SIGTERM, then SIGKILL after a grace period.

#include "Concurrency/CancellationToken.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindlemoor {

struct ProcessLaunchSpec {
    QString executable; // absolute path
    QStringList arguments; // without the program name
    QString workingDirectory;
    std::vector<QByteArray> environment; // "NAME=value" entries
    bool stdinPipe = false; // otherwise standard input is /dev/null
};

// The system refused to start the child (missing program, bad working folder, …).
class ProcessLaunchError final : public std::exception {
public:
    ProcessLaunchError(int errorNumber, const QString &executable, const QString &workingDirectory);
    [[nodiscard]] int errorNumber() const { return m_errorNumber; }
    [[nodiscard]] const QString &errorDescription() const { return m_description; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

private:
    int m_errorNumber;
    QString m_description;
    std::string m_what;
};

struct ProcessExitStatus {
    int exitCode = -1; // -1 when a signal ended the child
    std::optional<int> signal;
    bool operator==(const ProcessExitStatus &) const = default;
};

class Subprocess final {
public:
    static std::unique_ptr<Subprocess> spawn(const ProcessLaunchSpec &spec);
    Subprocess(const Subprocess &) = delete;
    Subprocess &operator=(const Subprocess &) = delete;
    ~Subprocess(); // a child that still runs is killed and reaped

    [[nodiscard]] pid_t pid() const { return m_pid; }
    [[nodiscard]] int stdinFd() const { return m_stdin; }
    [[nodiscard]] int stdoutFd() const { return m_stdout; }
    [[nodiscard]] int stderrFd() const { return m_stderr; }
    // Readable once the child has exited; -1 where the kernel has no process descriptors.
    [[nodiscard]] int exitNotifierFd() const { return m_pidFd; }

    void closeStdin();
    void closeStdout();
    void closeStderr();

    // Sends a signal while the child is not yet reaped (its pid cannot have been reused then).
    bool sendSignal(int signalNumber);
    // Reaps the child when it has exited, without blocking.
    std::optional<ProcessExitStatus> pollExit();
    ProcessExitStatus waitForExit();
    [[nodiscard]] const std::optional<ProcessExitStatus> &exitStatus() const { return m_status; }

private:
    Subprocess() = default;
    void reaped(int waitStatus);

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    int m_stderr = -1;
    int m_pidFd = -1;
    std::optional<ProcessExitStatus> m_status;
};

enum class StopReason { cancelled, timedOut, outputCapped };

struct ProcessRunOptions {
    std::optional<QByteArray> stdinData; // absent: /dev/null
    std::optional<qint64> maxStdoutBytes;
    qint64 maxStderrBytes = 4 * 1024 * 1024;
    std::optional<double> timeoutSeconds;
    CancellationToken token;
    double killGraceSeconds = 2.0;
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

// Monotonic milliseconds, for durations.
double monotonicMilliseconds();

} // namespace brindlemoor

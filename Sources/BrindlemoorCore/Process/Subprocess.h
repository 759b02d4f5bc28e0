#pragma once
// The process layer's child: started with posix_spawn (working folder set in the child, no descriptor
// of ours inherited, signal dispositions reset), its three pipe ends, signals and reaping.

#include "Concurrency/EngineError.h"
#include "Process/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>
#include <optional>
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
class ProcessLaunchError final : public EngineError {
public:
    ProcessLaunchError(int errorNumber, const QString &executable, const QString &workingDirectory);
    [[nodiscard]] int errorNumber() const { return m_errorNumber; }
    [[nodiscard]] const QString &errorDescription() const { return description(); }

private:
    int m_errorNumber;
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
    [[nodiscard]] int stdinFd() const { return m_stdin.get(); }
    [[nodiscard]] int stdoutFd() const { return m_stdout.get(); }
    [[nodiscard]] int stderrFd() const { return m_stderr.get(); }
    // Readable once the child has exited; -1 where the kernel has no process descriptors.
    [[nodiscard]] int exitNotifierFd() const { return m_pidFd.get(); }

    void closeStdin() { m_stdin.reset(); }
    void closeStdout() { m_stdout.reset(); }
    void closeStderr() { m_stderr.reset(); }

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
    FileDescriptor m_stdin;
    FileDescriptor m_stdout;
    FileDescriptor m_stderr;
    FileDescriptor m_pidFd;
    std::optional<ProcessExitStatus> m_status;
};

} // namespace brindlemoor

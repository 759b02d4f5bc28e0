#pragma once
// The process layer's child: started with posix_spawn in a process group of its own (working folder
// set in the child, no descriptor of ours inherited, signal dispositions reset), its three pipe ends,
// signals to its whole group, and reaping.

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

    // Sends a signal to the child's process group: the child and whatever it started (an alias's
    // shell, a hook and its children), as long as the child is not reaped. An exited child is kept
    // unreaped until waitForExit, so the group's id cannot be reused while it may still be signalled.
    bool sendSignal(int signalNumber);
    // The child's exit status once it has exited, without blocking and without reaping it.
    std::optional<ProcessExitStatus> pollExit();
    // Waits for the exit, then reaps the child; no signal reaches its group afterwards.
    ProcessExitStatus waitForExit();
    [[nodiscard]] const std::optional<ProcessExitStatus> &exitStatus() const { return m_status; }
    // Whether a process of the child's group still runs (the child too, until it has exited).
    [[nodiscard]] bool groupHasLiveMembers() const;

private:
    Subprocess() = default;
    // Records the exit status once the child has exited; `blocking` is 0 or WNOHANG.
    void noteExit(int blocking);
    void reap();

    pid_t m_pid = -1;
    bool m_reaped = false;
    FileDescriptor m_stdin;
    FileDescriptor m_stdout;
    FileDescriptor m_stderr;
    FileDescriptor m_pidFd;
    std::optional<ProcessExitStatus> m_status;
};

// Whether a process that is not a zombie still belongs to process group `group` (read from /proc).
[[nodiscard]] bool processGroupHasLiveMembers(pid_t group);

} // namespace brindlemoor

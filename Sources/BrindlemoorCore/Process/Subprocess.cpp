#include "Process/Subprocess.h"

#include "Platform/PathBytes.h"
#include "Process/PipeBuffer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace brindlemoor {

namespace {

using Clock = std::chrono::steady_clock;

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// Owns the argument and environment byte strings for the lifetime of one posix_spawn call.
class CStringList {
public:
    void add(QByteArray bytes) { m_storage.push_back(std::move(bytes)); }
    char **pointers()
    {
        m_pointers.clear();
        for (QByteArray &bytes : m_storage)
            m_pointers.push_back(bytes.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char *> m_pointers;
};

} // namespace

ProcessLaunchError::ProcessLaunchError(int errorNumber, const QString &executable, const QString &workingDirectory)
    : m_errorNumber(errorNumber)
{
    m_description = QStringLiteral("Could not start %1 in %2: %3")
                        .arg(executable, workingDirectory, QString::fromLocal8Bit(std::strerror(errorNumber)));
    m_what = m_description.toStdString();
}

double monotonicMilliseconds()
{
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

std::unique_ptr<Subprocess> Subprocess::spawn(const ProcessLaunchSpec &spec)
{
    std::array<int, 2> in{-1, -1};
    std::array<int, 2> out{-1, -1};
    std::array<int, 2> err{-1, -1};
    int devNull = -1;
    auto closeAll = [&] {
        for (int *fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1], &devNull})
            closeFd(*fd);
    };
    if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(err.data(), O_CLOEXEC) != 0 ||
        (spec.stdinPipe && ::pipe2(in.data(), O_CLOEXEC) != 0)) {
        const int error = errno;
        closeAll();
        throw ProcessLaunchError(error, spec.executable, spec.workingDirectory);
    }
    if (!spec.stdinPipe) {
        devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull < 0) {
            const int error = errno;
            closeAll();
            throw ProcessLaunchError(error, spec.executable, spec.workingDirectory);
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray directory = encodePathBytes(spec.workingDirectory);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    posix_spawn_file_actions_adddup2(&actions, spec.stdinPipe ? in[0] : devNull, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // Nothing of ours beyond the three standard descriptors reaches the child, CLOEXEC or not.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    // Ignored signals survive exec; git must see SIGPIPE and friends at their defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGCHLD, SIGALRM})
        sigaddset(&defaults, signalNumber);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray executable = encodePathBytes(spec.executable);
    CStringList argv;
    argv.add(executable);
    for (const QString &argument : spec.arguments)
        argv.add(encodePathBytes(argument));
    CStringList envp;
    for (const QByteArray &entry : spec.environment)
        envp.add(entry);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, executable.constData(), &actions, &attributes, argv.pointers(),
                                 envp.pointers());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeFd(out[1]);
    closeFd(err[1]);
    closeFd(in[0]);
    closeFd(devNull);
    if (rc != 0) {
        closeAll();
        throw ProcessLaunchError(rc, spec.executable, spec.workingDirectory);
    }

    std::unique_ptr<Subprocess> child(new Subprocess());
    child->m_pid = pid;
    child->m_stdin = in[1];
    child->m_stdout = out[0];
    child->m_stderr = err[0];
    child->m_pidFd = openPidFd(pid);
    return child;
}

Subprocess::~Subprocess()
{
    closeStdin();
    closeStdout();
    closeStderr();
    if (!m_status && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        waitForExit();
    }
    closeFd(m_pidFd);
}

void Subprocess::closeStdin()
{
    closeFd(m_stdin);
}

void Subprocess::closeStdout()
{
    closeFd(m_stdout);
}

void Subprocess::closeStderr()
{
    closeFd(m_stderr);
}

bool Subprocess::sendSignal(int signalNumber)
{
    if (m_status || m_pid <= 0)
        return false;
    return ::kill(m_pid, signalNumber) == 0;
}

void Subprocess::reaped(int waitStatus)
{
    ProcessExitStatus status;
    if (WIFEXITED(waitStatus)) {
        status.exitCode = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        status.signal = WTERMSIG(waitStatus);
    }
    m_status = status;
}

std::optional<ProcessExitStatus> Subprocess::pollExit()
{
    if (m_status)
        return m_status;
    int waitStatus = 0;
    pid_t rc;
    do {
        rc = ::waitpid(m_pid, &waitStatus, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == m_pid)
        reaped(waitStatus);
    else if (rc < 0)
        m_status = ProcessExitStatus{}; // not our child any more; nothing left to wait for
    return m_status;
}

ProcessExitStatus Subprocess::waitForExit()
{
    if (m_status)
        return *m_status;
    int waitStatus = 0;
    pid_t rc;
    do {
        rc = ::waitpid(m_pid, &waitStatus, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc == m_pid)
        reaped(waitStatus);
    else
        m_status = ProcessExitStatus{};
    return *m_status;
}

namespace {

// One run's loop state: the child, its buffers and the deadlines that drive it.
class ProcessRun {
public:
    ProcessRun(std::unique_ptr<Subprocess> child, const ProcessRunOptions &options)
        : m_child(std::move(child)), m_options(options), m_out(options.maxStdoutBytes),
          m_err(options.maxStderrBytes)
    {
    }

    ProcessRunOutcome run(Clock::time_point start);

private:
    void requestStop(StopReason reason);
    void readFrom(int fd, PipeBuffer &buffer, bool isStdout);
    void writeInput();
    [[nodiscard]] bool checkExited();

    std::unique_ptr<Subprocess> m_child;
    const ProcessRunOptions &m_options;
    PipeBuffer m_out;
    PipeBuffer m_err;
    std::optional<StopReason> m_reason;
    std::optional<Clock::time_point> m_killAt;
    std::optional<Clock::time_point> m_drainUntil;
    qsizetype m_inputOffset = 0;
};

void ProcessRun::requestStop(StopReason reason)
{
    // A child that has already exited is not stopped: its outcome follows its exit status.
    if (m_reason || checkExited())
        return;
    m_reason = reason;
    m_child->sendSignal(SIGTERM);
    m_killAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(m_options.killGraceSeconds));
}

bool ProcessRun::checkExited()
{
    if (m_child->exitStatus())
        return true;
    if (!m_child->pollExit())
        return false;
    // Output still buffered in the pipes is read; a grandchild that keeps them open is not waited for long.
    m_drainUntil = Clock::now() + std::chrono::seconds(2);
    return true;
}

void ProcessRun::readFrom(int fd, PipeBuffer &buffer, bool isStdout)
{
    static thread_local std::array<char, 65536> chunk;
    ssize_t n;
    do {
        n = ::read(fd, chunk.data(), chunk.size());
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        if (buffer.append(QByteArrayView(chunk.data(), n)) && isStdout)
            requestStop(StopReason::outputCapped);
        return;
    }
    if (n < 0 && errno == EAGAIN)
        return;
    buffer.markClosed();
    if (isStdout)
        m_child->closeStdout();
    else
        m_child->closeStderr();
}

void ProcessRun::writeInput()
{
    const QByteArray &data = *m_options.stdinData;
    while (m_inputOffset < data.size()) {
        const ssize_t n = ::write(m_child->stdinFd(), data.constData() + m_inputOffset,
                                  static_cast<size_t>(data.size() - m_inputOffset));
        if (n > 0) {
            m_inputOffset += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        break; // the child stopped reading (EPIPE): the rest is dropped
    }
    m_child->closeStdin();
}

ProcessRunOutcome ProcessRun::run(Clock::time_point start)
{
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    CancellationCallback onCancel(m_options.token.stopToken(), [wake] {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    });

    if (m_child->stdinFd() >= 0) {
        if (m_options.stdinData->isEmpty())
            m_child->closeStdin();
        else
            ::fcntl(m_child->stdinFd(), F_SETFL, ::fcntl(m_child->stdinFd(), F_GETFL) | O_NONBLOCK);
    }
    std::optional<Clock::time_point> timeoutAt;
    if (m_options.timeoutSeconds && *m_options.timeoutSeconds > 0)
        timeoutAt = start + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(*m_options.timeoutSeconds));

    for (;;) {
        const bool exited = checkExited();
        const bool outputOpen = m_child->stdoutFd() >= 0 || m_child->stderrFd() >= 0;
        const auto now = Clock::now();
        if (exited && (!outputOpen || now >= *m_drainUntil))
            break;
        if (!exited) {
            if (m_options.token.isCancelled())
                requestStop(StopReason::cancelled);
            if (timeoutAt && now >= *timeoutAt) {
                requestStop(StopReason::timedOut);
                timeoutAt.reset();
            }
            if (m_killAt && now >= *m_killAt) {
                m_child->sendSignal(SIGKILL);
                m_killAt.reset();
            }
        }

        std::array<pollfd, 5> fds{};
        nfds_t count = 0;
        auto add = [&](int fd, short events) {
            if (fd >= 0)
                fds[count++] = pollfd{fd, events, 0};
        };
        add(m_child->stdoutFd(), POLLIN);
        add(m_child->stderrFd(), POLLIN);
        add(m_child->stdinFd(), POLLOUT);
        if (!exited)
            add(m_child->exitNotifierFd(), POLLIN);
        add(wake, POLLIN);

        std::optional<Clock::time_point> next;
        auto consider = [&](const std::optional<Clock::time_point> &deadline) {
            if (deadline && (!next || *deadline < *next))
                next = deadline;
        };
        if (!exited) {
            consider(timeoutAt);
            consider(m_killAt);
        } else {
            consider(m_drainUntil);
        }
        int waitMs = -1;
        if (next)
            waitMs = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count() + 1, 0, 60000));
        if (!exited && m_child->exitNotifierFd() < 0)
            waitMs = waitMs < 0 ? 20 : std::min(waitMs, 20); // no process descriptor: look for the exit now and then

        const int ready = ::poll(fds.data(), count, waitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            const int fd = fds[i].fd;
            if (fd == wake) {
                uint64_t value = 0;
                [[maybe_unused]] const auto readBytes = ::read(wake, &value, sizeof value);
            } else if (fd == m_child->stdoutFd()) {
                readFrom(fd, m_out, true);
            } else if (fd == m_child->stderrFd()) {
                readFrom(fd, m_err, false);
            } else if (fd == m_child->stdinFd()) {
                writeInput();
            }
        }
    }
    ::close(wake);

    ProcessRunOutcome outcome;
    outcome.status = m_child->waitForExit();
    outcome.stdoutBytes = m_out.takeData();
    outcome.stderrBytes = m_err.takeData();
    // Cut output is reported as cut even when the child exited before it could be stopped.
    outcome.stdoutTruncated = m_out.isTruncated();
    outcome.stopReason = m_reason;
    outcome.durationMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return outcome;
}

} // namespace

ProcessRunOutcome runProcess(const ProcessLaunchSpec &spec, const ProcessRunOptions &options)
{
    const auto start = Clock::now();
    options.token.throwIfCancelled();
    ProcessLaunchSpec launch = spec;
    launch.stdinPipe = options.stdinData.has_value();
    ProcessRun run(Subprocess::spawn(launch), options);
    return run.run(start);
}

} // namespace brindlemoor

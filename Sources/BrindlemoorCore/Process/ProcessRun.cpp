#include "Process/ProcessRun.h"

#include "Process/FileDescriptor.h"
#include "Process/PipeBuffer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point after(Clock::time_point from, double seconds)
{
    return from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// One child's loop state: its deadlines, what was fed to it and why it was stopped.
class ProcessLoop {
public:
    ProcessLoop(Subprocess &child, const ProcessLoopOptions &options)
        : m_child(child), m_options(options), m_stdoutChunk(std::max<qsizetype>(1, options.stdoutChunkBytes),
                                                            Qt::Uninitialized)
    {
    }

    ProcessLoopOutcome run();

private:
    void requestStop(StopReason reason);
    // With a process descriptor the child is only asked for its status once that says it ended;
    // `force` asks anyway.
    [[nodiscard]] bool checkExited(bool force = false);
    // Whether nothing of a stopped child's group still runs: looked at now and then, and taken as
    // true once the group got its SIGKILL at the end of the grace period.
    [[nodiscard]] bool stoppedGroupIsGone(Clock::time_point now);
    void readStdout();
    void readStderr();
    void writeInput();
    // Whether the loop is done: the child exited, the outputs it waits for are read and, when we
    // stopped it, its group is gone.
    [[nodiscard]] bool finished(bool exited, Clock::time_point now);
    [[nodiscard]] int pollTimeoutMs(bool exited, Clock::time_point now) const;

    Subprocess &m_child;
    const ProcessLoopOptions &m_options;
    QByteArray m_stdoutChunk;
    // Made at the first output on stderr, which most runs have none of.
    QByteArray m_stderrChunk;
    qint64 m_stdoutRead = 0;
    bool m_stdoutDrained = false;
    std::optional<StopReason> m_reason;
    std::optional<Clock::time_point> m_timeoutAt;
    std::optional<Clock::time_point> m_killAt;
    std::optional<Clock::time_point> m_drainUntil;
    std::optional<Clock::time_point> m_nextGroupCheck;
    bool m_groupKilled = false;
    bool m_exitNotified = false;
    qsizetype m_inputOffset = 0;
};

constexpr auto groupCheckInterval = std::chrono::milliseconds(25);

void ProcessLoop::requestStop(StopReason reason)
{
    // A child that has already exited is not stopped: its outcome follows its exit status.
    if (m_reason || checkExited(true))
        return;
    m_reason = reason;
    m_child.sendSignal(SIGTERM);
    m_killAt = after(Clock::now(), m_options.killGraceSeconds);
}

bool ProcessLoop::checkExited(bool force)
{
    if (m_child.exitStatus())
        return true;
    if (!force && !m_exitNotified && m_child.exitNotifierFd() >= 0)
        return false;
    if (!m_child.pollExit())
        return false;
    // Output still buffered in the pipes is read; a grandchild that keeps them open is not waited for long.
    m_drainUntil = after(Clock::now(), m_options.inheritedPipeWaitSeconds);
    return true;
}

bool ProcessLoop::stoppedGroupIsGone(Clock::time_point now)
{
    if (!m_reason || m_groupKilled)
        return true;
    if (m_nextGroupCheck && now < *m_nextGroupCheck)
        return false;
    m_nextGroupCheck = now + groupCheckInterval;
    return !m_child.groupHasLiveMembers();
}

void ProcessLoop::readStdout()
{
    ssize_t n;
    do {
        n = ::read(m_child.stdoutFd(), m_stdoutChunk.data(), static_cast<size_t>(m_stdoutChunk.size()));
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        m_stdoutRead += n;
        if (m_options.onStdout) {
            const auto start = Clock::now();
            const std::optional<StopReason> stop = m_options.onStdout(QByteArrayView(m_stdoutChunk.constData(), n));
            // A consumer that takes its time does not eat into the wait for the pipes' ends.
            if (m_drainUntil)
                *m_drainUntil += Clock::now() - start;
            if (stop)
                requestStop(*stop);
        }
        m_stdoutDrained = n < m_stdoutChunk.size();
        return;
    }
    if (n < 0 && errno == EAGAIN)
        return;
    m_child.closeStdout();
}

void ProcessLoop::readStderr()
{
    if (m_stderrChunk.isEmpty())
        m_stderrChunk = QByteArray(65536, Qt::Uninitialized);
    ssize_t n;
    do {
        n = ::read(m_child.stderrFd(), m_stderrChunk.data(), static_cast<size_t>(m_stderrChunk.size()));
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        if (m_options.onStderr)
            m_options.onStderr(QByteArrayView(m_stderrChunk.constData(), n));
        return;
    }
    if (n < 0 && errno == EAGAIN)
        return;
    m_child.closeStderr();
}

void ProcessLoop::writeInput()
{
    const QByteArray &data = *m_options.stdinData;
    while (m_inputOffset < data.size()) {
        const ssize_t n = ::write(m_child.stdinFd(), data.constData() + m_inputOffset,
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
    m_child.closeStdin();
}

bool ProcessLoop::finished(bool exited, Clock::time_point now)
{
    if (!exited)
        return false;
    const bool drained = m_drainUntil && now >= *m_drainUntil;
    const bool stdoutDone = m_child.stdoutFd() < 0 || drained;
    const bool stderrDone = m_child.stderrFd() < 0 || drained;
    return stdoutDone && stderrDone && stoppedGroupIsGone(now);
}

int ProcessLoop::pollTimeoutMs(bool exited, Clock::time_point now) const
{
    std::optional<Clock::time_point> next;
    auto consider = [&](const std::optional<Clock::time_point> &deadline) {
        if (deadline && *deadline > now && (!next || *deadline < *next))
            next = deadline;
    };
    consider(m_killAt);
    if (!exited) {
        consider(m_timeoutAt);
    } else {
        consider(m_drainUntil);
        if (m_reason && !m_groupKilled)
            consider(m_nextGroupCheck);
    }
    int waitMs = -1;
    if (next)
        waitMs = static_cast<int>(std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count() + 1, 0, 60000));
    if (!exited && m_child.exitNotifierFd() < 0)
        waitMs = waitMs < 0 ? 20 : std::min(waitMs, 20); // no process descriptor: look for the exit now and then
    return waitMs;
}

ProcessLoopOutcome ProcessLoop::run()
{
    const FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    const int wakeFd = wake.get();
    CancellationCallback onCancel(m_options.token.stopToken(), [wakeFd] {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    });

    if (m_child.stdinFd() >= 0) {
        if (!m_options.stdinData || m_options.stdinData->isEmpty())
            m_child.closeStdin();
        else
            ::fcntl(m_child.stdinFd(), F_SETFL, ::fcntl(m_child.stdinFd(), F_GETFL) | O_NONBLOCK);
    }
    if (m_options.timeoutSeconds && *m_options.timeoutSeconds > 0)
        m_timeoutAt = after(Clock::now(), *m_options.timeoutSeconds);

    for (;;) {
        const bool exited = checkExited();
        const auto now = Clock::now();
        if (finished(exited, now))
            break;
        if (!exited) {
            if (m_options.token.isCancelled())
                requestStop(StopReason::cancelled);
            if (m_timeoutAt && now >= *m_timeoutAt) {
                requestStop(StopReason::timedOut);
                m_timeoutAt.reset();
            }
        }
        // Also after the child itself has gone: what it started may ignore SIGTERM.
        if (m_killAt && now >= *m_killAt) {
            m_child.sendSignal(SIGKILL);
            m_killAt.reset();
            m_groupKilled = true;
        }

        if (m_stdoutDrained && !exited && !m_reason) {
            const bool past = m_options.pauseAfterStdoutBytes && m_stdoutRead >= *m_options.pauseAfterStdoutBytes;
            const std::chrono::microseconds pause = past ? m_options.drainedPipePause : m_options.earlyDrainedPipePause;
            if (pause.count() > 0) {
                std::this_thread::sleep_for(pause);
                m_stdoutDrained = false;
            }
        }
        std::array<pollfd, 5> fds{};
        nfds_t count = 0;
        auto add = [&](int fd, short events) {
            if (fd >= 0)
                fds[count++] = pollfd{fd, events, 0};
        };
        add(m_child.stdoutFd(), POLLIN);
        add(m_child.stderrFd(), POLLIN);
        add(m_child.stdinFd(), POLLOUT);
        if (!exited)
            add(m_child.exitNotifierFd(), POLLIN);
        add(wakeFd, POLLIN);

        const int ready = ::poll(fds.data(), count, pollTimeoutMs(exited, now));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            // Each handler may close its descriptor, so the roles are compared with what is open now.
            const int fd = fds[i].fd;
            if (fd == wakeFd) {
                uint64_t value = 0;
                [[maybe_unused]] const auto readBytes = ::read(wakeFd, &value, sizeof value);
            } else if (fd == m_child.stdoutFd()) {
                readStdout();
            } else if (fd == m_child.stderrFd()) {
                readStderr();
            } else if (fd == m_child.stdinFd()) {
                writeInput();
            } else if (fd == m_child.exitNotifierFd()) {
                m_exitNotified = true;
            }
        }
    }
    return {m_child.waitForExit(), m_reason};
}

} // namespace

ProcessLoopOutcome runProcessLoop(Subprocess &child, const ProcessLoopOptions &options)
{
    return ProcessLoop(child, options).run();
}

ProcessRunOutcome runProcess(const ProcessLaunchSpec &spec, const ProcessRunOptions &options)
{
    const auto start = Clock::now();
    options.token.throwIfCancelled();
    ProcessLaunchSpec launch = spec;
    launch.stdinPipe = options.stdinData.has_value();
    const std::unique_ptr<Subprocess> child = Subprocess::spawn(launch);

    PipeBuffer out(options.maxStdoutBytes);
    PipeBuffer err(options.maxStderrBytes);
    ProcessLoopOptions loop;
    loop.stdinData = options.stdinData;
    loop.timeoutSeconds = options.timeoutSeconds;
    loop.token = options.token;
    loop.killGraceSeconds = options.killGraceSeconds;
    loop.onStdout = [&out](QByteArrayView chunk) -> std::optional<StopReason> {
        if (out.append(chunk))
            return StopReason::outputCapped;
        return std::nullopt;
    };
    loop.onStderr = [&err, &options](QByteArrayView chunk) {
        err.append(chunk);
        if (options.onStderr)
            options.onStderr(chunk);
    };
    const ProcessLoopOutcome ended = runProcessLoop(*child, loop);

    ProcessRunOutcome outcome;
    outcome.status = ended.status;
    outcome.stdoutBytes = out.takeData();
    outcome.stderrBytes = err.takeData();
    // Cut output is reported as cut even when the child exited before it could be stopped.
    outcome.stdoutTruncated = out.isTruncated();
    outcome.stopReason = ended.stopReason;
    outcome.durationMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return outcome;
}

} // namespace brindlemoor

// GitRunner::streamStdout: one background job per stream runs the child, hands chunks of standard
// output through a bounded channel, drains standard error beside it, and ends the stream with git's
// outcome.

#include "Concurrency/ThreadPool.h"
#include "Git/GitOutputStream.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Process/PipeBuffer.h"
#include "Process/Subprocess.h"


#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

using Clock = std::chrono::steady_clock;

struct StreamJob {
    ProcessLaunchSpec spec;
    GitStreamOptions options;
    std::shared_ptr<GitTranscriptStore> transcript;
    std::shared_ptr<Channel<QByteArray>> channel;
    int wake = -1; // written when the consumer cancels
    std::shared_ptr<std::atomic<bool>> consumerCancelled;

    void run();
};

void StreamJob::run()
{
    const auto start = Clock::now();
    std::unique_ptr<Subprocess> child;
    try {
        child = Subprocess::spawn(spec);
    } catch (...) {
        channel->close(std::current_exception());
        ::close(wake);
        return;
    }
    if (child->stdinFd() >= 0) {
        if (options.stdinData->isEmpty())
            child->closeStdin();
        else
            ::fcntl(child->stdinFd(), F_SETFL, ::fcntl(child->stdinFd(), F_GETFL) | O_NONBLOCK);
    }

    PipeBuffer errors(GitRunner::stderrLimitBytes);
    QByteArray chunk(std::max<qsizetype>(1, options.chunkSize), Qt::Uninitialized);
    qsizetype inputOffset = 0;
    bool stopping = false;
    // Plain time points with flags: GCC 12 misreads optional time points as uninitialised.
    Clock::time_point killAt{};
    bool killArmed = false;
    Clock::time_point stderrDeadline{};
    bool stderrDeadlineSet = false;

    auto stop = [&] {
        if (stopping || child->pollExit())
            return;
        stopping = true;
        child->sendSignal(SIGTERM);
        killAt = Clock::now() + std::chrono::seconds(2);
        killArmed = true;
    };

    for (;;) {
        const bool exited = child->pollExit().has_value();
        if (exited && !stderrDeadlineSet) {
            stderrDeadline = Clock::now() + std::chrono::seconds(2);
            stderrDeadlineSet = true;
        }
        if (exited && child->stdoutFd() < 0 && (child->stderrFd() < 0 || Clock::now() >= stderrDeadline))
            break;
        if (*consumerCancelled)
            stop();
        if (!exited && killArmed && Clock::now() >= killAt) {
            child->sendSignal(SIGKILL);
            killArmed = false;
        }

        std::array<pollfd, 5> fds{};
        nfds_t count = 0;
        auto add = [&](int fd, short events) {
            if (fd >= 0)
                fds[count++] = pollfd{fd, events, 0};
        };
        add(child->stdoutFd(), POLLIN);
        add(child->stderrFd(), POLLIN);
        add(child->stdinFd(), POLLOUT);
        if (!exited)
            add(child->exitNotifierFd(), POLLIN);
        add(wake, POLLIN);
        int waitMs = -1;
        if (killArmed)
            waitMs = 100;
        if (exited || child->exitNotifierFd() < 0)
            waitMs = waitMs < 0 ? 20 : std::min(waitMs, 20);
        if (::poll(fds.data(), count, waitMs) < 0 && errno != EINTR)
            break;

        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            const int fd = fds[i].fd;
            if (fd == wake) {
                uint64_t value = 0;
                [[maybe_unused]] const auto n = ::read(wake, &value, sizeof value);
            } else if (fd == child->stdoutFd()) {
                const ssize_t n = ::read(fd, chunk.data(), static_cast<size_t>(chunk.size()));
                if (n > 0) {
                    // Blocks while the consumer is behind: that is what holds git back.
                    if (!*consumerCancelled && !channel->send(QByteArray(chunk.constData(), n)))
                        stop();
                } else if (n == 0 || errno != EINTR) {
                    child->closeStdout();
                }
            } else if (fd == child->stderrFd()) {
                static thread_local std::array<char, 16384> buffer;
                const ssize_t n = ::read(fd, buffer.data(), buffer.size());
                if (n > 0)
                    errors.append(QByteArrayView(buffer.data(), n));
                else if (n == 0 || errno != EINTR)
                    child->closeStderr();
            } else if (fd == child->stdinFd()) {
                const QByteArray &data = *options.stdinData;
                const ssize_t n = ::write(fd, data.constData() + inputOffset,
                                          static_cast<size_t>(data.size() - inputOffset));
                if (n > 0)
                    inputOffset += n;
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || inputOffset >= data.size())
                    child->closeStdin();
            }
        }
    }
    ::close(wake);

    const ProcessExitStatus status = child->waitForExit();
    GitCommandResult result;
    result.arguments = spec.arguments;
    result.workingDirectory = spec.workingDirectory;
    result.exitCode = status.signal ? -1 : status.exitCode;
    result.terminationSignal = status.signal;
    result.stderrBytes = errors.takeData();
    result.durationMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    if (options.logToTranscript && transcript) {
        transcript->record(GitTranscriptEntry::finished(result.workingDirectory, result.arguments, result.exitCode,
                                                        result.durationMs,
                                                        GitTranscriptEntry::streamSnippet(result.stderrBytes)));
    }
    // A child killed from outside did not finish its output: that is a failure, unless we stopped it.
    if (!stopping && !result.succeeded())
        channel->close(std::make_exception_ptr(GitError::commandFailed(result)));
    else
        channel->close();
}

} // namespace

std::unique_ptr<GitOutputStream> GitRunner::streamStdout(const QStringList &arguments, const QString &workingDirectory,
                                                         const GitStreamOptions &options) const
{
    auto job = std::make_shared<StreamJob>();
    job->spec.executable = gitExecutableURL();
    job->spec.arguments = arguments;
    job->spec.workingDirectory = workingDirectory;
    job->spec.environment = encodeEnvironment(makeEnvironment(true, options.literalPathspecs));
    job->spec.stdinPipe = options.stdinData.has_value();
    job->options = options;
    job->transcript = m_transcript;
    job->channel = std::make_shared<Channel<QByteArray>>(std::max<std::size_t>(1, options.maxQueuedChunks));
    job->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    job->consumerCancelled = std::make_shared<std::atomic<bool>>(false);

    // The hook may run after the job ended and closed its descriptor, so it only touches what it owns.
    auto cancelled = job->consumerCancelled;
    const int wakeCopy = ::dup(job->wake);
    ::fcntl(wakeCopy, F_SETFD, FD_CLOEXEC);
    auto wakeHolder = std::shared_ptr<int>(new int(wakeCopy), [](int *fd) {
        ::close(*fd);
        delete fd;
    });
    job->channel->setOnCancel([cancelled, wakeHolder] {
        *cancelled = true;
        const uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(*wakeHolder, &one, sizeof one);
    });

    auto stream = std::make_unique<GitOutputStream>(job->channel);
    ThreadPool::io().submit([job] { job->run(); });
    return stream;
}

} // namespace brindlemoor

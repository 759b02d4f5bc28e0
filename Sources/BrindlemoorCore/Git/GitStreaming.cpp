// GitRunner::streamStdout: one background job per stream runs the child through the process loop,
// hands chunks of standard output through a bounded channel, drains standard error beside it, and
// ends the stream with git's outcome. GitRunner::runStreaming runs the same loop on the caller's
// thread and hands each chunk straight from the read buffer.

#include "Concurrency/ThreadPool.h"
#include "Git/GitOutputStream.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Process/PipeBuffer.h"
#include "Process/ProcessRun.h"

#include <chrono>

#include <fcntl.h>

namespace brindlemoor {

namespace {

// Runs one streamed child to its end on the calling thread. Returns normally when git succeeded or
// was stopped by us; throws GitError::commandFailed otherwise.
void runStreamedChild(const ProcessLaunchSpec &spec, const GitStreamOptions &options,
                      const std::shared_ptr<GitTranscriptStore> &transcript, const CancellationToken &token,
                      const std::function<bool(QByteArrayView)> &onChunk)
{
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<Subprocess> child = Subprocess::spawn(spec); // a launch error ends the stream
    // A larger pipe lets git run ahead while a chunk is handled, so reads come back fuller.
    if (child->stdoutFd() >= 0)
        (void)::fcntl(child->stdoutFd(), F_SETPIPE_SZ, 1 << 20);

    PipeBuffer errors(GitRunner::stderrLimitBytes);
    ProcessLoopOptions loop;
    loop.stdinData = options.stdinData;
    loop.token = token;
    loop.timeoutSeconds = options.timeoutSeconds;
    loop.stdoutChunkBytes = options.chunkSize;
    // The first output goes on at once. git writes each record as it finds it, and a reader woken
    // for each is often put on git's own processor, where it takes git's turn: so after each read
    // that empties the pipe the reader lets git write on a moment, and once plenty has come, longer.
    loop.pauseAfterStdoutBytes = 256 * 1024;
    loop.earlyDrainedPipePause = std::chrono::microseconds(100);
    loop.onStdout = [&onChunk](QByteArrayView chunk) -> std::optional<StopReason> {
        if (!onChunk(chunk))
            return StopReason::cancelled;
        return std::nullopt;
    };
    loop.onStderr = [&errors](QByteArrayView chunk) { errors.append(chunk); };
    const ProcessLoopOutcome ended = runProcessLoop(*child, loop);

    GitCommandResult result;
    result.arguments = spec.arguments;
    result.workingDirectory = spec.workingDirectory;
    result.exitCode = ended.status.signal ? -1 : ended.status.exitCode;
    result.terminationSignal = ended.status.signal;
    result.stderrBytes = errors.takeData();
    result.durationMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    if (options.logToTranscript && transcript) {
        transcript->record(GitTranscriptEntry::finished(result.workingDirectory, result.arguments, result.exitCode,
                                                        result.durationMs,
                                                        GitTranscriptEntry::streamSnippet(result.stderrBytes)));
    }
    if (ended.stopReason == StopReason::timedOut)
        throw GitError::timedOut(spec.arguments, options.timeoutSeconds.value_or(0));
    // A child killed from outside did not finish its output: that is a failure, unless we stopped it.
    if (!ended.stopReason && !result.succeeded())
        throw GitError::commandFailed(result);
}

struct StreamJob {
    ProcessLaunchSpec spec;
    GitStreamOptions options;
    std::shared_ptr<GitTranscriptStore> transcript;
    std::shared_ptr<Channel<QByteArray>> channel;
    CancellationToken consumerGone; // cancelled when the consumer cancels or drops the stream

    // Any failure, also one of our own, reaches the consumer's thread through the channel.
    void run()
    {
        try {
            // Blocks while the consumer is behind: that is what holds git back.
            runStreamedChild(spec, options, transcript, consumerGone, [this](QByteArrayView chunk) {
                return channel->send(QByteArray(chunk.data(), chunk.size()));
            });
            channel->close();
        } catch (...) {
            channel->close(std::current_exception());
        }
    }
};

ProcessLaunchSpec streamSpec(const GitRunner &runner, const QStringList &arguments, const QString &workingDirectory,
                             const GitStreamOptions &options)
{
    ProcessLaunchSpec spec;
    spec.executable = runner.gitExecutableURL();
    spec.arguments = runner.leadingArguments() + arguments;
    spec.workingDirectory = workingDirectory;
    spec.environment = runner.encodedEnvironment(true, options.literalPathspecs);
    spec.stdinPipe = options.stdinData.has_value();
    return spec;
}

} // namespace

std::unique_ptr<GitOutputStream> GitRunner::streamStdout(const QStringList &arguments, const QString &workingDirectory,
                                                         const GitStreamOptions &options) const
{
    auto job = std::make_shared<StreamJob>();
    job->spec = streamSpec(*this, arguments, workingDirectory, options);
    job->options = options;
    job->transcript = m_transcript;
    job->channel = std::make_shared<Channel<QByteArray>>(std::max<std::size_t>(1, options.maxQueuedChunks));

    // The hook may run after the job has ended; it only touches the source it owns.
    auto consumer = std::make_shared<CancellationSource>();
    job->consumerGone = consumer->token();
    job->channel->setOnCancel([consumer] { consumer->cancel(); });

    auto stream = std::make_unique<GitOutputStream>(job->channel);
    ThreadPool::io().submit([job] { job->run(); });
    return stream;
}

void GitRunner::runStreaming(const QStringList &arguments, const QString &workingDirectory,
                             const GitStreamOptions &options, const CancellationToken &token,
                             const std::function<bool(QByteArrayView chunk)> &onChunk) const
{
    token.throwIfCancelled();
    runStreamedChild(streamSpec(*this, arguments, workingDirectory, options), options, m_transcript, token, onChunk);
}

} // namespace brindlemoor

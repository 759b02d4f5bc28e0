// GitRunner::streamStdout: one background job per stream runs the child through the process loop,
// hands chunks of standard output through a bounded channel, drains standard error beside it, and
// ends the stream with git's outcome.

#include "Concurrency/ThreadPool.h"
#include "Git/GitOutputStream.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Process/PipeBuffer.h"
#include "Process/ProcessRun.h"

#include <chrono>

namespace brindlemoor {

namespace {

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
            runChild();
        } catch (...) {
            channel->close(std::current_exception());
        }
    }
    void runChild();
};

void StreamJob::runChild()
{
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<Subprocess> child = Subprocess::spawn(spec); // a launch error ends the stream

    PipeBuffer errors(GitRunner::stderrLimitBytes);
    ProcessLoopOptions loop;
    loop.stdinData = options.stdinData;
    loop.token = consumerGone;
    loop.stdoutChunkBytes = options.chunkSize;
    loop.onStdout = [this](QByteArrayView chunk) -> std::optional<StopReason> {
        // Blocks while the consumer is behind: that is what holds git back.
        if (!channel->send(QByteArray(chunk.data(), chunk.size())))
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
    // A child killed from outside did not finish its output: that is a failure, unless we stopped it.
    if (!ended.stopReason && !result.succeeded())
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

    // The hook may run after the job has ended; it only touches the source it owns.
    auto consumer = std::make_shared<CancellationSource>();
    job->consumerGone = consumer->token();
    job->channel->setOnCancel([consumer] { consumer->cancel(); });

    auto stream = std::make_unique<GitOutputStream>(job->channel);
    ThreadPool::io().submit([job] { job->run(); });
    return stream;
}

} // namespace brindlemoor

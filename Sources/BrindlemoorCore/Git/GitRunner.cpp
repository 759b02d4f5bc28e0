/*
 * Runs one git command to its end. run joins the leading arguments, a kept or freshly built
 * environment and the effective time limit, then launches the child in a loop that repeats only
 * when git reports an existing lock file, and turns the outcome into a result or an exception.
 * User settings sit in m_config under m_configMutex, and each change raises a generation number
 * that tells encodedEnvironment its kept copies are out of date. Helper paths, leading arguments
 * and the fixed environment are set before a runner is handed out, so they are read without a
 * lock.
 */
#include "Git/GitRunner.h"

#include "Git/DiagnosticsRedactor.h"
#include "Git/GitActivityMonitor.h"
#include "Git/GitProgressLines.h"
#include "Git/GitTranscript.h"
#include "Platform/BrindlemoorLog.h"
#include "Platform/FilePaths.h"
#include "Process/ProcessRun.h"
#include "Text/LineBreaks.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace brindlemoor {

namespace {

QString ownExecutableFolder()
{
    // On Linux this link points at the running binary. If it cannot be read the target is empty,
    // and the empty result makes helperSearchFolders return no folders.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

QString homeDirectory()
{
    return QDir::homePath();
}

QString stopTag(const std::optional<StopReason> &reason, const GitRunOptions &options, const GitCommandResult &result)
{
    // Cut output whose child ended before it could be stopped is cut all the same.
    if (reason == StopReason::outputCapped || (!reason && result.stdoutTruncated))
        return QStringLiteral("[output truncated at %1 bytes] ").arg(options.maxStdoutBytes.value_or(0));
    if (reason == StopReason::cancelled)
        return QStringLiteral("[cancelled] ");
    if (reason == StopReason::timedOut)
        return QStringLiteral("[timed out] ");
    // Tested after the stop reasons, because a child stopped for a cancellation or timeout can
    // also have died of a signal, and the reason for stopping it says more.
    if (result.terminationSignal)
        return QStringLiteral("[killed by signal %1] ").arg(*result.terminationSignal);
    return {};
}

// A copy of `options` with one setting changed.
template <typename Field, typename Value>
GitRunOptions changed(GitRunOptions options, Field GitRunOptions::*field, Value &&value)
{
    // The options were taken by value, so the caller's object keeps its settings and the with…
    // methods can be chained.
    options.*field = std::forward<Value>(value);
    return options;
}

} // namespace

GitRunOptions GitRunOptions::read(const CancellationToken &token)
{
    GitRunOptions options;
    options.readOnly = true;
    options.literalPathspecs = true;
    // Has to be switched off here, since a default-constructed GitRunOptions is logged.
    options.logToTranscript = false;
    options.token = token;
    return options;
}

GitRunOptions GitRunOptions::write(const CancellationToken &token)
{
    GitRunOptions options;
    options.literalPathspecs = true;
    options.logToTranscript = true;
    options.token = token;
    return options;
}

GitRunOptions GitRunOptions::probe(const CancellationToken &token)
{
    return read(token).allowingFailure();
}

GitRunOptions GitRunOptions::withStdin(QByteArray data) const
{
    return changed(*this, &GitRunOptions::stdinData, std::move(data));
}

GitRunOptions GitRunOptions::allowingFailure(bool allow) const
{
    return changed(*this, &GitRunOptions::allowFailure, allow);
}

GitRunOptions GitRunOptions::cappedAt(std::optional<qint64> maxBytes) const
{
    return changed(*this, &GitRunOptions::maxStdoutBytes, maxBytes);
}

GitRunOptions GitRunOptions::withTimeout(GitTimeout limit) const
{
    return changed(*this, &GitRunOptions::timeout, limit);
}

GitRunOptions GitRunOptions::withPathspecMagic() const
{
    return changed(*this, &GitRunOptions::literalPathspecs, false);
}

GitRunOptions GitRunOptions::inTranscript(bool log) const
{
    return changed(*this, &GitRunOptions::logToTranscript, log);
}

GitRunOptions GitRunOptions::withEnvironment(GitEnvironment extra) const
{
    return changed(*this, &GitRunOptions::extraEnvironment, std::move(extra));
}

GitRunOptions GitRunOptions::reportingProgress(std::function<void(const QString &line)> onLine) const
{
    return changed(*this, &GitRunOptions::progress, std::move(onLine));
}

// A configured path wins over the lookup. A helper that is neither configured nor found stays
// absent, while git itself always gets a path, which run checks before use.
GitRunner::GitRunner(std::shared_ptr<GitTranscriptStore> transcript, const GitRunnerConfiguration &configuration)
    : m_defaultGitExecutable(configuration.gitExecutable.value_or(resolveDefaultGitURL())),
      m_askpass(configuration.askpassExecutable ? configuration.askpassExecutable : resolveBundledAskpassURL()),
      m_sshAskpass(configuration.sshAskpassExecutable
                       ? configuration.sshAskpassExecutable
                       : resolveBundledHelperURL(QStringLiteral("BrindlemoorSSHAskpass"))),
      m_sequenceEditor(configuration.sequenceEditorExecutable
                           ? configuration.sequenceEditorExecutable
                           : resolveBundledHelperURL(QStringLiteral("BrindlemoorSequenceEditor"))),
      m_transcript(std::move(transcript)), m_activityMonitor(&GitActivityMonitor::shared())
{
}

std::shared_ptr<GitRunner> GitRunner::constrained(const QStringList &arguments, const GitEnvironment &environment,
                                                  std::optional<double> timeLimitSeconds) const
{
    auto runner = std::make_shared<GitRunner>(m_transcript, GitRunnerConfiguration{m_defaultGitExecutable, m_askpass,
                                                                                  m_sshAskpass, m_sequenceEditor});
    runner->m_activityMonitor = m_activityMonitor;
    {
        // The settings are copied as they are now. A later updateRuntimeConfiguration on this
        // runner does not reach the constrained one.
        std::lock_guard lock(m_configMutex);
        runner->m_config = m_config;
    }
    // Constraints add up when a constrained runner is constrained again: earlier arguments come
    // first, and for an environment name set twice the newer value wins.
    runner->m_leadingArguments = m_leadingArguments + arguments;
    runner->m_fixedEnvironment = m_fixedEnvironment;
    for (const auto &[name, value] : environment)
        runner->m_fixedEnvironment[name] = value;
    runner->m_timeLimitSeconds = m_timeLimitSeconds;
    // A limit can only be tightened. With 30 s already set, asking for 10 gives 10 and asking for
    // 60 still gives 30; with none set, 60 gives 60.
    if (timeLimitSeconds)
        runner->m_timeLimitSeconds = std::min(*timeLimitSeconds, m_timeLimitSeconds.value_or(*timeLimitSeconds));
    return runner;
}

QString GitRunner::resolveDefaultGitURL()
{
    for (const char *candidate : {"/usr/local/bin/git", "/usr/bin/git"}) {
        const QString path = QString::fromLatin1(candidate);
        if (isExecutableFile(path))
            return path;
    }
    // Returned even though the check above failed, so construction succeeds without git and run
    // reports executableNotFound instead.
    return QStringLiteral("/usr/bin/git");
}

QStringList GitRunner::helperSearchFolders()
{
    const QString own = ownExecutableFolder();
    // Without this, the paths built below would start at the file system root instead of at our
    // own folder.
    if (own.isEmpty())
        return {};
    // For a binary in /opt/app/bin the second folder becomes /opt/app/libexec/brindlemoor.
    return {own, QDir::cleanPath(own + QStringLiteral("/../libexec/brindlemoor"))};
}

std::optional<QString> GitRunner::resolveBundledAskpassURL()
{
    return resolveBundledHelperURL(QStringLiteral("BrindlemoorAskpass"));
}

std::optional<QString> GitRunner::resolveBundledHelperURL(const QString &name)
{
    for (const QString &folder : helperSearchFolders()) {
        const QString candidate = folder + QLatin1Char('/') + name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

QString GitRunner::gitExecutableURL() const
{
    std::lock_guard lock(m_configMutex);
    return m_config.gitExecutableOverride.value_or(m_defaultGitExecutable);
}

void GitRunner::updateRuntimeConfiguration(const std::optional<QString> &gitExecutablePath,
                                           const std::optional<QString> &sshAuthSock,
                                           const GitEnvironment &customEnvironment)
{
    // Filtered before the lock is taken, which keeps the locked section short.
    GitEnvironment usable;
    for (const auto &[name, value] : customEnvironment) {
        if (isUsableEnvironmentName(name))
            usable.emplace(name, value);
    }
    std::lock_guard lock(m_configMutex);
    // Cleared first, so an absent, blank or non-executable path removes an earlier override rather
    // than leaving it in force.
    m_config.gitExecutableOverride.reset();
    if (gitExecutablePath) {
        const QString trimmed = gitExecutablePath->trimmed();
        if (!trimmed.isEmpty() && isExecutableFile(trimmed))
            m_config.gitExecutableOverride = trimmed;
    }
    m_config.sshAuthSockOverride.reset();
    if (sshAuthSock) {
        const QString trimmed = sshAuthSock->trimmed();
        if (!trimmed.isEmpty())
            m_config.sshAuthSockOverride = trimmed;
    }
    m_config.customEnvironment = std::move(usable);
    // Raised under the same lock as the settings it counts. Without it, encodedEnvironment would
    // go on handing out environments made from the old settings.
    ++m_configGeneration;
}

GitEnvironment GitRunner::makeEnvironment(bool readOnly, bool literalPathspecs, const GitEnvironment &extra) const
{
    return makeEnvironment(currentProcessEnvironment(), readOnly, literalPathspecs, extra);
}

std::vector<QByteArray> GitRunner::encodedEnvironment(bool readOnly, bool literalPathspecs,
                                                      const GitEnvironment &extra) const
{
    // The kept copies are not keyed by extra variables, so a run that has some gets an environment
    // made for it alone.
    if (!extra.empty())
        return encodeEnvironment(makeEnvironment(readOnly, literalPathspecs, extra));
    // The generation is read before the environment is made. If the settings change in between,
    // newer content is stored under the older number and the next call merely rebuilds it; read
    // afterwards, old content could pass as current.
    quint64 generation = 0;
    {
        std::lock_guard lock(m_configMutex);
        generation = m_configGeneration;
    }
    // Each pair of flags has its own slot: read-only with literal pathspecs is 2 + 1 = 3, a write
    // with literal pathspecs is 1. Only the address is taken here; the contents are touched under
    // m_keptMutex.
    std::optional<KeptEnvironment> &kept = m_keptEnvironments[(readOnly ? 2 : 0) + (literalPathspecs ? 1 : 0)];
    {
        std::lock_guard lock(m_keptMutex);
        if (kept && kept->configGeneration == generation && isCurrentProcessEnvironment(kept->processEntries))
            return kept->encoded;
    }
    // Made from the entries it is kept with, so a change between the two cannot hide.
    KeptEnvironment made;
    made.processEntries = currentProcessEnvironmentEntries();
    made.configGeneration = generation;
    made.encoded = encodeEnvironment(
        makeEnvironment(processEnvironmentFrom(made.processEntries), readOnly, literalPathspecs, {}));
    // The lock is not held while the environment is made, so two threads may both make one. The
    // last to store wins, and each returns its own copy.
    std::lock_guard lock(m_keptMutex);
    kept = made;
    return made.encoded;
}

GitEnvironment GitRunner::makeEnvironment(GitEnvironment processEnvironment, bool readOnly, bool literalPathspecs,
                                          const GitEnvironment &extra) const
{
    GitEnvironmentInputs inputs;
    inputs.processEnvironment = std::move(processEnvironment);
    {
        std::lock_guard lock(m_configMutex);
        inputs.sshAuthSockOverride = m_config.sshAuthSockOverride;
        inputs.customEnvironment = m_config.customEnvironment;
    }
    inputs.askpassPath = m_askpass;
    inputs.sshAskpassPath = m_sshAskpass;
    inputs.readOnly = readOnly;
    inputs.literalPathspecs = literalPathspecs;
    inputs.extra = extra;
    // Applied after the run's own extras, so a constrained runner's variables cannot be overridden
    // by a single command.
    for (const auto &[name, value] : m_fixedEnvironment)
        inputs.extra[name] = value;
    inputs.homeDirectory = homeDirectory();
    return buildGitEnvironment(inputs);
}

// Reads a message such as "fatal: Unable to create '/r/.git/index.lock': File exists." and returns
// /r/.git/index.lock, the text between the first two quotes. Other wording, or a path that does
// not end in .lock, gives nothing, and run then treats the exit as an ordinary failure.
std::optional<QString> GitRunner::lockFileFailurePath(const QString &stderrText)
{
    // value(0) yields an empty view when there are no lines, where indexing would be out of range.
    const QStringView line = nonEmptyLines(stderrText).value(0);
    if (line.isEmpty())
        return std::nullopt;
    if (!(line.startsWith(u"fatal: Unable to create '") || line.startsWith(u"error: Unable to create '")) ||
        !line.contains(u"File exists"))
        return std::nullopt;
    const qsizetype open = line.indexOf(QLatin1Char('\''));
    const qsizetype close = line.indexOf(QLatin1Char('\''), open + 1);
    if (close < 0)
        return std::nullopt;
    const QString path = line.mid(open + 1, close - open - 1).toString();
    if (!path.endsWith(QLatin1String(".lock")))
        return std::nullopt;
    return path;
}

// Called once per attempt, so a command retried for a lock leaves one entry for each try.
void GitRunner::recordAttempt(const GitCommandResult &result, const QString &tag) const
{
    if (!m_transcript)
        return;
    m_transcript->record(GitTranscriptEntry::finished(result.workingDirectory, result.arguments, result.exitCode,
                                                      result.durationMs,
                                                      GitTranscriptEntry::runSnippet(result.stderrBytes, tag)));
}

GitCommandResult GitRunner::run(const QStringList &commandArguments, const QString &workingDirectory,
                                const GitRunOptions &options) const
{
    const QStringList arguments = m_leadingArguments + commandArguments;
    const QString executable = gitExecutableURL();
    if (!isExecutableFile(executable))
        throw GitError::executableNotFound(executable);
    options.token.throwIfCancelled();

    const std::vector<QByteArray> environment =
        encodedEnvironment(options.readOnly, options.literalPathspecs, options.extraEnvironment);
    // The runner's own limit can shorten the run's limit but not extend it: 20 s here against 60 s
    // from the options gives 20, and it also applies where the options set none.
    std::optional<double> limit = options.timeout.resolved(options.readOnly);
    if (m_timeLimitSeconds)
        limit = std::min(*m_timeLimitSeconds, limit.value_or(*m_timeLimitSeconds));

    // Declared outside the loop so that one registration spans all the attempts and the waits
    // between them, and ends with the call even when it throws.
    std::optional<GitActivityRegistration> activity;
    if (!options.readOnly)
        activity.emplace(*m_activityMonitor, arguments);

    // The loop has no end condition: each pass returns, throws, or continues after a lock wait.
    // With three delays there are at most four attempts.
    for (std::size_t attempt = 0;; ++attempt) {
        ProcessLaunchSpec spec;
        // The first attempt uses the path checked above. A retry asks again and so follows a
        // setting changed during the wait, while the environment stays that of the first attempt.
        spec.executable = attempt == 0 ? executable : gitExecutableURL();
        spec.arguments = arguments;
        spec.workingDirectory = workingDirectory;
        spec.environment = environment;

        ProcessRunOptions processOptions;
        processOptions.stdinData = options.stdinData;
        // A negative cap counts as 0; an absent one means no cap.
        processOptions.maxStdoutBytes = options.maxStdoutBytes
                                            ? std::optional<qint64>(std::max<qint64>(0, *options.maxStdoutBytes))
                                            : std::nullopt;
        processOptions.maxStderrBytes = stderrLimitBytes;
        processOptions.timeoutSeconds = limit;
        processOptions.token = options.token;
        // Made anew for each attempt, so half a line from a failed try cannot run into the next
        // one's output. The callback holds a reference to it, so it must outlive runProcess.
        std::optional<GitProgressLines> progress;
        if (options.progress) {
            progress.emplace(options.progress);
            processOptions.onStderr = [&progress](QByteArrayView chunk) { progress->feed(chunk); };
        }

        const ProcessRunOutcome outcome = runProcess(spec, processOptions);
        if (progress)
            progress->finish();

        GitCommandResult result;
        result.arguments = arguments;
        result.workingDirectory = workingDirectory;
        // A child killed by a signal has no exit code of its own, so -1 stands in and
        // terminationSignal tells the cases apart.
        result.exitCode = outcome.status.signal ? -1 : outcome.status.exitCode;
        result.terminationSignal = outcome.status.signal;
        result.stdoutBytes = outcome.stdoutBytes;
        result.stderrBytes = outcome.stderrBytes;
        result.durationMs = outcome.durationMs;
        result.stdoutTruncated = outcome.stdoutTruncated;

        // Recorded before any of the throws below, so cancelled, timed-out and failed attempts
        // reach the transcript too.
        if (options.logToTranscript)
            recordAttempt(result, stopTag(outcome.stopReason, options, result));

        // Cancellation and timeout come first and throw even with allowFailure, because a run that
        // was stopped gives no answer from git.
        if (outcome.stopReason == StopReason::cancelled)
            throw CancelledError();
        if (outcome.stopReason == StopReason::timedOut)
            throw GitError::timedOut(arguments, limit.value_or(0));
        if (result.stdoutTruncated) {
            // A cut read is still useful to its caller; a mutation whose output was cut did not finish.
            if (options.readOnly)
                return result;
            throw GitError::commandFailed(result);
        }
        if (result.succeeded())
            return result;

        // A run that named the held lock and then died of a signal failed for the lock all the same.
        const std::optional<QString> lockPath =
            options.readOnly ? std::nullopt : lockFileFailurePath(result.stderrString());
        if (lockPath) {
            // Attempts 0, 1 and 2 wait 150, 400 and 1000 ms, about 1.55 s in all. Attempt 3 finds
            // no delay left and gives up.
            if (attempt < lockRetryDelaysMs.size()) {
                cancellableSleep(std::chrono::milliseconds(lockRetryDelaysMs[attempt]), options.token);
                continue;
            }
            if (options.allowFailure)
                return result;
            throw GitError::lockFileExists(*lockPath, arguments);
        }
        if (options.allowFailure)
            return result;
        // Reached only by failures the caller did not allow, so a probe's non-zero exit stays out
        // of the error log. The arguments go through the redactor before they are logged as
        // public.
        BrindlemoorLog::git().error(QStringLiteral("%1 exited %2"),
                                    {LogValue::publicValue(DiagnosticsRedactor::redactCommand(arguments)),
                                     LogValue::publicValue(result.terminationSignal
                                                               ? QStringLiteral("by signal %1").arg(*result.terminationSignal)
                                                               : QString::number(result.exitCode))});
        throw GitError::commandFailed(result);
    }
}

} // namespace brindlemoor

/*
 * Turns the outcome of a git run into readable text, builds the engine's errors and settles time
 * limits. Each error comes from a named factory, which composes the description first, passes it
 * to the private constructor and then fills in the payload fields that belong to its kind. Where a
 * description quotes a command line, credentials are masked in that text only; the payload keeps
 * the arguments and the result as they were given.
 */
#include "Git/GitCommandResult.h"

#include "Git/GitTranscript.h"

#include <cmath>

namespace brindlemoor {

QString GitCommandResult::stdoutString() const
{
    // Invalid UTF-8 turns into replacement characters, so code that needs the exact output, such
    // as binary content, must read stdoutBytes.
    return QString::fromUtf8(stdoutBytes);
}

QString GitCommandResult::stderrString() const
{
    return QString::fromUtf8(stderrBytes);
}

QString GitCommandResult::terminationText() const
{
    // The signal is tested first because exitCode is then -1, which would read as "exit -1".
    if (terminationSignal)
        return QStringLiteral("killed by signal %1").arg(*terminationSignal);
    return QStringLiteral("exit %1").arg(exitCode);
}

GitError::GitError(Kind kind, QString description)
    : EngineError(std::move(description)), m_kind(kind)
{
}

GitError GitError::executableNotFound(const QString &path)
{
    GitError error(Kind::executableNotFound, QStringLiteral("Git executable not found at ") + path + QLatin1Char('.'));
    error.m_path = path;
    return error;
}

GitError GitError::unsupportedGitVersion(const QString &found, const QString &minimum)
{
    GitError error(Kind::unsupportedGitVersion, QStringLiteral("Git ") + found +
                                                    QStringLiteral(" is older than the required minimum ") + minimum +
                                                    QLatin1Char('.'));
    error.m_found = found;
    error.m_minimum = minimum;
    return error;
}

GitError GitError::commandFailed(const GitCommandResult &result)
{
    // Arguments are joined with plain spaces and no quoting, so one that contains a space looks
    // like two; the payload keeps them apart.
    const QString command = GitTranscriptEntry::redactCredentials(QStringLiteral("git ") + result.arguments.join(QLatin1Char(' ')));
    const QString stderrText = GitTranscriptEntry::redactCredentials(result.stderrString().trimmed());
    QString reason = result.terminationText();
    // A cut in the output takes precedence over the exit status as the stated reason. The size
    // given is that of the bytes kept, not of all that git wrote.
    if (result.stdoutTruncated)
        reason = QStringLiteral("output cut at %1 bytes").arg(result.stdoutBytes.size());
    QString text = command + QStringLiteral(" failed (") + reason + QLatin1Char(')');
    // Without error output the text ends at the bracket, as in "git fetch failed (exit 128)".
    if (!stderrText.isEmpty())
        text += QStringLiteral(": ") + stderrText;
    GitError error(Kind::commandFailed, text);
    error.m_result = result;
    error.m_arguments = result.arguments;
    return error;
}

GitError GitError::invalidRepository(const QString &path)
{
    GitError error(Kind::invalidRepository, QStringLiteral("Not a valid Git repository: ") + path);
    error.m_path = path;
    return error;
}

GitError GitError::staleIndex(const QString &path, const QString &detail)
{
    GitError error(Kind::staleIndex, QStringLiteral("Index changed before staging ") + path + QStringLiteral(": ") + detail);
    error.m_path = path;
    error.m_detail = detail;
    return error;
}

GitError GitError::undoPreconditionFailed(const QString &message)
{
    GitError error(Kind::undoPreconditionFailed, QStringLiteral("Undo precondition failed: ") + message);
    error.m_message = message;
    return error;
}

GitError GitError::invalidPatch(const QString &message)
{
    GitError error(Kind::invalidPatch, QStringLiteral("Invalid patch: ") + message);
    error.m_message = message;
    return error;
}

GitError GitError::invalidBranchName(const QString &name)
{
    GitError error(Kind::invalidBranchName, QStringLiteral("Invalid Git branch name: '") + name + QStringLiteral("'."));
    // The rejected name itself is stored as the message, while the description holds the full
    // sentence.
    error.m_message = name;
    return error;
}

GitError GitError::invalidRef(const QString &sentence)
{
    // Shares its kind with invalidBranchName, so a caller that switches on the kind handles both
    // alike. The message is a whole sentence here, not a bare name, and must not be used as a ref.
    GitError error(Kind::invalidBranchName, sentence);
    error.m_message = sentence;
    return error;
}

GitError GitError::operationFailed(const QString &message)
{
    GitError error(Kind::operationFailed, message);
    error.m_message = message;
    return error;
}

GitError GitError::timedOut(const QStringList &arguments, double seconds)
{
    const QString command = GitTranscriptEntry::redactCredentials(arguments.join(QLatin1Char(' ')));
    // Converting infinity or NaN to an integer is undefined, so both are shown as 0. Fractions are
    // dropped: 1.9 reads as "1 s", while the payload keeps 1.9.
    const double whole = std::isfinite(seconds) ? std::trunc(seconds) : 0;
    GitError error(Kind::timedOut, QStringLiteral("git ") + command + QStringLiteral(" did not finish within ") +
                                       QString::number(static_cast<qint64>(whole)) +
                                       QStringLiteral(" s and was stopped."));
    error.m_arguments = arguments;
    error.m_seconds = seconds;
    return error;
}

GitError GitError::lockFileExists(const QString &path, const QStringList &arguments)
{
    // The path appears twice, because the closing advice must name the exact file to delete.
    GitError error(Kind::lockFileExists,
                   QStringLiteral("Another Git process is using this repository ('") + path +
                       QStringLiteral("' exists). Wait for it to finish and try again. If no other Git process "
                                      "(terminal, IDE, another Git app) is running, the lock is stale: delete '") +
                       path + QStringLiteral("' and retry."));
    error.m_path = path;
    error.m_arguments = arguments;
    return error;
}

// An empty result means no limit. An explicit number of seconds applies whether or not the run is
// read-only; only the automatic kind looks at readOnly, giving 300 seconds to a read and no limit
// to other runs.
std::optional<double> GitTimeout::resolved(bool readOnly) const
{
    switch (m_kind) {
    case Kind::seconds:
        if (m_value > 0) // also rejects NaN
            return m_value;
        // Zero and negative values mean no limit, not an immediate stop.
        return std::nullopt;
    case Kind::automatic:
        if (readOnly)
            return defaultReadOnlySeconds;
        return std::nullopt;
    case Kind::unlimited:
        return std::nullopt;
    }
    // Reached only if the kind holds a value outside the enumeration; the switch returns for each
    // named one.
    return std::nullopt;
}

} // namespace brindlemoor

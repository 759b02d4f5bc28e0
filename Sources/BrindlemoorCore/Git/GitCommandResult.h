#pragma once
// What one git run produced, the engine's error type with its readable texts, and the time-limit
// policy a caller picks for a run.

#include "Concurrency/EngineError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

struct GitCommandResult {
    QStringList arguments;
    QString workingDirectory;
    // The exit status; -1 when the child was ended by a signal (see terminationSignal).
    qint32 exitCode = 0;
    QByteArray stdoutBytes;
    QByteArray stderrBytes; // at most 4 MiB
    double durationMs = 0;
    bool stdoutTruncated = false;
    // Set when a signal ended the child, so SIGKILL never reads as "exit 9".
    std::optional<int> terminationSignal;

    bool operator==(const GitCommandResult &) const = default;

    [[nodiscard]] bool succeeded() const { return exitCode == 0 && !terminationSignal; }
    [[nodiscard]] QString stdoutString() const;
    [[nodiscard]] QString stderrString() const;
    // "exit 128" or "killed by signal 9".
    [[nodiscard]] QString terminationText() const;
};

class GitError final : public EngineError {
public:
    enum class Kind {
        executableNotFound,
        unsupportedGitVersion,
        commandFailed,
        invalidRepository,
        staleIndex,
        undoPreconditionFailed,
        invalidPatch,
        invalidBranchName,
        operationFailed,
        timedOut,
        lockFileExists,
    };

    static GitError executableNotFound(const QString &path);
    static GitError unsupportedGitVersion(const QString &found, const QString &minimum);
    static GitError commandFailed(const GitCommandResult &result);
    static GitError invalidRepository(const QString &path);
    static GitError staleIndex(const QString &path, const QString &detail);
    static GitError undoPreconditionFailed(const QString &message);
    static GitError invalidPatch(const QString &message);
    static GitError invalidBranchName(const QString &name);
    // A refused ref whose whole sentence is the description, for texts that name the ref themselves.
    static GitError invalidRef(const QString &sentence);
    static GitError operationFailed(const QString &message);
    static GitError timedOut(const QStringList &arguments, double seconds);
    static GitError lockFileExists(const QString &path, const QStringList &arguments);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &errorDescription() const { return description(); }

    // Payloads; each is set for the cases that carry it.
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] const QString &found() const { return m_found; }
    [[nodiscard]] const QString &minimum() const { return m_minimum; }
    [[nodiscard]] const std::optional<GitCommandResult> &result() const { return m_result; }
    [[nodiscard]] const QString &detail() const { return m_detail; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const QStringList &arguments() const { return m_arguments; }
    [[nodiscard]] double seconds() const { return m_seconds; }

private:
    GitError(Kind kind, QString description);

    Kind m_kind;
    QString m_path;
    QString m_found;
    QString m_minimum;
    std::optional<GitCommandResult> m_result;
    QString m_detail;
    QString m_message;
    QStringList m_arguments;
    double m_seconds = 0;
};

class GitTimeout final {
public:
    enum class Kind { seconds, automatic, unlimited };
    static constexpr double defaultReadOnlySeconds = 300;

    static GitTimeout seconds(double value) { return GitTimeout(Kind::seconds, value); }
    static GitTimeout automatic() { return GitTimeout(Kind::automatic, 0); }
    static GitTimeout unlimited() { return GitTimeout(Kind::unlimited, 0); }

    // Seconds after which a run is stopped, or nothing for no limit.
    [[nodiscard]] std::optional<double> resolved(bool readOnly) const;
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] double value() const { return m_value; }
    bool operator==(const GitTimeout &) const = default;

private:
    GitTimeout(Kind kind, double value) : m_kind(kind), m_value(value) {}
    Kind m_kind;
    double m_value;
};

} // namespace brindlemoor

#pragma once
// The one way the engine starts git: which executable and helpers to use, the run-time settings the
// user can change, the environment of every child, and `run`, which takes one command to its end
// with a time limit, an output cap, cancellation, lock-file retries, the transcript and the activity
// registration of mutating runs.

#include "Concurrency/CancellationToken.h"
#include "Git/GitCommandResult.h"
#include "Git/GitOutputStream.h"
#include "Git/GitEnvironment.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace brindlemoor {

class GitTranscriptStore;
class GitActivityMonitor;

struct GitRunOptions {
    // A read: read-only (optional locks off, C locale), literal pathspecs, kept out of the
    // transcript, the automatic time limit; a failing exit throws.
    [[nodiscard]] static GitRunOptions read(const CancellationToken &token = {});
    // A write: literal pathspecs, recorded in the transcript, no time limit; a failing exit throws.
    [[nodiscard]] static GitRunOptions write(const CancellationToken &token = {});
    // A probe: a read whose failing exit is an answer, returned rather than thrown.
    [[nodiscard]] static GitRunOptions probe(const CancellationToken &token = {});

    // Copies with one setting changed, for the few runs that differ from the three cases.
    [[nodiscard]] GitRunOptions withStdin(QByteArray data) const;
    [[nodiscard]] GitRunOptions allowingFailure(bool allow = true) const;
    [[nodiscard]] GitRunOptions cappedAt(std::optional<qint64> maxBytes) const;
    [[nodiscard]] GitRunOptions withTimeout(GitTimeout limit) const;
    [[nodiscard]] GitRunOptions withPathspecMagic() const; // literal pathspecs off
    [[nodiscard]] GitRunOptions inTranscript(bool log = true) const;
    [[nodiscard]] GitRunOptions withEnvironment(GitEnvironment extra) const;
    [[nodiscard]] GitRunOptions reportingProgress(std::function<void(const QString &line)> onLine) const;

    std::optional<QByteArray> stdinData; // absent: standard input is /dev/null
    bool readOnly = false;
    bool literalPathspecs = false;
    GitEnvironment extraEnvironment;
    bool allowFailure = false;
    bool logToTranscript = true;
    GitTimeout timeout = GitTimeout::automatic();
    std::optional<qint64> maxStdoutBytes;
    CancellationToken token;
    // Called on the running thread with each line git writes to stderr (split at CR and LF, so each
    // "Receiving objects:  45%" update is a line), while the run goes on. Remote work passes
    // --progress when this is set.
    std::function<void(const QString &line)> progress;
};

struct GitStreamOptions {
    qsizetype chunkSize = 65536; // the largest chunk one read hands over
    bool literalPathspecs = false;
    bool logToTranscript = true;
    std::optional<QByteArray> stdinData; // absent: standard input is /dev/null
    // Chunks read ahead of the consumer; when they are all waiting, git is held back.
    std::size_t maxQueuedChunks = 16;
    // Past it git is stopped and the run fails with GitError::timedOut; none: no limit.
    std::optional<double> timeoutSeconds;
};

struct GitRunnerConfiguration {
    std::optional<QString> gitExecutable;
    std::optional<QString> askpassExecutable;
    std::optional<QString> sshAskpassExecutable;
    std::optional<QString> sequenceEditorExecutable;
};

class GitRunner final {
public:
    static constexpr qint64 stderrLimitBytes = 4 * 1024 * 1024;
    static constexpr std::array<int, 3> lockRetryDelaysMs{150, 400, 1000};

    // Absent paths are looked up here; given ones are used unchecked.
    explicit GitRunner(std::shared_ptr<GitTranscriptStore> transcript, const GitRunnerConfiguration &configuration = {});
    GitRunner(const GitRunner &) = delete;
    GitRunner &operator=(const GitRunner &) = delete;

    [[nodiscard]] static QString resolveDefaultGitURL();
    [[nodiscard]] static std::optional<QString> resolveBundledAskpassURL();
    [[nodiscard]] static std::optional<QString> resolveBundledHelperURL(const QString &name);
    // Folders searched for helpers: beside our executable, then ../libexec/brindlemoor/.
    [[nodiscard]] static QStringList helperSearchFolders();

    [[nodiscard]] QString gitExecutableURL() const;
    [[nodiscard]] const QString &defaultGitExecutableURL() const { return m_defaultGitExecutable; }
    [[nodiscard]] const std::optional<QString> &askpassExecutableURL() const { return m_askpass; }
    [[nodiscard]] const std::optional<QString> &sshAskpassExecutableURL() const { return m_sshAskpass; }
    [[nodiscard]] const std::optional<QString> &sequenceEditorExecutableURL() const { return m_sequenceEditor; }
    [[nodiscard]] const std::shared_ptr<GitTranscriptStore> &transcript() const { return m_transcript; }

    // Never fails: an unusable git path falls back to the default; custom names that are empty or
    // hold "=" or NUL are dropped.
    void updateRuntimeConfiguration(const std::optional<QString> &gitExecutablePath,
                                    const std::optional<QString> &sshAuthSock, const GitEnvironment &customEnvironment);

    [[nodiscard]] GitEnvironment makeEnvironment(bool readOnly, bool literalPathspecs,
                                                 const GitEnvironment &extra = {}) const;
    // The same, as the child gets it. Without `extra` it is made once and kept while the process's
    // environment and the run-time settings stay as they are: making it is most of a run's set-up.
    [[nodiscard]] std::vector<QByteArray> encodedEnvironment(bool readOnly, bool literalPathspecs,
                                                             const GitEnvironment &extra = {}) const;

    // Throws GitError (executableNotFound, commandFailed, timedOut, lockFileExists), CancelledError,
    // or ProcessLaunchError when the child cannot be started.
    GitCommandResult run(const QStringList &arguments, const QString &workingDirectory,
                         const GitRunOptions &options = {}) const;

    // Runs a read-only command and hands its standard output over piece by piece while it runs.
    // Returns at once; a child that cannot start fails the stream with ProcessLaunchError.
    [[nodiscard]] std::unique_ptr<GitOutputStream> streamStdout(const QStringList &arguments,
                                                                const QString &workingDirectory,
                                                                const GitStreamOptions &options = {}) const;
    // The same run on the calling thread, with no hand-off: each piece of standard output goes to
    // `onChunk` as it is read (the view lasts for the call only); returning false stops git, which is
    // no failure, and so does a cancelled `token`. Throws GitError::commandFailed when git failed and
    // ProcessLaunchError when it cannot start.
    void runStreaming(const QStringList &arguments, const QString &workingDirectory, const GitStreamOptions &options,
                      const CancellationToken &token, const std::function<bool(QByteArrayView chunk)> &onChunk) const;

    // The lock file named by git's "Unable to create '…lock': File exists" message on the first
    // non-empty line of `stderrText`.
    [[nodiscard]] static std::optional<QString> lockFileFailurePath(const QString &stderrText);

    // For tests: the activity monitor runs register with (the process-wide one by default).
    void setActivityMonitor(GitActivityMonitor *monitor) { m_activityMonitor = monitor; }

    // A runner of the same git, helpers and settings whose every command carries `arguments` before
    // its own and `environment` over the usual one, and runs at most `timeLimitSeconds` when given:
    // reads of a repository that is not trusted yet.
    [[nodiscard]] std::shared_ptr<GitRunner> constrained(const QStringList &arguments,
                                                         const GitEnvironment &environment,
                                                         std::optional<double> timeLimitSeconds = std::nullopt) const;
    // The arguments every command of this runner begins with; empty but for a constrained runner.
    [[nodiscard]] const QStringList &leadingArguments() const { return m_leadingArguments; }

private:
    struct RuntimeConfig {
        std::optional<QString> gitExecutableOverride;
        std::optional<QString> sshAuthSockOverride;
        GitEnvironment customEnvironment;
    };

    // One kept environment: the process's entries it was made from and the settings' generation.
    struct KeptEnvironment {
        std::vector<QByteArray> processEntries;
        quint64 configGeneration = 0;
        std::vector<QByteArray> encoded;
    };

    [[nodiscard]] GitEnvironment makeEnvironment(GitEnvironment processEnvironment, bool readOnly,
                                                 bool literalPathspecs, const GitEnvironment &extra) const;
    void recordAttempt(const GitCommandResult &result, const QString &tag) const;

    QString m_defaultGitExecutable;
    std::optional<QString> m_askpass;
    std::optional<QString> m_sshAskpass;
    std::optional<QString> m_sequenceEditor;
    std::shared_ptr<GitTranscriptStore> m_transcript;
    GitActivityMonitor *m_activityMonitor;
    mutable std::mutex m_configMutex;
    RuntimeConfig m_config;
    quint64 m_configGeneration = 0; // counts the changes of m_config
    mutable std::mutex m_keptMutex;
    // By read-only, then literal pathspecs.
    mutable std::array<std::optional<KeptEnvironment>, 4> m_keptEnvironments;
    QStringList m_leadingArguments;
    GitEnvironment m_fixedEnvironment;
    std::optional<double> m_timeLimitSeconds;
};

} // namespace brindlemoor

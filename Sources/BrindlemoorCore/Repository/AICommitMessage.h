#pragma once
// A commit message written by an outside AI command-line tool from the staged diff: the prompt, the
// tool's command line (a custom one is the user's own shell command, run by /bin/sh), and the run
// itself, which goes through the process layer like every child. Every tool reads the prompt on its
// standard input: a diff in an argument would be readable by every local user and can outgrow the
// system's limit for one argument.

#include "Concurrency/CancellationToken.h"
#include "Concurrency/EngineError.h"
#include "Git/GitEnvironment.h"
#include "Preferences/AppPreferences.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

class GitRepositoryService;
class GitRunner;

// What the composer receives: the message (possibly empty), or the text of why there is none.
struct AICommitMessageResult {
    std::optional<QString> message;
    std::optional<QString> error;
    bool operator==(const AICommitMessageResult &) const = default;
};

// Errors of the domain "BrindlemoorAI". The four refusals before any tool runs have the codes 1 to 4;
// a tool that failed has its exit status as its code, so the kind tells the two apart.
class AICommitMessageError final : public EngineError {
public:
    enum class Kind { noRepository = 1, disabled = 2, nothingStaged = 3, noCustomCommand = 4, toolFailed, toolTimedOut };
    static constexpr QLatin1StringView domain{"BrindlemoorAI"};

    [[nodiscard]] static AICommitMessageError noRepository();
    [[nodiscard]] static AICommitMessageError disabled();
    [[nodiscard]] static AICommitMessageError nothingStaged();
    [[nodiscard]] static AICommitMessageError noCustomCommand();
    // The tool's trimmed standard error, or "AI CLI exited with code N" when it wrote none.
    [[nodiscard]] static AICommitMessageError toolFailed(int exitStatus, const QString &standardError);
    [[nodiscard]] static AICommitMessageError toolTimedOut(double seconds);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // 1 to 4 for the refusals, the exit status for a failed tool, 0 for a tool that ran out of time.
    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] bool isRefusal() const { return m_kind != Kind::toolFailed && m_kind != Kind::toolTimedOut; }

private:
    AICommitMessageError(Kind kind, int code, QString description)
        : EngineError(std::move(description)), m_kind(kind), m_code(code)
    {
    }

    Kind m_kind;
    int m_code;
};

// A tool's command line; the prompt goes to its standard input, never into an argument.
struct AIToolLaunch {
    QString executable;
    QStringList arguments;
    bool operator==(const AIToolLaunch &) const = default;
};

namespace AICommitMessage {

inline constexpr qsizetype diffCharacterLimit = 24000;
// As long as a git read may take.
inline constexpr double toolTimeLimitSeconds = 300;

// The default preset, else the first stored one, else the first built-in one.
[[nodiscard]] AIPromptPreset promptPreset(const QList<AIPromptPreset> &presets);
// The preset's text, the separator and at most the first 24,000 characters of the diff.
[[nodiscard]] QString prompt(const AIPromptPreset &preset, const QString &stagedDiff);
// Throws AICommitMessageError::noCustomCommand for a custom tool without a command. Each named tool
// is held to answering in text: no tools of its own, a read-only sandbox, no edits without asking.
[[nodiscard]] AIToolLaunch toolLaunch(AIAgentProvider provider, const QString &customCommand);
// The variables of a read-only git child (PATH completed, so /usr/bin/env finds the tool), without
// the SSH agent's socket: the tool has no business signing in anywhere with the user's keys.
[[nodiscard]] GitEnvironment toolEnvironment(const GitRunner &runner);

// Reads the repository's staged diff and runs the chosen tool on it in its worktree; returns the
// tool's standard output trimmed. The tool is stopped when `token` is cancelled or after
// `timeLimitSeconds`. Throws AICommitMessageError, the runner's errors, ProcessLaunchError and
// CancelledError.
[[nodiscard]] QString generate(const GitRepositoryService &service, const GitRunner &runner,
                               const AppPreferences &preferences, const CancellationToken &token = {},
                               double timeLimitSeconds = toolTimeLimitSeconds);

} // namespace AICommitMessage

} // namespace brindlemoor

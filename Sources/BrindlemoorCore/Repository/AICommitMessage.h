#pragma once
// A commit message written by an outside AI command-line tool from the staged diff: the prompt, the
// tool's command line (a custom one is the user's own shell command, run by /bin/sh with the prompt
// on its standard input), and the run itself, which goes through the process layer like every child.

#include "Concurrency/CancellationToken.h"
#include "Concurrency/EngineError.h"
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

class AICommitMessageError final : public EngineError {
public:
    // Codes 1 to 4 are refusals before any tool runs; a tool's failure carries its exit status.
    AICommitMessageError(int code, QString description) : EngineError(std::move(description)), m_code(code) {}
    [[nodiscard]] int code() const { return m_code; }

    [[nodiscard]] static AICommitMessageError noRepository();
    [[nodiscard]] static AICommitMessageError disabled();
    [[nodiscard]] static AICommitMessageError nothingStaged();
    [[nodiscard]] static AICommitMessageError noCustomCommand();

private:
    int m_code;
};

struct AIToolLaunch {
    QString executable;
    QStringList arguments;
    bool promptOnStandardInput = false; // else the prompt is the last argument
    bool operator==(const AIToolLaunch &) const = default;
};

namespace AICommitMessage {

inline constexpr qsizetype diffCharacterLimit = 24000;

// The default preset, else the first stored one, else the first built-in one.
[[nodiscard]] AIPromptPreset promptPreset(const QList<AIPromptPreset> &presets);
// The preset's text, the separator and at most the first 24,000 characters of the diff.
[[nodiscard]] QString prompt(const AIPromptPreset &preset, const QString &stagedDiff);
// Throws AICommitMessageError::noCustomCommand for a custom tool without a command.
[[nodiscard]] AIToolLaunch toolLaunch(AIAgentProvider provider, const QString &customCommand, const QString &prompt);

// Reads the repository's staged diff and runs the chosen tool on it in its worktree, with the
// environment of the runner's git children; returns the tool's standard output trimmed. Throws
// AICommitMessageError, the runner's errors and ProcessLaunchError.
[[nodiscard]] QString generate(const GitRepositoryService &service, const GitRunner &runner,
                               const AppPreferences &preferences, const CancellationToken &token = {});

} // namespace AICommitMessage

} // namespace brindlemoor

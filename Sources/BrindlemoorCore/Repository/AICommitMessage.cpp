#include "Repository/AICommitMessage.h"

#include "Git/GitEnvironment.h"
#include "Git/GitRunner.h"
#include "Process/ProcessRun.h"
#include "Repository/GitRepositoryService.h"
#include "Text/Graphemes.h"

#include <algorithm>

namespace brindlemoor {

AICommitMessageError AICommitMessageError::noRepository()
{
    return {Kind::noRepository, 1, QStringLiteral("No active repository.")};
}

AICommitMessageError AICommitMessageError::disabled()
{
    return {Kind::disabled, 2, QStringLiteral("Enable AI Agent support in Settings → AI first.")};
}

AICommitMessageError AICommitMessageError::nothingStaged()
{
    return {Kind::nothingStaged, 3, QStringLiteral("Stage at least one file before generating a commit message.")};
}

AICommitMessageError AICommitMessageError::noCustomCommand()
{
    return {Kind::noCustomCommand, 4, QStringLiteral("Configure a custom CLI command in Settings → AI.")};
}

AICommitMessageError AICommitMessageError::toolFailed(int exitStatus, const QString &standardError)
{
    return {Kind::toolFailed, exitStatus,
            standardError.isEmpty() ? QStringLiteral("AI CLI exited with code %1").arg(exitStatus) : standardError};
}

AICommitMessageError AICommitMessageError::toolTimedOut(double seconds)
{
    return {Kind::toolTimedOut, 0,
            QStringLiteral("The AI CLI did not finish within %1 s and was stopped.").arg(static_cast<qint64>(seconds))};
}

namespace AICommitMessage {

namespace {

// The start of `text` up to `limit` user-perceived characters. Only a window a little longer than the
// limit is walked, widened while it holds too few characters, so a huge diff is not walked whole.
QString leadingCharacters(const QString &text, qsizetype limit)
{
    for (qsizetype window = limit + 1; window < text.size() * 2; window *= 2) {
        const QStringView part = QStringView(text).left(window);
        qsizetype count = 0;
        std::optional<qsizetype> cut;
        Graphemes::forEach(part, [&](qsizetype start, qsizetype) {
            if (count++ == limit)
                cut = start;
        });
        if (cut)
            return text.left(*cut);
        if (part.size() == text.size())
            break;
    }
    return text;
}

// Our own decoding of a tool's output: invalid bytes become replacement characters.
QString trimmedText(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).trimmed();
}

} // namespace

AIPromptPreset promptPreset(const QList<AIPromptPreset> &presets)
{
    const auto preferred = std::find_if(presets.cbegin(), presets.cend(),
                                        [](const AIPromptPreset &preset) { return preset.isDefault; });
    if (preferred != presets.cend())
        return *preferred;
    if (!presets.isEmpty())
        return presets.first();
    return AIPromptPreset::builtInPresets().first();
}

QString prompt(const AIPromptPreset &preset, const QString &stagedDiff)
{
    return preset.prompt + QStringLiteral("\n\nStaged git diff:\n") + leadingCharacters(stagedDiff, diffCharacterLimit);
}

AIToolLaunch toolLaunch(AIAgentProvider provider, const QString &customCommand)
{
    const QString env = QStringLiteral("/usr/bin/env");
    switch (provider) {
    case AIAgentProvider::claudeCode:
        // Without a prompt argument the tool reads its prompt from standard input.
        return {env, {QStringLiteral("claude"), QStringLiteral("-p"), QStringLiteral("--tools"), QString()}};
    case AIAgentProvider::codex:
        // "-": the instructions come from standard input.
        return {env,
                {QStringLiteral("codex"), QStringLiteral("exec"), QStringLiteral("--sandbox"),
                 QStringLiteral("read-only"), QStringLiteral("-")}};
    case AIAgentProvider::geminiCLI:
        // The text of -p follows what standard input brings. The explicit approval mode keeps a
        // user's automatic-edit setting out: without a person to ask, nothing is edited or run.
        return {env,
                {QStringLiteral("gemini"), QStringLiteral("--approval-mode"), QStringLiteral("default"),
                 QStringLiteral("-p"), QStringLiteral("Follow the instructions above.")}};
    case AIAgentProvider::custom:
        break;
    }
    const QString command = customCommand.trimmed();
    if (command.isEmpty())
        throw AICommitMessageError::noCustomCommand();
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}};
}

GitEnvironment toolEnvironment(const GitRunner &runner)
{
    GitEnvironment environment = runner.makeEnvironment(true, true);
    environment.erase(QStringLiteral("SSH_AUTH_SOCK"));
    return environment;
}

QString generate(const GitRepositoryService &service, const GitRunner &runner, const AppPreferences &preferences,
                 const CancellationToken &token, double timeLimitSeconds)
{
    if (!preferences.enableAIAgent)
        throw AICommitMessageError::disabled();
    const QString stagedDiff = service.reads().stagedDiffText(token);
    if (stagedDiff.isEmpty())
        throw AICommitMessageError::nothingStaged();

    const AIToolLaunch launch = toolLaunch(preferences.aiAgentProvider, preferences.customAICommand);
    const QString fullPrompt = prompt(promptPreset(preferences.aiPromptPresets), stagedDiff);

    ProcessLaunchSpec spec;
    spec.executable = launch.executable;
    spec.arguments = launch.arguments;
    spec.workingDirectory = service.context().worktreeRoot;
    spec.environment = encodeEnvironment(toolEnvironment(runner));
    spec.stdinPipe = true;
    ProcessRunOptions options;
    // Written from the loop while both outputs are drained; a tool that ends without reading it all
    // is judged by its exit status alone.
    options.stdinData = fullPrompt.toUtf8();
    options.timeoutSeconds = timeLimitSeconds;
    options.token = token;
    const ProcessRunOutcome outcome = runProcess(spec, options);
    if (outcome.stopReason == StopReason::cancelled)
        throw CancelledError();
    if (outcome.stopReason == StopReason::timedOut)
        throw AICommitMessageError::toolTimedOut(timeLimitSeconds);

    if (outcome.status.exitCode == 0 && !outcome.status.signal)
        return trimmedText(outcome.stdoutBytes);
    const int status = outcome.status.signal ? 128 + *outcome.status.signal : outcome.status.exitCode;
    throw AICommitMessageError::toolFailed(status, trimmedText(outcome.stderrBytes));
}

} // namespace AICommitMessage

} // namespace brindlemoor

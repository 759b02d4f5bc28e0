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
    return {1, QStringLiteral("No active repository.")};
}

AICommitMessageError AICommitMessageError::disabled()
{
    return {2, QStringLiteral("Enable AI Agent support in Settings → AI first.")};
}

AICommitMessageError AICommitMessageError::nothingStaged()
{
    return {3, QStringLiteral("Stage at least one file before generating a commit message.")};
}

AICommitMessageError AICommitMessageError::noCustomCommand()
{
    return {4, QStringLiteral("Configure a custom CLI command in Settings → AI.")};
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

AIToolLaunch toolLaunch(AIAgentProvider provider, const QString &customCommand, const QString &prompt)
{
    const QString env = QStringLiteral("/usr/bin/env");
    switch (provider) {
    case AIAgentProvider::claudeCode:
        return {env, {QStringLiteral("claude"), QStringLiteral("-p"), QStringLiteral("--tools"), QString(), prompt},
                false};
    case AIAgentProvider::codex:
        return {env,
                {QStringLiteral("codex"), QStringLiteral("exec"), QStringLiteral("--sandbox"),
                 QStringLiteral("read-only"), prompt},
                false};
    case AIAgentProvider::geminiCLI:
        return {env, {QStringLiteral("gemini"), QStringLiteral("-p"), prompt}, false};
    case AIAgentProvider::custom:
        break;
    }
    const QString command = customCommand.trimmed();
    if (command.isEmpty())
        throw AICommitMessageError::noCustomCommand();
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, true};
}

QString generate(const GitRepositoryService &service, const GitRunner &runner, const AppPreferences &preferences,
                 const CancellationToken &token)
{
    if (!preferences.enableAIAgent)
        throw AICommitMessageError::disabled();
    const QString stagedDiff = service.reads().stagedDiffText(token);
    if (stagedDiff.isEmpty())
        throw AICommitMessageError::nothingStaged();

    const QString fullPrompt = prompt(promptPreset(preferences.aiPromptPresets), stagedDiff);
    const AIToolLaunch launch = toolLaunch(preferences.aiAgentProvider, preferences.customAICommand, fullPrompt);

    ProcessLaunchSpec spec;
    spec.executable = launch.executable;
    spec.arguments = launch.arguments;
    spec.workingDirectory = service.context().worktreeRoot;
    // The variables of a read-only git child, PATH completed, so /usr/bin/env finds the tool.
    spec.environment = encodeEnvironment(runner.makeEnvironment(true, true));
    spec.stdinPipe = launch.promptOnStandardInput;
    ProcessRunOptions options;
    if (launch.promptOnStandardInput)
        options.stdinData = fullPrompt.toUtf8();
    options.token = token;
    const ProcessRunOutcome outcome = runProcess(spec, options);
    if (outcome.stopReason == StopReason::cancelled)
        throw CancelledError();

    if (outcome.status.exitCode == 0 && !outcome.status.signal)
        return trimmedText(outcome.stdoutBytes);
    const int code = outcome.status.signal ? 128 + *outcome.status.signal : outcome.status.exitCode;
    const QString text = trimmedText(outcome.stderrBytes);
    throw AICommitMessageError(code, text.isEmpty() ? QStringLiteral("AI CLI exited with code %1").arg(code) : text);
}

} // namespace AICommitMessage

} // namespace brindlemoor

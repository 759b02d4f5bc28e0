// The AI commit message: the prompt (preset choice, the diff cut at 24,000 characters), each tool's
// command line, and real runs of fake tools found on PATH: the prompt on standard input for a custom
// command, the trimmed answer, and the texts of refusals and failing tools.

#include "Repository/AICommitMessage.h"

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Repository/GitRepositoryService.h"
#include "Store/BrindlemoorStore.h"

#include "FakeExecutable.h"
#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

AIPromptPreset preset(const QString &name, bool isDefault)
{
    return {QUuid::createUuid(), name, name + QStringLiteral(" prompt"), isDefault};
}

TEST(AICommitMessagePrompt, PresetAndDiffCut)
{
    const AIPromptPreset first = preset(QStringLiteral("first"), false);
    const AIPromptPreset second = preset(QStringLiteral("second"), true);
    const AIPromptPreset third = preset(QStringLiteral("third"), true);
    EXPECT_EQ(AICommitMessage::promptPreset({first, second, third}), second) << "the first default wins";
    EXPECT_EQ(AICommitMessage::promptPreset({first}), first);
    EXPECT_EQ(AICommitMessage::promptPreset({}), AIPromptPreset::builtInPresets().first());

    const QString separator = QStringLiteral("\n\nStaged git diff:\n");
    EXPECT_EQ(AICommitMessage::prompt(first, QStringLiteral("diff")), first.prompt + separator + QStringLiteral("diff"));
    const QString whole(24000, QLatin1Char('d'));
    EXPECT_EQ(AICommitMessage::prompt(first, whole), first.prompt + separator + whole);
    EXPECT_EQ(AICommitMessage::prompt(first, whole + QStringLiteral("tail")), first.prompt + separator + whole);
    // Characters, not UTF-16 units: 30,000 accented letters of two code points each keep 24,000 of them.
    const QString accented = QStringLiteral("e\u0301").repeated(30000);
    EXPECT_EQ(AICommitMessage::prompt(first, accented), first.prompt + separator + accented.left(48000));
}

TEST(AICommitMessagePrompt, CommandLines)
{
    const QString prompt = QStringLiteral("the prompt");
    const QString env = QStringLiteral("/usr/bin/env");
    EXPECT_EQ(AICommitMessage::toolLaunch(AIAgentProvider::claudeCode, {}, prompt),
              (AIToolLaunch{env, {QStringLiteral("claude"), QStringLiteral("-p"), QStringLiteral("--tools"), QString(), prompt},
                            false}));
    EXPECT_EQ(AICommitMessage::toolLaunch(AIAgentProvider::codex, {}, prompt),
              (AIToolLaunch{env,
                            {QStringLiteral("codex"), QStringLiteral("exec"), QStringLiteral("--sandbox"),
                             QStringLiteral("read-only"), prompt},
                            false}));
    EXPECT_EQ(AICommitMessage::toolLaunch(AIAgentProvider::geminiCLI, {}, prompt),
              (AIToolLaunch{env, {QStringLiteral("gemini"), QStringLiteral("-p"), prompt}, false}));
    EXPECT_EQ(AICommitMessage::toolLaunch(AIAgentProvider::custom, QStringLiteral("  my-tool --x \n"), prompt),
              (AIToolLaunch{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("my-tool --x")}, true}));
    try {
        (void)AICommitMessage::toolLaunch(AIAgentProvider::custom, QStringLiteral(" \n "), prompt);
        ADD_FAILURE() << "a blank custom command was accepted";
    } catch (const AICommitMessageError &error) {
        EXPECT_EQ(error.code(), 4);
        EXPECT_EQ(error.description(), QStringLiteral("Configure a custom CLI command in Settings → AI."));
    }
}

class AICommitMessageRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        preferences.enableAIAgent = true;
        preferences.aiPromptPresets = {preset(QStringLiteral("mine"), true)};
        // The tools are found through PATH, as the program finds the real ones.
        runner->updateRuntimeConfiguration(std::nullopt, std::nullopt,
                                           {{QStringLiteral("PATH"), tools.path() + QStringLiteral(":/usr/bin:/bin")}});
        service = GitRepositoryService::open(repository.path(), runner, store, folder.filePath(QStringLiteral("undo")));
    }
    void TearDown() override { service->close(); }
    void stage()
    {
        repository.writeFile(QStringLiteral("a.txt"), "changed\n");
        repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    }
    // The outcome as the composer sees it: the message or the failure's text.
    std::variant<QString, QString> generate()
    {
        try {
            return std::variant<QString, QString>(std::in_place_index<0>,
                                                  AICommitMessage::generate(*service, *runner, preferences));
        } catch (const EngineError &error) {
            return std::variant<QString, QString>(std::in_place_index<1>, error.description());
        }
    }

    test::TemporaryDirectory folder{QStringLiteral("ai")};
    test::TemporaryDirectory tools{QStringLiteral("tools")};
    test::TestRepository repository = test::TestRepository::init();
    std::shared_ptr<GitRunner> runner = std::make_shared<GitRunner>(std::make_shared<GitTranscriptStore>(500));
    std::shared_ptr<BrindlemoorStore> store =
        std::make_shared<BrindlemoorStore>(folder.filePath(QStringLiteral("store.sqlite")));
    std::shared_ptr<GitRepositoryService> service;
    AppPreferences preferences;
};

TEST_F(AICommitMessageRun, RefusesBeforeRunningAnything)
{
    test::writeFakeExecutable(tools.path(), QStringLiteral("claude"), "touch \"$0.ran\"; echo message");
    EXPECT_EQ(std::get<1>(generate()), QStringLiteral("Stage at least one file before generating a commit message."));
    preferences.enableAIAgent = false;
    stage();
    EXPECT_EQ(std::get<1>(generate()), QStringLiteral("Enable AI Agent support in Settings → AI first."));
    preferences.enableAIAgent = true;
    preferences.aiAgentProvider = AIAgentProvider::custom;
    preferences.customAICommand = QStringLiteral("   ");
    EXPECT_EQ(std::get<1>(generate()), QStringLiteral("Configure a custom CLI command in Settings → AI."));
    EXPECT_FALSE(QFile::exists(tools.filePath(QStringLiteral("claude.ran"))));
}

TEST_F(AICommitMessageRun, NamedToolGetsThePromptAsItsLastArgument)
{
    stage();
    test::writeFakeExecutable(tools.path(), QStringLiteral("claude"),
                              "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.args\"\nprintf '\\n  feat: change a  \\n\\nbody\\n\\n'");
    EXPECT_EQ(std::get<0>(generate()), QStringLiteral("feat: change a  \n\nbody"));
    const QByteArray arguments = test::readWholeFile(tools.filePath(QStringLiteral("claude.args")));
    EXPECT_TRUE(arguments.startsWith("[-p][--tools][][mine prompt\n\nStaged git diff:\ndiff --git a/a.txt b/a.txt"))
        << arguments.left(120).toStdString();
}

TEST_F(AICommitMessageRun, CustomCommandReadsThePromptOnStandardInput)
{
    stage();
    preferences.aiAgentProvider = AIAgentProvider::custom;
    preferences.customAICommand = QStringLiteral("cat > '%1/prompt.txt'; echo 'from custom'").arg(tools.path());
    EXPECT_EQ(std::get<0>(generate()), QStringLiteral("from custom"));
    const QByteArray prompt = test::readWholeFile(tools.filePath(QStringLiteral("prompt.txt")));
    EXPECT_TRUE(prompt.startsWith("mine prompt\n\nStaged git diff:\ndiff --git")) << prompt.left(80).toStdString();
    EXPECT_TRUE(prompt.contains("+changed"));
}

TEST_F(AICommitMessageRun, FailingToolsGiveTheirErrorText)
{
    stage();
    preferences.aiAgentProvider = AIAgentProvider::geminiCLI;
    test::writeFakeExecutable(tools.path(), QStringLiteral("gemini"), "exit 2");
    EXPECT_EQ(std::get<1>(generate()), QStringLiteral("AI CLI exited with code 2"));
    test::writeFakeExecutable(tools.path(), QStringLiteral("gemini"), "echo 'quota exceeded' >&2; echo ignored; exit 1");
    EXPECT_EQ(std::get<1>(generate()), QStringLiteral("quota exceeded"));
    // A tool that is not installed makes the launcher fail.
    preferences.aiAgentProvider = AIAgentProvider::codex;
    const QString missing = std::get<1>(generate());
    EXPECT_FALSE(missing.isEmpty());
}

} // namespace
} // namespace brindlemoor

// The AI commit message: the prompt (preset choice, the diff cut at 24,000 characters), each tool's
// command line, and real runs of fake tools found on PATH: the prompt on standard input, the tool's
// environment without the agent socket, the trimmed answer, the texts of refusals and failing tools,
// and the time limit.

#include "Repository/AICommitMessage.h"

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Repository/GitRepositoryService.h"
#include "Store/BrindlemoorStore.h"

#include "FakeExecutable.h"
#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace brindlemoor {
namespace {

// The first two tests check pure functions that build the prompt and the command line; the
// fixture's tests then drive AICommitMessage::generate against a scratch repository, with shell
// scripts in place of the tools. A typical run stages a change, picks a provider in the
// preferences, supplies a script or shell command, and reads back the files that script left in
// the tools directory. The helper here gives a preset the text of its name plus " prompt", so
// input built from the fixture's preset "mine" must begin with "mine prompt".
AIPromptPreset preset(const QString &name, bool isDefault)
{
    return {QUuid::createUuid(), name, name + QStringLiteral(" prompt"), isDefault};
}

TEST(AICommitMessagePrompt, PresetAndDiffCut)
{
    // The defaults sit in second and third place, so taking the first preset, or the last default,
    // would fail the check.
    const AIPromptPreset first = preset(QStringLiteral("first"), false);
    const AIPromptPreset second = preset(QStringLiteral("second"), true);
    const AIPromptPreset third = preset(QStringLiteral("third"), true);
    EXPECT_EQ(AICommitMessage::promptPreset({first, second, third}), second) << "the first default wins";
    // Without a default the first preset in the list is used, and an empty list falls back to the
    // first built-in one.
    EXPECT_EQ(AICommitMessage::promptPreset({first}), first);
    EXPECT_EQ(AICommitMessage::promptPreset({}), AIPromptPreset::builtInPresets().first());

    const QString separator = QStringLiteral("\n\nStaged git diff:\n");
    EXPECT_EQ(AICommitMessage::prompt(first, QStringLiteral("diff")), first.prompt + separator + QStringLiteral("diff"));
    // Exactly 24,000 characters pass uncut; four more are dropped without any mark in the text
    // that something was cut.
    const QString whole(24000, QLatin1Char('d'));
    EXPECT_EQ(AICommitMessage::prompt(first, whole), first.prompt + separator + whole);
    EXPECT_EQ(AICommitMessage::prompt(first, whole + QStringLiteral("tail")), first.prompt + separator + whole);
    // Characters, not UTF-16 units: 30,000 accented letters of two code points each keep 24,000 of them.
    const QString accented = QStringLiteral("e\u0301").repeated(30000);
    // The input is 60,000 UTF-16 units long. Keeping 24,000 letters of two units each gives 48,000
    // units, while a cut at 24,000 units would keep only 12,000 letters.
    EXPECT_EQ(AICommitMessage::prompt(first, accented), first.prompt + separator + accented.left(48000));
}

TEST(AICommitMessagePrompt, CommandLines)
{
    // No tool gets the prompt as an argument, and each named one is held to answering in text.
    const QString env = QStringLiteral("/usr/bin/env");
    // The empty string after --tools is a real argument and must survive as one; the run test
    // below sees it as "[]".
    EXPECT_EQ(AICommitMessage::toolLaunch(AIAgentProvider::claudeCode, {}),
              (AIToolLaunch{env, {QStringLiteral("claude"), QStringLiteral("-p"), QStringLiteral("--tools"), QString()}}));
    // The closing "-" makes codex read its prompt from standard input.
    EXPECT_EQ(AICommitMessage::toolLaunch(AIAgentProvider::codex, {}),
              (AIToolLaunch{env,
                            {QStringLiteral("codex"), QStringLiteral("exec"), QStringLiteral("--sandbox"),
                             QStringLiteral("read-only"), QStringLiteral("-")}}));
    // Gemini adds the -p text to what it reads on standard input, so this fixed sentence points
    // back to the piped prompt.
    EXPECT_EQ(AICommitMessage::toolLaunch(AIAgentProvider::geminiCLI, {}),
              (AIToolLaunch{env,
                            {QStringLiteral("gemini"), QStringLiteral("--approval-mode"), QStringLiteral("default"),
                             QStringLiteral("-p"), QStringLiteral("Follow the instructions above.")}}));
    // Only the outer whitespace goes. The command stays one argument to sh -c, which leaves the
    // splitting into words and the quoting to the shell.
    EXPECT_EQ(AICommitMessage::toolLaunch(AIAgentProvider::custom, QStringLiteral("  my-tool --x \n")),
              (AIToolLaunch{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("my-tool --x")}}));
    try {
        (void)AICommitMessage::toolLaunch(AIAgentProvider::custom, QStringLiteral(" \n "));
        ADD_FAILURE() << "a blank custom command was accepted";
    } catch (const AICommitMessageError &error) {
        EXPECT_EQ(error.code(), 4);
        EXPECT_TRUE(error.isRefusal());
        EXPECT_EQ(error.description(), QStringLiteral("Configure a custom CLI command in Settings → AI."));
    }
}

// GoogleTest builds a new fixture object for each test, so scripts, preferences and staged changes
// don't carry over from one test to the next.
class AICommitMessageRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file has to be committed first, so that stage() later produces a change to a tracked
        // file.
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        // The provider is left at its default, which the named-tool test shows to be the one that
        // runs "claude".
        preferences.enableAIAgent = true;
        preferences.aiPromptPresets = {preset(QStringLiteral("mine"), true)};
        // The tools are found through PATH, as the program finds the real ones.
        runner->updateRuntimeConfiguration(std::nullopt, QStringLiteral("/tmp/agent.sock"),
                                           {{QStringLiteral("PATH"), tools.path() + QStringLiteral(":/usr/bin:/bin")},
                                            {QStringLiteral("SSH_AUTH_SOCK"), QStringLiteral("/tmp/agent.sock")}});
        service = GitRepositoryService::open(repository.path(), runner, store, folder.filePath(QStringLiteral("undo")));
    }
    // Runs before the members are destroyed, so the service closes while its store, runner and
    // folders still exist.
    void TearDown() override { service->close(); }
    void stage()
    {
        // Replacing "a" with "changed" puts the line "+changed" in the staged diff, which the
        // tests look for in the prompt.
        repository.writeFile(QStringLiteral("a.txt"), "changed\n");
        repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    }
    // The outcome as the composer sees it: the message or the failure's text.
    std::variant<QString, QString> generate()
    {
        // Both alternatives are QString, so the index alone tells them apart: 0 is the message, 1
        // the failure's text. Asking for the wrong one with std::get throws, which fails the test.
        try {
            return std::variant<QString, QString>(std::in_place_index<0>,
                                                  AICommitMessage::generate(*service, *runner, preferences));
        } catch (const EngineError &error) {
            return std::variant<QString, QString>(std::in_place_index<1>, error.description());
        }
    }

    // Declared before the store, whose database lies inside it: members are built in this order
    // and destroyed in reverse.
    test::TemporaryDirectory folder{QStringLiteral("ai")};
    // Comes first on the PATH set in SetUp, so a script here hides an installed tool of the same
    // name, while /usr/bin and /bin still supply cat and env.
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
    // $0 is the script's own path, so running it would leave claude.ran beside it.
    test::writeFakeExecutable(tools.path(), QStringLiteral("claude"), "touch \"$0.ran\"; echo message");
    // The feature is on and the tool is in place, so the empty index is the only reason left to
    // refuse.
    EXPECT_EQ(std::get<1>(generate()), QStringLiteral("Stage at least one file before generating a commit message."));
    preferences.enableAIAgent = false;
    // With a change staged, the switched-off preference is what causes the next refusal.
    stage();
    EXPECT_EQ(std::get<1>(generate()), QStringLiteral("Enable AI Agent support in Settings → AI first."));
    preferences.enableAIAgent = true;
    preferences.aiAgentProvider = AIAgentProvider::custom;
    preferences.customAICommand = QStringLiteral("   ");
    EXPECT_EQ(std::get<1>(generate()), QStringLiteral("Configure a custom CLI command in Settings → AI."));
    EXPECT_FALSE(QFile::exists(tools.filePath(QStringLiteral("claude.ran"))));
}

TEST_F(AICommitMessageRun, NamedToolReadsThePromptOnStandardInput)
{
    stage();
    // The script brackets each argument so that an empty one shows, saves its input and
    // environment, and pads its answer with blank lines and spaces.
    test::writeFakeExecutable(tools.path(), QStringLiteral("claude"),
                              "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.args\"\ncat > \"$0.stdin\"\n"
                              "env > \"$0.env\"\nprintf '\\n  feat: change a  \\n\\nbody\\n\\n'");
    // Trimming touches only the two ends: the spaces after the subject and the blank line before
    // the body stay.
    EXPECT_EQ(std::get<0>(generate()), QStringLiteral("feat: change a  \n\nbody"));
    EXPECT_EQ(test::readWholeFile(tools.filePath(QStringLiteral("claude.args"))), QByteArray("[-p][--tools][]"));
    const QByteArray prompt = test::readWholeFile(tools.filePath(QStringLiteral("claude.stdin")));
    EXPECT_TRUE(prompt.startsWith("mine prompt\n\nStaged git diff:\ndiff --git a/a.txt b/a.txt")) << prompt.left(80).toStdString();
    EXPECT_TRUE(prompt.contains("+changed"));
    // The agent's socket stays with git; the rest of a read-only git child's variables come along.
    const QByteArray environment = test::readWholeFile(tools.filePath(QStringLiteral("claude.env")));
    EXPECT_FALSE(environment.contains("SSH_AUTH_SOCK=")) << environment.toStdString();
    EXPECT_TRUE(environment.contains("GIT_OPTIONAL_LOCKS=0"));
}

TEST_F(AICommitMessageRun, CustomCommandReadsThePromptOnStandardInput)
{
    stage();
    preferences.aiAgentProvider = AIAgentProvider::custom;
    // The shell command needs no script on PATH; the single quotes keep the directory's path in
    // one piece.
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
    // A tool that fails without a word is reported by its exit code.
    test::writeFakeExecutable(tools.path(), QStringLiteral("gemini"), "exit 2");
    EXPECT_EQ(std::get<1>(generate()), QStringLiteral("AI CLI exited with code 2"));
    // Text on standard error takes the place of the exit-code message, and what a failing tool
    // prints on standard output is not used.
    test::writeFakeExecutable(tools.path(), QStringLiteral("gemini"), "echo 'quota exceeded' >&2; echo ignored; exit 1");
    EXPECT_EQ(std::get<1>(generate()), QStringLiteral("quota exceeded"));
    // A status that equals a refusal's code is still the tool's failure, told apart by its kind.
    try {
        (void)AICommitMessage::generate(*service, *runner, preferences);
        ADD_FAILURE() << "the failing tool was not reported";
    } catch (const AICommitMessageError &error) {
        EXPECT_EQ(error.kind(), AICommitMessageError::Kind::toolFailed);
        EXPECT_EQ(error.code(), 1);
        EXPECT_FALSE(error.isRefusal());
    }
    // A tool that is not installed makes the launcher fail.
    preferences.aiAgentProvider = AIAgentProvider::codex;
    const QString missing = std::get<1>(generate());
    // The wording comes from the system's launcher and varies, so only its presence is checked.
    EXPECT_FALSE(missing.isEmpty());
}

TEST_F(AICommitMessageRun, ToolThatRunsTooLongIsStopped)
{
    stage();
    preferences.aiAgentProvider = AIAgentProvider::custom;
    // $$ is the shell's process id, and exec lets sleep take over that same process, so the pid
    // file names the process that must be stopped.
    preferences.customAICommand = QStringLiteral("echo $$ > '%1/pid'; exec sleep 60").arg(tools.path());
    // The final argument sets the limit to 1 second, far below the 60 the command would sleep.
    try {
        (void)AICommitMessage::generate(*service, *runner, preferences, {}, 1);
        ADD_FAILURE() << "the tool was not stopped";
    } catch (const AICommitMessageError &error) {
        EXPECT_EQ(error.kind(), AICommitMessageError::Kind::toolTimedOut);
        EXPECT_EQ(error.description(), QStringLiteral("The AI CLI did not finish within 1 s and was stopped."));
    }
    const pid_t pid = test::readWholeFile(tools.filePath(QStringLiteral("pid"))).trimmed().toInt();
    // A file that is absent or unreadable as a number gives 0, and kill with pid 0 would address
    // the test's own process group.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means it is gone
    // and also reaped, since a zombie would still be found.
    EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH);
}

} // namespace
} // namespace brindlemoor

// The window's outside tools and AI message against fake programs on PATH that record their
// arguments, working folder and standard input: the terminal, editor and diff tool and their
// fallbacks to the file manager (a stand-in on the session bus, else xdg-open with the folder), and an
// AI tool that fails, that hangs until it is cancelled, or that a newer request replaces.

#include "State/StateTestSupport.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"


#include "FakeExecutable.h"
#include "FakeFileManager.h"
#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

TEST(AICommitMessageState, WithoutARepositoryTheStateSaysSoAtOnce)
{
    test::StateHarness harness;
    const std::unique_ptr<AppState> state = harness.make();
    std::optional<AICommitMessageResult> result;
    state->integrations().generateAICommitMessage([&](const AICommitMessageResult &r) { result = r; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, QStringLiteral("No active repository."));
}

class Integrations : public ::testing::Test {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("-dash.txt"), "a\n", QStringLiteral("first"));
        // The program's own variables must not pick a tool for the test.
        for (const char *name : {"TERMINAL", "VISUAL", "EDITOR"}) {
            saved.append({name, qgetenv(name)});
            qunsetenv(name);
        }
        harness.storePreferences([&](AppPreferences &p) {
            p.customEnvironmentVariables = {{QUuid::createUuid(), QStringLiteral("PATH"), systemPath()}};
            p.enableAIAgent = true;
            p.aiAgentProvider = AIAgentProvider::custom;
        });
        state = harness.started();
        test::showRepository(*state, repository.path());
        root = state->session().activeService.get()->context().worktreeRoot;
        fake(QStringLiteral("xdg-open"));
    }
    void TearDown() override
    {
        state.reset();
        for (const auto &[name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    // What outside tools are looked up in: the fakes alone, so that no real terminal or editor is
    // found; or the fakes before the system's programs, for git's helpers and the AI commands.
    [[nodiscard]] QString fakesOnly() const { return bin.path(); }
    [[nodiscard]] QString systemPath() const { return bin.path() + QStringLiteral(":/usr/bin:/bin"); }
    void setVariables(const QList<std::pair<QString, QString>> &variables, bool withSystem = false)
    {
        state->updatePreferences([&](AppPreferences &p) {
            p.customEnvironmentVariables = {
                {QUuid::createUuid(), QStringLiteral("PATH"), withSystem ? systemPath() : fakesOnly()}};
            for (const auto &[name, value] : variables)
                p.customEnvironmentVariables.append({QUuid::createUuid(), name, value});
        });
    }
    // A program that writes its working folder and then its arguments, one a line, beside itself.
    void fake(const QString &name, const QByteArray &status = "0")
    {
        (void)test::writeFakeExecutable(bin.path(), name,
                                        "pwd > \"$0.pwd\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                                        "/bin/mv \"$0.tmp\" \"$0.args\"\nexit " + status);
    }
    // What the fake was started with, once it has been; nothing within the deadline: empty.
    [[nodiscard]] QStringList startedWith(const QString &name)
    {
        const QString record = bin.filePath(name + QStringLiteral(".args"));
        if (!test::eventually([&] { return QFile::exists(record); }))
            return {};
        QStringList lines = QString::fromUtf8(test::readWholeFile(record)).split(QLatin1Char('\n'));
        lines.removeLast();
        QFile::remove(record);
        return lines;
    }
    [[nodiscard]] QString startedIn(const QString &name) const
    {
        return QString::fromUtf8(test::readWholeFile(bin.filePath(name + QStringLiteral(".pwd")))).trimmed();
    }
    void remove(const QString &name) { QFile::remove(bin.filePath(name)); }

    test::TemporaryDirectory bin{QStringLiteral("bin")};
    test::TestRepository repository = test::TestRepository::init();
    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    QString root;
    QList<std::pair<const char *, QByteArray>> saved;
};

TEST_F(Integrations, TerminalOpensInTheRepositoryElseTheFolderDoes)
{
    IntegrationsState &tools = state->integrations();
    fake(QStringLiteral("myterm"));
    fake(QStringLiteral("x-terminal-emulator"));
    setVariables({{QStringLiteral("TERMINAL"), QStringLiteral("myterm --hold")}});
    tools.openActiveRepoInTerminal();
    EXPECT_EQ(startedWith(QStringLiteral("myterm")), QStringList{QStringLiteral("--hold")});
    EXPECT_TRUE(SessionState::isSameFolder(startedIn(QStringLiteral("myterm")), root));

    setVariables({});
    tools.openActiveRepoInTerminal();
    EXPECT_EQ(startedWith(QStringLiteral("x-terminal-emulator")), QStringList());
    EXPECT_TRUE(SessionState::isSameFolder(startedIn(QStringLiteral("x-terminal-emulator")), root));

    // No terminal: the folder opens, and nothing is reported.
    remove(QStringLiteral("x-terminal-emulator"));
    tools.openActiveRepoInTerminal();
    const QStringList opened = startedWith(QStringLiteral("xdg-open"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(SessionState::isSameFolder(opened.first(), root)) << opened.first().toStdString();
    EXPECT_EQ(state->lastError.get(), std::nullopt);
}

TEST_F(Integrations, EditorOnPathThenTheUsersEditorInATerminalThenTheFileManager)
{
    IntegrationsState &tools = state->integrations();
    const QString file = root + QStringLiteral("/-dash.txt");
    fake(QStringLiteral("code"));
    setVariables({});
    tools.openFileInExternalEditor(QUrl::fromLocalFile(file));
    EXPECT_EQ(startedWith(QStringLiteral("code")), QStringList{file});
    EXPECT_TRUE(SessionState::isSameFolder(startedIn(QStringLiteral("code")), root));

    remove(QStringLiteral("code"));
    fake(QStringLiteral("myterm"));
    fake(QStringLiteral("myvi"));
    setVariables({{QStringLiteral("TERMINAL"), QStringLiteral("myterm")}, {QStringLiteral("EDITOR"), QStringLiteral("myvi -n")}});
    tools.openFileInExternalEditor(QUrl::fromLocalFile(file));
    EXPECT_EQ(startedWith(QStringLiteral("myterm")),
              (QStringList{QStringLiteral("-e"), bin.filePath(QStringLiteral("myvi")), QStringLiteral("-n"), file}));

    // No editor: the file is shown in the file manager, or its folder opens where there is none.
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    setVariables({});
    {
        test::FakeFileManager fileManager;
        ASSERT_TRUE(fileManager.registered());
        tools.openFileInExternalEditor(QUrl::fromLocalFile(file));
        EXPECT_TRUE(test::eventually([&] { return !fileManager.shown().isEmpty(); }));
        EXPECT_EQ(fileManager.shown(), QStringList{QUrl::fromLocalFile(file).toString()});
    }
    tools.openFileInExternalEditor(QUrl::fromLocalFile(file));
    const QStringList opened = startedWith(QStringLiteral("xdg-open"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(SessionState::isSameFolder(opened.first(), root)) << opened.first().toStdString();
}

// The file manager is handed a URI: a space or a "%" in the name travels encoded.
TEST_F(Integrations, TheFileManagerIsAskedForTheFileByItsEncodedAddress)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    repository.writeFile(QStringLiteral("a b%20c.txt"), "text\n");
    const QString file = repository.filePath(QStringLiteral("a b%20c.txt"));
    test::FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.registered());
    state->integrations().revealInFileManager(file);
    EXPECT_TRUE(test::eventually([&] { return !fileManager.shown().isEmpty(); }));
    ASSERT_EQ(fileManager.shown().size(), 1);
    EXPECT_TRUE(fileManager.shown().first().endsWith(QStringLiteral("/a%20b%2520c.txt")))
        << fileManager.shown().first().toStdString();
}

TEST_F(Integrations, DiffToolThroughGitOrStartedDirectly)
{
    IntegrationsState &tools = state->integrations();
    repository.writeFile(QStringLiteral("-dash.txt"), "changed\n");
    // git's own configured tool, which fails: nobody hears of it.
    fake(QStringLiteral("rec"), "1");
    repository.git({QStringLiteral("config"), QStringLiteral("diff.tool"), QStringLiteral("rec")});
    repository.git({QStringLiteral("config"), QStringLiteral("difftool.rec.cmd"),
                    QStringLiteral("'%1' \"$REMOTE\"").arg(bin.filePath(QStringLiteral("rec")))});
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { tools.openInExternalDiffTool(QStringLiteral("-dash.txt"), done); }));
    EXPECT_EQ(startedWith(QStringLiteral("rec")), QStringList{QStringLiteral("-dash.txt")});
    EXPECT_EQ(state->lastError.get(), std::nullopt);

    // A tool the settings name, with its program on PATH, is named to git.
    fake(QStringLiteral("meld"));
    state->updatePreferences([](AppPreferences &p) { p.externalDiffTool = QStringLiteral("Meld"); });
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { tools.openInExternalDiffTool(QStringLiteral("-dash.txt"), done); }));
    const QStringList meld = startedWith(QStringLiteral("meld"));
    ASSERT_FALSE(meld.isEmpty());
    EXPECT_EQ(meld.last(), QStringLiteral("-dash.txt"));

    // Visual Studio Code opens the file's full path itself; git runs no tool.
    fake(QStringLiteral("code"));
    state->updatePreferences([](AppPreferences &p) { p.externalDiffTool = QStringLiteral("Visual Studio Code"); });
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { tools.openInExternalDiffTool(QStringLiteral("-dash.txt"), done); }));
    EXPECT_EQ(startedWith(QStringLiteral("code")), QStringList{root + QStringLiteral("/-dash.txt")});
    EXPECT_FALSE(QFile::exists(bin.filePath(QStringLiteral("rec.args"))));
    EXPECT_FALSE(QFile::exists(bin.filePath(QStringLiteral("meld.args"))));
}

class AIMessage : public Integrations {
protected:
    void SetUp() override
    {
        Integrations::SetUp();
        repository.writeFile(QStringLiteral("-dash.txt"), "changed\n");
        repository.git({QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("-dash.txt")});
    }
    void useCommand(const QString &command)
    {
        state->updatePreferences([&](AppPreferences &p) { p.customAICommand = command; });
    }
    // The first run hangs with a child of its own, whose id it writes; later runs answer at once.
    void useCommandThatHangsOnce()
    {
        useCommand(QStringLiteral("if mkdir '%1/hung' 2>/dev/null; then sleep 60 & echo $! > '%1/child'; wait; "
                                  "else cat > /dev/null; echo newer; fi")
                       .arg(bin.path()));
    }
    [[nodiscard]] qint64 hungChild() const
    {
        const QString record = bin.filePath(QStringLiteral("child"));
        if (!test::eventually([&] { return QFile(record).size() > 0; }))
            return 0;
        return test::readWholeFile(record).trimmed().toLongLong();
    }
};

TEST_F(AIMessage, FailingToolReportsItsStatus)
{
    useCommand(QStringLiteral("cat > /dev/null; exit 3"));
    std::optional<AICommitMessageResult> result;
    state->integrations().generateAICommitMessage([&](const AICommitMessageResult &r) { result = r; });
    ASSERT_TRUE(test::eventually([&] { return result.has_value(); }));
    EXPECT_EQ(*result, (AICommitMessageResult{std::nullopt, QStringLiteral("AI CLI exited with code 3")}));
}

TEST_F(AIMessage, CancelEndsTheToolAndItsChildren)
{
    useCommandThatHangsOnce();
    IntegrationsState &tools = state->integrations();
    std::optional<AICommitMessageResult> result;
    tools.generateAICommitMessage([&](const AICommitMessageResult &r) { result = r; });
    const qint64 child = hungChild();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(tools.aiCommitMessageTask->holdsTask());
    tools.cancelAICommitMessage();
    ASSERT_TRUE(test::eventually([&] { return result.has_value(); }));
    EXPECT_EQ(*result, AICommitMessageResult{}) << "a cancelled message is neither text nor failure";
    EXPECT_TRUE(test::eventually([&] { return test::processIsGone(child); }));
    EXPECT_FALSE(tools.aiCommitMessageTask->holdsTask());
    EXPECT_EQ(state->lastError.get(), std::nullopt);
}

TEST_F(AIMessage, NewerRequestEndsTheOlderOne)
{
    useCommandThatHangsOnce();
    IntegrationsState &tools = state->integrations();
    QList<AICommitMessageResult> results;
    tools.generateAICommitMessage([&](const AICommitMessageResult &r) { results.append(r); });
    const qint64 child = hungChild();
    ASSERT_GT(child, 0);
    tools.generateAICommitMessage([&](const AICommitMessageResult &r) { results.append(r); });
    ASSERT_TRUE(test::eventually([&] { return results.size() == 2; }));
    EXPECT_TRUE(results.contains(AICommitMessageResult{})) << "the older one delivers neither text nor failure";
    EXPECT_TRUE(results.contains(AICommitMessageResult{QStringLiteral("newer"), std::nullopt}));
    EXPECT_TRUE(test::eventually([&] { return test::processIsGone(child); }));
}

} // namespace
} // namespace brindlemoor

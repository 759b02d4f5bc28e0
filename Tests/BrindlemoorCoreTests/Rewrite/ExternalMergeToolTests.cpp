/*
 * Follows a merge tool preference from its name to a finished `git mergetool` run. The plain tests
 * cover the mapping to git's arguments, the detection of terminal tools and the search on PATH.
 * The fixture tests add repository configuration, which can supply a tool or change whether one is
 * refused, and then run fake tools on a real conflict. The longest of them uses two threads to
 * show that the mutation slot is free while a tool is open and that undo leaves alone what was
 * staged meanwhile.
 */
#include "Rewrite/ExternalMergeTool.h"
#include "Rewrite/ExternalMergeToolRunner.h"

#include "RewriteFixture.h"

#include "Support/Eventually.h"

#include <QFileInfo>

#include <chrono>
#include <future>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

const QString noTool = QStringLiteral(
    "No merge tool is configured. Choose one in Settings ▸ Git, or run `git config merge.tool <tool>`.");

// `tool` is the name the refusal is expected to show: git's name where a display name was chosen
// ('vscode'), otherwise the text as given, so 'VIMDIFF' stays in capitals.
QString terminalRefusal(const QString &tool)
{
    return QStringLiteral("The merge tool '") + tool +
           QStringLiteral("' runs in a terminal and cannot be opened from Brindlemoor. Resolve the conflict with the "
                          "built-in resolver, run `git mergetool` in a terminal, or choose a graphical tool in "
                          "Settings ▸ Git.");
}

} // namespace

TEST(ExternalMergeToolTest, ArgumentsForEachPreference)
{
    // With `keepBackup=false` git leaves no .orig copy beside the resolved file, and the `--` in
    // the tail keeps a path from being read as an option.
    const QStringList head{QStringLiteral("-c"), QStringLiteral("mergetool.keepBackup=false"), QStringLiteral("mergetool"),
                           QStringLiteral("--no-prompt")};
    const QStringList tail{QStringLiteral("--"), QStringLiteral("a.txt")};
    // Known display names turn into git's names and other names pass unchanged. "None" gives no
    // `--tool`, which leaves the choice to git's configuration; the match is case-sensitive, so
    // "none" counts as a tool of that name.
    const struct {
        const char *preference;
        std::optional<QString> tool;
    } cases[] = {
        {"Visual Studio Code", QStringLiteral("vscode")}, {"Beyond Compare", QStringLiteral("bc")},
        {"FileMerge", QStringLiteral("opendiff")},        {"Meld", QStringLiteral("meld")},
        {"p4merge", QStringLiteral("p4merge")},           {"kdiff3", QStringLiteral("kdiff3")},
        {"meld", QStringLiteral("meld")},                 {"", std::nullopt},
        {"None", std::nullopt},                           {"none", QStringLiteral("none")},
    };
    for (const auto &c : cases) {
        const QString preference = QString::fromUtf8(c.preference);
        const QStringList expected =
            head + (c.tool ? QStringList{QStringLiteral("--tool=") + *c.tool} : QStringList()) + tail;
        EXPECT_EQ(ExternalMergeTool::gitArguments(preference, QStringLiteral("a.txt")), expected) << c.preference;
        EXPECT_EQ(ExternalMergeTool::gitToolArgument(preference), c.tool) << c.preference;
    }
}

TEST(ExternalMergeToolTest, TerminalTools)
{
    // Without a command the tool's name decides, ignoring case. With one, the file name of its
    // program decides, after leading blanks and quotes: `/usr/local/bin/NVIM` needs a terminal,
    // while `/opt/vim-tools/meld` has "vim" only in a folder and does not.
    const struct {
        const char *tool;
        std::optional<QString> command;
        bool terminal;
    } cases[] = {
        {"vimdiff", std::nullopt, true},
        {"NVimDiff2", std::nullopt, true},
        {"emerge", std::nullopt, true},
        {"meld", std::nullopt, false},
        {"mine", QStringLiteral("/usr/bin/nvim -d \"$LOCAL\" \"$REMOTE\""), true},
        {"mine", QStringLiteral("\t \"/usr/local/bin/NVIM\" -d"), true},
        {"mine", QStringLiteral("'emacs' --eval"), true},
        {"mine", QStringLiteral("meld \"$LOCAL\" \"$MERGED\""), false},
        {"mine", QStringLiteral("/opt/vim-tools/meld"), false},
        {"mine", QStringLiteral(""), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExternalMergeTool::requiresTerminal(QString::fromUtf8(c.tool), c.command), c.terminal) << c.tool;
    EXPECT_EQ(ExternalMergeTool::terminalToolNames().size(), 13);
    EXPECT_EQ(ExternalMergeTool::terminalEditorCommands().size(), 13);
}

TEST(ExternalMergeToolTest, GraphicalToolsOnPath)
{
    TemporaryDirectory first;
    TemporaryDirectory second;
    writeFakeExecutable(second.path(), QStringLiteral("bcompare"), "exit 0");
    writeFakeExecutable(first.path(), QStringLiteral("meld"), "exit 0");
    writeFakeExecutable(first.path(), QStringLiteral("kdiff3"), "exit 0", false);
    // The doubled colon makes an empty PATH entry, which must neither add a tool nor end the
    // search before the second folder.
    const QList<ExternalMergeTool::GraphicalMergeTool> found =
        ExternalMergeTool::graphicalToolsOnPath(first.path() + QStringLiteral("::") + second.path());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].toolName, QStringLiteral("Meld"));
    EXPECT_EQ(found[1].toolName, QStringLiteral("Beyond Compare"));
    // Every tool the list offers turns into git's name for it.
    for (const auto &tool : ExternalMergeTool::knownGraphicalTools()) {
        EXPECT_TRUE(ExternalMergeTool::gitToolArgument(tool.toolName));
        // A tool offered in the list and then refused for needing a terminal would be a choice the
        // user could not use.
        EXPECT_FALSE(ExternalMergeTool::requiresTerminal(*ExternalMergeTool::gitToolArgument(tool.toolName), std::nullopt));
    }
}

class ExternalMergeToolRunnerTest : public RewriteFixture {
protected:
    void config(const QString &key, const QString &value) const
    {
        repository.git({QStringLiteral("config"), key, value});
    }
};

TEST_F(ExternalMergeToolRunnerTest, ChoosesTheEffectiveTool)
{
    const ExternalMergeToolRunner tools = service().mergeTool();
    EXPECT_EQ(gitErrorText([&] { (void)tools.resolveEffectiveMergeTool(QString()); }), noTool);
    // The refusal has to come before anything is journalled or started: no undo label, and no git
    // command that mentions mergetool.
    EXPECT_EQ(gitErrorText([&] { tools.runExternalMergeTool(QStringLiteral("seed.txt"), QStringLiteral("None")); }), noTool);
    EXPECT_TRUE(undoLabels().isEmpty());
    for (const QString &command : transcriptCommands())
        EXPECT_FALSE(command.contains(QStringLiteral("mergetool")));

    // The configured tool steps in when the preference names none. An unknown preference is not
    // replaced by it but kept as a tool name of its own.
    config(QStringLiteral("merge.tool"), QStringLiteral("meld"));
    EXPECT_EQ(tools.resolveEffectiveMergeTool(QString()), QStringLiteral("meld"));
    EXPECT_EQ(tools.resolveEffectiveMergeTool(QStringLiteral("None")), QStringLiteral("meld"));
    EXPECT_EQ(tools.resolveEffectiveMergeTool(QStringLiteral("Unknown Thing")), QStringLiteral("Unknown Thing"));
    EXPECT_EQ(gitErrorText([&] { (void)tools.resolveEffectiveMergeTool(QStringLiteral("VIMDIFF")); }),
              terminalRefusal(QStringLiteral("VIMDIFF")));

    // The display name's git tool is the one whose custom command is read.
    config(QStringLiteral("mergetool.vscode.cmd"), QStringLiteral("\"/usr/bin/nvim\" -d \"$LOCAL\""));
    EXPECT_EQ(gitErrorText([&] { (void)tools.resolveEffectiveMergeTool(QStringLiteral("Visual Studio Code")); }),
              terminalRefusal(QStringLiteral("vscode")));
    // Same tool, other command: `code` is not a terminal editor, so the new command alone lifts
    // the refusal.
    config(QStringLiteral("mergetool.vscode.cmd"), QStringLiteral("code --wait \"$MERGED\""));
    EXPECT_EQ(tools.resolveEffectiveMergeTool(QStringLiteral("Visual Studio Code")), QStringLiteral("vscode"));
}

TEST_F(ExternalMergeToolRunnerTest, AFakeToolResolvesWhileOtherWritesGoOnAndUndoKeepsThem)
{
    const QString f = QStringLiteral("f.txt");
    // Committed before the conflict, so staging b.txt later changes a path that is not part of the
    // merge.
    repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("b"));
    repository.makeMergeConflict(f);
    const QByteArray conflicted = repository.readFile(f);
    const QString stages = repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-u"), f});

    TemporaryDirectory tool;
    // Two marker files form a handshake: the script creates `started` and then waits for
    // `proceed`, so the test can act while the tool is open.
    const QString started = tool.filePath(QStringLiteral("started"));
    const QString proceed = tool.filePath(QStringLiteral("proceed"));
    // Waits (at most a minute) for the test to let it go on, then takes their side.
    const QString script = writeFakeExecutable(
        tool.path(), QStringLiteral("fake-merge"),
        "touch '" + started.toUtf8() + "'\n"
        "i=0; while [ ! -e '" + proceed.toUtf8() + "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
        "cp \"$2\" \"$1\"");
    config(QStringLiteral("mergetool.fake.cmd"), QLatin1Char('\'') + script + QStringLiteral("' \"$MERGED\" \"$REMOTE\""));
    // Git then takes the tool's exit code as the verdict instead of judging the result by other
    // means.
    config(QStringLiteral("mergetool.fake.trustExitCode"), QStringLiteral("true"));

    const ExternalMergeToolRunner tools = service().mergeTool();
    auto run = std::async(std::launch::async, [&] { return tools.runExternalMergeTool(f, QStringLiteral("fake")); });
    ASSERT_TRUE(eventually([&] { return QFileInfo::exists(started); }, std::chrono::seconds(30)));

    // Another window stages a file while the tool is open: the slot is free for it.
    repository.writeFile(QStringLiteral("b.txt"), "b, staged elsewhere\n");
    // Asks for the same coordinator's slot. If the tool's run held it throughout, this would wait
    // until the tool ended.
    auto elsewhere = std::async(std::launch::async, [&] {
        coordinator->withSerializedMutation([&] { repository.git({QStringLiteral("add"), QStringLiteral("b.txt")}); });
    });
    // Kept in a variable and checked only after `proceed` has been created. Leaving the test here
    // would keep the tool waiting, and the futures' destructors would block on it.
    const bool stagedMeanwhile = elsewhere.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    QFile(proceed).open(QIODevice::WriteOnly);
    EXPECT_TRUE(stagedMeanwhile);
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const UndoJournalingResult journal = run.get();
    ASSERT_TRUE(journal.record);
    EXPECT_EQ(journal.record->label, QStringLiteral("Merge tool for f.txt"));
    EXPECT_EQ(repository.readFile(f), "theirs\n");
    EXPECT_TRUE(repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-u"), f}).isEmpty());
    EXPECT_TRUE(transcriptCommands().contains(
        QStringLiteral("-c mergetool.keepBackup=false mergetool --no-prompt --tool=fake -- f.txt")));

    undoLatest();
    // Undo restores the markers and stages of f.txt, while the index entry for b.txt, staged
    // during the run, must stay.
    EXPECT_EQ(repository.readFile(f), conflicted);
    EXPECT_EQ(repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-u"), f}), stages);
    EXPECT_EQ(repository.git({QStringLiteral("show"), QStringLiteral(":b.txt")}), "b, staged elsewhere\n");
}

TEST_F(ExternalMergeToolRunnerTest, AFailingToolIsAnErrorAfterItsStep)
{
    repository.makeMergeConflict(QStringLiteral("f.txt"));
    // `false` exits with 1, and with `trustExitCode` set git reports that as a failed merge.
    config(QStringLiteral("mergetool.broken.cmd"), QStringLiteral("false"));
    config(QStringLiteral("mergetool.broken.trustExitCode"), QStringLiteral("true"));
    EXPECT_EQ(gitErrorKind([&] { service().mergeTool().runExternalMergeTool(QStringLiteral("f.txt"), QStringLiteral("broken")); }),
              GitError::Kind::commandFailed);
    // The error must not leave the slot taken, or later mutations could not start.
    EXPECT_FALSE(coordinator->isMutationActive());
}

// The choice of the terminal, the editor and the diff tool from the preference, the environment's
// variables and the programs a PATH of fake tools holds.

#include "System/OutsideToolLaunch.h"

#include "FakeExecutable.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// A folder of fake programs on a PATH that also holds a relative folder, which is never searched.
struct FakePath {
    explicit FakePath(const QStringList &names, GitEnvironment variables = {})
    {
        for (const QString &name : names)
            test::writeFakeExecutable(bin.path(), name, "exit 0");
        variables[QStringLiteral("PATH")] = QStringLiteral("relative/bin:") + bin.path();
        environment = std::move(variables);
    }
    [[nodiscard]] QString tool(const QString &name) const { return bin.filePath(name); }

    test::TemporaryDirectory bin{QStringLiteral("bin")};
    GitEnvironment environment;
};

TEST(OutsideToolChoice, TerminalOrder)
{
    struct Case {
        const char *what;
        QString preferred;
        QStringList onPath;
        QString terminalVariable;
        QStringList expected; // program names in the fake folder, then arguments
    };
    const QList<Case> cases{
        {"the preference names a known one by name", "Konsole", {"konsole", "xterm", "x-terminal-emulator"}, "xterm", {"konsole"}},
        {"or by program", "kitty", {"kitty", "xterm"}, {}, {"kitty"}},
        {"a preference not installed gives way to TERMINAL", "Konsole", {"xterm", "foot"}, "foot --server", {"foot", "--server"}},
        {"the default preference", "Terminal", {"xterm", "x-terminal-emulator"}, {}, {"x-terminal-emulator"}},
        {"a TERMINAL not installed is passed over", "", {"alacritty"}, "missing-term", {"alacritty"}},
        {"the known ones in their order", "", {"xterm", "konsole"}, {}, {"konsole"}},
        {"nothing", "Konsole", {}, "missing-term", {}},
    };
    for (const Case &c : cases) {
        GitEnvironment variables;
        if (!c.terminalVariable.isEmpty())
            variables[QStringLiteral("TERMINAL")] = c.terminalVariable;
        const FakePath path(c.onPath, variables);
        const std::optional<QStringList> command = OutsideToolLaunch::terminalCommand(c.preferred, path.environment);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(command, std::nullopt) << c.what;
            continue;
        }
        QStringList expected = c.expected;
        expected.first() = path.tool(expected.first());
        EXPECT_EQ(command, expected) << c.what;
    }
}

TEST(OutsideToolChoice, TerminalsRunACommandTheirOwnWay)
{
    const QStringList command{QStringLiteral("/usr/bin/vi"), QStringLiteral("/repo/a file.txt")};
    const QList<std::pair<QStringList, QStringList>> cases{
        {{"/usr/bin/gnome-terminal"}, {"--"}},
        {{"/usr/bin/xfce4-terminal"}, {"-x"}},
        {{"/usr/bin/wezterm"}, {"start", "--"}},
        {{"/usr/bin/kitty"}, {}},
        {{"/usr/bin/foot"}, {}},
        {{"/usr/bin/konsole"}, {"-e"}},
        {{"/usr/bin/x-terminal-emulator"}, {"-e"}},
        {{"/opt/term/bin/myterm", "--profile", "x"}, {"--profile", "x", "-e"}},
    };
    for (const auto &[terminal, leading] : cases)
        EXPECT_EQ(OutsideToolLaunch::terminalRunning(terminal, command), leading + command) << terminal.first().toStdString();
}

TEST(OutsideToolChoice, EditorOrder)
{
    const QString file = QStringLiteral("/repo/sub/-dash.txt");
    const QString folder = QStringLiteral("/repo/sub");
    // Cursor comes before Visual Studio Code, and a graphical editor before $VISUAL.
    const FakePath both({"code", "cursor", "xterm"}, {{"VISUAL", "vi"}});
    EXPECT_EQ(OutsideToolLaunch::editor(file, {}, both.environment), (ToolLaunch{both.tool("cursor"), {file}, folder}));

    // $VISUAL before $EDITOR, split like a shell would and run in the terminal.
    const FakePath console({"xterm", "myvi", "nano"}, {{"VISUAL", "myvi -c 'set nu'"}, {"EDITOR", "nano"}});
    const GitEnvironment &terminalOnly = console.environment;
    EXPECT_EQ(OutsideToolLaunch::editor(file, {}, terminalOnly),
              (ToolLaunch{console.tool("xterm"), {"-e", console.tool("myvi"), "-c", "set nu", file}, folder}));
    GitEnvironment editorOnly = terminalOnly;
    editorOnly[QStringLiteral("VISUAL")] = QStringLiteral("missing-editor");
    editorOnly[QStringLiteral("EDITOR")] = QStringLiteral(R"(nano "-T \"t\" $HOME" a\ b)");
    EXPECT_EQ(OutsideToolLaunch::editor(file, {}, editorOnly),
              (ToolLaunch{console.tool("xterm"), {"-e", console.tool("nano"), R"(-T "t" $HOME)", "a b", file}, folder}));
    // An editor without a terminal, or no editor at all: nothing, so the file is shown instead.
    GitEnvironment noTerminal = terminalOnly;
    noTerminal[QStringLiteral("PATH")] = QStringLiteral("/nonexistent");
    EXPECT_EQ(OutsideToolLaunch::editor(file, {}, noTerminal), std::nullopt);
    EXPECT_EQ(OutsideToolLaunch::editor(file, {}, GitEnvironment{}), std::nullopt);
}

TEST(OutsideToolChoice, DiffTool)
{
    const QString root = QStringLiteral("/repo");
    const FakePath installed({"code", "meld", "bcompare"});
    const QList<std::pair<QString, DiffToolChoice>> cases{
        {"Visual Studio Code", {ToolLaunch{installed.tool("code"), {"/repo/-x.txt"}, root}, std::nullopt}},
        {"Meld", {std::nullopt, QStringLiteral("meld")}},
        {"Beyond Compare", {std::nullopt, QStringLiteral("bc")}},
        // A tool whose program is missing, a name spelled otherwise, a tool of another system or
        // none at all: git's configured tool.
        {"KDiff3", {}},
        {"meld", {}},
        {"Kaleidoscope", {}},
        {"None", {}},
    };
    for (const auto &[preference, expected] : cases)
        EXPECT_EQ(OutsideToolLaunch::diffTool(preference, installed.environment, root, QStringLiteral("-x.txt")), expected)
            << preference.toStdString();
    // Without its launcher Visual Studio Code is left to git too.
    EXPECT_EQ(OutsideToolLaunch::diffTool("Visual Studio Code", FakePath({}).environment, root, "a"), DiffToolChoice{});
}

} // namespace
} // namespace brindlemoor

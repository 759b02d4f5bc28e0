/*
 * Chooses the outside program for a terminal, an editor, a folder or a diff and describes its
 * launch as a program with arguments; nothing is started here. Programs are looked up by
 * findProgram in the PATH of the environment passed in, not in the process's own. Command
 * variables are first split by shellWords, so they may carry arguments. An editor named by a
 * variable takes the longest way: its command is found, terminalCommand picks a terminal, and
 * terminalRunning joins the two. An empty result tells the caller that no suitable program was
 * found.
 */
#include "System/OutsideToolLaunch.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace brindlemoor::OutsideToolLaunch {

namespace {

// An unset variable reads like an empty one; both then give no folders or no command words.
QString toolVariable(const GitEnvironment &environment, const QString &name)
{
    const auto it = environment.find(name);
    return it == environment.end() ? QString() : it->second;
}

// The executable `name` stands for: itself when it is a path, else the first match in PATH's
// absolute folders.
std::optional<QString> findProgram(const QString &name, const GitEnvironment &environment)
{
    if (name.isEmpty())
        return std::nullopt;
    // A name with a slash is not searched for on PATH. A relative one such as "bin/tool" is
    // refused, because its meaning would depend on the current folder.
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo file(name);
        if (file.isAbsolute() && file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
        return std::nullopt;
    }
    QStringList folders;
    // Relative entries are dropped, so "bin:/usr/bin" leaves only "/usr/bin".
    for (const QString &folder : toolVariable(environment, QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders.append(folder);
    }
    // An empty list would make Qt search the program's own PATH.
    if (folders.isEmpty())
        return std::nullopt;
    const QString found = QStandardPaths::findExecutable(name, folders);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found);
}

// The words of a command variable as a shell splits them, with its quotes and backslashes but no
// expansion: nothing of it is run by a shell.
QStringList shellWords(const QString &text)
{
    QStringList words;
    QString word;
    // Kept apart from word being empty, so that a quoted empty string still counts as an argument:
    // tool "" x gives three words, the second of them empty.
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            // Between single quotes everything is literal, backslashes included. An unclosed quote
            // takes the rest of the text; i is then left at the end, which stops the outer loop.
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            word += text.mid(i + 1, (end < 0 ? text.size() : end) - i - 1);
            i = end < 0 ? text.size() : end;
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            // Inside double quotes a backslash only escapes a quote, a backslash, a dollar sign or
            // a backtick; before another character it stays in the word. The loop ends on the
            // closing quote, which the outer ++i steps over.
            for (++i; i < text.size() && text.at(i) != QLatin1Char('"'); ++i) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size() &&
                    QStringLiteral("\"\\$`").contains(text.at(i + 1)))
                    ++i;
                word += text.at(i);
            }
            inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            word += text.at(++i);
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word usually has no blank after it to complete it.
    if (inWord)
        words.append(word);
    return words;
}

// A command variable (TERMINAL, VISUAL, EDITOR) in words, with its program found.
std::optional<QStringList> commandFromVariable(const QString &value, const GitEnvironment &environment)
{
    QStringList words = shellWords(value);
    if (words.isEmpty())
        return std::nullopt;
    const std::optional<QString> program = findProgram(words.first(), environment);
    if (!program)
        return std::nullopt;
    // Only the program is replaced by its full path; the user's own arguments follow unchanged, so
    // "nvim -p" may become "/usr/bin/nvim" and "-p".
    words.first() = *program;
    return words;
}

// program and gitTool can differ: for Beyond Compare, bcompare is looked for on PATH while git is
// told "bc".
struct GitDiffTool {
    QString name;    // as the settings offer it
    QString program; // what git's driver starts
    QString gitTool; // git's name for the driver
};

const QList<GitDiffTool> &gitDiffTools()
{
    static const QList<GitDiffTool> tools{
        {QStringLiteral("Meld"), QStringLiteral("meld"), QStringLiteral("meld")},
        {QStringLiteral("KDiff3"), QStringLiteral("kdiff3"), QStringLiteral("kdiff3")},
        {QStringLiteral("Kompare"), QStringLiteral("kompare"), QStringLiteral("kompare")},
        {QStringLiteral("Beyond Compare"), QStringLiteral("bcompare"), QStringLiteral("bc")},
        {QStringLiteral("p4merge"), QStringLiteral("p4merge"), QStringLiteral("p4merge")},
    };
    return tools;
}

} // namespace

const QList<KnownTool> &knownEditors()
{
    static const QList<KnownTool> editors{
        {QStringLiteral("Cursor"), QStringLiteral("cursor")},
        {QStringLiteral("Visual Studio Code"), QStringLiteral("code")},
        {QStringLiteral("Zed"), QStringLiteral("zed")},
        {QStringLiteral("Sublime Text"), QStringLiteral("subl")},
        {QStringLiteral("Text Editor"), QStringLiteral("gnome-text-editor")},
        {QStringLiteral("Kate"), QStringLiteral("kate")},
        {QStringLiteral("gedit"), QStringLiteral("gedit")},
        {QStringLiteral("Mousepad"), QStringLiteral("mousepad")},
    };
    return editors;
}

std::optional<QStringList> terminalCommand(const QString &preferred, const GitEnvironment &environment)
{
    const QList<KnownTool> &known = SystemEnvironmentHelper::knownTerminals();
    for (const KnownTool &tool : known) {
        // A preferred terminal that is not installed ends nothing: the loop runs out and the
        // choice falls to the steps below, as it does with an empty preference.
        if (!preferred.isEmpty() && (tool.name == preferred || tool.executable == preferred)) {
            if (const std::optional<QString> program = findProgram(tool.executable, environment))
                return QStringList{*program};
        }
    }
    // This is the one source that can bring arguments of its own; the other branches return the
    // program alone.
    if (const std::optional<QStringList> command =
            commandFromVariable(toolVariable(environment, QStringLiteral("TERMINAL")), environment))
        return command;
    // The desktop's own choice, where Debian's alternatives provide one.
    if (const std::optional<QString> program = findProgram(QStringLiteral("x-terminal-emulator"), environment))
        return QStringList{*program};
    for (const KnownTool &tool : known) {
        if (const std::optional<QString> program = findProgram(tool.executable, environment))
            return QStringList{*program};
    }
    return std::nullopt;
}

std::optional<ToolLaunch> terminalInFolder(const QString &preferred, const GitEnvironment &environment,
                                           const QString &folder)
{
    std::optional<QStringList> command = terminalCommand(preferred, environment);
    if (!command)
        return std::nullopt;
    // takeFirst also removes the program from the list, so it has to run before the rest is passed
    // on as the arguments.
    const QString program = command->takeFirst();
    return ToolLaunch{program, *command, folder};
}

QStringList terminalRunning(const QStringList &terminal, const QStringList &command)
{
    // The terminal's own arguments stay in front of the separator, because what follows it belongs
    // to the command. {"/usr/bin/gnome-terminal", "--wait"} with {"/usr/bin/vim", "a.txt"} gives
    // --wait -- /usr/bin/vim a.txt.
    QStringList arguments = terminal.mid(1);
    // Only the file name decides, since terminalCommand returns full paths. A link keeps its own
    // name here: x-terminal-emulator gets "-e" whatever it points to. kitty and foot take the
    // command directly after their options, so nothing is added for them.
    const QString name = QFileInfo(terminal.value(0)).fileName();
    if (name == QLatin1String("gnome-terminal"))
        arguments.append(QStringLiteral("--"));
    else if (name == QLatin1String("xfce4-terminal"))
        arguments.append(QStringLiteral("-x"));
    else if (name == QLatin1String("wezterm"))
        arguments << QStringLiteral("start") << QStringLiteral("--");
    else if (name != QLatin1String("kitty") && name != QLatin1String("foot"))
        // konsole, alacritty, xterm, x-terminal-emulator and most others.
        arguments.append(QStringLiteral("-e"));
    return arguments + command;
}

std::optional<ToolLaunch> editor(const QString &filePath, const QString &preferredTerminal,
                                 const GitEnvironment &environment)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    for (const KnownTool &tool : knownEditors()) {
        if (const std::optional<QString> program = findProgram(tool.executable, environment))
            return ToolLaunch{*program, {filePath}, folder};
    }
    // A VISUAL whose program cannot be found counts as unset, so EDITOR still gets its turn.
    std::optional<QStringList> command = commandFromVariable(toolVariable(environment, QStringLiteral("VISUAL")), environment);
    if (!command)
        command = commandFromVariable(toolVariable(environment, QStringLiteral("EDITOR")), environment);
    if (!command)
        return std::nullopt;
    // VISUAL and EDITOR commonly name text-mode programs, which need a terminal to show
    // themselves; without one there is no launch.
    std::optional<QStringList> terminal = terminalCommand(preferredTerminal, environment);
    if (!terminal)
        return std::nullopt;
    const QString program = terminal->first();
    // The file goes last, after the editor's own arguments: EDITOR "nvim -p" in konsole runs
    // konsole with -e, nvim, -p and the file.
    return ToolLaunch{program, terminalRunning(*terminal, *command << filePath), folder};
}

std::optional<ToolLaunch> folderOpener(const QString &folder, const GitEnvironment &environment)
{
    if (const std::optional<QString> program = findProgram(QStringLiteral("xdg-open"), environment))
        return ToolLaunch{*program, {folder}, folder};
    return std::nullopt;
}

DiffToolChoice diffTool(const QString &preference, const GitEnvironment &environment, const QString &worktreeRoot,
                        const QString &relativePath)
{
    if (preference == QLatin1String("Visual Studio Code")) {
        if (const std::optional<QString> code = findProgram(QStringLiteral("code"), environment))
            return {ToolLaunch{*code, {worktreeRoot + QLatin1Char('/') + relativePath}, worktreeRoot}, std::nullopt};
        return {};
    }
    for (const GitDiffTool &tool : gitDiffTools()) {
        // The lookup only checks that the program is there; its path is dropped, since git starts
        // the tool itself from the driver's name.
        if (tool.name == preference)
            return findProgram(tool.program, environment) ? DiffToolChoice{std::nullopt, tool.gitTool} : DiffToolChoice{};
    }
    // Preferences that match no tool end here with both fields empty, "None" from
    // detectDiffMergeTools among them.
    return {};
}

} // namespace brindlemoor::OutsideToolLaunch

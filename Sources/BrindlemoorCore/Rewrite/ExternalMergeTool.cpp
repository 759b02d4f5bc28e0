/*
 * Turns a stored merge-tool name into a git mergetool command line, decides whether a tool or
 * custom command needs a terminal, and looks for graphical tools on a given search path. The
 * functions keep no state besides constant tables, which are built on first use and handed out by
 * reference. A name goes through the alias table only on its way to git; the terminal check and
 * the tool search use their own lists.
 */
#include "Rewrite/ExternalMergeTool.h"

#include "Platform/FilePaths.h"

namespace brindlemoor::ExternalMergeTool {

const QList<std::pair<QString, QString>> &aliasTable()
{
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("Visual Studio Code"), QStringLiteral("vscode")},
        {QStringLiteral("Beyond Compare"), QStringLiteral("bc")},
        {QStringLiteral("FileMerge"), QStringLiteral("opendiff")},
        {QStringLiteral("p4merge"), QStringLiteral("p4merge")},
        {QStringLiteral("Meld"), QStringLiteral("meld")},
    };
    return table;
}

// The lookup lowers the name first, so an entry with a capital letter here would never match.
const QSet<QString> &terminalToolNames()
{
    static const QSet<QString> names{
        QStringLiteral("vimdiff"),  QStringLiteral("vimdiff1"),  QStringLiteral("vimdiff2"),
        QStringLiteral("vimdiff3"), QStringLiteral("nvimdiff"),  QStringLiteral("nvimdiff1"),
        QStringLiteral("nvimdiff2"), QStringLiteral("nvimdiff3"), QStringLiteral("emerge"),
        QStringLiteral("vim"),      QStringLiteral("nvim"),      QStringLiteral("vi"),
        QStringLiteral("nano"),
    };
    return names;
}

// Matched against the bare program name of a custom command, without its folder, quotes or
// arguments.
const QSet<QString> &terminalEditorCommands()
{
    static const QSet<QString> names{
        QStringLiteral("vim"),   QStringLiteral("nvim"),  QStringLiteral("vi"),    QStringLiteral("vimdiff"),
        QStringLiteral("nvimdiff"), QStringLiteral("nano"), QStringLiteral("emacs"), QStringLiteral("micro"),
        QStringLiteral("hx"),    QStringLiteral("helix"), QStringLiteral("kak"),   QStringLiteral("mcedit"),
        QStringLiteral("joe"),
    };
    return names;
}

QStringList gitArguments(const QString &toolName, const QString &path)
{
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("mergetool.keepBackup=false"),
                          QStringLiteral("mergetool"), QStringLiteral("--no-prompt")};
    if (!toolName.isEmpty() && toolName != QLatin1String("None")) {
        // A name without an alias goes to git unchanged: "Visual Studio Code" becomes "vscode",
        // while "kdiff3" stays as it is. The comparison is case-sensitive.
        QString tool = toolName;
        for (const auto &[display, gitName] : aliasTable()) {
            if (display == toolName) {
                tool = gitName;
                break;
            }
        }
        arguments.append(QStringLiteral("--tool=") + tool);
    }
    // The "--" keeps a path that begins with a dash from being read as an option.
    arguments << QStringLiteral("--") << path;
    return arguments;
}

// Reads the tool back out of the full argument list, so the alias lookup and the "None" rule stay
// in one place.
std::optional<QString> gitToolArgument(const QString &toolName)
{
    static const QString prefix = QStringLiteral("--tool=");
    for (const QString &argument : gitArguments(toolName, QString())) {
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    }
    return std::nullopt;
}

// A terminal tool name settles the answer by itself; the custom command is looked at only when the
// name is not in the list.
bool requiresTerminal(const QString &toolName, const std::optional<QString> &customCommand)
{
    if (terminalToolNames().contains(toolName.toLower()))
        return true;
    if (!customCommand)
        return false;
    qsizetype start = 0;
    qsizetype end = customCommand->size();
    while (start < end && (customCommand->at(start) == QLatin1Char(' ') || customCommand->at(start) == QLatin1Char('\t')))
        ++start;
    while (end > start && (customCommand->at(end - 1) == QLatin1Char(' ') || customCommand->at(end - 1) == QLatin1Char('\t')))
        --end;
    const QString trimmed = customCommand->mid(start, end - start);
    // Only the first word counts: "/usr/bin/Vim" -d, with the quotes, loses its argument, then its
    // quotes, then its folder, and is looked up as vim. The split ignores quoting, so a quoted
    // program path is cut at its first space.
    const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString word = words.isEmpty() ? QString() : words.first();
    while (!word.isEmpty() && (word.front() == QLatin1Char('"') || word.front() == QLatin1Char('\'')))
        word.remove(0, 1);
    while (!word.isEmpty() && (word.back() == QLatin1Char('"') || word.back() == QLatin1Char('\'')))
        word.chop(1);
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole word.
    const QString program = word.mid(word.lastIndexOf(QLatin1Char('/')) + 1);
    return terminalEditorCommands().contains(program.toLower());
}

// The stored name and the program often differ: gvimdiff is found by looking for gvim, Beyond
// Compare by bcompare.
const QList<GraphicalMergeTool> &knownGraphicalTools()
{
    static const QList<GraphicalMergeTool> tools{
        {QStringLiteral("Meld"), QStringLiteral("meld")},
        {QStringLiteral("kdiff3"), QStringLiteral("kdiff3")},
        {QStringLiteral("kompare"), QStringLiteral("kompare")},
        {QStringLiteral("Beyond Compare"), QStringLiteral("bcompare")},
        {QStringLiteral("p4merge"), QStringLiteral("p4merge")},
        {QStringLiteral("Visual Studio Code"), QStringLiteral("code")},
        {QStringLiteral("tkdiff"), QStringLiteral("tkdiff")},
        {QStringLiteral("xxdiff"), QStringLiteral("xxdiff")},
        {QStringLiteral("diffuse"), QStringLiteral("diffuse")},
        {QStringLiteral("gvimdiff"), QStringLiteral("gvim")},
        {QStringLiteral("smerge"), QStringLiteral("smerge")},
    };
    return tools;
}

// The outer loop runs over the tools, so the result keeps their order, not that of the folders,
// and the inner break lists a tool once even if several folders hold it.
QList<GraphicalMergeTool> graphicalToolsOnPath(const QString &pathVariable)
{
    // Empty entries, which a shell would take as the current folder, are left out.
    const QStringList folders = pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QList<GraphicalMergeTool> found;
    for (const GraphicalMergeTool &tool : knownGraphicalTools()) {
        for (const QString &folder : folders) {
            if (isExecutableFile(folder + QLatin1Char('/') + tool.program)) {
                found.append(tool);
                break;
            }
        }
    }
    return found;
}

} // namespace brindlemoor::ExternalMergeTool

#pragma once
// The rules that turn the user's merge-tool preference into git mergetool arguments, the names of
// tools that would need a terminal, and the graphical tools this machine has on PATH.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace brindlemoor::ExternalMergeTool {

// Display names the preference may hold, with the git tool each stands for.
[[nodiscard]] const QList<std::pair<QString, QString>> &aliasTable();
// git merge-tool names that run inside a terminal, lower-case.
[[nodiscard]] const QSet<QString> &terminalToolNames();
// Programs that make a custom merge command a terminal one, lower-case.
[[nodiscard]] const QSet<QString> &terminalEditorCommands();

// "-c mergetool.keepBackup=false mergetool --no-prompt [--tool=<tool>] -- <path>"; an empty name or
// "None" names no tool.
[[nodiscard]] QStringList gitArguments(const QString &toolName, const QString &path);
// The git tool name the preference stands for; absent when it names none.
[[nodiscard]] std::optional<QString> gitToolArgument(const QString &toolName);
[[nodiscard]] bool requiresTerminal(const QString &toolName, const std::optional<QString> &customCommand);

struct GraphicalMergeTool {
    QString toolName; // what the preference stores: an alias display name or git's tool name
    QString program;  // the executable git's driver starts
    bool operator==(const GraphicalMergeTool &) const = default;
};

// The graphical tools git's mergetool drivers know, in the order a settings list shows them.
[[nodiscard]] const QList<GraphicalMergeTool> &knownGraphicalTools();
// Those whose program is an executable file in one of the folders of `pathVariable` (":"-separated).
[[nodiscard]] QList<GraphicalMergeTool> graphicalToolsOnPath(const QString &pathVariable);

} // namespace brindlemoor::ExternalMergeTool

#pragma once
// Which outside program opens a folder in a terminal, a file in an editor or a changed file in a diff
// tool: chosen from the user's preference, the TERMINAL, VISUAL and EDITOR variables and what PATH
// holds, and always a program with an argument list, never a shell line built from a path.

#include "Git/GitEnvironment.h"
#include "System/SystemEnvironmentHelper.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

struct ToolLaunch {
    QString program; // absolute
    QStringList arguments;
    QString workingDirectory;
    bool operator==(const ToolLaunch &) const = default;
};

// A diff tool started directly, else the tool `git difftool` is told to use (none: git's configured one).
struct DiffToolChoice {
    std::optional<ToolLaunch> direct;
    std::optional<QString> gitTool;
    bool operator==(const DiffToolChoice &) const = default;
};

namespace OutsideToolLaunch {

// Graphical editors in the order they are tried.
[[nodiscard]] const QList<KnownTool> &knownEditors();

// The terminal as program and arguments: the known one the preference names (by name or program),
// then $TERMINAL, then x-terminal-emulator, then the known terminals; each only when found on the
// environment's PATH. None when nothing is.
[[nodiscard]] std::optional<QStringList> terminalCommand(const QString &preferred, const GitEnvironment &environment);
// That terminal started in `folder`, where it starts the user's shell.
[[nodiscard]] std::optional<ToolLaunch> terminalInFolder(const QString &preferred, const GitEnvironment &environment,
                                                         const QString &folder);
// The arguments that make `terminal` run `command` (a program and its arguments) instead of a shell.
[[nodiscard]] QStringList terminalRunning(const QStringList &terminal, const QStringList &command);

// The first known editor on PATH with the file; else $VISUAL, then $EDITOR, in a terminal. None when
// neither exists, so the caller shows the file in the file manager instead.
[[nodiscard]] std::optional<ToolLaunch> editor(const QString &filePath, const QString &preferredTerminal,
                                               const GitEnvironment &environment);

// xdg-open with the folder, when it is on PATH.
[[nodiscard]] std::optional<ToolLaunch> folderOpener(const QString &folder, const GitEnvironment &environment);

// "Visual Studio Code" with `code` on PATH opens the file's full path directly; a diff tool the
// settings offer by name, with its program on PATH, is named to git; anything else leaves the
// choice to git's configuration.
[[nodiscard]] DiffToolChoice diffTool(const QString &preference, const GitEnvironment &environment,
                                      const QString &worktreeRoot, const QString &relativePath);

} // namespace OutsideToolLaunch

} // namespace brindlemoor

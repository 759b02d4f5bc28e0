#pragma once
// Installs the "brindlemoor" terminal command where the user can write, replacing only a launcher of
// our own (or a link to one): anything else at the launcher's path is left alone and reported. Tells
// whether the folder is on the login shell's PATH.

#include "State/AppStateSetup.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

namespace brindlemoor {

namespace BrindlemoorCLIInstaller {

inline constexpr double shellProbeSeconds = 4.0;

// Probes the shell and installs off the GUI thread; `done` receives the result on it.
void install(QObject *receiver, std::function<void(const CLIInstallResult &)> done);

// The synchronous installation into the candidate folders of `homeDirectory`. `userPath` is the
// login shell's PATH when the probe gave one; `shell` names the shell whose start-up file the hint names.
// `candidateFolders`, first choice first; empty: ~/.local/bin, then /usr/local/bin.
[[nodiscard]] CLIInstallResult install(const QString &appPath, const QString &homeDirectory,
                                       const std::optional<QString> &userPath, const QString &shell,
                                       const QStringList &candidateFolders = {});
// The PATH of an interactive login shell: the text between the markers it prints, or nothing when it
// cannot start, prints no markers, or runs longer than the limit.
[[nodiscard]] std::optional<QString> userShellPath(const QString &shell, double timeoutSeconds = shellProbeSeconds);
// $SHELL, else /bin/sh.
[[nodiscard]] QString userShell();
// The start-up file of that shell, as the user writes it ("~/.bashrc").
[[nodiscard]] QString shellStartupFile(const QString &shell);

} // namespace BrindlemoorCLIInstaller

} // namespace brindlemoor

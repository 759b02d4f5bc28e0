#pragma once
// The "brindlemoor" terminal command: the text of its POSIX shell script, which starts the installed
// program (or hands the paths to the running one) with absolute paths, and what its installer needs.

#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

class CommandLineLauncher final {
public:
    CommandLineLauncher() = delete;

    // The second line of every launcher script; later versions recognise their forerunners by it.
    static inline const QString marker = QStringLiteral("# brindlemoor-cli-launcher v3");

    // fallbackAppPath: the running program's executable, tried after the install folders. Written to a
    // file with encodePathBytes, the script keeps a path's bytes exactly.
    [[nodiscard]] static QString script(const QString &fallbackAppPath);
    // Whether an existing file may be replaced by a new launcher.
    [[nodiscard]] static bool isBrindlemoorLauncher(const QString &text);
    [[nodiscard]] static bool isDirectory(const QString &folder, const std::optional<QString> &pathVariable);
    // Where the command is installed, first choice first.
    [[nodiscard]] static QStringList candidateDirectories(const QString &homeDirectory);
    // The shell-profile line that puts the folder on PATH.
    [[nodiscard]] static QString pathInstruction(const QString &folder, const QString &homeDirectory);
};

} // namespace brindlemoor

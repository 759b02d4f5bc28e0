#pragma once
// Blocking probes of the machine: installed git executables and their versions, terminals and diff
// or merge tools on PATH, and the environment the user's login shell sets up.

#include "Concurrency/CancellationToken.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

struct DetectedBinaryOption {
    QString path; // as found; also the option's identity
    QString label; // "<path> (<kind>; <version>)", or "<path> (<kind>)" without a version
    bool operator==(const DetectedBinaryOption &) const = default;
};

// A program the settings offer by name, present when `executable` is found on PATH.
struct KnownTool {
    QString name;
    QString executable;
    bool operator==(const KnownTool &) const = default;
};

struct EnvironmentPair {
    QString key;
    QString value;
    bool operator==(const EnvironmentPair &) const = default;
};

// A namespace rather than a class, so the global-config and indexer probes can join it from their
// own headers.
namespace SystemEnvironmentHelper {

inline constexpr double versionTimeoutSeconds = 10;
inline constexpr double loginShellTimeoutSeconds = 15;
inline constexpr double mailHandlerTimeoutSeconds = 3;

// In the order they are tried, before the PATH folders.
[[nodiscard]] QStringList fixedGitLocations();
[[nodiscard]] const QList<KnownTool> &knownTerminals();
[[nodiscard]] const QList<KnownTool> &knownDiffMergeTools();

// Every distinct git executable: the fixed locations, each absolute PATH folder, then `extraPath`.
[[nodiscard]] QList<DetectedBinaryOption> detectGitBinaries(const std::optional<QString> &extraPath = std::nullopt);
// The same with `pathVariable` in place of the application's PATH (absent: no PATH folders).
[[nodiscard]] QList<DetectedBinaryOption> detectGitBinaries(const std::optional<QString> &extraPath,
                                                            const std::optional<QString> &pathVariable);

// Names of the terminals found on PATH; "Terminal" (the desktop's default) when none is.
[[nodiscard]] QStringList detectTerminalApps();
[[nodiscard]] QStringList detectTerminalApps(const std::optional<QString> &pathVariable);
// "None", then the names of the diff and merge tools found on PATH.
[[nodiscard]] QStringList detectDiffMergeTools();
[[nodiscard]] QStringList detectDiffMergeTools(const std::optional<QString> &pathVariable);

// Whether the desktop names a program for mailto links (xdg-mime on PATH answers with one). No
// xdg-mime, a failing one or one that does not answer in time: no. Throws CancelledError.
[[nodiscard]] bool hasMailtoHandler(const CancellationToken &token);
[[nodiscard]] bool hasMailtoHandler(const std::optional<QString> &pathVariable, const CancellationToken &token,
                                    double timeoutSeconds = mailHandlerTimeoutSeconds);

// $SHELL when set and not empty, else the account's shell, else /bin/sh.
[[nodiscard]] QString loginShell();
[[nodiscard]] QString loginShell(const std::optional<QString> &shellVariable);

// The login shell's environment sorted by key (equal keys keep their order). A shell that cannot
// be started, or does not finish in time, gives the application's own environment instead.
[[nodiscard]] QList<EnvironmentPair> readLoginShellEnvironment();
[[nodiscard]] QList<EnvironmentPair> readLoginShellEnvironment(const QString &shell,
                                                               double timeoutSeconds = loginShellTimeoutSeconds);
// The NUL-separated output of `env -0` that follows `marker` and a NUL, as pairs in output order;
// an entry cut off without its NUL is dropped. Nothing when the marker is not there.
[[nodiscard]] std::optional<QList<EnvironmentPair>> parseEnvironmentAfterMarker(const QByteArray &output,
                                                                                 QByteArrayView marker);

// Whether a variable's name says it holds a credential (TOKEN, SECRET, PASS, KEY or AUTH in any
// letter case), so its value is shown masked and written nowhere else.
[[nodiscard]] bool isSensitiveEnvironmentName(const QString &name);

} // namespace SystemEnvironmentHelper

} // namespace brindlemoor

#pragma once
// The process-wide isolation every test runs under: a throw-away HOME with its own global git
// config, no system config, the C locale and UTC, so real git behaves the same on every machine.

#include <QString>

namespace brindlemoor::test {

// Sets HOME, XDG folders, GIT_CONFIG_* and locale for this process; called once by the test main.
void installIsolatedEnvironment();
// Root folder for this run's temporary files (removed at exit).
[[nodiscard]] QString testTemporaryRoot();
// Removes a folder and everything in it, also files whose names are not UTF-8 (which QDir cannot name).
void removeTree(const QString &path);
// The git the engine uses by default: /usr/local/bin/git, else /usr/bin/git.
[[nodiscard]] QString gitExecutablePath();
// The misbehaving child program of the process-layer tests.
[[nodiscard]] QString testChildPath();
// The program that runs one journaled step (or an undo) for the crash-safety tests.
[[nodiscard]] QString journaledStepChildPath();
// The program that reports when the engine loads the libraries it loads on demand.
[[nodiscard]] QString onDemandLibrariesChildPath();
// Folder of the parser fixtures.
[[nodiscard]] QString fixturesPath();

} // namespace brindlemoor::test

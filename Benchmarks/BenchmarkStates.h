#pragma once
// The window state objects of the application benchmarks: the preferences that keep start-up quick
// (no login shell, no disk index) in one defaults file, and each state's store in a folder of its own.

#include "State/AppStateSetup.h"

#include "Platform/UserDefaults.h"

#include <QString>

namespace brindlemoor {
class AppState;
}

namespace brindlemoor::benchmarks {

class BenchmarkStateSetups final {
public:
    // Writes the preferences to a defaults file in `folder`, which every state of the run shares.
    explicit BenchmarkStateSetups(const QString &folder);

    // A state on those defaults whose store lies in `store` below the folder; it never ends the process.
    [[nodiscard]] AppStateSetup operator()(const QString &store) const;
    [[nodiscard]] const UserDefaults &defaults() const { return m_defaults; }

private:
    QString m_folder;
    UserDefaults m_defaults;
};

// Runs the event loop until the state's start-up has finished; throws std::runtime_error when it does not.
void waitForStartup(const AppState &state);

} // namespace brindlemoor::benchmarks

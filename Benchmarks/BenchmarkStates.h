#pragma once
// The window state objects of the application benchmarks: the preferences that keep start-up quick
// (no login shell, no disk index) in one defaults file, and each state's store in a folder of its own;
// and the moment a screen has painted what a benchmark times.

#include "State/AppStateSetup.h"

#include "Platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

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

// The moment `window` has put on screen a paint in which `painted` painted while `shows` held. The
// window's paints are carried out here, so the moment is taken as each ends, before the work queued
// behind it runs, and the benchmark adds no paint of its own to what it times.
class PaintedMoment final : public QObject {
public:
    PaintedMoment(const QWidget &window, const QWidget &painted, std::function<bool()> shows, const QElapsedTimer &timer);
    ~PaintedMoment() override;

    // Nanoseconds of the timer when it came.
    [[nodiscard]] std::optional<qint64> nanoseconds() const { return m_nanoseconds; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QWidget &m_window;
    const QWidget &m_painted;
    std::function<bool()> m_shows;
    const QElapsedTimer &m_timer;
    bool m_paintedShown = false;
    std::optional<qint64> m_nanoseconds;
};

} // namespace brindlemoor::benchmarks

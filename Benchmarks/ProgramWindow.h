#pragma once
// Timing a program's real window: a fresh home on a virtual X display of its own (Xvfb) or, where
// there is none, on Qt's offscreen platform; and the moments a program printed as
// "<label> <ms> clock-us <µs>" lines (the steady clock, as std::chrono::steady_clock counts it),
// measured from its start.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace brindlemoor::benchmarks {

class WindowEnvironment final {
public:
    // `display`: "xvfb" starts a display of its own (offscreen, after a line on standard error, when
    // Xvfb cannot start); anything else is offscreen.
    explicit WindowEnvironment(const std::string &display);
    ~WindowEnvironment();
    WindowEnvironment(const WindowEnvironment &) = delete;
    WindowEnvironment &operator=(const WindowEnvironment &) = delete;

    [[nodiscard]] const QProcessEnvironment &environment() const { return m_environment; }
    [[nodiscard]] QString home() const { return m_home.path(); }
    // What the figures were measured on: "xvfb" or "offscreen".
    [[nodiscard]] const QString &platform() const { return m_platform; }

private:
    QTemporaryDir m_home;
    QProcess m_server;
    QProcessEnvironment m_environment;
    QString m_platform = QStringLiteral("offscreen");
};

[[nodiscard]] qint64 steadyClockMicroseconds();

struct ProgramRun {
    bool ok = false; // ended on its own with status 0
    QByteArray output;
    qint64 startedAt = 0; // steady clock µs just before the start
    double secondsToExit = 0;

    // Seconds from the start to the moment the program printed on its `label` line.
    [[nodiscard]] std::optional<double> secondsTo(const char *label) const;
};

// Starts `program` and waits for it to end on its own.
ProgramRun runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      const QString &folder, int timeoutMs = 60000);

} // namespace brindlemoor::benchmarks
